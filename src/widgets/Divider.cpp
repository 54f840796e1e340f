/*
 * Draws a one-pixel line: the constructor fixes its thickness and lets it stretch along its
 * orientation, and each paint fills the whole widget with the separator colour from the current
 * palette.
 */
#include "widgets/Divider.h"

#include "style/Theme.h"

#include <QPainter>

Divider::Divider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::separator(palette()));
}
