/*
 * Draws the demo card as a filled rounded rectangle with a faint one-pixel outline, and accepts
 * the mouse and wheel events it overrides so they stop here.
 */
#include "video/views/OverlayCard.h"

#include "style/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

OverlayCard::OverlayCard(qreal cornerRadius, QWidget *parent) : QWidget(parent), m_cornerRadius(cornerRadius)
{
}

void OverlayCard::mousePressEvent(QMouseEvent *event)
{
    // Accepting keeps the press from propagating to the parent widget.
    event->accept();
}

void OverlayCard::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void OverlayCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void OverlayCard::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void OverlayCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    const QColor material = Theme::cardBackground(colours);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, material);
    QColor border = Theme::label(colours);
    // The outline is the label colour at 8% opacity.
    border.setAlphaF(0.08f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // The stroke is inset half a pixel with a radius half a pixel smaller, so the line sits inside
    // the fill's edge; a radius of 10 strokes at 9.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius - 0.5,
                            m_cornerRadius - 0.5);
}
