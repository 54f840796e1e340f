#pragma once

#include "projects/Project.h"

#include <QPalette>
#include <QWidget>

class QPainter;

// One row of the sidebar's project list: the project's name (headline), its summary (subheadline,
// secondary, at most two lines, the rest cut with an ellipsis) and, for a project in progress, "In
// progress" with a hammer (caption, secondary); 5 points apart, with 5 points above and below.
//
// The row draws itself, and the list draws its rows with the same functions (paint, heightForWidth),
// so a list of thousands of projects needs no widget per row. For assistive technologies the row is one
// element whose text combines name, summary and "In progress".
class ProjectRowView : public QWidget {
    Q_OBJECT

public:
    explicit ProjectRowView(const Project &project, QWidget *parent = nullptr);

    const Project &project() const { return m_project; }
    void setProject(const Project &project);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // What a row shows of its project.
    struct Content {
        QString name;
        QString summary;
        bool isCurrent = false;
    };
    static Content contentOf(const Project &project)
    {
        return {project.name, project.summary, project.isCurrent};
    }

    // The height of a row of `width` for the project.
    static int rowHeight(const Content &content, int width);
    static int rowHeight(const Project &project, int width) { return rowHeight(contentOf(project), width); }
    // Draws the row into `rect`. `highlighted` draws it for a selected row on the accent colour.
    static void paint(QPainter *painter, const QRect &rect, const Content &content, const QPalette &palette,
                      bool highlighted);
    static void paint(QPainter *painter, const QRect &rect, const Project &project, const QPalette &palette,
                      bool highlighted)
    {
        paint(painter, rect, contentOf(project), palette, highlighted);
    }
    // What assistive technologies read for the row.
    static QString accessibleText(const Project &project);
    static QString inProgressText();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Project m_project;
};
