/*
 * Holds at most one item in a column of limited width. addItem deletes any previous item and
 * replaces it, takeAt(0) gives the item back to the caller, and the destructor deletes it.
 * columnWidth and itemHeight serve both heightForWidth and setGeometry, so the measured height and
 * the placed height agree.
 */
#include "widgets/ReadableColumnLayout.h"

#include <algorithm>

ReadableColumnLayout::ReadableColumnLayout(int maximumWidth, Qt::AlignmentFlag alignment, QWidget *parent)
    : QLayout(parent), m_maximumWidth(maximumWidth), m_alignment(alignment)
{
}

ReadableColumnLayout::~ReadableColumnLayout()
{
    delete m_item;
}

void ReadableColumnLayout::addItem(QLayoutItem *item)
{
    delete m_item;
    m_item = item;
    invalidate();
}

QLayoutItem *ReadableColumnLayout::takeAt(int index)
{
    if (index != 0 || !m_item)
        return nullptr;
    QLayoutItem *item = m_item;
    m_item = nullptr;
    invalidate();
    return item;
}

int ReadableColumnLayout::columnWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int minimum = m_item ? m_item->minimumSize().width() : 0;
    // Example: width 1000 with margins of 20 and a maximum of 680 gives min(960, 680) = 680, and
    // width 300 gives 260. The result is never below the item's minimum width, even when that is
    // wider than the space.
    return std::max(minimum, std::min(width - margins.left() - margins.right(), m_maximumWidth));
}

int ReadableColumnLayout::itemHeight(int columnWidth) const
{
    if (!m_item)
        return 0;
    if (m_item->hasHeightForWidth())
        return std::max(m_item->heightForWidth(columnWidth), m_item->minimumSize().height());
    return m_item->sizeHint().height();
}

int ReadableColumnLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return itemHeight(columnWidth(width)) + margins.top() + margins.bottom();
}

QSize ReadableColumnLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The hint uses the item's preferred width capped at the maximum, plus the margins, and its
    // height at that width.
    const int width = std::min(m_item ? m_item->sizeHint().width() : 0, m_maximumWidth);
    return QSize(width + margins.left() + margins.right(),
                 itemHeight(width) + margins.top() + margins.bottom());
}

QSize ReadableColumnLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    const int width = m_item ? m_item->minimumSize().width() : 0;
    // The minimum height is only the margins; the real height comes from heightForWidth.
    return QSize(width + margins.left() + margins.right(), margins.top() + margins.bottom());
}

void ReadableColumnLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const QMargins margins = contentsMargins();
    const int available = rect.width() - margins.left() - margins.right();
    const int width = columnWidth(rect.width());
    // Example: 960 available and a column of 680 give a slack of 140 on each side. Leading
    // alignment, or an item wider than the space, gives 0.
    const int slack = m_alignment == Qt::AlignHCenter ? std::max(0, (available - width) / 2) : 0;
    const int x = rect.left() + margins.left() + slack;
    m_item->setGeometry(QRect(x, rect.top() + margins.top(), width, itemHeight(width)));
}
