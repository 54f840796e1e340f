#include "video/views/VideoFrameView.h"

#include "video/views/ProjectVideoPlayer.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

VideoFrameView::VideoFrameView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

VideoFrameView::~VideoFrameView() = default;

void VideoFrameView::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius + 1, radius + 1))
        return;
    m_cornerRadius = radius;
    update();
}

void VideoFrameView::setPlayer(ProjectVideoPlayer *player)
{
    if (m_player)
        disconnect(m_player, &ProjectVideoPlayer::frameChanged, this, &VideoFrameView::frameArrived);
    m_player = player;
    clear();
    if (m_player) {
        connect(m_player, &ProjectVideoPlayer::frameChanged, this, &VideoFrameView::frameArrived);
        updateFrameTarget(isVisible());
    }
}

void VideoFrameView::updateFrameTarget(bool shown)
{
    if (m_player)
        m_player->setFrameTarget((QSizeF(size()) * devicePixelRatioF()).toSize(), shown);
}

void VideoFrameView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFrameTarget(isVisible());
}

void VideoFrameView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateFrameTarget(true);
}

void VideoFrameView::hideEvent(QHideEvent *event)
{
    updateFrameTarget(false);
    QWidget::hideEvent(event);
}

void VideoFrameView::frameArrived()
{
    // Only the newest frame counts; it is fetched when the view paints.
    m_framePending = true;
    if (isVisible())
        update();
}

QImage VideoFrameView::currentImage()
{
    if (m_framePending && m_player) {
        QImage image = m_player->currentFrame();
        if (!image.isNull())
            m_image = std::move(image);
    }
    m_framePending = false;
    return m_image;
}

void VideoFrameView::clear()
{
    m_framePending = false;
    m_image = QImage();
    update();
}

QRectF VideoFrameView::fittedRect(const QSizeF &frameSize, const QRectF &bounds)
{
    if (frameSize.isEmpty() || bounds.isEmpty())
        return bounds;
    const QSizeF fitted = frameSize.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

void VideoFrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    QPainterPath shape;
    if (m_cornerRadius > 0)
        shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    else
        shape.addRect(QRectF(rect()));

    const QImage image = currentImage();
    QRectF target = image.isNull() ? QRectF() : fittedRect(image.size(), QRectF(rect()));
    // A frame converted for this size is drawn pixel for pixel, without scaling it again.
    const qreal ratio = devicePixelRatioF();
    bool exact = false;
    if (!image.isNull() && std::abs(target.width() * ratio - image.width()) <= 1 &&
        std::abs(target.height() * ratio - image.height()) <= 1) {
        const QPointF centre = target.center();
        target.setSize(QSizeF(image.size()) / ratio);
        target.moveCenter(centre);
        target.moveTopLeft(QPointF(std::round(target.left() * ratio), std::round(target.top() * ratio)) /
                           ratio);
        exact = true;
    }
    // The usual case, a frame that fills the view at its own size: one fill of the rounded shape with the
    // frame as its texture, instead of black, a clip mask and the frame over it.
    if (exact && ratio == 1 && target.contains(QRectF(rect()))) {
        QBrush texture(image);
        texture.setTransform(QTransform::fromTranslate(target.left(), target.top()));
        painter.fillPath(shape, texture);
        return;
    }
    painter.fillPath(shape, Qt::black);
    if (image.isNull())
        return;
    painter.setClipPath(shape);
    painter.drawImage(target, image);
}
