#pragma once

#include "projects/Project.h"

#include <QPalette>
#include <QString>

class QPainter;
class QRect;

// How one row of the sidebar's project list looks: the project's name (headline), its summary
// (subheadline, secondary, at most two lines, the rest cut with an ellipsis) and, for a project in
// progress, "In progress" with a hammer (caption, secondary); 5 points apart, with 5 points above and
// below. Name and summary are cut to their shown lengths (ProjectRowText) before they are laid out.
// The list's delegate measures and draws every row with these functions, so a list of thousands of
// projects needs no widget per row.
namespace ProjectRowPainter {

// What a row shows of its project.
struct Content {
    QString name;
    QString summary;
    bool isCurrent = false;
};
inline Content contentOf(const Project &project)
{
    return {project.name, project.summary, project.isCurrent};
}

// The height of a row of `width` for the project.
int rowHeight(const Content &content, int width);
inline int rowHeight(const Project &project, int width)
{
    return rowHeight(contentOf(project), width);
}

// Draws the row into `rect`. `highlighted` draws it for a selected row on the accent colour.
void paint(QPainter *painter, const QRect &rect, const Content &content, const QPalette &palette,
           bool highlighted);
inline void paint(QPainter *painter, const QRect &rect, const Project &project, const QPalette &palette,
                  bool highlighted)
{
    paint(painter, rect, contentOf(project), palette, highlighted);
}

} // namespace ProjectRowPainter
