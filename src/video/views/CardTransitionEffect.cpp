/*
 * Draws its source widget scaled about its centre, shifted and faded, for the card's open and
 * close animation. setTransition() stores the three values, widens the effect's bounding rect and
 * schedules a repaint. draw() takes the identity shortcut or paints a pixmap of the source through
 * transform().
 */
#include "video/views/CardTransitionEffect.h"

#include <QPainter>

#include <algorithm>

void CardTransitionEffect::setTransition(qreal scale, QPointF offset, qreal opacity)
{
    // Unchanged values cause no bounding-rect update and no repaint.
    if (m_scale == scale && m_offset == offset && m_opacity == opacity)
        return;
    m_scale = scale;
    m_offset = offset;
    m_opacity = opacity;
    updateBoundingRect();
    update();
}

QRectF CardTransitionEffect::boundingRectFor(const QRectF &rect) const
{
    // The union keeps the source's own area covered as well as the transformed one, whether the
    // card is shrunk or enlarged.
    return transform(rect).mapRect(rect) | rect;
}

void CardTransitionEffect::draw(QPainter *painter)
{
    // At zero or negative opacity nothing is drawn at all.
    if (m_opacity <= 0)
        return;
    // At rest the source paints directly, with no pixmap and no transform.
    if (m_scale == 1 && m_offset.isNull() && m_opacity >= 1) {
        drawSource(painter);
        return;
    }
    QPoint origin;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (picture.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplies with whatever opacity the painter already has. Values above 1 are capped.
    painter->setOpacity(painter->opacity() * std::min<qreal>(m_opacity, 1));
    // The transform is combined with the painter's current one. It is computed from the source's
    // bounding rect so scaling happens about the card's centre.
    painter->setTransform(transform(sourceBoundingRect(Qt::LogicalCoordinates)), true);
    painter->drawPixmap(origin, picture);
    painter->restore();
}

QTransform CardTransitionEffect::transform(const QRectF &source) const
{
    const QPointF centre = source.center();
    // Moves the centre to the origin, scales, then moves it back plus the offset. For example,
    // centre (100,50), scale 0.5 and offset (0,20) send (0,0) to (-100,-50), then (-50,-25), then
    // (50,45).
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(m_scale, m_scale) *
           QTransform::fromTranslate(centre.x() + m_offset.x(), centre.y() + m_offset.y());
}
