#pragma once

#include "projects/Project.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>
#include <QUuid>

class QListView;

// The sidebar's rows: one per visible project, in display order. The display text is the project's
// name (for type-ahead), the accessible text combines name, summary and "In progress".
class ProjectListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { ProjectIDRole = Qt::UserRole + 1 };

    explicit ProjectListModel(QObject *parent = nullptr);

    void setProjects(const QList<Project> &projects);
    const QList<Project> &projects() const { return m_projects; }
    const Project *projectAt(int row) const;
    // The row of the project with this id, or -1.
    int rowOf(const QUuid &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Project> m_projects;
};

// Draws the rows with ProjectRowView's drawing, on a rounded selection in the sidebar style: the
// accent colour while the list has focus, a faint grey otherwise.
class ProjectRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Rows are inset by this much from the list's edges; the selection by selectionInset.
    static constexpr int rowInset = 18;
    static constexpr int selectionInset = 8;

    ProjectRowDelegate(QListView *view, ProjectListModel *model);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int contentWidth() const;

    QListView *m_view;
    ProjectListModel *m_model;
    // Row heights for the current content width, by row; cleared when the rows or the width change.
    mutable QHash<int, int> m_heights;
    mutable int m_heightsWidth = -1;
};
