#pragma once

#include <QPointer>
#include <QWidget>

class BrowserState;
class ContentUnavailableView;
class ProjectListModel;
class ProjectListProxyModel;
class ProjectSyncStatusView;
class ProjectViewModel;
class QLabel;
class QLineEdit;
class QListView;

// The browser's sidebar: the search field (level with the toolbar), the profile header, the section
// header ("Projects", or "In progress" under the filter), the project list with the placeholder laid over
// it while it is empty, and the sync-status strip. The list shows the view model's projects through a
// ProjectListModel ordered and filtered by a ProjectListProxyModel that follows the browser state's
// search text and filter; the sidebar chooses the placeholder and publishes it in the state.
//
// The list's selection model is the one owner of the selection; the sidebar only reports Return on a row.
class ProjectsSidebarView : public QWidget {
    Q_OBJECT

public:
    ProjectsSidebarView(ProjectViewModel *viewModel, BrowserState *state, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    QLineEdit *searchField() const { return m_searchField; }
    ProjectListProxyModel *visibleProjects() const { return m_visible; }

    static QString noSearchResultsTitle(const QString &searchText);

signals:
    // Return on the list's current row.
    void rowActivated(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSearchRow();
    QWidget *buildListArea();
    void applyFilter();
    void updatePlaceholder();
    void updateSyncStatus();

    QPointer<ProjectViewModel> m_viewModel;
    BrowserState *m_state;
    ProjectListModel *m_projects = nullptr;
    ProjectListProxyModel *m_visible = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_sectionHeader = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_loadingPlaceholder = nullptr;
    ContentUnavailableView *m_listPlaceholder = nullptr;
    ProjectSyncStatusView *m_syncStatus = nullptr;
};
