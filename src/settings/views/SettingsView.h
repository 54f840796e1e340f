#pragma once

#include "platform/DesktopPlatform.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppUpdateSettingsGroup;
class AppUpdateStore;
class GeneralSettingsView;
class PersistentFlag;
class ProjectDataSettingsView;
class ProjectViewModel;
class QLabel;
class QListWidget;
class QScrollArea;

// The settings window's categories, in sidebar order.
enum class SettingsCategory { general, projectData };

// The content of the settings window ("duvazuda-settings"): a 210-wide sidebar with the two categories and
// a scrolling detail pane, at most 780 wide, showing the selected category's header and page ("General":
// the onboarding reset and the "App updates" group; "Project Data": the project data page). With no
// selection the General page is shown.
//
// The automatic update schedule that runs while the settings window is active belongs to the application
// session (AppSession), which follows this window's scene phase.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // Opens or closes a window by its identifier ("duvazuda-main", "duvazuda-updates", "duvazuda-settings").
    using WindowAction = std::function<void(const QString &identifier)>;

    // `hasOnboarded`: the application's "hasOnboarded" flag, shared with the main window's root view.
    // `openWindow` opens a window or brings an open one forward; `closeWindow` closes one.
    SettingsView(ProjectViewModel *viewModel, AppUpdateStore *appUpdates, PersistentFlag *hasOnboarded,
                 WindowAction openWindow, WindowAction closeWindow, QWidget *parent = nullptr);
    ~SettingsView() override;

    std::optional<SettingsCategory> selection() const { return m_selection; }
    void setSelection(std::optional<SettingsCategory> category);

    // Sets "hasOnboarded" to false (an open main window switches to onboarding at once), opens the main
    // window and closes the settings window, in this order.
    void resetOnboarding();

    static QString title(SettingsCategory category);
    // The category's subtitle as `platform` words it (the Project Data page names the computer).
    static QString subtitle(SettingsCategory category, DesktopPlatform platform = nativeDesktopPlatform());
    static QString symbol(SettingsCategory category);

    static constexpr int sidebarWidth = 210;
    static constexpr int detailMaximumWidth = 780;

    QSize sizeHint() const override { return QSize(980, 640); }
    QSize minimumSizeHint() const override { return QSize(860, 560); }

signals:
    void selectionChanged();
    // "Check for Updates…" of the "App updates" group: a manual check in the software update window.
    void checkForUpdatesRequested();

private:
    QWidget *buildSidebar();
    QWidget *buildDetail();
    void showSelection();

    QPointer<ProjectViewModel> m_viewModel;
    QPointer<AppUpdateStore> m_appUpdates;
    QPointer<PersistentFlag> m_hasOnboarded;
    WindowAction m_openWindow;
    WindowAction m_closeWindow;
    std::optional<SettingsCategory> m_selection = SettingsCategory::general;

    QListWidget *m_categories = nullptr;
    QScrollArea *m_detail = nullptr;
    QWidget *m_column = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_generalPage = nullptr;
    GeneralSettingsView *m_general = nullptr;
    AppUpdateSettingsGroup *m_updates = nullptr;
    ProjectDataSettingsView *m_projectData = nullptr;
};
