#pragma once

#include "browser/BrowserServices.h"
#include "projects/Project.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BrowserState;
class ContentUnavailableView;
class ProjectView;
class QAction;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The browser's detail column: the toolbar (the column's title, the "Filter Projects" menu bound to the
// browser state's filter, the "Contact" button) above the selected project's ProjectView, or the
// "Explore my projects" placeholder when nothing is selected. A new ProjectView is made for each
// project id, so focus and scroll position never carry over from one project to the next.
class ProjectDetailColumn : public QWidget {
    Q_OBJECT

public:
    ProjectDetailColumn(BrowserState *state, QWidget *parent = nullptr);

    // Shows `project` (a fresh view when its id differs from the shown one's, the same view with new
    // data otherwise), or the placeholder; `title` is the column's title.
    void showProject(const std::optional<Project> &project, const QString &title, bool demoPresented,
                     const std::function<void(const ProjectVideo &)> &onShowVideo,
                     const BrowserServices &services);
    ProjectView *projectView() const { return m_projectView; }

    static QString filterToolTip(bool currentOnly);

signals:
    void contactRequested();

private:
    QWidget *buildToolbar();
    void updateFilterControls();

    BrowserState *m_state;
    QLabel *m_titleLabel = nullptr;
    QToolButton *m_filterButton = nullptr;
    QAction *m_inProgressOnlyAction = nullptr;
    QWidget *m_detailArea = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    ContentUnavailableView *m_placeholder = nullptr;
    QPointer<ProjectView> m_projectView;
};
