#include "video/views/VideoFrameView.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoSink>

VideoFrameView::VideoFrameView(QWidget *parent) : QWidget(parent), m_sink(new QVideoSink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameView::takeFrame);
}

VideoFrameView::~VideoFrameView() = default;

void VideoFrameView::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius + 1, radius + 1))
        return;
    m_cornerRadius = radius;
    update();
}

void VideoFrameView::takeFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    // Keep only the newest frame; it is converted when (and if) it is painted.
    m_frame = frame;
    if (isVisible())
        update();
}

QImage VideoFrameView::currentImage()
{
    if (m_frame.isValid()) {
        QImage image = m_frame.toImage();
        if (!image.isNull())
            m_image = std::move(image);
        m_frame = QVideoFrame();
    }
    return m_image;
}

void VideoFrameView::clear()
{
    m_frame = QVideoFrame();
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
    painter.fillPath(shape, Qt::black);

    const QImage image = currentImage();
    if (image.isNull())
        return;
    painter.setClipPath(shape);
    painter.drawImage(fittedRect(image.size(), QRectF(rect())), image);
}
