/*
 * Tests RootView's choice between onboarding and the browser, its launch animation, and how
 * AppLaunchView reacts to the reduce-motion setting. RootFixture owns the stores, a launch flag
 * and a MotionSetting that outlive each view it makes. make() binds the flag through closures over
 * the fixture, so the tests can read what the view writes back. The tests drive views through
 * clicks, keys and the onboarding flag, and check the current screen, the child views, whether
 * browser actions are published, and the screenChanged and launchAnimationFinished signals.
 */
#include "AppTestSupport.h"

#include "app/views/AppLaunchView.h"
#include "app/views/OnboardingView.h"
#include "app/views/RootView.h"
#include "browser/views/ProjectsBrowserView.h"
#include "platform/MotionSetting.h"
#include "support/ui/WidgetSnapshot.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// A root view on fake owners, with its own launch flag and reduce-motion setting.
struct RootFixture {
    // The defaults are no launch animation and reduced motion, so tests that are not about
    // animation see the settled state right away.
    explicit RootFixture(bool hasOnboarded, bool launchFlag = false, bool reduceMotion = true)
        : owners(hasOnboarded), launch(launchFlag), motion(reduceMotion)
    {
    }

    std::unique_ptr<RootView> make()
    {
        // Both closures capture this, so the fixture must outlive every view it makes. A view that
        // clears the flag changes it for later views made from the same fixture.
        const Binding<bool> binding{[this] { return launch; }, [this](bool shows) { launch = shows; }};
        auto view = std::make_unique<RootView>(owners.viewModel.get(), owners.store.get(), owners.flag.get(),
                                               binding, owners.services(&motion));
        // A fixed size also fixes the geometry of the launch snapshot saved later.
        view->resize(1060, 720);
        return view;
    }

    AppTest::Owners owners;
    bool launch;
    MotionSetting motion;
};

class RootViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::useTestFolders(); }

    void showsOnboardingUntilOnboarded_data()
    {
        QTest::addColumn<bool>("hasOnboarded");
        QTest::addColumn<bool>("showsBrowser");
        QTest::newRow("first run") << false << false;
        QTest::newRow("onboarded") << true << true;
    }

    void showsOnboardingUntilOnboarded()
    {
        QFETCH(bool, hasOnboarded);
        QFETCH(bool, showsBrowser);
        RootFixture f(hasOnboarded);
        auto view = f.make();
        // First run: hasOnboarded false gives the onboarding screen, an onboarding view, no
        // browser view and no published actions.
        QCOMPARE(view->screen(), showsBrowser ? RootView::Screen::browser : RootView::Screen::onboarding);
        QCOMPARE(view->browserView() != nullptr, showsBrowser);
        QCOMPARE(view->onboardingView() != nullptr, !showsBrowser);
        // Only the browser publishes menu actions.
        QCOMPARE(view->projectBrowserActions().has_value(), showsBrowser);
    }

    void finishingOnboardingShowsTheBrowserAndPersists()
    {
        // Reduce motion is off so the screen switch animates and isSwitchingScreens can be seen
        // going true, then false.
        RootFixture f(false, false, false);
        auto view = f.make();
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The spy is attached after show, so it counts only changes caused by the click and the
        // flag reset.
        QSignalSpy screens(view.get(), &RootView::screenChanged);

        auto *explore = view->findChild<QPushButton *>(QStringLiteral("exploreProjectsButton"));
        QVERIFY(explore);
        QTest::mouseClick(explore, Qt::LeftButton);

        QCOMPARE(screens.size(), 1);
        QCOMPARE(view->screen(), RootView::Screen::browser);
        // Finishing onboarding writes the persisted defaults key, not only the in-memory flag.
        QVERIFY(f.owners.defaults->boolValue(VelmoraProjectsApplicationApp::hasOnboardedKey));
        // The switch is animated over both pictures and then leaves the browser alone.
        QVERIFY(view->isSwitchingScreens());
        QTRY_VERIFY(!view->isSwitchingScreens());
        QTRY_VERIFY(view->findChildren<OnboardingView *>().isEmpty());
        QVERIFY(view->browserView()->isVisible());
        QVERIFY(view->browserView()->isContentActive());
        QVERIFY(view->projectBrowserActions().has_value());

        // Resetting the flag (as the settings window does) brings onboarding back in the open window.
        f.owners.flag->setValue(false);
        QCOMPARE(view->screen(), RootView::Screen::onboarding);
        QTRY_VERIFY(!view->isSwitchingScreens());
        QTRY_VERIFY(view->findChildren<ProjectsBrowserView *>().isEmpty());
        QVERIFY(!view->projectBrowserActions().has_value());
        QCOMPARE(screens.size(), 2);
    }

    void launchAnimationCoversTheContentOncePerProcess()
    {
        // Onboarded, launch flag set, and real motion, so the animation plays and takes time to
        // finish.
        RootFixture f(true, true, false);
        auto first = f.make();
        QSignalSpy finished(first.get(), &RootView::launchAnimationFinished);
        QSignalSpy actions(first.get(), &RootView::projectBrowserActionsChanged);
        QVERIFY(first->launchView());
        first->show();

        // While it plays, the browser is built but hidden, disabled and inactive, and publishes nothing.
        QVERIFY(first->isLaunching());
        QCOMPARE(first->launchView()->accessibleName(), QStringLiteral("Opening Velmora’s Duvazuda"));
        ProjectsBrowserView *browser = first->browserView();
        QVERIFY(browser);
        QVERIFY(!browser->isContentActive());
        QVERIFY(!browser->isVisible());
        QVERIFY(!browser->isEnabled());
        QVERIFY(!first->projectBrowserActions().has_value());
        QVERIFY(f.launch);
        // The snapshot is taken while the launch view still covers the hidden browser.
        saveSnapshot(first.get(), QStringLiteral("root-launch"));

        // Then the flag is cleared for good, the browser takes over and the launch view fades away.
        QTRY_COMPARE(finished.size(), 1);
        // The view cleared the bound flag itself, which is what keeps a later view from playing
        // the animation again.
        QVERIFY(!f.launch);
        QVERIFY(browser->isContentActive());
        QVERIFY(browser->isVisible());
        QVERIFY(browser->isEnabled());
        QVERIFY(first->projectBrowserActions().has_value());
        QVERIFY(!actions.isEmpty());
        QTRY_VERIFY(!first->launchView());

        // A later main window starts without it.
        first.reset();
        auto second = f.make();
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(second.get()));
        QVERIFY(!second->isLaunching());
        QVERIFY(!second->launchView());
        QVERIFY(second->browserView()->isContentActive());
        QVERIFY(second->browserView()->isVisible());
    }

    void inputDuringTheLaunchAnimationDoesNotReachOnboarding()
    {
        // Not onboarded, with the launch animation playing over onboarding.
        RootFixture f(false, true, false);
        auto view = f.make();
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QVERIFY(view->isLaunching());

        // Onboarding lies under the launch view with a still picture.
        OnboardingView *onboarding = view->onboardingView();
        QVERIFY(onboarding);
        QVERIFY(!onboarding->animatesArtwork());
        QVERIFY(!onboarding->isPulsing());

        auto *explore = onboarding->findChild<QPushButton *>(QStringLiteral("exploreProjectsButton"));
        // The click is sent to the root view at the button's position, so it lands where the
        // launch view covers the button rather than on the button directly.
        const QPoint buttonCentre = explore->mapTo(view.get(), explore->rect().center());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, buttonCentre);
        QTest::keyClick(view.get(), Qt::Key_Return);
        // Neither the click nor Return got through to onboarding while the launch view covered it.
        QVERIFY(!f.owners.flag->value());
        QCOMPARE(view->screen(), RootView::Screen::onboarding);

        // After the launch, the picture pulses and Return finishes onboarding.
        QTRY_VERIFY(!view->isLaunching());
        QVERIFY(onboarding->animatesArtwork());
        QTRY_VERIFY(onboarding->isPulsing());
        QTest::keyClick(view.get(), Qt::Key_Return);
        QVERIFY(f.owners.flag->value());
        QCOMPARE(view->screen(), RootView::Screen::browser);
    }

    void reduceMotionFinishesTheLaunchAtOnce()
    {
        // With reduce motion on, launchAnimationFinished fires during show itself, before any
        // event loop runs.
        RootFixture f(true, true, true);
        auto view = f.make();
        QSignalSpy finished(view.get(), &RootView::launchAnimationFinished);
        view->show();
        // Finished as soon as the launch view appeared; it only fades out.
        QCOMPARE(finished.size(), 1);
        QVERIFY(view->browserView()->isContentActive());
        QVERIFY(view->launchView());
        // A zero pulse shows that the reduced-motion path skips the pulsing phase, leaving only
        // the fade-out.
        QCOMPARE(view->launchView()->pulse(), 0.0);
        QTRY_VERIFY(!view->launchView());
    }

    void turningOnReduceMotionRestartsTheSequence()
    {
        MotionSetting motion(false);
        int finishes = 0;
        // The launch view is tested on its own, and the callback counts how often it reports a
        // finished sequence.
        AppLaunchView launch([&finishes] { ++finishes; }, &motion);
        launch.resize(800, 600);
        launch.show();
        QVERIFY(launch.isSequenceRunning());
        QCOMPARE(finishes, 0);

        // Turning reduce motion on in the middle of the sequence finishes it at once,
        // synchronously, and resets the pulse.
        motion.setReduceMotion(true);
        QCOMPARE(finishes, 1);
        QCOMPARE(launch.pulse(), 0.0);
        // The interrupted sequence never reports.
        motion.setReduceMotion(false);
        QTRY_VERIFY(!launch.isSequenceRunning());
        QCOMPARE(finishes, 1);
    }
};

QTEST_MAIN(RootViewTest)
#include "tst_root_view.moc"
