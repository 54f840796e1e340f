#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <QUuid>

class QListView;

// Draws the sidebar's rows from the model's roles (ProjectListModel::Role) with ProjectRowPainter's
// drawing, on a rounded selection in the sidebar style: the accent colour while the list has focus, a
// faint grey otherwise. Row heights are kept per project for the current width, so that rows that
// come and go with a search are not measured again; a project whose data changes is measured again.
class ProjectRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Rows are inset by this much from the list's edges; the selection by selectionInset.
    static constexpr int rowInset = 18;
    static constexpr int selectionInset = 8;

    // `view` shows the rows of its model (set before the delegate is made).
    explicit ProjectRowDelegate(QListView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    int contentWidth() const;
    QHash<QUuid, int> &heightsFor(int width) const;
    int measure(const QModelIndex &index, int width) const;
    void forgetChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    QListView *m_view;
    // Heights by project, for the current width and the few widths before it (a scroll bar that comes
    // and goes with a search changes the width back and forth).
    mutable QHash<int, QHash<QUuid, int>> m_heightsByWidth;
    mutable QList<int> m_recentWidths;
};
