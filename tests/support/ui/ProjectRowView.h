#pragma once

#include "projects/Project.h"

#include <QWidget>

// One row of the sidebar's project list as a widget of its own, drawn and measured as the list draws
// its rows (ProjectRowPainter), for looking at a single row. For assistive technologies the row is one
// element whose text is the list's (ProjectRowText::accessibleText).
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Project m_project;
};
