#pragma once

#include "browser/BrowserServices.h"
#include "browser/BrowserState.h"
#include "browser/ProjectBrowserActions.h"
#include "projects/Project.h"
#include "updates/AppRelease.h"

#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <optional>

class AppUpdateStore;
class BrowserOverlayHost;
class ProjectDetailColumn;
class ProjectView;
class ProjectViewModel;
class ProjectsSidebarView;
class QSplitter;
class QVBoxLayout;

// The main window's working screen: a two-column split view of the sidebar (ProjectsSidebarView) and
// the detail column (ProjectDetailColumn), the update notice along the bottom, and the contact panel
// and demo overlay laid over everything (BrowserOverlayHost). The search text, the filter, the list
// placeholder and whether the sidebar is shown live in a BrowserState that the parts observe; the
// selection lives in the sidebar list's selection model and is read from there.
//
// The browser never changes the project list: it reads the view model and the update store and follows
// their change signals. It publishes the menu's actions (actions()) for the focused window.
class ProjectsBrowserView : public QWidget {
    Q_OBJECT

public:
    using ListPlaceholder = BrowserState::ListPlaceholder;

    // The sidebar's width bounds for a browser of a given width.
    struct SidebarWidths {
        int minimum;
        int ideal;
        int maximum;
        bool operator==(const SidebarWidths &) const = default;
    };

    // `appUpdates` null: no update notice is ever shown. `services`: the website the demos come from,
    // the video cache the detail views prepare them in and the demo overlay plays them from, and the
    // reduce-motion setting the overlay follows.
    ProjectsBrowserView(ProjectViewModel *viewModel, AppUpdateStore *appUpdates, BrowserServices services,
                        QWidget *parent = nullptr);
    ~ProjectsBrowserView() override;

    // False while the launch animation covers the window: no actions are published and no update
    // notice is shown.
    void setContentActive(bool active);
    bool isContentActive() const { return m_contentActive; }

    // The bundle the focused window publishes to the "Projects" menu, or none while the content is
    // inactive, a demo is shown or the contact panel is open.
    std::optional<ProjectBrowserActions> actions() const;

    // View state.
    QList<Project> visibleProjects() const;
    std::optional<QUuid> selectedProjectID() const;
    std::optional<Project> selectedProject() const;
    // Selects a visible project (as a click on its row does), or nothing. An id that is not visible
    // selects nothing.
    void setSelectedProjectID(const std::optional<QUuid> &id);
    QString searchText() const { return m_state->searchText(); }
    void setSearchText(const QString &text) { m_state->setSearchText(text); }
    bool currentOnly() const { return m_state->currentOnly(); }
    void setCurrentOnly(bool currentOnly) { m_state->setCurrentOnly(currentOnly); }
    // The sidebar column (the split view's column visibility); the divider never hides it.
    bool isSidebarVisible() const { return m_state->isSidebarVisible(); }
    void setSidebarVisible(bool visible) { m_state->setSidebarVisible(visible); }
    bool isContactPresented() const { return m_contactPresented; }
    void presentContact();
    void dismissContact();
    std::optional<ProjectVideo> presentedVideo() const { return m_presentedVideo; }
    // Opens the demo overlay for the video (one at a time; not while the contact panel is open).
    void presentVideo(const ProjectVideo &video);
    // Removes the demo overlay; focus returns to "Watch Demo".
    void dismissVideo();
    ListPlaceholder listPlaceholder() const { return m_state->listPlaceholder(); }
    // The detail column's title: the selected project's name, else the application's name.
    QString navigationTitle() const;
    bool isUpdateNoticeShown() const { return m_banner != nullptr; }

    // The detail view of the selected project, if any.
    ProjectView *projectView() const;

    static ListPlaceholder placeholderFor(bool visibleIsEmpty, bool isLoading, bool hasProjects,
                                          bool hasError, const QString &searchText, bool currentOnly)
    {
        return BrowserState::placeholderFor(visibleIsEmpty, isLoading, hasProjects, hasError, searchText,
                                            currentOnly);
    }
    static SidebarWidths sidebarWidths(int browserWidth);

    static QString filterToolTip(bool currentOnly);
    static QString noSearchResultsTitle(const QString &searchText);

signals:
    // The published bundle may have changed (selection, filter, panels, content activity).
    void actionsChanged();
    void selectedProjectChanged();
    void currentOnlyChanged(bool currentOnly);
    void searchTextChanged(const QString &text);
    void sidebarVisibleChanged(bool visible);
    void contactPresentedChanged(bool presented);
    void presentedVideoChanged();
    void navigationTitleChanged(const QString &title);
    // "View Update" in the update notice: the application opens the software update window.
    void viewUpdateRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Reads the selection again and follows it: detail, title, actions (and closes a demo when another
    // project is selected).
    void followSelection();
    void updateDetail();
    void updateUpdateNotice();
    void updateContentEnabled();
    void applySidebarWidths();
    void applySidebarVisible(bool visible);

    QPointer<ProjectViewModel> m_viewModel;
    QPointer<AppUpdateStore> m_appUpdates;
    const BrowserServices m_services;
    BrowserState *m_state;

    bool m_contentActive = true;
    std::optional<ProjectVideo> m_presentedVideo;
    bool m_contactPresented = false;
    bool m_sidebarSized = false;
    // The project the detail column shows now (the selection's, as last followed).
    std::optional<Project> m_shownProject;

    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QSplitter *m_splitter = nullptr;
    ProjectsSidebarView *m_sidebar = nullptr;
    ProjectDetailColumn *m_detail = nullptr;
    BrowserOverlayHost *m_layers = nullptr;
    QPointer<QWidget> m_banner;
    std::optional<AppRelease> m_bannerRelease;
};
