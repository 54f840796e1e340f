#pragma once

#include "app/Binding.h"
#include "browser/BrowserServices.h"
#include "browser/ProjectBrowserActions.h"
#include "platform/MotionSetting.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class AppLaunchView;
class AppUpdateStore;
class OnboardingView;
class PersistentFlag;
class ProjectViewModel;
class ProjectsBrowserView;
class QStackedLayout;

// The content of the main window. Shows the onboarding screen until onboarding is done and the projects
// browser afterwards, switching between them with an animated transition whenever "hasOnboarded" changes
// (the browser slides in from 18 points to the right while fading in; onboarding fades out while growing
// to 1.02 times its size and stays above the browser meanwhile; reduce motion makes both plain fades).
//
// While the launch flag is set, the launch animation lies over everything and the screen underneath is
// built but hidden, disabled and inactive; when the animation finishes, the flag is cleared for the rest of
// the process, the screen is revealed and the launch view fades out.
//
// The work bound to the window's activity (the project refresh and the automatic update checks) is the
// application session's (AppSession), not the view's.
class RootView : public QWidget {
    Q_OBJECT

public:
    enum class Screen { onboarding, browser };

    static constexpr std::chrono::milliseconds switchDuration{380};
    static constexpr std::chrono::milliseconds reducedSwitchDuration{180};
    static constexpr std::chrono::milliseconds launchFadeDuration{200};
    static constexpr int browserEntryOffset = 18;
    static constexpr qreal onboardingExitScale = 1.02;
    static constexpr QSize minimumContentSize{800, 600};

    // `services` go to the browser; their reduce-motion setting (null: full motion) is also the one the
    // launch view, onboarding and the screen switch follow.
    RootView(ProjectViewModel *projectViewModel, AppUpdateStore *appUpdates, PersistentFlag *hasOnboarded,
             Binding<bool> showsLaunchAnimation, BrowserServices services, QWidget *parent = nullptr);
    ~RootView() override;

    Screen screen() const { return m_screen; }
    // The screen shown now (the onboarding view or the browser).
    QWidget *screenWidget() const { return m_screenWidget; }
    OnboardingView *onboardingView() const;
    ProjectsBrowserView *browserView() const;
    // The launch animation while it is shown (also while it fades out), else null.
    AppLaunchView *launchView() const;
    bool isLaunching() const { return m_launching; }
    bool isSwitchingScreens() const { return m_transition != nullptr; }

    // What the browser publishes to the "Projects" menu; none while onboarding is shown.
    std::optional<ProjectBrowserActions> projectBrowserActions() const;
    // The title the window shows: the browser's navigation title, or the application's name.
    QString navigationTitle() const;

signals:
    void projectBrowserActionsChanged();
    void navigationTitleChanged(const QString &title);
    void screenChanged(RootView::Screen screen);
    void launchAnimationFinished();
    // The browser's update notice asks for the software update window.
    void viewUpdateRequested();

private:
    QWidget *makeScreen(Screen screen);
    void showScreen(Screen screen);
    void finishLaunch();
    void updateContentState();

    QPointer<ProjectViewModel> m_projectViewModel;
    QPointer<AppUpdateStore> m_appUpdates;
    QPointer<PersistentFlag> m_hasOnboarded;
    Binding<bool> m_showsLaunchAnimation;
    const BrowserServices m_services;
    QPointer<MotionSetting> m_motion;

    QStackedLayout *m_layers = nullptr;
    QWidget *m_content = nullptr;
    QStackedLayout *m_contentLayers = nullptr;
    Screen m_screen = Screen::onboarding;
    QPointer<QWidget> m_screenWidget;
    QPointer<QWidget> m_transition;
    QPointer<AppLaunchView> m_launchView;
    bool m_launching = false;
};
