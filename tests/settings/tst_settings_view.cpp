/*
 * Widget tests for the settings window. Each test builds a Fixture that holds the update store
 * fake, a hasOnboarded PersistentFlag over the same defaults, a project model over fake fetching
 * and caching, and a SettingsView whose two window callbacks append text lines to an action list.
 * The tests find child widgets by object name, drive them with clicks or selection changes, and
 * then compare labels, visibility, sizes, emitted signals and the recorded actions. Each action
 * line stores the flag's value at the moment its callback ran, so the order of clearing the flag
 * and opening windows can be checked.
 */
#include "SettingsTestSupport.h"
#include "support/FakeProjectCaching.h"
#include "support/FakeProjectFetching.h"

#include "platform/PersistentFlag.h"
#include "projects/ProjectViewModel.h"
#include "settings/views/ProjectDataSettingsView.h"
#include "settings/views/SettingsView.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using SettingsTest::UpdateStoreFixture;

// Registers DesktopPlatform with Qt's meta-type system so that QTest::addColumn and QFETCH can
// carry it in the per-platform subtitle rows.
Q_DECLARE_METATYPE(DesktopPlatform)

namespace {

// Turns a bool into the words used inside the recorded action lines, so tests can compare expected
// lists as plain text.
const char *flag(bool value)
{
    return value ? "true" : "false";
}

// A settings window over fakes that records the window actions it asks for.
struct Fixture {
    // Declared first because hasOnboardedFlag and the view use updates.defaults and updates.store,
    // and members are constructed in declaration order.
    UpdateStoreFixture updates;
    // The application's flag over the same defaults, as the root view shares it.
    PersistentFlag hasOnboardedFlag{updates.defaults, QStringLiteral("hasOnboarded")};
    // Fake fetching and caching keep the model off the network and the real cache.
    ProjectViewModel model{std::make_shared<FakeProjectFetching>(), std::make_shared<FakeProjectCaching>()};
    // One line per open or close request from the view, in call order. Tests compare the whole
    // list at once.
    QStringList actions;
    std::unique_ptr<SettingsView> view;

    Fixture()
    {
        // The first callback handles open requests and records the flag as read from defaults at
        // that moment. The second handles close requests. Both capture this, so the view must not
        // outlive the fixture.
        view = std::make_unique<SettingsView>(
            &model, updates.store.get(), &hasOnboardedFlag,
            [this](const QString &identifier) {
                actions << QStringLiteral("open %1, hasOnboarded %2").arg(identifier, flag(hasOnboarded()));
            },
            [this](const QString &identifier) { actions << QStringLiteral("close %1").arg(identifier); });
    }
    // Destroys the view in the destructor body, before any member is torn down, so its callbacks
    // and its pointers to the model, store and flag never outlive what they refer to, even if
    // members are reordered.
    ~Fixture() { view.reset(); }

    // Reads the stored value straight from defaults, with true when the key is absent. The reset
    // test therefore passes only if the flag is written as false, not removed.
    bool hasOnboarded() const { return updates.defaults->boolValue(QStringLiteral("hasOnboarded"), true); }
    QString text(const char *name) const
    {
        // Looks up a label by object name. The name must exist, because the result of findChild is
        // used without a null check.
        return view->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    bool shows(const char *name) const
    {
        // isVisibleTo(view) judges visibility relative to the view, so it answers correctly even
        // before the window itself is shown.
        return view->findChild<QWidget *>(QString::fromLatin1(name))->isVisibleTo(view.get());
    }
};

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT

private slots:
    // Sends QStandardPaths to test-only locations, so anything persisted by the fixtures stays out
    // of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The list drives the detail pane; with no selection the General page is shown.
    void categories_data()
    {
        QTest::addColumn<int>("row"); // -1: nothing selected
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("projectData");

        QTest::newRow("General") << 0 << "General"
                                 << "Make yourself at home in Velmora’s Duvazuda." << false;
#ifdef Q_OS_MACOS
        QTest::newRow("Project Data") << 1 << "Project Data"
                                      << "Manage the projects saved on this Mac." << true;
#else
        QTest::newRow("Project Data") << 1 << "Project Data"
                                      << "Manage the projects saved on this computer." << true;
#endif
        // With nothing selected, selection() is empty, but the detail pane still falls back to the
        // General title and subtitle.
        QTest::newRow("no selection") << -1 << "General"
                                      << "Make yourself at home in Velmora’s Duvazuda." << false;
    }

    void categories()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, projectData);

        Fixture fixture;
        auto *list = fixture.view->findChild<QListWidget *>(QStringLiteral("settingsCategoryList"));
        QCOMPARE(list->accessibleName(), QStringLiteral("Settings categories"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("General"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Project Data"));
        // A fresh view starts on General, which the selection moves below are relative to.
        QCOMPARE(fixture.view->selection(), std::optional<SettingsCategory>(SettingsCategory::general));

        // Away from the start first, so that every row is a real change.
        list->item(row == 1 ? 0 : 1)->setSelected(true);
        // Traced per row. For row 0, item 1 is selected and then item 0. For row 1, item 0 and
        // then item 1. For row -1, item 1 is selected and then cleared. Each final step is a
        // change.
        if (row < 0)
            list->clearSelection();
        else
            list->item(row)->setSelected(true);

        // selection() holds a value exactly when a row is selected.
        QCOMPARE(fixture.view->selection().has_value(), row >= 0);
        QCOMPARE(fixture.text("settingsCategoryTitle"), title);
        QCOMPARE(fixture.text("settingsCategorySubtitle"), subtitle);
        // Exactly one of the two pages is visible: the General page unless Project Data is chosen.
        QCOMPARE(fixture.shows("generalSettingsPage"), !projectData);
        QCOMPARE(fixture.shows("projectDataSettingsView"), projectData);
    }

    // The Project Data subtitle names the computer as each platform does.
    void projectDataSubtitlePerPlatform_data()
    {
        QTest::addColumn<DesktopPlatform>("platform");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("macOS") << DesktopPlatform::macOS << "Manage the projects saved on this Mac.";
        QTest::newRow("free desktop")
            << DesktopPlatform::freeDesktop << "Manage the projects saved on this computer.";
    }

    void projectDataSubtitlePerPlatform()
    {
        QFETCH(DesktopPlatform, platform);
        QFETCH(QString, subtitle);
        // subtitle is a static function that takes the platform as an argument, so both wordings
        // are tested on any build. categories sees only the current build's wording.
        QCOMPARE(SettingsView::subtitle(SettingsCategory::projectData, platform), subtitle);
    }

    // Reset onboarding clears the flag before anything else, then opens the main window and closes settings.
    void resetOnboarding()
    {
        Fixture fixture;
        // Starts from true so that the reset is a real change and valueChanged has something to
        // announce.
        fixture.hasOnboardedFlag.setValue(true);
        QVERIFY(fixture.hasOnboarded());
        // The flag tells whoever shows it (the root view) as soon as it is stored.
        QObject::connect(&fixture.hasOnboardedFlag, &PersistentFlag::valueChanged, fixture.view.get(), [&] {
            fixture.actions << QStringLiteral("reset, hasOnboarded %1").arg(flag(fixture.hasOnboarded()));
        });
        auto *button = fixture.view->findChild<QPushButton *>(QStringLiteral("resetOnboardingButton"));
        QCOMPARE(button->text(), QStringLiteral("Reset Onboarding"));

        // A real mouse click, so the button's clicked signal path is exercised rather than a
        // direct call.
        QTest::mouseClick(button, Qt::LeftButton);
        // The first entry shows the flag is already false and announced before any window request.
        // The open request also sees false, and closing settings comes last.
        QCOMPARE(fixture.actions, (QStringList{QStringLiteral("reset, hasOnboarded false"),
                                               QStringLiteral("open duvazuda-main, hasOnboarded false"),
                                               QStringLiteral("close duvazuda-settings")}));
    }

    // Never narrower than 860 or shorter than 560; the sidebar is 210; the detail column at most 780,
    // centred.
    void sizes_data()
    {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("too small") << QSize(500, 300) << QSize(860, 560);
        QTest::newRow("ideal") << QSize(980, 640) << QSize(980, 640);
        QTest::newRow("wide") << QSize(1700, 900) << QSize(1700, 900);
    }

    void sizes()
    {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        Fixture fixture;
        // The hint is the ideal size, independent of what is requested afterwards.
        QCOMPARE(fixture.view->sizeHint(), QSize(980, 640));
        fixture.view->resize(requested);
        fixture.view->show();
        // Sizes are compared only after the window is exposed. QTRY_COMPARE then polls the event
        // loop, because the window system can settle the final size after show returns.
        QVERIFY(QTest::qWaitForWindowExposed(fixture.view.get()));
        QTRY_COMPARE(fixture.view->size(), expected);

        // The sidebar keeps a fixed width at every requested size.
        QCOMPARE(fixture.view->findChild<QWidget *>(QStringLiteral("settingsSidebar"))->width(), 210);
        auto *column = fixture.view->findChild<QWidget *>(QStringLiteral("settingsDetailColumn"));
        auto *frame = fixture.view->findChild<QWidget *>(QStringLiteral("settingsDetailFrame"));
        QVERIFY(column->width() <= 780);
        // Taking min with the frame width covers both cases: the column fills a narrow frame, and
        // stops at 780 in a wide one such as the 1700 row.
        QCOMPARE(column->width(), std::min(780, frame->width()));
        // The left gap, column x, equals the right gap, frame width minus x minus column width,
        // within one pixel, which allows for rounding when the spare width is odd.
        QVERIFY(qAbs(column->x() - (frame->width() - column->x() - column->width())) <= 1);
    }

    // "Check for Updates…" on the General page reaches whoever hosts the window, which opens the update
    // window and checks there; the settings view opens nothing itself.
    void checkForUpdatesReachesTheHost()
    {
        Fixture fixture;
        // The spy counts emissions of the view's own signal; the host's reaction is outside this
        // test.
        QSignalSpy requests(fixture.view.get(), &SettingsView::checkForUpdatesRequested);
        QTest::mouseClick(
            fixture.view->findChild<QPushButton *>(QStringLiteral("settingsCheckForUpdatesButton")),
            Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        // Neither window callback ran, so the view asked for no window itself.
        QVERIFY(fixture.actions.isEmpty());
    }

    void snapshots()
    {
        Fixture fixture;
        // Sets the update store to a fixed up-to-date state so the General page's snapshot does
        // not depend on a real check. putInto reports failure, so it is verified.
        QVERIFY(fixture.updates.putInto(SettingsTest::UpdateState::upToDate));
        fixture.view->resize(980, 640);
        fixture.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.view.get()));
        // Saves what is currently shown under the given base name; the helper returns false on
        // failure.
        QVERIFY(SettingsTest::saveShownSnapshots(fixture.view.get(), QStringLiteral("settings-general")));
        // Changes the page programmatically rather than through the list, then snapshots the
        // Project Data page.
        fixture.view->setSelection(SettingsCategory::projectData);
        QVERIFY(SettingsTest::saveShownSnapshots(fixture.view.get(),
                                                 QStringLiteral("settings-project-data-page")));
    }
};

// QTEST_MAIN creates a full application object, which the widgets under test need.
QTEST_MAIN(TestSettingsView)
#include "tst_settings_view.moc"
