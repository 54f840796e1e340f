#include "video/views/VideoFrameView.h"

#include "video/views/ProjectVideoPlayer.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Whether every pixel of `area` of a premultiplied image is transparent.
bool transparent(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(line[x]))
                return false;
        }
    }
    return true;
}

} // namespace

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
    invalidateUnderlay();
}

void VideoFrameView::setUnderlay(Underlay underlay)
{
    m_underlay = std::move(underlay);
    setAttribute(Qt::WA_OpaquePaintEvent, bool(m_underlay));
    invalidateUnderlay();
}

void VideoFrameView::invalidateUnderlay()
{
    m_underlayPieces.clear();
    m_underlaySize = QSize();
    update();
}

void VideoFrameView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        invalidateUnderlay();
    QWidget::changeEvent(event);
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

QPainterPath VideoFrameView::shape() const
{
    QPainterPath shape;
    if (m_cornerRadius > 0)
        shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    else
        shape.addRect(QRectF(rect()));
    return shape;
}

const QList<VideoFrameView::UnderlayPiece> &VideoFrameView::underlayPieces()
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = (QSizeF(this->size()) * ratio).toSize();
    if (m_underlaySize == size || size.isEmpty())
        return m_underlayPieces;
    m_underlaySize = size;
    m_underlayPieces.clear();
    // The underlay as it is, and with the rounded rectangle cut out, antialiased: where the frame covers a
    // fraction of a pixel, the underlay keeps the rest, as when the frame is drawn over it.
    QImage beneath(size, QImage::Format_ARGB32_Premultiplied);
    beneath.setDevicePixelRatio(ratio);
    beneath.fill(Qt::transparent);
    {
        QPainter painter(&beneath);
        m_underlay(painter);
    }
    QImage around = beneath;
    {
        QPainter painter(&around);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(shape(), Qt::black);
    }
    // Only the corners and (at a fractional scale) the edges keep anything: the four corners, and the
    // edges between them, are kept separately when they do.
    const int reach =
        std::min({int(std::ceil(m_cornerRadius * ratio)) + 1, size.width() / 2, size.height() / 2});
    const int edge = std::min(2, reach);
    const int right = size.width() - reach;
    const int bottom = size.height() - reach;
    const QRect pieces[] = {QRect(0, 0, reach, reach),
                            QRect(right, 0, reach, reach),
                            QRect(0, bottom, reach, reach),
                            QRect(right, bottom, reach, reach),
                            QRect(reach, 0, right - reach, edge),
                            QRect(reach, size.height() - edge, right - reach, edge),
                            QRect(0, reach, edge, bottom - reach),
                            QRect(size.width() - edge, reach, edge, bottom - reach)};
    for (const QRect &piece : pieces) {
        if (piece.isEmpty() || transparent(around, piece))
            continue;
        UnderlayPiece kept{piece.topLeft(), around.copy(piece), beneath.copy(piece)};
        kept.around.setDevicePixelRatio(ratio);
        kept.beneath.setDevicePixelRatio(ratio);
        m_underlayPieces.append(kept);
    }
    return m_underlayPieces;
}

void VideoFrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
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
    // The usual case: a frame that fills the view at its own size.
    const bool filled = exact && ratio == 1 && target.contains(QRectF(rect()));
    if (!m_underlay) {
        paintSeeThrough(painter, image, target, filled);
        return;
    }
    if (filled) {
        // The frame, then the underlay around the rounded rectangle: the same pixels as the frame drawn
        // over the underlay through the antialiased shape.
        painter.drawImage(target.topLeft(), image);
        for (const UnderlayPiece &piece : underlayPieces())
            painter.drawImage(QPointF(piece.position), piece.around);
        return;
    }
    // Otherwise the underlay where the shape leaves anything of it, and the frame drawn over it as
    // without one (the rest of the view the shape covers entirely).
    for (const UnderlayPiece &piece : underlayPieces())
        painter.drawImage(QPointF(piece.position) / ratio, piece.beneath);
    paintSeeThrough(painter, image, target, false);
}

void VideoFrameView::paintSeeThrough(QPainter &painter, const QImage &image, const QRectF &target,
                                     bool filled)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath shape = this->shape();
    // A frame that fills the view at its own size: one fill of the rounded shape with the frame as its
    // texture, instead of black, a clip mask and the frame over it.
    if (filled) {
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
