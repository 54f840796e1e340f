#include "AppTestSupport.h"
#include "support/ui/ApplicationState.h"

#include "app/views/AppHelpCommands.h"
#include "app/views/AppSession.h"
#include "app/views/AppSettingsCommands.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/WindowRouter.h"
#include "browser/views/ProjectsBrowserView.h"
#include "settings/views/SettingsView.h"
#include "updates/views/AppUpdatesView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QPushButton>
#include <QTest>

namespace {

// The ways a window stops being active.
enum class Leave { anotherApplication, minimise, hide };

void leave(QWidget *window, Leave how)
{
    switch (how) {
    case Leave::anotherApplication:
        ApplicationState::activateAnotherApplication();
        break;
    case Leave::minimise:
        window->showMinimized();
        ApplicationState::deliverPlatformEvents();
        break;
    case Leave::hide:
        window->hide();
        break;
    }
}

bool comeBack(QWidget *window, Leave how)
{
    if (how == Leave::minimise) {
        window->showNormal();
        ApplicationState::deliverPlatformEvents();
    } else if (how == Leave::hide) {
        window->show();
    }
    return ApplicationState::activate(window);
}

// The application on fakes.
struct LaunchedApp : AppFixture {
    // Opens the main window; it is active, the launch animation is over (reduce motion) and the session
    // follows it. Start-up begins reading the saved projects before it builds the window; `refreshes`
    // counts the passes that follow, the refreshes.
    void launch()
    {
        refreshes = std::make_unique<AppTest::RefreshCounter>(app->projectViewModel());
        // The read of the saved projects that launching begins is a pass of its own, not a refresh.
        refreshes->passes = -1;
        app->launch();
        mainWindow = app->mainWindow();
        session = app->session();
    }

    QWidget *open(const QString &identifier)
    {
        QWidget *window = nullptr;
        if (identifier == WindowIdentifier::settings) {
            app->settingsCommands()->settingsAction()->trigger();
        } else if (identifier == WindowIdentifier::help) {
            app->helpCommands()->helpAction()->trigger();
        } else {
            // As "View Update" in the notice or in the settings window opens it.
            app->windows()->open(identifier);
        }
        window = app->windows()->window(identifier);
        return window;
    }

    QAction *checkForUpdatesAction() const
    {
        return app->findChild<QAction *>(QStringLiteral("checkForUpdatesAction"));
    }

    std::unique_ptr<AppTest::RefreshCounter> refreshes;
    MainWindow *mainWindow = nullptr;
    AppSession *session = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(ScenePhase)

class AppSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::useTestFolders(); }

    void everyActivationRefreshesOnceAndLeavingCancels_data()
    {
        QTest::addColumn<Leave>("how");
        QTest::addColumn<ScenePhase>("left");
        QTest::newRow("another application in front") << Leave::anotherApplication << ScenePhase::inactive;
        QTest::newRow("minimised") << Leave::minimise << ScenePhase::background;
        QTest::newRow("hidden") << Leave::hide << ScenePhase::background;
    }

    void everyActivationRefreshesOnceAndLeavingCancels()
    {
        QFETCH(Leave, how);
        QFETCH(ScenePhase, left);
        LaunchedApp f;
        f.launch();
        QVERIFY(ApplicationState::activate(f.mainWindow));
        QTRY_COMPARE(f.session->mainPhase(), ScenePhase::active);
        const auto goAway = [&] {
            leave(f.mainWindow, how);
            QTRY_COMPARE(f.session->mainPhase(), left);
        };
        const auto returnToIt = [&] {
            QVERIFY(comeBack(f.mainWindow, how));
            QTRY_COMPARE(f.session->mainPhase(), ScenePhase::active);
        };

        // First activation: one refresh (cache, then the fetch) and the first update check.
        QTRY_COMPARE(f.owners.fetching->callCount(), 1);
        QTRY_COMPARE(f.app->projectViewModel()->projects().size(), 3);
        QCOMPARE(f.refreshes->passes, 1);
        QTRY_COMPARE(f.owners.updates->callCount(), 1);
        // The automatic schedule sleeps until the next check is due.
        QTRY_COMPARE(f.owners.sleep.waitingCount(), 1);

        // Leaving cancels the schedule's sleep; coming back refreshes once more. The list is fresh, so that
        // refresh fetches nothing; the schedule does not check again within 24 hours.
        goAway();
        QTRY_COMPARE(f.owners.sleep.waitingCount(), 0);
        QVERIFY(!f.session->isRunningAutomaticChecks());
        returnToIt();
        QTRY_COMPARE(f.refreshes->passes, 2);
        QCOMPARE(f.owners.fetching->callCount(), 1);
        QTRY_COMPARE(f.owners.sleep.waitingCount(), 1);
        QCOMPARE(f.owners.updates->callCount(), 1);

        // A day later the refresh fetches; leaving while the fetch and the check run cancels both without
        // a message.
        goAway();
        f.owners.clock.advance(25 * 3600);
        f.owners.fetching->setHeld(true);
        f.owners.updates->setHeld(true);
        returnToIt();
        QTRY_COMPARE(f.refreshes->passes, 3);
        QTRY_COMPARE(f.owners.fetching->waitingCount(), 1);
        QTRY_COMPARE(f.owners.updates->waitingCount(), 1);
        goAway();
        QTRY_COMPARE(f.owners.fetching->waitingCount(), 0);
        QTRY_COMPARE(f.owners.updates->waitingCount(), 0);
        QTRY_VERIFY(!f.app->projectViewModel()->isLoading());
        QVERIFY(!f.app->projectViewModel()->errorMessage().has_value());
        QVERIFY(!f.app->appUpdates()->isChecking());
        QCOMPARE(f.refreshes->passes, 3);
        QCOMPARE(f.owners.updates->callCount(), 2);
    }

    // Settings, help or software update in front of the main window while the first fetch and the feed
    // check run: neither is cancelled, the list arrives while the other window is in front, and no second
    // feed request is sent (the update window's own check joins the running one).
    // Start-up begins reading the saved projects before it builds the main window, not at the window's
    // first activation, so that the window's first paint can show them; the first activation's refresh
    // finds them fresh and neither reads the cache again nor fetches.
    void launchReadsTheSavedProjectsBeforeTheFirstActivation()
    {
        LaunchedApp f;
        const QList<Project> saved = AppTest::sampleProjects();
        f.owners.cache->stored =
            CachedProjects{CachedProjects::currentSchemaVersion, saved, f.owners.clock.now().addSecs(-3600)};
        // Whether the main window existed when the saved list arrived.
        std::optional<bool> windowExistedWhenRead;
        QObject::connect(f.app->projectViewModel(), &ProjectViewModel::projectsChanged, f.app.get(), [&] {
            if (!windowExistedWhenRead)
                windowExistedWhenRead = f.app->mainWindow() != nullptr;
        });
        f.launch();
        QCOMPARE(windowExistedWhenRead, std::optional<bool>(false));
        auto *list = f.mainWindow->findChild<QAbstractItemView *>(QStringLiteral("projectList"));
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), saved.size());
        QVERIFY(ApplicationState::activate(f.mainWindow));
        QTRY_COMPARE(f.session->mainPhase(), ScenePhase::active);

        QTRY_COMPARE(f.refreshes->passes, 1);
        QTRY_VERIFY(!f.app->projectViewModel()->isLoading());
        QCOMPARE(f.owners.cache->loadCount(), 1);
        QCOMPARE(f.owners.fetching->callCount(), 0);
        QCOMPARE(f.app->projectViewModel()->projects(), saved);
    }

    // Start-up paints what the cache holds before the network is touched: the main window's update
    // schedule waits for the cache read, and a refresh that would fetch waits for it anyway.
    void updateScheduleWaitsForTheCacheRead()
    {
        LaunchedApp f;
        f.owners.cache->setLoadHeld(true);
        f.launch();
        QVERIFY(ApplicationState::activate(f.mainWindow));
        QTRY_COMPARE(f.owners.cache->loadCount(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.session->mainPhase(), ScenePhase::active);
        QCOMPARE(f.owners.updates->callCount(), 0);
        QCOMPARE(f.owners.fetching->callCount(), 0);
        QVERIFY(!f.session->isRunningAutomaticChecks());

        f.owners.cache->releaseLoads();
        QTRY_COMPARE(f.owners.updates->callCount(), 1);
        QTRY_COMPARE(f.owners.fetching->callCount(), 1);
        QVERIFY(f.session->isRunningAutomaticChecks());
    }

    void ownWindowsInFrontCancelNothing_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("settings") << WindowIdentifier::settings;
        QTest::newRow("help") << WindowIdentifier::help;
        QTest::newRow("software update") << WindowIdentifier::updates;
    }

    void ownWindowsInFrontCancelNothing()
    {
        QFETCH(QString, identifier);
        LaunchedApp f;
        f.owners.fetching->setHeld(true);
        f.owners.updates->setHeld(true);
        f.launch();
        QVERIFY(ApplicationState::activate(f.mainWindow));
        QTRY_COMPARE(f.owners.fetching->waitingCount(), 1);
        QTRY_COMPARE(f.owners.updates->waitingCount(), 1);

        QWidget *window = f.open(identifier);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::activeWindow(), window);
        QCOMPARE(f.session->mainPhase(), ScenePhase::active);
        QCoreApplication::processEvents();
        QCOMPARE(f.owners.fetching->waitingCount(), 1);
        QCOMPARE(f.owners.updates->waitingCount(), 1);
        QCOMPARE(f.owners.fetching->callCount(), 1);
        QCOMPARE(f.owners.updates->callCount(), 1);

        f.owners.fetching->setHeld(false);
        f.owners.fetching->release();
        f.owners.updates->setHeld(false);
        f.owners.updates->releaseHeld();
        QTRY_COMPARE(f.app->projectViewModel()->projects().size(), 3);
        QTRY_COMPARE(f.mainWindow->rootView()->browserView()->visibleProjects().size(), 3);
        QTRY_VERIFY(!f.app->appUpdates()->isChecking());
        QCOMPARE(f.refreshes->passes, 1);
        QCOMPARE(f.owners.fetching->callCount(), 1);
        QCOMPARE(f.owners.updates->callCount(), 1);
        // One automatic schedule, even with the settings window active beside the main window.
        QTRY_COMPARE(f.owners.sleep.waitingCount(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.owners.sleep.waitingCount(), 1);
        QCOMPARE(f.owners.updates->callCount(), 1);
        QCOMPARE(QApplication::activeWindow(), window);
    }

    // With the settings window in front, another application still stops everything, and coming back to
    // the settings window counts as coming back to the main window too. Minimising the main window then
    // cancels its refresh but not the schedule the settings window keeps running.
    void leavingFromAnotherOwnWindowStillCancels()
    {
        LaunchedApp f;
        f.owners.fetching->setHeld(true);
        f.owners.updates->setHeld(true);
        f.launch();
        QVERIFY(ApplicationState::activate(f.mainWindow));
        QTRY_COMPARE(f.owners.fetching->waitingCount(), 1);
        QTRY_COMPARE(f.owners.updates->waitingCount(), 1);
        QWidget *settings = f.open(WindowIdentifier::settings);
        QVERIFY(QTest::qWaitForWindowActive(settings));
        QTRY_COMPARE(f.session->settingsPhase(), ScenePhase::active);

        ApplicationState::activateAnotherApplication();
        QTRY_COMPARE(f.session->mainPhase(), ScenePhase::inactive);
        QCOMPARE(f.session->settingsPhase(), ScenePhase::inactive);
        QTRY_COMPARE(f.owners.fetching->waitingCount(), 0);
        QTRY_COMPARE(f.owners.updates->waitingCount(), 0);
        QTRY_VERIFY(!f.app->projectViewModel()->isLoading());
        QVERIFY(!f.app->appUpdates()->isChecking());
        QVERIFY(!f.session->isRunningAutomaticChecks());
        QVERIFY(!f.app->projectViewModel()->errorMessage().has_value());
        QVERIFY(!f.app->appUpdates()->errorMessage().has_value());

        // Back in the settings window, past the 60-second spacing of requests: a new refresh fetches and
        // the schedule checks again.
        f.owners.clock.advance(120);
        QVERIFY(ApplicationState::activate(settings));
        QTRY_COMPARE(f.session->mainPhase(), ScenePhase::active);
        QTRY_COMPARE(f.refreshes->passes, 2);
        QTRY_COMPARE(f.owners.fetching->waitingCount(), 1);
        QTRY_COMPARE(f.owners.updates->waitingCount(), 1);
        QCOMPARE(f.owners.fetching->callCount(), 2);
        QCOMPARE(f.owners.updates->callCount(), 2);

        f.mainWindow->showMinimized();
        QTRY_COMPARE(f.session->mainPhase(), ScenePhase::background);
        QCOMPARE(f.session->settingsPhase(), ScenePhase::active);
        QTRY_COMPARE(f.owners.fetching->waitingCount(), 0);
        QTRY_VERIFY(!f.app->projectViewModel()->isLoading());
        QCoreApplication::processEvents();
        QCOMPARE(f.owners.updates->waitingCount(), 1);
        QVERIFY(f.session->isRunningAutomaticChecks());

        // Closing the settings window too ends the schedule.
        f.app->windows()->close(WindowIdentifier::settings);
        QTRY_COMPARE(f.owners.updates->waitingCount(), 0);
        QTRY_VERIFY(!f.session->isRunningAutomaticChecks());
        QVERIFY(!f.app->appUpdates()->isChecking());
    }

    // The settings window alone keeps the schedule while it is active, as the main window does.
    void settingsWindowAloneRunsTheSchedule()
    {
        AppTest::Owners owners;
        AppSession session(owners.viewModel.get(), owners.store.get());
        SettingsView view(owners.viewModel.get(), owners.store.get(), owners.flag.get(), {}, {});
        view.resize(980, 640);
        session.setSettingsWindow(&view);
        QVERIFY(!session.isRunningAutomaticChecks());

        view.show();
        QVERIFY(ApplicationState::activate(&view));
        QTRY_COMPARE(owners.updates->callCount(), 1);
        QTRY_COMPARE(owners.sleep.waitingCount(), 1);
        // No main window: no refresh.
        QCOMPARE(owners.fetching->callCount(), 0);
        QCOMPARE(owners.cache->loadCount(), 0);

        ApplicationState::activateAnotherApplication();
        QTRY_COMPARE(owners.sleep.waitingCount(), 0);
        QVERIFY(ApplicationState::activate(&view));
        QTRY_COMPARE(owners.sleep.waitingCount(), 1);
        QCOMPARE(owners.updates->callCount(), 1); // checked less than a day ago

        view.hide();
        QCOMPARE(session.settingsPhase(), ScenePhase::background);
        QTRY_COMPARE(owners.sleep.waitingCount(), 0);
    }

    void goingAwayCancelsTheWork()
    {
        AppTest::Owners owners;
        owners.fetching->setHeld(true);
        auto session = std::make_unique<AppSession>(owners.viewModel.get(), owners.store.get());
        QWidget window;
        window.resize(400, 300);
        window.show();
        session->setMainWindow(&window);
        QVERIFY(ApplicationState::activate(&window));
        QTRY_COMPARE(owners.fetching->waitingCount(), 1);
        QTRY_COMPARE(owners.sleep.waitingCount(), 1);

        session.reset();
        QTRY_COMPARE(owners.fetching->waitingCount(), 0);
        QTRY_VERIFY(!owners.viewModel->isLoading());
        QTRY_COMPARE(owners.sleep.waitingCount(), 0);
    }

    // "Check for Updates…" opens the update window and checks there; chosen again while the window is
    // open (from the menu or from the settings window), it checks again in the same window.
    void checkForUpdatesOpensTheWindowAndChecks()
    {
        LaunchedApp f;
        f.launch();
        QVERIFY(ApplicationState::activate(f.mainWindow));
        QTRY_COMPARE(f.owners.sleep.waitingCount(), 1);
        QCOMPARE(f.owners.updates->callCount(), 1);
        QAction *check = f.checkForUpdatesAction();
        QVERIFY(check);

        check->trigger();
        QWidget *updates = f.app->windows()->window(WindowIdentifier::updates);
        QVERIFY(qobject_cast<AppUpdatesView *>(updates));
        QTRY_COMPARE(f.owners.updates->callCount(), 2);
        QTRY_VERIFY(check->isEnabled());

        check->trigger();
        QCOMPARE(f.app->windows()->window(WindowIdentifier::updates), updates);
        QTRY_COMPARE(f.owners.updates->callCount(), 3);
        QTRY_VERIFY(check->isEnabled());

        QWidget *settings = f.open(WindowIdentifier::settings);
        QVERIFY(QTest::qWaitForWindowActive(settings));
        auto *button = settings->findChild<QPushButton *>(QStringLiteral("settingsCheckForUpdatesButton"));
        QVERIFY(button);
        QTRY_VERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.owners.updates->callCount(), 4);
        QCOMPARE(f.app->windows()->window(WindowIdentifier::updates), updates);
        QTRY_VERIFY(QApplication::activeWindow() == updates);

        // Closed, the next choice opens a new window, which checks once.
        f.app->windows()->close(WindowIdentifier::updates);
        QTRY_VERIFY(!f.app->windows()->window(WindowIdentifier::updates));
        QTRY_VERIFY(check->isEnabled());
        check->trigger();
        QVERIFY(f.app->windows()->window(WindowIdentifier::updates));
        QTRY_COMPARE(f.owners.updates->callCount(), 5);
        QTRY_VERIFY(!f.app->appUpdates()->isChecking());
        QCOMPARE(f.owners.updates->callCount(), 5);
    }
};

QTEST_MAIN(AppSessionTest)
#include "tst_app_session.moc"
