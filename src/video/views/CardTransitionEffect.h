#pragma once

#include <QGraphicsEffect>
#include <QPointF>
#include <QTransform>

// Draws the demo card scaled about its centre, moved and faded, from a picture of the card and its children
// (the video surface included, since it is a plain widget). At rest, fully open, the overlay removes it so
// that the card paints directly (a disabled effect still makes Qt repaint all that lies beneath the card).
class CardTransitionEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setTransition(qreal scale, QPointF offset, qreal opacity);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    QTransform transform(const QRectF &source) const;

    qreal m_scale = 1;
    QPointF m_offset;
    qreal m_opacity = 1;
};
