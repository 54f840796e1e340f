#pragma once

#include "app/MainWindowValue.h"
#include "browser/BrowserServices.h"
#include "platform/KeyValueStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppHelpCommands;
class AppSession;
class AppUpdateCommands;
class QDialog;
class AppSettingsCommands;
class AppUpdateStore;
class MainWindow;
class MotionSetting;
class PersistentFlag;
class ProjectCommands;
class ProjectViewModel;
class QAction;
class QMenuBar;
class VideoCaching;
class WindowRouter;
struct Origins;

// The application: owns, for the life of the process, the project view model, the update store, the
// per-user defaults and the launch flag, and takes the video cache once; all are made lazily on first use
// and never again, and handed to the windows it builds. It declares the windows (by identifier, through
// the window router) and the menu commands. Creating it touches neither the network nor the project cache;
// only opening the main window reads its owners.
class VelmoraProjectsApplicationApp : public QObject {
    Q_OBJECT

public:
    // The per-user defaults key that records finished onboarding.
    static inline const QString hasOnboardedKey = QStringLiteral("hasOnboarded");

    // How the long-lived owners are made; production() gives the real ones, tests give fakes.
    struct Services {
        std::function<std::shared_ptr<KeyValueStore>()> makeDefaults;
        std::function<std::unique_ptr<ProjectViewModel>()> makeProjectViewModel;
        std::function<std::unique_ptr<AppUpdateStore>(std::shared_ptr<KeyValueStore>)> makeAppUpdates;
        // The video cache the main windows prepare and play demos with, asked for once, when the first
        // main window is built; null (or no function): no demo is prepared or presented.
        std::function<VideoCaching *()> videoCache;
        // The website the demos are served from.
        QUrl websiteOrigin;
        // The reduce-motion setting the views follow; null: full motion.
        MotionSetting *motion = nullptr;

        // QSettings defaults; ProjectViewModel over VelmoraBackendService (the API origin, the shared
        // transport, the system clock) and ProjectCache on its default folder;
        // AppUpdateStore::createForApplication on the website origin; ProjectVideoCache::shared().
        static Services production(const Origins &origins, MotionSetting *motion);
    };

    explicit VelmoraProjectsApplicationApp(Services services, QObject *parent = nullptr);
    ~VelmoraProjectsApplicationApp() override;

    // The long-lived owners, made on first use.
    ProjectViewModel *projectViewModel();
    AppUpdateStore *appUpdates();
    std::shared_ptr<KeyValueStore> defaults();
    PersistentFlag *hasOnboarded();
    // What the main windows' browsers are given: the website origin, the video cache (made on first
    // use) and the reduce-motion setting.
    BrowserServices browserServices();
    // The work bound to the windows' activity (project refresh, automatic update checks), made with the
    // first window that needs it and following the main and settings windows from then on.
    AppSession *session();

    // True until the launch animation has played in a main window; it plays once per process.
    bool showsLaunchAnimation() const { return m_showsLaunchAnimation; }
    void setShowsLaunchAnimation(bool shows) { m_showsLaunchAnimation = shows; }

    WindowRouter *windows() const { return m_windows; }
    ProjectCommands *projectCommands() const { return m_projectCommands; }
    AppSettingsCommands *settingsCommands() const { return m_settingsCommands; }
    AppHelpCommands *helpCommands() const { return m_helpCommands; }

    // Brings the main window showing `value` forward, or opens one (without the launch animation once it
    // has played).
    MainWindow *openMainWindow(MainWindowValue value = MainWindowValue::portfolio);
    // The open main window, if any.
    MainWindow *mainWindow() const;

    // Opens what the application shows at launch: the main window only.
    void launch();

    // "Check for Updates…": opens the software update window, or brings it forward, and runs a manual
    // check there (a window that opens checks as it comes on screen; an open one is asked again).
    void checkForUpdates();

    // Fills a main window's menu bar: the application's items, "Projects" and "Help".
    void installMenus(QMenuBar *menuBar);

private:
    void declareWindows();
    void showAbout();

    Services m_services;
    std::shared_ptr<KeyValueStore> m_defaults;
    std::unique_ptr<ProjectViewModel> m_projectViewModel;
    std::unique_ptr<AppUpdateStore> m_appUpdates;
    PersistentFlag *m_hasOnboarded = nullptr;
    std::optional<VideoCaching *> m_videoCache;
    std::unique_ptr<AppSession> m_session;
    bool m_showsLaunchAnimation = true;

    WindowRouter *m_windows;
    ProjectCommands *m_projectCommands;
    AppSettingsCommands *m_settingsCommands;
    AppHelpCommands *m_helpCommands;
    AppUpdateCommands *m_updateCommands = nullptr;
    QAction *m_about;
    QAction *m_closeWindow;
    QAction *m_quit;
    QPointer<QDialog> m_aboutDialog;
};
