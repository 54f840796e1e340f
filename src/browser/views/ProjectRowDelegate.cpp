/*
 * Sizes and paints the sidebar's project rows from the model's name, summary, in-progress and id
 * roles, and leaves the drawing itself to ProjectRowPainter. Heights are cached per project id in
 * one hash per content width. heightsFor keeps the three most recent widths, newest first, and
 * sizeHint fills the current width's hash on demand. When rows change, forgetChanged drops them
 * from the older widths and measures them again at the current width. A reset clears every height.
 * Both connections go to the model the view has at construction.
 */
#include "browser/views/ProjectRowDelegate.h"

#include "browser/views/ProjectListModel.h"
#include "browser/views/ProjectRowPainter.h"
#include "style/Theme.h"

#include <QListView>
#include <QPainter>

namespace {

ProjectRowPainter::Content contentAt(const QModelIndex &index)
{
    return {index.data(ProjectListModel::NameRole).toString(),
            index.data(ProjectListModel::SummaryRole).toString(),
            index.data(ProjectListModel::IsCurrentRole).toBool()};
}

} // namespace

ProjectRowDelegate::ProjectRowDelegate(QListView *view) : QStyledItemDelegate(view), m_view(view)
{
    if (QAbstractItemModel *model = view->model()) {
        connect(model, &QAbstractItemModel::dataChanged, this, &ProjectRowDelegate::forgetChanged);
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_heightsByWidth.clear(); });
    }
}

int ProjectRowDelegate::contentWidth() const
{
    // The viewport less rowInset on each side, with 260 standing in before the viewport has a
    // width, and never under 60: a viewport of 300 gives 264, of 0 gives 224, of 80 gives 60.
    const int viewport = m_view->viewport()->width();
    return std::max(60, (viewport > 0 ? viewport : 260) - 2 * rowInset);
}

int ProjectRowDelegate::measure(const QModelIndex &index, int width) const
{
    // The 2 extra pixels match the 1-pixel top and bottom trim that paint applies before it draws
    // the content.
    return ProjectRowPainter::rowHeight(contentAt(index), width) + 2;
}

QHash<QUuid, int> &ProjectRowDelegate::heightsFor(int width) const
{
    constexpr qsizetype widthsKept = 3;
    // The width moves to the front, and a width past the third is evicted along with its heights:
    // asking for 250 with [300, 280, 264] gives [250, 300, 280] and drops 264's hash.
    if (m_recentWidths.isEmpty() || m_recentWidths.first() != width) {
        m_recentWidths.removeAll(width);
        m_recentWidths.prepend(width);
        while (m_recentWidths.size() > widthsKept)
            m_heightsByWidth.remove(m_recentWidths.takeLast());
    }
    return m_heightsByWidth[width];
}

QSize ProjectRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const int width = contentWidth();
    QHash<QUuid, int> &heights = heightsFor(width);
    const QUuid id = index.data(ProjectListModel::ProjectIDRole).toUuid();
    auto cached = heights.constFind(id);
    // Heights are keyed by project id rather than row, so a row that leaves and comes back with a
    // search reuses its height.
    if (cached == heights.constEnd())
        cached = heights.insert(id, measure(index, width));
    return QSize(width + 2 * rowInset, *cached);
}

void ProjectRowDelegate::forgetChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex index = topLeft.sibling(row, 0);
        const QUuid id = index.data(ProjectListModel::ProjectIDRole).toUuid();
        // Other widths measure again when they come back.
        for (auto it = m_heightsByWidth.begin(); it != m_heightsByWidth.end(); ++it) {
            if (m_recentWidths.isEmpty() || it.key() != m_recentWidths.first())
                it->remove(id);
        }
        if (m_recentWidths.isEmpty())
            continue;
        QHash<QUuid, int> &heights = m_heightsByWidth[m_recentWidths.first()];
        const auto cached = heights.find(id);
        // A row not yet measured at the current width is left for sizeHint to measure when it is
        // asked for.
        if (cached == heights.end())
            continue;
        const int height = measure(index, m_recentWidths.first());
        // Only a real change is signalled, so data changes that keep the height do not relayout
        // the rows below.
        if (height != *cached) {
            *cached = height;
            emit sizeHintChanged(index); // the rows below move
        }
    }
}

void ProjectRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    // The accent fill needs the row selected and the list both focused and enabled; otherwise the
    // fill is the label colour at 14% opacity on dark palettes and 9% on light ones.
    const bool emphasised = selected && m_view->hasFocus() && m_view->isEnabled();
    if (selected) {
        const QRectF shape = QRectF(option.rect).adjusted(selectionInset, 1, -selectionInset, -1);
        QColor fill;
        if (emphasised) {
            fill = option.palette.color(QPalette::Active, QPalette::Highlight);
        } else {
            fill = Theme::label(option.palette);
            fill.setAlphaF(Theme::isDark(option.palette) ? 0.14f : 0.09f);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(shape, 6, 6);
    }
    const QRect content = option.rect.adjusted(rowInset, 1, -rowInset, -1);
    ProjectRowPainter::paint(painter, content, contentAt(index), option.palette, emphasised);
    painter->restore();
}
