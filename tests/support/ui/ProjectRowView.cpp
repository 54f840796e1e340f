/*
 * Measures and paints one project through ProjectRowPainter, so its height follows the width it is
 * given. setProject refreshes the accessible name, geometry and painting only when the project
 * differs.
 */
#include "support/ui/ProjectRowView.h"

#include "browser/ProjectRowText.h"
#include "browser/views/ProjectRowPainter.h"

#include <QPainter>

ProjectRowView::ProjectRowView(const Project &project, QWidget *parent) : QWidget(parent), m_project(project)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width makes layouts ask rowHeight for the exact width they assign.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(ProjectRowText::accessibleText(project));
}

void ProjectRowView::setProject(const Project &project)
{
    // An equal project changes nothing, so no relayout or repaint is triggered.
    if (project == m_project)
        return;
    m_project = project;
    setAccessibleName(ProjectRowText::accessibleText(project));
    updateGeometry();
    update();
}

QSize ProjectRowView::sizeHint() const
{
    // Both hints measure at their own widths, so a narrower row reports its taller wrapped height.
    return QSize(260, ProjectRowPainter::rowHeight(m_project, 260));
}

QSize ProjectRowView::minimumSizeHint() const
{
    return QSize(80, ProjectRowPainter::rowHeight(m_project, 80));
}

int ProjectRowView::heightForWidth(int width) const
{
    return ProjectRowPainter::rowHeight(m_project, width);
}

void ProjectRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ProjectRowPainter::paint(&painter, rect(), m_project, palette(), false);
}
