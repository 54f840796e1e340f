#include "app/views/VelmoraProjectsApplicationApp.h"

#include "app/views/AboutDialog.h"
#include "app/views/AppHelpCommands.h"
#include "app/views/AppSession.h"
#include "app/views/AppSettingsCommands.h"
#include "app/views/MainWindow.h"
#include "app/views/ProjectCommands.h"
#include "app/views/RootView.h"
#include "app/views/WindowRouter.h"
#include "network/Endpoints.h"
#include "network/NetworkHTTPClient.h"
#include "network/PortfolioLinks.h"
#include "platform/PersistentFlag.h"
#include "platform/SettingsKeyValueStore.h"
#include "projects/ProjectCache.h"
#include "projects/ProjectViewModel.h"
#include "projects/VelmoraBackendService.h"
#include "settings/views/HelpView.h"
#include "settings/views/SettingsView.h"
#include "style/AppBrand.h"
#include "style/GeneratedAssetSymbols.h"
#include "updates/AppUpdateStore.h"
#include "updates/views/AppUpdateCommands.h"
#include "updates/views/AppUpdatesView.h"
#include "video/ProjectVideoCache.h"
#include "widgets/AccessibleHeading.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace {

// Places a window that is about to open in the middle of the screen that shows `mainWindow` (the primary
// screen when there is no main window).
void centreOnScreenOf(QWidget *window, const QWidget *mainWindow)
{
    QScreen *screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->setScreen(screen);
    // A Wayland compositor places top-level windows itself (a client cannot ask for a position); there
    // the window opens where the compositor puts it, usually centred or cascaded over the main window.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QRect frame(QPoint(), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace

VelmoraProjectsApplicationApp::Services
VelmoraProjectsApplicationApp::Services::production(const Origins &origins, MotionSetting *motion)
{
    Services services;
    services.makeDefaults = [] { return std::make_shared<SettingsKeyValueStore>(); };
    services.makeProjectViewModel = [api = origins.api] {
        auto backend = std::make_shared<VelmoraBackendService>(api, NetworkHTTPClient::shared());
        // No folder: the default one, with the one-time import of the legacy file.
        auto cache = std::make_shared<ProjectCache>();
        return std::make_unique<ProjectViewModel>(std::move(backend), std::move(cache));
    };
    services.makeAppUpdates = [website = origins.website](std::shared_ptr<KeyValueStore> defaults) {
        return AppUpdateStore::createForApplication(std::move(defaults), website);
    };
    services.videoCache = []() -> VideoCaching * { return &ProjectVideoCache::shared(); };
    services.websiteOrigin = origins.website;
    services.motion = motion;
    return services;
}

VelmoraProjectsApplicationApp::VelmoraProjectsApplicationApp(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_windows(new WindowRouter(this)),
      m_projectCommands(new ProjectCommands(this)),
      m_settingsCommands(new AppSettingsCommands(m_windows, this)),
      m_helpCommands(new AppHelpCommands(m_windows, this)),
      m_about(new QAction(tr("About %1").arg(AppBrand::name), this)),
      m_closeWindow(new QAction(tr("Close Window"), this)),
      m_quit(new QAction(tr("Quit %1").arg(AppBrand::name), this))
{
    // The help, settings and update windows reach assistive technologies as windows, not as fillers.
    installAccessibleWindowRoles();
    m_about->setObjectName(QStringLiteral("aboutCommand"));
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, &VelmoraProjectsApplicationApp::showAbout);

    m_closeWindow->setObjectName(QStringLiteral("closeWindowCommand"));
    m_closeWindow->setShortcuts(QKeySequence::Close);
    m_closeWindow->setMenuRole(QAction::NoRole);
    connect(m_closeWindow, &QAction::triggered, this, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });

    m_quit->setObjectName(QStringLiteral("quitCommand"));
    m_quit->setShortcuts(QKeySequence::Quit);
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    declareWindows();

    // The session follows the main and settings windows whichever factory built them.
    connect(m_windows, &WindowRouter::windowOpened, this, [this](const QString &identifier, QWidget *window) {
        if (identifier == WindowIdentifier::main)
            session()->setMainWindow(window);
        else if (identifier == WindowIdentifier::settings)
            session()->setSettingsWindow(window);
    });
}

VelmoraProjectsApplicationApp::~VelmoraProjectsApplicationApp()
{
    // The windows hold the owners; they go first, then the work on the owners.
    delete m_windows;
    m_windows = nullptr;
    m_session.reset();
}

ProjectViewModel *VelmoraProjectsApplicationApp::projectViewModel()
{
    if (!m_projectViewModel)
        m_projectViewModel = m_services.makeProjectViewModel();
    return m_projectViewModel.get();
}

AppUpdateStore *VelmoraProjectsApplicationApp::appUpdates()
{
    if (!m_appUpdates)
        m_appUpdates = m_services.makeAppUpdates(defaults());
    return m_appUpdates.get();
}

std::shared_ptr<KeyValueStore> VelmoraProjectsApplicationApp::defaults()
{
    if (!m_defaults)
        m_defaults = m_services.makeDefaults();
    return m_defaults;
}

PersistentFlag *VelmoraProjectsApplicationApp::hasOnboarded()
{
    if (!m_hasOnboarded)
        m_hasOnboarded = new PersistentFlag(defaults(), hasOnboardedKey, false, this);
    return m_hasOnboarded;
}

BrowserServices VelmoraProjectsApplicationApp::browserServices()
{
    if (!m_videoCache)
        m_videoCache = m_services.videoCache ? m_services.videoCache() : nullptr;
    return {m_services.websiteOrigin, *m_videoCache, m_services.motion};
}

AppSession *VelmoraProjectsApplicationApp::session()
{
    if (!m_session)
        m_session = std::make_unique<AppSession>(projectViewModel(), appUpdates());
    return m_session.get();
}

void VelmoraProjectsApplicationApp::declareWindows()
{
    // The main window. The settings, software update and help windows register their factories here under
    // WindowIdentifier::settings, ::updates and ::help; their menu items are enabled once they do.
    m_windows->registerWindow(WindowIdentifier::main, [this]() -> QWidget * {
        const Binding<bool> launchFlag{[this] { return m_showsLaunchAnimation; },
                                       [this](bool shows) { m_showsLaunchAnimation = shows; }};
        auto *rootView =
            new RootView(projectViewModel(), appUpdates(), hasOnboarded(), launchFlag, browserServices());
        connect(rootView, &RootView::viewUpdateRequested, this,
                [this] { m_windows->open(WindowIdentifier::updates); });
        auto *window = new MainWindow(rootView, MainWindowValue::portfolio);
        installMenus(window->menuBar());
        return window;
    });

    const auto openWindow = [this](const QString &identifier) {
        if (identifier == WindowIdentifier::main)
            openMainWindow();
        else
            m_windows->open(identifier);
    };
    const auto closeWindow = [this](const QString &identifier) { m_windows->close(identifier); };

    // Settings: resizable down to its content's minimum; "Reset Onboarding" switches the open main window
    // back to onboarding through the shared flag before the main window is brought forward.
    m_windows->registerWindow(WindowIdentifier::settings, [this, openWindow, closeWindow]() -> QWidget * {
        auto *view =
            new SettingsView(projectViewModel(), appUpdates(), hasOnboarded(), openWindow, closeWindow);
        connect(view, &SettingsView::checkForUpdatesRequested, this,
                &VelmoraProjectsApplicationApp::checkForUpdates);
        view->setWindowTitle(tr("Settings"));
        view->resize(980, 640);
        return view;
    });

    // Software update and help: fixed to their content's size and centred on the main window's screen when
    // they open; Done and Escape close them.
    m_windows->registerWindow(WindowIdentifier::updates, [this]() -> QWidget * {
        auto *view = new AppUpdatesView(appUpdates());
        view->setWindowTitle(tr("Software Update"));
        centreOnScreenOf(view, mainWindow());
        return view;
    });
    m_windows->registerWindow(WindowIdentifier::help, [this]() -> QWidget * {
        auto *view = new HelpView(PortfolioLinks::on(m_services.websiteOrigin),
                                  m_settingsCommands->settingsAction()->shortcut());
        view->setWindowTitle(tr("%1 Help").arg(AppBrand::name));
        // Measured with the style's fonts and margins, as it will be shown.
        view->ensurePolished();
        view->setFixedSize(view->sizeHint());
        centreOnScreenOf(view, mainWindow());
        return view;
    });
}

MainWindow *VelmoraProjectsApplicationApp::openMainWindow(MainWindowValue value)
{
    // One value, one window: a request for the value an open window shows brings that window forward.
    Q_UNUSED(value);
    return qobject_cast<MainWindow *>(m_windows->open(WindowIdentifier::main));
}

MainWindow *VelmoraProjectsApplicationApp::mainWindow() const
{
    return qobject_cast<MainWindow *>(m_windows->window(WindowIdentifier::main));
}

void VelmoraProjectsApplicationApp::launch()
{
#ifdef Q_OS_MACOS
    // The application stays when its last window closes; activating it again (the Dock icon) with no
    // window open brings a main window back.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_windows->openIdentifiers().isEmpty())
            openMainWindow();
    });
#endif
    session()->readSavedProjects();
    MainWindow *window = openMainWindow();
    // The application icon is drawn from its SVG at every size the window system asks for, which takes
    // a few milliseconds; it is set once the first main window is on screen instead of before it opens.
    const auto setIcon = [] { QApplication::setWindowIcon(assetIcon(GeneratedAssetSymbols::favicon)); };
    if (window)
        connect(window, &MainWindow::firstPaintFinished, this, setIcon, Qt::SingleShotConnection);
    else
        setIcon();
}

void VelmoraProjectsApplicationApp::checkForUpdates()
{
    const bool wasOpen = m_windows->window(WindowIdentifier::updates) != nullptr;
    QWidget *window = m_windows->open(WindowIdentifier::updates);
    if (auto *updates = qobject_cast<AppUpdatesView *>(window); updates && wasOpen)
        updates->checkForUpdates();
}

void VelmoraProjectsApplicationApp::installMenus(QMenuBar *menuBar)
{
    // On macOS the settings, about and quit items move to the application menu by their roles.
    auto *file = menuBar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(m_settingsCommands->settingsAction());
    file->addSeparator();
    file->addAction(m_closeWindow);
    file->addAction(m_quit);

    menuBar->addMenu(m_projectCommands->createViewMenu(menuBar));
    menuBar->addMenu(m_projectCommands->createMenu(menuBar));

    auto *help = menuBar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(m_helpCommands->helpAction());
    help->addSeparator();
    help->addAction(m_about);
    // "Check for Updates…" follows the About item (on macOS both move to the application menu).
    if (!m_updateCommands)
        m_updateCommands = new AppUpdateCommands(
            appUpdates(), [this] { checkForUpdates(); }, this);
    help->addAction(m_updateCommands->checkForUpdatesAction());
}

void VelmoraProjectsApplicationApp::showAbout()
{
    if (!m_aboutDialog) {
        m_aboutDialog = new AboutDialog(QApplication::activeWindow());
        m_aboutDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_aboutDialog->show();
    m_aboutDialog->raise();
    m_aboutDialog->activateWindow();
}
