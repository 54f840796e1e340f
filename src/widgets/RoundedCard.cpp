/*
 * Paints a bordered rounded rectangle. On each paint, paintEvent gets the fill and border colours
 * by calling the stored palette functions, then passes them to the static paint, which other code
 * can call to draw the same card.
 */
#include "widgets/RoundedCard.h"

#include <QPainter>

RoundedCard::RoundedCard(std::optional<qreal> radius, Colour fill, Colour border, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(fill), m_border(border)
{
}

void RoundedCard::paint(QPainter &painter, const QRectF &bounds, std::optional<qreal> radius,
                        const QColor &fill, const QColor &border)
{
    const QRectF area = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    // Example: a 32-high card without a radius is inset to a height of 31, giving corners of 15.5.
    const qreal corner = radius.value_or(area.height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(area, corner, corner);
    painter.restore();
}

void RoundedCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_radius, m_fill(palette()), m_border(palette()));
}
