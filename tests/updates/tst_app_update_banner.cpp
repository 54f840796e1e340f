/*
 * Tests the banner shown when a newer release is available: each test builds a store from a
 * fixture whose persisted snapshot already holds release build 11 while the app runs build 10,
 * wraps it in a banner and clicks its buttons. Dismissal is checked through the store's notice
 * signal and the snapshot written back to storage; View Update is checked through the banner's own
 * signal alone, with no service call and no storage write. The other tests check that the version
 * appears as plain text and render light and dark snapshots.
 */
#include "UpdateTestSupport.h"

#include "support/FakeAppUpdateService.h"
#include "support/MemoryKeyValueStore.h"
#include "support/ScriptedSleep.h"
#include "support/TestClock.h"
#include "support/ui/WidgetSnapshot.h"

#include "style/AppButtonStyle.h"
#include "updates/AppUpdateStore.h"
#include "updates/views/AppUpdateBanner.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using UpdateTest::validRelease;

namespace {

// A store that starts with release build 11 available (restored from its snapshot) on build 10.
struct Fixture {
    TestClock clock;
    std::shared_ptr<FakeAppUpdateService> service = std::make_shared<FakeAppUpdateService>();
    std::shared_ptr<MemoryKeyValueStore> defaults = std::make_shared<MemoryKeyValueStore>();
    ScriptedSleep sleep;
    std::unique_ptr<AppUpdateStore> store;

    Fixture()
    {
        // The snapshot must be written before the store is constructed, so the store restores this
        // release as available.
        const QJsonObject snapshot{{QStringLiteral("release"), validRelease(11).toJson()}};
        defaults->setBytes(AppUpdateStore::snapshotKey,
                           QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
        // The running build 10 is below the release's build 11.
        store = std::make_unique<AppUpdateStore>(service, defaults, clock.function(), QStringLiteral("1.0"),
                                                 10, QStringLiteral("14.4.1"), sleep.function(),
                                                 UpdateTest::websiteHost, ReleaseFeed::forMacOS());
    }

    // Reads dismissedBuild from the persisted snapshot; the snapshot key is expected to be
    // present, as the constructor wrote it.
    std::optional<qint64> storedDismissedBuild() const
    {
        const QJsonObject snapshot =
            QJsonDocument::fromJson(*defaults->bytes(AppUpdateStore::snapshotKey)).object();
        if (!snapshot.contains(QStringLiteral("dismissedBuild")))
            return std::nullopt;
        return snapshot.value(QStringLiteral("dismissedBuild")).toInteger();
    }
};

} // namespace

class TestAppUpdateBanner : public QObject {
    Q_OBJECT

private slots:
    void showsTheNoticeAsPlainText_data();
    void showsTheNoticeAsPlainText();
    void dismissHidesTheNoticeForThisBuild();
    void viewUpdateAsksForTheUpdateWindowOnly();
    void snapshots_data();
    void snapshots();
};

void TestAppUpdateBanner::showsTheNoticeAsPlainText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("ordinary") << "2.0"
                              << "Version 2.0 is available.";
    // Markup and a %1 placeholder in the version must show literally, not as rich text or a
    // substituted argument.
    QTest::newRow("markup stays text") << "<b>2.1</b>"
                                       << "Version <b>2.1</b> is available.";
    QTest::newRow("placeholder stays text") << "%1"
                                            << "Version %1 is available.";
}

void TestAppUpdateBanner::showsTheNoticeAsPlainText()
{
    QFETCH(QString, version);
    QFETCH(QString, text);
    Fixture f;
    AppRelease release = validRelease(11);
    release.version = version;
    AppUpdateBanner banner(f.store.get(), release);

    QCOMPARE(banner.objectName(), QStringLiteral("app-update-notice"));
    auto *label = banner.findChild<QLabel *>(QStringLiteral("updateNoticeText"));
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);

    auto *view = banner.findChild<QPushButton *>(QStringLiteral("viewUpdateButton"));
    QCOMPARE(view->text(), QStringLiteral("View Update"));
    // The buttons take their look from the app's button styles: secondary for View Update and icon
    // for dismiss.
    QCOMPARE(appButtonStyleOf(view), AppButtonStyle::secondary);
    auto *dismiss = banner.findChild<QToolButton *>(QStringLiteral("dismissUpdateNoticeButton"));
    QCOMPARE(dismiss->accessibleName(), QStringLiteral("Dismiss update notice"));
    QCOMPARE(dismiss->toolTip(), QStringLiteral("Hide the notice for this version"));
    QCOMPARE(appButtonStyleOf(dismiss), AppButtonStyle::icon);
}

void TestAppUpdateBanner::dismissHidesTheNoticeForThisBuild()
{
    Fixture f;
    // The restored release must show the notice before dismissal.
    QVERIFY(f.store->shouldShowNotice());
    AppUpdateBanner banner(f.store.get(), *f.store->availableUpdate());
    banner.show();
    // The spies are attached before the click so they record it.
    QSignalSpy hidden(f.store.get(), &AppUpdateStore::shouldShowNoticeChanged);
    QSignalSpy viewRequests(&banner, &AppUpdateBanner::viewUpdateRequested);

    QTest::mouseClick(banner.findChild<QToolButton *>(QStringLiteral("dismissUpdateNoticeButton")),
                      Qt::LeftButton);
    // Exactly one change notification, and the dismissed build is written into the snapshot, not
    // only held in memory.
    QCOMPARE(hidden.size(), 1);
    QVERIFY(!f.store->shouldShowNotice());
    QCOMPARE(f.storedDismissedBuild(), std::optional<qint64>(11)); // persisted: stays hidden after a restart
    QCOMPARE(viewRequests.size(), 0);
}

void TestAppUpdateBanner::viewUpdateAsksForTheUpdateWindowOnly()
{
    Fixture f;
    AppUpdateBanner banner(f.store.get(), *f.store->availableUpdate());
    banner.show();
    QSignalSpy viewRequests(&banner, &AppUpdateBanner::viewUpdateRequested);
    // Baseline write count, so any write during the click is detected.
    const int writes = f.defaults->writeCount();

    QTest::mouseClick(banner.findChild<QPushButton *>(QStringLiteral("viewUpdateButton")), Qt::LeftButton);
    QCOMPARE(viewRequests.size(), 1);
    // Only the window opens: no check, no dismissal.
    QVERIFY(f.store->shouldShowNotice());
    // The service is never asked to check, and nothing is stored.
    QCOMPARE(f.service->callCount(), 0);
    QCOMPARE(f.defaults->writeCount(), writes);
}

void TestAppUpdateBanner::snapshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestAppUpdateBanner::snapshots()
{
    QFETCH(bool, dark);
    Fixture f;
    AppUpdateBanner banner(f.store.get(), *f.store->availableUpdate());
    // Fixed width with the hinted height keeps the rendered snapshot the same from run to run.
    banner.resize(720, banner.sizeHint().height());
    QVERIFY(!saveSnapshot(&banner, QStringLiteral("app-update-banner"), dark).isEmpty());
}

// Widgets need a full application object, so this uses QTEST_MAIN rather than the GUI-less form.
QTEST_MAIN(TestAppUpdateBanner)
#include "tst_app_update_banner.moc"
