/*
 * Draws a thin rounded track, a brighter played part whose width follows the value's share of the
 * range, and a white knob at its end, with a focus ring in the accent colour. Press, move and
 * release each turn the pointer's x into a value through seekTo, so a click jumps straight there;
 * setSliderDown brackets the drag.
 */
#include "video/views/VideoPositionSlider.h"

#include "style/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

VideoPositionSlider::VideoPositionSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Playback position"));
    setMinimumWidth(40);
    setFixedHeight(20);
    // Enter and leave then repaint the widget, which the knob's hover size needs.
    setAttribute(Qt::WA_Hover);
}

void VideoPositionSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal knob = (underMouse() || isSliderDown()) ? 12 : 10;
    // Inset by half a knob on each side, so a knob at either end stays inside the widget.
    const QRectF track(knob / 2, height() / 2.0 - 2, width() - knob, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    painter.drawRoundedRect(track, 2, 2);
    // An empty range gives 0 instead of dividing by zero; for example, range 0–200 at value 50
    // gives 0.25.
    const qreal fraction = maximum() > minimum() ? qreal(value() - minimum()) / (maximum() - minimum()) : 0;
    QRectF played = track;
    played.setWidth(track.width() * fraction);
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRoundedRect(played, 2, 2);
    if (isEnabled() && maximum() > minimum()) {
        painter.setPen(hasFocus() ? QPen(Theme::accent(), 2) : QPen(Qt::NoPen));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(played.right(), track.center().y()), knob / 2, knob / 2);
    }
}

void VideoPositionSlider::mousePressEvent(QMouseEvent *event)
{
    // Ignored, the event goes on to the parent.
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        event->ignore();
        return;
    }
    setSliderDown(true);
    seekTo(event->position().x());
    event->accept();
}

void VideoPositionSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (isSliderDown())
        seekTo(event->position().x());
    event->accept();
}

void VideoPositionSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (isSliderDown()) {
        seekTo(event->position().x());
        setSliderDown(false);
    }
    event->accept();
}

void VideoPositionSlider::seekTo(qreal x)
{
    // A 5 px inset and a span of width − 10 match the 10 px knob. For example, width 210 and x 105
    // give position 100 of 200, the middle value; the max keeps the span positive on a narrow
    // widget.
    const int value =
        QStyle::sliderValueFromPosition(minimum(), maximum(), qRound(x - 5), std::max(width() - 10, 1));
    setSliderPosition(value);
    emit sliderMoved(value);
}
