/*
 * A round control that shows one of four glyphs. setGlyph keeps the translated text, accessible
 * name and tooltip in step with the glyph and repaints. paintEvent draws a circle whose fill
 * follows pressed or hovered state, an accent ring while focused, then the glyph in white.
 */
#include "video/views/VideoControlButton.h"

#include "style/Theme.h"

#include <QPainter>
#include <QPainterPath>

VideoControlButton::VideoControlButton(Glyph glyph, QWidget *parent) : QAbstractButton(parent)
{
    // Tab reaches the button, but a click does not take focus, so the focus ring shows only after
    // keyboard use.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Without hover events, entering or leaving would not repaint, and the underMouse() highlight
    // would stay stale.
    setAttribute(Qt::WA_Hover);
    setGlyph(glyph);
}

void VideoControlButton::setGlyph(Glyph glyph)
{
    m_glyph = glyph;
    switch (glyph) {
    case Glyph::play:
        setText(tr("Play"));
        break;
    case Glyph::pause:
        setText(tr("Pause"));
        break;
    case Glyph::enterFullScreen:
        setText(tr("Enter Full Screen"));
        break;
    case Glyph::exitFullScreen:
        setText(tr("Exit Full Screen"));
        break;
    }
    setAccessibleName(text());
    setToolTip(text());
    update();
}

void VideoControlButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel inset keeps the outer half of the 2-pixel focus pen inside the widget.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown())
        painter.setBrush(QColor(255, 255, 255, 70));
    else if (underMouse())
        painter.setBrush(QColor(255, 255, 255, 38));
    else
        painter.setBrush(Qt::NoBrush);
    painter.setPen(hasFocus() ? QPen(Theme::accent(), 2) : QPen(Qt::NoPen));
    painter.drawEllipse(area);

    // A disabled button dims its glyph to alpha 110 instead of 235.
    const QColor ink(255, 255, 255, isEnabled() ? 235 : 110);
    const QPointF c = area.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    switch (m_glyph) {
    case Glyph::play: {
        QPainterPath triangle;
        triangle.moveTo(c + QPointF(-4, -6.5));
        triangle.lineTo(c + QPointF(7, 0));
        triangle.lineTo(c + QPointF(-4, 6.5));
        triangle.closeSubpath();
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(triangle);
        break;
    }
    case Glyph::pause:
        // The bars span c−5.5…c−1.5 and c+1.5…c+5.5, symmetric around the centre with a 3-pixel
        // gap.
        painter.drawRoundedRect(QRectF(c.x() - 5.5, c.y() - 6.5, 4, 13), 1.2, 1.2);
        painter.drawRoundedRect(QRectF(c.x() + 1.5, c.y() - 6.5, 4, 13), 1.2, 1.2);
        break;
    case Glyph::enterFullScreen:
    case Glyph::exitFullScreen: {
        // Four corner brackets pointing out (enter) or in (leave).
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal outer = 6.5;
        const qreal arm = 4;
        const bool enter = m_glyph == Glyph::enterFullScreen;
        for (const int sx : {-1, 1}) {
            for (const int sy : {-1, 1}) {
                const QPointF corner = c + QPointF(sx * outer, sy * outer);
                // Enter, top-left (sx = sy = −1): the vertex sits at c+(−6.5, −6.5) and the arms
                // reach c+(−2.5, −6.5) and c+(−6.5, −2.5).
                if (enter) {
                    painter.drawPolyline(
                        QPolygonF{corner - QPointF(sx * arm, 0), corner, corner - QPointF(0, sy * arm)});
                } else {
                    // Exit, top-left: the vertex moves to c+(−2.5, −2.5) and the arms reach
                    // outward to −6.5 on each axis.
                    const QPointF inner = c + QPointF(sx * (outer - arm), sy * (outer - arm));
                    painter.drawPolyline(
                        QPolygonF{inner + QPointF(sx * arm, 0), inner, inner + QPointF(0, sy * arm)});
                }
            }
        }
        break;
    }
    }
}
