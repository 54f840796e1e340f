/*
 * Tests the onboarding screen on its own, outside the application. They cover how the picture's
 * height follows the window, Return and Enter finishing through the callback, and Visit Website
 * opening the website without finishing, with opened URLs recorded by AppTest::OpenedURLs. They
 * also cover the artwork pulse, which runs only while it is allowed, motion is not reduced and the
 * application is active. Each view is given an animates-artwork flag, a finish callback, a
 * MotionSetting and the website origin. Tests that are not about motion share one reduced-motion
 * setting.
 */
#include "AppTestSupport.h"
#include "support/ui/ApplicationState.h"

#include "app/views/OnboardingView.h"
#include "platform/MotionSetting.h"
#include "style/BrandLogoArtwork.h"
#include "support/ui/WidgetSnapshot.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class OnboardingViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTest::useTestFolders(); }

    // The picture is half the window's height, capped at 420: 1000 gives 500, capped to 420; 840
    // gives exactly 420; 720 gives 360; 600 gives 300.
    void pictureHeightFollowsTheWindow_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("pictureHeight");
        QTest::newRow("1000 high: capped at 420") << 1000 << 420;
        QTest::newRow("840 high: exactly at the cap") << 840 << 420;
        QTest::newRow("720 high: half") << 720 << 360;
        QTest::newRow("600 high: half") << 600 << 300;
    }

    void pictureHeightFollowsTheWindow()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, pictureHeight);
        QCOMPARE(OnboardingView::pictureHeight(windowHeight), pictureHeight);

        // Laid out for real, the picture gets exactly that height, and the buttons still fit below.
        OnboardingView view(
            true, [] {}, &m_reducedMotion, AppTest::websiteOrigin);
        view.resize(1060, windowHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.artwork()->height(), pictureHeight);
        QCOMPARE(view.artwork()->width(), view.width());
        auto *explore = view.findChild<QPushButton *>(QStringLiteral("exploreProjectsButton"));
        QVERIFY(explore);
        // The Explore Projects button stays at least 28 above the view's bottom edge and lies
        // wholly below the picture.
        QVERIFY(explore->geometry().bottom() <= view.height() - 28);
        QVERIFY(explore->geometry().top() >= view.artwork()->geometry().bottom());

        // A smaller window shrinks the picture again.
        view.resize(1060, 600);
        QTRY_COMPARE(view.artwork()->height(), 300);
    }

    void returnFinishesOnceWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::newRow("nothing focused") << QString();
        QTest::newRow("Visit Website focused") << QStringLiteral("visitWebsiteButton");
        QTest::newRow("Explore Projects focused") << QStringLiteral("exploreProjectsButton");
    }

    void returnFinishesOnceWhereverTheFocusIs()
    {
        QFETCH(QString, focused);
        // Records URLs that would be opened; it must stay empty, because Return never visits the
        // website, even when Visit Website has the focus.
        AppTest::OpenedURLs opened;
        int finishes = 0;
        OnboardingView view(
            true, [&finishes] { ++finishes; }, &m_reducedMotion, AppTest::websiteOrigin);
        view.resize(1060, 720);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        if (!focused.isEmpty()) {
            auto *button = view.findChild<QPushButton *>(focused);
            QVERIFY(button);
            button->setFocus();
            QTRY_VERIFY(button->hasFocus());
        }

        // The key goes to whichever widget has the focus, or to the view when nothing does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Return);
        QCOMPARE(finishes, 1);
        QVERIFY(opened.urls.isEmpty());

        // The screen does not disable itself: every choice is reported, once each.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Enter);
        QCOMPARE(finishes, 2);
    }

    void visitWebsiteOpensTheWebsiteAndDoesNotFinish()
    {
        AppTest::OpenedURLs opened;
        int finishes = 0;
        OnboardingView view(
            true, [&finishes] { ++finishes; }, &m_reducedMotion, AppTest::websiteOrigin);
        view.resize(1060, 720);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        auto *visit = view.findChild<QPushButton *>(QStringLiteral("visitWebsiteButton"));
        QVERIFY(visit);
        QCOMPARE(visit->text(), QStringLiteral("Visit Website"));
        QTest::mouseClick(visit, Qt::LeftButton);
        // Exactly the website origin is opened and the callback is not called; Explore Projects
        // then finishes without opening anything more.
        QCOMPARE(opened.urls, QList<QUrl>{AppTest::websiteOrigin});
        QCOMPARE(finishes, 0);

        auto *explore = view.findChild<QPushButton *>(QStringLiteral("exploreProjectsButton"));
        QTest::mouseClick(explore, Qt::LeftButton);
        QCOMPARE(finishes, 1);
        QCOMPARE(opened.urls.size(), 1);
    }

    // The pulse needs all three conditions; turning off any single one stops it.
    void pulsesOnlyWhenAllowedActiveAndMotionIsOn_data()
    {
        QTest::addColumn<bool>("animatesArtwork");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("pulses");
        QTest::newRow("allowed, motion, active") << true << false << true << true;
        QTest::newRow("not allowed (launch animation)") << false << false << true << false;
        QTest::newRow("reduce motion") << true << true << true << false;
        QTest::newRow("window not active") << true << false << false << false;
    }

    void pulsesOnlyWhenAllowedActiveAndMotionIsOn()
    {
        QFETCH(bool, animatesArtwork);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, active);
        QFETCH(bool, pulses);

        MotionSetting motion(reduceMotion);
        OnboardingView view(
            animatesArtwork, [] {}, &motion, AppTest::websiteOrigin);
        view.resize(1060, 720);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Bringing another application to the front makes this view inactive after it had been
        // active.
        if (!active)
            ApplicationState::activateAnotherApplication();

        QTRY_COMPARE(view.isPulsing(), pulses);
        // While pulsing, the artwork's pulse value rises above 0; at rest it is exactly 0.0.
        if (pulses)
            QTRY_VERIFY(view.artwork()->pulse() > 0);
        else
            QCOMPARE(view.artwork()->pulse(), 0.0);
    }

    void pulseStopsAndResumesWithItsConditions()
    {
        // Starts with animation not allowed, as while the launch animation plays.
        MotionSetting motion(false);
        OnboardingView view(
            false, [] {}, &motion, AppTest::websiteOrigin);
        view.resize(1060, 720);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QVERIFY(!view.isPulsing());

        // The root view allows the pulse once the launch animation is gone.
        view.setAnimatesArtwork(true);
        QVERIFY(view.isPulsing());
        QTRY_VERIFY(view.artwork()->pulse() > 0);

        // Reduce motion turned on: still picture at once.
        motion.setReduceMotion(true);
        QVERIFY(!view.isPulsing());
        QCOMPARE(view.artwork()->pulse(), 0.0);
        motion.setReduceMotion(false);
        QVERIFY(view.isPulsing());

        // Another window of ours in front: still pulsing. Another application in front: still; back in
        // front: pulsing again from rest.
        QWidget other;
        AppTest::activateOtherWindow(other);
        QVERIFY(view.isPulsing());
        ApplicationState::activateAnotherApplication();
        QTRY_VERIFY(!view.isPulsing());
        QCOMPARE(view.artwork()->pulse(), 0.0);
        // activate reports whether the view came back to the front; the pulse then starts again.
        QVERIFY(ApplicationState::activate(&view));
        QTRY_VERIFY(view.isPulsing());
    }

    void snapshots()
    {
        // Saved once in light and once in dark appearance; a non-empty result means the snapshot
        // was written.
        for (const bool dark : {false, true}) {
            OnboardingView view(
                false, [] {}, &m_reducedMotion, AppTest::websiteOrigin);
            view.resize(1060, 720);
            QVERIFY(!saveSnapshot(&view, QStringLiteral("onboarding-1060x720"), dark).isEmpty());
        }
    }

private:
    // What the tests that are not about motion run with, as the test environment asks for.
    MotionSetting m_reducedMotion{true};
};

QTEST_MAIN(OnboardingViewTest)
#include "tst_onboarding_view.moc"
