#pragma once

#include "browser/ProjectBrowserActions.h"
#include "browser/ProjectListFilter.h"
#include "projects/Project.h"
#include "updates/AppRelease.h"

#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <optional>

class AppUpdateStore;
class ContentUnavailableView;
class ProjectListModel;
class ProjectSyncStatusView;
class ProjectView;
class ProjectViewModel;
class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class VideoCaching;

// The main window's working screen: a two-column split view with a sidebar (profile header, search
// field, the filtered and ordered project list with its empty-list placeholder, and the sync-status
// strip) and a detail column (the selected project or "Explore my projects"), a toolbar with the
// filter menu and the contact button, the contact panel, the update notice along the bottom and the
// demo overlay over everything.
//
// The browser never changes the project list: it reads the view model and the update store and
// follows their change signals. Its own state (search text, filter, selection, presented demo,
// contact panel) lives here only, and it publishes the menu's actions (actions()) for the focused
// window.
class ProjectsBrowserView : public QWidget {
    Q_OBJECT

public:
    // What is laid over an empty list; the first matching case wins.
    enum class ListPlaceholder {
        none,                 // the list has rows
        loading,              // loading with nothing to show yet: "Loading projects…"
        noSearchResults,      // a search found nothing (names the search text)
        unavailable,          // the fetch failed with nothing to show: "Projects unavailable"
        noProjectsInProgress, // the filter hides everything: "No projects in progress"
        noProjects,           // "No projects yet"
    };

    // The sidebar's width bounds for a browser of a given width.
    struct SidebarWidths {
        int minimum;
        int ideal;
        int maximum;
        bool operator==(const SidebarWidths &) const = default;
    };

    // `appUpdates` null: no update notice is ever shown.
    ProjectsBrowserView(ProjectViewModel *viewModel, AppUpdateStore *appUpdates, QWidget *parent = nullptr);
    ~ProjectsBrowserView() override;

    // False while the launch animation covers the window: no actions are published and no update
    // notice is shown.
    void setContentActive(bool active);
    bool isContentActive() const { return m_contentActive; }

    // The bundle the focused window publishes to the "Projects" menu, or none while the content is
    // inactive, a demo is shown or the contact panel is open.
    std::optional<ProjectBrowserActions> actions() const;

    // The video cache the detail views prepare demos with; null (the default) is the shared cache.
    void setVideoCache(VideoCaching *cache);

    // View state.
    QList<Project> visibleProjects() const { return m_visibleProjects; }
    std::optional<QUuid> selectedProjectID() const { return m_selectedProjectID; }
    std::optional<Project> selectedProject() const;
    // Selects a visible project (as a click on its row does), or nothing. An id that is not visible
    // selects nothing.
    void setSelectedProjectID(const std::optional<QUuid> &id);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool currentOnly() const { return m_currentOnly; }
    void setCurrentOnly(bool currentOnly);
    bool isContactPresented() const { return m_contactPresented; }
    void presentContact();
    void dismissContact();
    std::optional<ProjectVideo> presentedVideo() const { return m_presentedVideo; }
    // Opens the demo overlay for the video (one at a time; not while the contact panel is open).
    void presentVideo(const ProjectVideo &video);
    // Removes the demo overlay; focus returns to "Watch Demo".
    void dismissVideo();
    ListPlaceholder listPlaceholder() const { return m_placeholder; }
    // The detail column's title: the selected project's name, else the application's name.
    QString navigationTitle() const;
    bool isUpdateNoticeShown() const { return m_banner != nullptr; }

    // The detail view of the selected project, if any.
    ProjectView *projectView() const;

    static ListPlaceholder placeholderFor(bool visibleIsEmpty, bool isLoading, bool hasProjects,
                                          bool hasError, const QString &searchText, bool currentOnly);
    static SidebarWidths sidebarWidths(int browserWidth);

    static QString filterToolTip(bool currentOnly);
    static QString noSearchResultsTitle(const QString &searchText);

signals:
    // The published bundle may have changed (selection, filter, panels, content activity).
    void actionsChanged();
    void selectedProjectChanged();
    void currentOnlyChanged(bool currentOnly);
    void searchTextChanged(const QString &text);
    void contactPresentedChanged(bool presented);
    void presentedVideoChanged();
    void navigationTitleChanged(const QString &title);
    // "View Update" in the update notice: the application opens the software update window.
    void viewUpdateRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSidebar();
    QWidget *buildDetailColumn();
    void updateVisibleProjects();
    void updatePlaceholder();
    void updateSyncStatus();
    void updateDetail();
    void updateFilterControls();
    void updateUpdateNotice();
    void updateContentEnabled();
    void syncListSelection();
    void applySidebarWidths();
    void layoutLayers();
    void focusDetail();

    // Builds the demo overlay for `video` and returns it, parented to this view and covering it;
    // `onDismiss` removes it.
    QWidget *createDemoOverlay(const ProjectVideo &video, std::optional<QRectF> sourceFrame);
    // Builds the update notice for `release`, parented to `parent`.
    QWidget *createUpdateBanner(const AppRelease &release, QWidget *parent);

    QPointer<ProjectViewModel> m_viewModel;
    QPointer<AppUpdateStore> m_appUpdates;
    VideoCaching *m_videoCache = nullptr;
    ProjectListFilter m_filter;

    bool m_contentActive = true;
    std::optional<QUuid> m_selectedProjectID;
    std::optional<ProjectVideo> m_presentedVideo;
    QString m_searchText;
    bool m_currentOnly = false;
    bool m_contactPresented = false;
    QList<Project> m_visibleProjects;
    ListPlaceholder m_placeholder = ListPlaceholder::none;
    bool m_updatingListSelection = false;
    bool m_sidebarSized = false;

    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_sectionHeader = nullptr;
    QListView *m_list = nullptr;
    ProjectListModel *m_model = nullptr;
    QWidget *m_loadingPlaceholder = nullptr;
    ContentUnavailableView *m_listPlaceholder = nullptr;
    ProjectSyncStatusView *m_syncStatus = nullptr;
    QLabel *m_titleLabel = nullptr;
    QToolButton *m_filterButton = nullptr;
    QAction *m_inProgressOnlyAction = nullptr;
    QToolButton *m_contactButton = nullptr;
    QWidget *m_detailArea = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    ContentUnavailableView *m_detailPlaceholder = nullptr;
    QPointer<ProjectView> m_projectView;
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_focusBeforeSheet;
    QPointer<QWidget> m_overlay;
    QPointer<QWidget> m_banner;
    std::optional<AppRelease> m_bannerRelease;
};
