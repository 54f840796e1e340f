/*
 * Owns five actions shared by every menu built here, and keeps their enabled, checked and text
 * states in step with the ProjectBrowserActions bundle of the root view in the focused main
 * window. Focus-window changes pick that root view. Its actions-changed signal, the menus'
 * aboutToShow and the browser's sidebar signal all end in updateItems, which reapplies every state
 * from the current bundle. Triggered items call the bundle's callbacks, except the sidebar item,
 * which talks to the browser directly.
 */
#include "app/views/ProjectCommands.h"

#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "browser/views/ProjectsBrowserView.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>

ProjectCommands::ProjectCommands(QObject *parent)
    : QObject(parent), m_watchDemo(new QAction(tr("Watch Demo"), this)),
      m_openProject(new QAction(tr("Open Project"), this)),
      m_inProgressOnly(new QAction(tr("In Progress Only"), this)),
      m_contact(new QAction(tr("Contact Velmora…"), this)),
      m_toggleSidebar(new QAction(tr("Hide Sidebar"), this))
{
    m_watchDemo->setObjectName(QStringLiteral("watchDemoCommand"));
    m_openProject->setObjectName(QStringLiteral("openProjectCommand"));
    m_inProgressOnly->setObjectName(QStringLiteral("inProgressOnlyCommand"));
    // Checkable, so triggered passes the action's new check state on to the filter callback.
    m_inProgressOnly->setCheckable(true);
    m_contact->setObjectName(QStringLiteral("contactCommand"));
    // Qt's Ctrl is the Command key on macOS.
    m_contact->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    m_toggleSidebar->setObjectName(QStringLiteral("toggleSidebarCommand"));
#ifdef Q_OS_MACOS
    m_toggleSidebar->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S)); // Control-Command-S
#else
    m_toggleSidebar->setShortcut(QKeySequence(Qt::Key_F9));
#endif
    connect(m_toggleSidebar, &QAction::triggered, this, [this] {
        // focusedBrowser is null when no root view is followed or onboarding is shown; the item is
        // then a no-op.
        if (ProjectsBrowserView *browser = focusedBrowser())
            browser->setSidebarVisible(!browser->isSidebarVisible());
    });

    // Each item calls a copy of the member it runs: running it makes the browser publish a new bundle.
    connect(m_watchDemo, &QAction::triggered, this, [this] {
        if (m_actions && m_actions->watchDemo) {
            const auto watchDemo = m_actions->watchDemo;
            watchDemo();
        }
    });
    connect(m_openProject, &QAction::triggered, this, [this] {
        // projectURL is optional; nothing opens while it is empty.
        if (m_actions && m_actions->projectURL)
            QDesktopServices::openUrl(*m_actions->projectURL);
    });
    // `checked` is the state Qt has already toggled the action to.
    connect(m_inProgressOnly, &QAction::triggered, this, [this](bool checked) {
        if (m_actions && m_actions->setCurrentOnly) {
            const auto setCurrentOnly = m_actions->setCurrentOnly;
            setCurrentOnly(checked);
        }
        // Show what the browser holds now, whatever the click did.
        refresh();
    });
    connect(m_contact, &QAction::triggered, this, [this] {
        if (m_actions && m_actions->contact) {
            const auto contact = m_actions->contact;
            contact();
        }
    });

    // Every later focus change re-selects the root view and, with it, the bundle.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ProjectCommands::followFocusWindow);
    // The focus window may be null at construction; that leaves no root view.
    followFocusWindow(QGuiApplication::focusWindow());
    // Applies the starting states even when followFocusWindow returned early for a popup focus
    // window.
    updateItems();
}

QMenu *ProjectCommands::createMenu(QWidget *parent)
{
    // Each call builds a new menu around the same actions, so a state change shows in every menu
    // at once.
    auto *menu = new QMenu(tr("Projects"), parent);
    menu->setObjectName(QStringLiteral("projectsMenu"));
    menu->addAction(m_watchDemo);
    menu->addAction(m_openProject);
    menu->addSeparator();
    menu->addAction(m_inProgressOnly);
    menu->addSeparator();
    menu->addAction(m_contact);
    // The filter can change without a new bundle being published; read it again before showing.
    connect(menu, &QMenu::aboutToShow, this, &ProjectCommands::refresh);
    return menu;
}

QMenu *ProjectCommands::createViewMenu(QWidget *parent)
{
    auto *menu = new QMenu(tr("&View"), parent);
    menu->setObjectName(QStringLiteral("viewMenu"));
    menu->addAction(m_toggleSidebar);
    // Refreshing here also updates the Hide/Show label to the browser's current sidebar state.
    connect(menu, &QMenu::aboutToShow, this, &ProjectCommands::refresh);
    return menu;
}

ProjectsBrowserView *ProjectCommands::focusedBrowser() const
{
    // browserView returns null while onboarding is shown.
    return m_rootView ? m_rootView->browserView() : nullptr;
}

void ProjectCommands::setBrowserActions(std::optional<ProjectBrowserActions> actions)
{
    // The bundle stays until the followed root view is refreshed or changed; either one reads the
    // root view's bundle again.
    m_actions = std::move(actions);
    updateItems();
}

void ProjectCommands::setFocusedRootView(RootView *rootView)
{
    // For the same root view, the connections are kept, but the bundle is still re-read below.
    if (rootView != m_rootView) {
        // Drops the previous root view's connections, so its signals no longer refresh this
        // bundle.
        for (const auto &connection : std::as_const(m_rootViewConnections))
            disconnect(connection);
        m_rootViewConnections.clear();
        m_rootView = rootView;
        if (rootView) {
            m_rootViewConnections = {
                connect(rootView, &RootView::projectBrowserActionsChanged, this, &ProjectCommands::refresh),
                connect(rootView, &QObject::destroyed, this, [this] { setFocusedRootView(nullptr); }),
            };
        }
    }
    // Re-read in every case; with no root view the bundle becomes empty and every item is
    // disabled.
    m_actions = m_rootView ? m_rootView->projectBrowserActions() : std::nullopt;
    updateItems();
}

void ProjectCommands::followFocusWindow(QWindow *window)
{
    // Menus and tooltips that take the focus keep the current root view, so opening a menu does
    // not disable its own items.
    if (window && (window->type() == Qt::Popup || window->type() == Qt::ToolTip))
        return;
    // Qt makes the focus window's top-level widget the active window before it reports the new focus
    // window; a main window hands over its root view, any other window means no browser.
    auto *mainWindow = window ? qobject_cast<MainWindow *>(QApplication::activeWindow()) : nullptr;
    // The active window may be a main window that does not own the focus window; in that case no
    // root view is followed.
    if (mainWindow && mainWindow->windowHandle() != window)
        mainWindow = nullptr;
    // A null window (no focused window in the application) clears the root view.
    setFocusedRootView(mainWindow ? mainWindow->rootView() : nullptr);
}

void ProjectCommands::refresh()
{
    // Without a root view the current bundle is kept as it is.
    if (m_rootView)
        m_actions = m_rootView->projectBrowserActions();
    updateItems();
}

void ProjectCommands::updateItems()
{
    // When nothing is published, && short-circuits, so m_actions is never dereferenced.
    const bool published = m_actions.has_value();
    m_watchDemo->setEnabled(published && bool(m_actions->watchDemo));
    m_openProject->setEnabled(published && m_actions->projectURL.has_value());
    m_inProgressOnly->setEnabled(published && bool(m_actions->setCurrentOnly));
    // An empty currentOnly callback shows the item unchecked.
    m_inProgressOnly->setChecked(published && m_actions->currentOnly && m_actions->currentOnly());
    m_contact->setEnabled(published && bool(m_actions->contact));

    ProjectsBrowserView *browser = focusedBrowser();
    // Reconnects only when the browser changes, so no connection is made twice. The QPointer turns
    // null once a browser is destroyed, so its replacement counts as a change.
    if (browser != m_followedBrowser) {
        // Disconnecting an invalid connection only returns false.
        disconnect(m_sidebarConnection);
        m_followedBrowser = browser;
        if (browser)
            m_sidebarConnection = connect(browser, &ProjectsBrowserView::sidebarVisibleChanged, this,
                                          &ProjectCommands::updateItems);
    }
    // Needs a published bundle as well as a browser, matching the Projects items' conditions.
    m_toggleSidebar->setEnabled(published && browser);
    // With no browser, the label falls back to "Hide Sidebar".
    m_toggleSidebar->setText(!browser || browser->isSidebarVisible() ? tr("Hide Sidebar")
                                                                     : tr("Show Sidebar"));
}
