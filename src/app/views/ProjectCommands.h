#pragma once

#include "browser/ProjectBrowserActions.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class ProjectsBrowserView;
class QAction;
class QMenu;
class QWidget;
class QWindow;
class RootView;

// The "Projects" menu: drives the projects browser of the focused main window through the actions it
// publishes, and nothing else. Items, top to bottom: "Watch Demo", "Open Project", "In Progress Only"
// (a check item bound to the browser's filter), "Contact Velmora…" (Ctrl+Shift+K; Command-Shift-K on
// macOS). When no main window has the focus, or its browser publishes nothing (launch animation, demo
// overlay or contact panel shown, onboarding), every item is disabled and the check item shows off.
//
// The "View" menu's "Hide Sidebar" / "Show Sidebar" (F9 on Linux, Control-Command-S on macOS) hides or
// shows the sidebar of the same browser, under the same conditions.
class ProjectCommands : public QObject {
    Q_OBJECT

public:
    explicit ProjectCommands(QObject *parent = nullptr);

    QAction *watchDemoAction() const { return m_watchDemo; }
    QAction *openProjectAction() const { return m_openProject; }
    QAction *inProgressOnlyAction() const { return m_inProgressOnly; }
    QAction *contactAction() const { return m_contact; }
    QAction *toggleSidebarAction() const { return m_toggleSidebar; }

    // A new "Projects" menu holding the four items (one per menu bar; the items are shared).
    QMenu *createMenu(QWidget *parent = nullptr);
    // A new "View" menu holding the sidebar item.
    QMenu *createViewMenu(QWidget *parent = nullptr);

    // The bundle the items act on now.
    std::optional<ProjectBrowserActions> browserActions() const { return m_actions; }
    // Replaces the bundle and updates the items.
    void setBrowserActions(std::optional<ProjectBrowserActions> actions);

    // The main window's root view whose published actions the items follow (null: none).
    RootView *focusedRootView() const { return m_rootView; }
    void setFocusedRootView(RootView *rootView);
    // Follows the main window whose window is `window`, the focus window, through the application's
    // active window (nothing for other windows); menus and tooltips that take the focus do not count as
    // a change.
    void followFocusWindow(QWindow *window);

private:
    // Reads the focused root view's bundle again (a bundle set directly stays) and updates the items.
    void refresh();
    void updateItems();
    ProjectsBrowserView *focusedBrowser() const;

    QAction *m_watchDemo;
    QAction *m_openProject;
    QAction *m_inProgressOnly;
    QAction *m_contact;
    QAction *m_toggleSidebar;
    QPointer<ProjectsBrowserView> m_followedBrowser;
    QMetaObject::Connection m_sidebarConnection;
    std::optional<ProjectBrowserActions> m_actions;
    QPointer<RootView> m_rootView;
    QList<QMetaObject::Connection> m_rootViewConnections;
};
