/*
 * Lays out items in a grid whose column count follows the available width. Every size query and
 * the real placement go through one routine, arrange: heightForWidth and sizeHint call it only to
 * measure, and setGeometry calls it to also place each item. The layout owns the items it is
 * given: addItem appends, takeAt hands one back to the caller, and the destructor deletes whatever
 * is left. Items whose isEmpty is true take no cell and add no height.
 */
#include "widgets/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing,
                                       QWidget *parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth), m_columnSpacing(columnSpacing),
      m_rowSpacing(rowSpacing)
{
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // takeAt(0) returns null once the list is empty, which ends the loop; each taken item is
    // deleted because the layout owns it.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// Adding one spacing to the width lets n columns count as n widths plus n spacings. Example: width
// 500, minimum 150, spacing 20 gives (500 + 20) / 170 = 3 columns, since 3 * 150 + 2 * 20 = 490
// fits. A non-positive minimum short-cuts to one column instead of dividing.
int AdaptiveGridLayout::columnCount(int width, int minimumColumnWidth, int columnSpacing)
{
    if (minimumColumnWidth <= 0)
        return 1;
    return std::max(1, (width + columnSpacing) / (minimumColumnWidth + columnSpacing));
}

int AdaptiveGridLayout::columnCountForWidth(int width) const
{
    return columnCount(width, m_minimumColumnWidth, m_columnSpacing);
}

void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    // invalidate drops cached sizes so that the parent layout measures again.
    invalidate();
}

QLayoutItem *AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    // Measures only: the zero height is ignored, and the result includes the top and bottom
    // margins.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // The height is the least any width gives: everything on one row. The real height for a width
    // comes from heightForWidth.
    const QMargins margins = contentsMargins();
    int tallest = 0;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            tallest = std::max(tallest, item->minimumSize().height());
    }
    return QSize(m_minimumColumnWidth + margins.left() + margins.right(),
                 tallest + margins.top() + margins.bottom());
}

QSize AdaptiveGridLayout::sizeHint() const
{
    // Room for up to three columns side by side.
    const QMargins margins = contentsMargins();
    // Even with no items the hint is one column wide. Example: 5 items, minimum 150, spacing 20
    // give 3 columns and a width of 490 plus the margins.
    const int columns = std::clamp(int(m_items.size()), 1, 3);
    const int width =
        columns * m_minimumColumnWidth + (columns - 1) * m_columnSpacing + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    // Clamped to at least 1 so that a collapsed rect still yields one column of positive width.
    const int width = std::max(area.width(), 1);
    const int columns = columnCountForWidth(width);
    // Pixels left over by the integer division stay at the right edge. Example: width 500, 3
    // columns, spacing 20 give (500 - 40) / 3 = 153, leaving 1 pixel.
    const int columnWidth = std::max(1, (width - (columns - 1) * m_columnSpacing) / columns);

    // Items that report isEmpty are dropped before rows are formed, so they leave no gap in the
    // grid.
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            visible.append(item);
    }

    int y = area.top();
    // Each pass handles one row of up to `columns` items; the last row may hold fewer.
    for (qsizetype start = 0; start < visible.size(); start += columns) {
        const qsizetype end = std::min(visible.size(), start + columns);
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem *item = visible[i];
            const int height =
                item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                QLayoutItem *item = visible[i];
                const int column = int(i - start);
                const int x = area.left() + column * (columnWidth + m_columnSpacing);
                const int height =
                    item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
                // Each item fills its cell's width at the top of the row, at its own height rather
                // than the row's, so shorter items are not stretched.
                item->setGeometry(QRect(x, y, columnWidth, std::min(height, rowHeight)));
            }
        }
        y += rowHeight;
        // Row spacing goes only between rows, never after the last one.
        if (end < visible.size())
            y += m_rowSpacing;
    }
    // Converts the bottom edge back to a height and adds the margins removed at the start; with no
    // visible items the result is just the margins.
    return y - area.top() + margins.top() + margins.bottom();
}
