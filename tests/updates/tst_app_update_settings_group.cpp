/*
 * Tests the settings group for app updates: its fixed titles and button, the single control the
 * status row shows in each store state, what the two buttons ask for, and how the last check's
 * date is formatted per locale. A store fixture is put into a state before the group is built, and
 * controls are found by object name, so renaming them breaks these tests. Some rows also save two
 * snapshots of the group at 640 pixels wide, the second with the extra flag set.
 */
#include "settings/SettingsTestSupport.h"
#include "support/ui/WidgetSnapshot.h"

#include "platform/LocalizedDate.h"
#include "updates/views/AppUpdateSettingsGroup.h"
#include "widgets/ActivityIndicator.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using SettingsTest::UpdateState;
using SettingsTest::UpdateStoreFixture;

class TestAppUpdateSettingsGroup : public QObject {
    Q_OBJECT

private slots:
    // The rows' texts and the status row's one control in each situation.
    void controls_data()
    {
        QTest::addColumn<UpdateState>("state");
        QTest::addColumn<bool>("failAfterwards");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("control"); // none, indicator, view or the date text
        QTest::addColumn<QString>("snapshot");

        // The last check's time as the group formats it for the fixture clock; rows that show a
        // date expect this exact text.
        const QString checkedAt = QStringLiteral("Jun 1, 12:00\u202FPM");
        // clang-format off
        QTest::newRow("never checked") << UpdateState::neverChecked << false << SettingsTest::neverCheckedText << "none" << "settings-updates-never-checked";
        QTest::newRow("up to date") << UpdateState::upToDate << false << "You’re up to date." << checkedAt << "settings-updates-up-to-date";
        QTest::newRow("available") << UpdateState::available << false << "Version 2.0 is available." << "view" << "settings-updates-available";
        // An empty snapshot name means no image is saved for that row.
        QTest::newRow("incompatible") << UpdateState::incompatible << false << "Version 2.0 requires macOS 15.0 or later." << checkedAt << "";
        QTest::newRow("failed, never checked") << UpdateState::failed << false << SettingsTest::failedText << "none" << "";
        // An up-to-date store that later fails shows the failure text but keeps showing the
        // earlier check's date.
        QTest::newRow("failed after a check") << UpdateState::upToDate << true << SettingsTest::failedText << checkedAt << "";
        QTest::newRow("checking") << UpdateState::checking << false << "Checking for updates…" << "indicator" << "settings-updates-checking";
        // clang-format on
    }

    void controls()
    {
        QFETCH(UpdateState, state);
        QFETCH(bool, failAfterwards);
        QFETCH(QString, status);
        QFETCH(QString, control);
        QFETCH(QString, snapshot);

        UpdateStoreFixture fixture;
        QVERIFY(fixture.putInto(state));
        if (failAfterwards) {
            // The clock moves an hour before the failure, yet the row expects the earlier check's
            // time, so the date shown comes from the last successful check.
            fixture.clock.advance(3600);
            QVERIFY(fixture.putInto(UpdateState::failed));
        }
        // No window opener is needed, since this test only inspects widgets.
        AppUpdateSettingsGroup group(fixture.store.get(), {});

        QCOMPARE(group.title(), QStringLiteral("App updates"));
        QCOMPARE(group.versionRow()->title(), QStringLiteral("Version 1.0 (10)"));
        QCOMPARE(group.versionRow()->description(),
                 QStringLiteral("Checks for new versions once a day while the app is active."));
        auto *check = group.findChild<QPushButton *>(QStringLiteral("settingsCheckForUpdatesButton"));
        QCOMPARE(check->text(), QStringLiteral("Check for Updates…"));
        // Disabled only while a check is running.
        QCOMPARE(check->isEnabled(), state != UpdateState::checking);

        QCOMPARE(group.statusRow()->title(), QStringLiteral("Update status"));
        QCOMPARE(group.statusRow()->description(), status);
        auto *indicator = group.findChild<ActivityIndicator *>(QStringLiteral("settingsUpdateIndicator"));
        auto *view = group.findChild<QPushButton *>(QStringLiteral("settingsViewUpdateButton"));
        auto *date = group.findChild<QLabel *>(QStringLiteral("settingsLastCheckedLabel"));
        QCOMPARE(indicator->isVisibleTo(&group), control == QStringLiteral("indicator"));
        QCOMPARE(indicator->accessibleName(), QStringLiteral("Checking for updates"));
        QCOMPARE(view->isVisibleTo(&group), control == QStringLiteral("view"));
        // Any control value other than the three keywords is the expected date text, and only then
        // is the date label visible.
        const bool showsDate = control != QStringLiteral("none") && control != QStringLiteral("indicator") &&
                               control != QStringLiteral("view");
        QCOMPARE(date->isVisibleTo(&group), showsDate);
        if (showsDate)
            QCOMPARE(date->text(), control);

        if (!snapshot.isEmpty()) {
            // heightForWidth gives the height the group needs at 640 pixels, so the snapshot shows
            // the whole group at that width.
            group.resize(640, group.heightForWidth(640));
            QVERIFY(!saveSnapshot(&group, snapshot).isEmpty());
            QVERIFY(!saveSnapshot(&group, snapshot, true).isEmpty());
        }
    }

    // "Check for Updates…" asks for a manual check in the update window and opens nothing itself; "View
    // Update" only opens the window. Neither starts a check of its own.
    void buttons()
    {
        UpdateStoreFixture fixture;
        QVERIFY(fixture.putInto(UpdateState::available));
        QStringList opened;
        AppUpdateSettingsGroup group(fixture.store.get(),
                                     [&](const QString &identifier) { opened << identifier; });
        QSignalSpy checkRequests(&group, &AppUpdateSettingsGroup::checkForUpdatesRequested);
        // Baseline call count, so the last comparison catches a check started by either click.
        const int calls = fixture.service->callCount();

        QTest::mouseClick(group.findChild<QPushButton *>(QStringLiteral("settingsCheckForUpdatesButton")),
                          Qt::LeftButton);
        QCOMPARE(checkRequests.size(), 1);
        // The check button emits a request signal and opens nothing itself.
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(group.findChild<QPushButton *>(QStringLiteral("settingsViewUpdateButton")),
                          Qt::LeftButton);
        QCOMPARE(opened, QStringList{QStringLiteral("duvazuda-updates")});
        QCOMPARE(checkRequests.size(), 1);
        // Queued events run first, so a check posted by either click would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.service->callCount(), calls);
    }

    // The last check's date follows the user's locale: its month names, its order and its hour cycle.
    void dateFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << "en_US" << QStringLiteral("Jun 1, 2:05\u202FPM");
        QTest::newRow("en_GB") << "en_GB" << QStringLiteral("1 Jun, 14:05");
        QTest::newRow("de_DE") << "de_DE" << QStringLiteral("1. Juni, 14:05");
        QTest::newRow("C falls back to en_US") << "C" << QStringLiteral("Jun 1, 2:05\u202FPM");
    }

    void dateFollowsTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // A fixed UTC moment, so each row's text depends on the locale alone.
        const QDateTime date(QDate(2026, 6, 1), QTime(14, 5), Qt::UTC);
        QCOMPARE(monthDayHourMinute(date, QLocale(locale)), expected);
    }
};

QTEST_MAIN(TestAppUpdateSettingsGroup)
#include "tst_app_update_settings_group.moc"
