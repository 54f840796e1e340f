#include "video/views/VideoFrameConverter.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Y'CbCr to RGB in 16.16 fixed point: R = y·Y + v·Cr, G = y·Y − gu·Cb − gv·Cr, B = y·Y + u·Cb, with Y already
// offset by `black` and the chroma by 128.
struct ColourMatrix {
    int black;
    int y;
    int v;
    int gu;
    int gv;
    int u;
};

ColourMatrix colourMatrix(const QVideoFrameFormat &format)
{
    // Red's and blue's weights (Kr, Kb) of each standard; unknown counts as BT.709 (HD recordings).
    double kr = 0.2126;
    double kb = 0.0722;
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT601:
    case QVideoFrameFormat::ColorSpace_AdobeRgb:
        kr = 0.299;
        kb = 0.114;
        break;
    case QVideoFrameFormat::ColorSpace_BT2020:
        kr = 0.2627;
        kb = 0.0593;
        break;
    case QVideoFrameFormat::ColorSpace_BT709:
    case QVideoFrameFormat::ColorSpace_Undefined:
        break;
    }
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const double luma = full ? 1.0 : 255.0 / 219.0;
    const double chroma = full ? 1.0 : 255.0 / 224.0;
    const double kg = 1 - kr - kb;
    const auto fixed = [](double value) { return int(value * 65536 + 0.5); };
    return {full ? 0 : 16,
            fixed(luma),
            fixed(2 * (1 - kr) * chroma),
            fixed(2 * (1 - kb) * kb / kg * chroma),
            fixed(2 * (1 - kr) * kr / kg * chroma),
            fixed(2 * (1 - kb) * chroma)};
}

inline uint8_t clampByte(int value)
{
    return uint8_t(std::clamp(value >> 16, 0, 255));
}

// One axis of a bilinear resampling: for each target index, the first source index and the weight (0…256)
// of the next one.
struct Taps {
    std::vector<int> index;
    std::vector<int> weight;
};

Taps taps(int targetLength, int sourceLength)
{
    Taps result;
    result.index.resize(size_t(targetLength));
    result.weight.resize(size_t(targetLength));
    const double step = double(sourceLength) / targetLength;
    for (int i = 0; i < targetLength; ++i) {
        const double position = std::clamp((i + 0.5) * step - 0.5, 0.0, double(sourceLength - 1));
        int first = int(position);
        int weight = int((position - first) * 256 + 0.5);
        if (first >= sourceLength - 1) {
            first = sourceLength - 1;
            weight = 0;
        }
        result.index[size_t(i)] = first;
        result.weight[size_t(i)] = weight;
    }
    return result;
}

// Converts a mapped 4:2:0 frame, sampling the luma bilinearly and the chroma (half the resolution already)
// at the nearest sample: `u` and `v` point at the first Cb and Cr sample, `chromaStep` is the distance
// between two samples of one chroma plane (1 planar, 2 interleaved).
QImage convertYuv420(const QVideoFrame &frame, const QSize &target, const uint8_t *u, const uint8_t *v,
                     int chromaStride, int chromaStep)
{
    const QSize source = frame.size();
    const uint8_t *luma = frame.bits(0);
    const int lumaStride = frame.bytesPerLine(0);
    const ColourMatrix m = colourMatrix(frame.surfaceFormat());

    const Taps lumaX = taps(target.width(), source.width());
    const Taps lumaY = taps(target.height(), source.height());
    std::vector<int> chromaX(size_t(target.width()));
    for (int x = 0; x < target.width(); ++x)
        chromaX[size_t(x)] =
            int((qint64(x) * 2 + 1) * source.width() / (2 * target.width()) / 2) * chromaStep;

    QImage image(target, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < target.height(); ++y) {
        const int wy = lumaY.weight[size_t(y)];
        const uint8_t *luma0 = luma + qsizetype(lumaY.index[size_t(y)]) * lumaStride;
        const uint8_t *luma1 = wy ? luma0 + lumaStride : luma0;
        const qsizetype chromaRow =
            qsizetype((qint64(y) * 2 + 1) * source.height() / (2 * target.height()) / 2);
        const uint8_t *cbRow = u + chromaRow * chromaStride;
        const uint8_t *crRow = v + chromaRow * chromaStride;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            const int lx = lumaX.index[size_t(x)];
            const int wx = lumaX.weight[size_t(x)];
            const int nx = wx ? 1 : 0;
            const int top = luma0[lx] * (256 - wx) + luma0[lx + nx] * wx;
            const int bottom = luma1[lx] * (256 - wx) + luma1[lx + nx] * wx;
            const int luminance = (top * (256 - wy) + bottom * wy + (1 << 15)) >> 16;
            const int cx = chromaX[size_t(x)];
            const int cb = cbRow[cx] - 128;
            const int cr = crRow[cx] - 128;
            const int l = (luminance - m.black) * m.y;
            out[x] =
                qRgb(clampByte(l + m.v * cr), clampByte(l - m.gu * cb - m.gv * cr), clampByte(l + m.u * cb));
        }
    }
    return image;
}

} // namespace

VideoFrameConverter::VideoFrameConverter(Conversion conversion, QObject *parent)
    : QObject(parent), m_conversion(std::move(conversion))
{
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("VideoFrameConverter"));
}

VideoFrameConverter::~VideoFrameConverter()
{
    clear();
    m_worker.waitForDone();
}

void VideoFrameConverter::offer(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    QMutexLocker lock(&m_mutex);
    m_waiting = frame;
    startLocked();
}

void VideoFrameConverter::setTarget(const QSize &bounds, bool active)
{
    QMutexLocker lock(&m_mutex);
    const bool resized = bounds != m_bounds;
    m_bounds = bounds;
    m_active = active;
    if (resized && !m_waiting.isValid() && m_converted.isValid())
        m_waiting = m_converted;
    startLocked();
}

QImage VideoFrameConverter::image() const
{
    QMutexLocker lock(&m_mutex);
    return m_image;
}

void VideoFrameConverter::clear()
{
    QMutexLocker lock(&m_mutex);
    m_waiting = QVideoFrame();
    m_converted = QVideoFrame();
    m_image = QImage();
}

void VideoFrameConverter::startLocked()
{
    if (m_converting || !m_active || !m_waiting.isValid())
        return;
    m_converting = true;
    m_worker.start([this] { convertWaiting(); });
}

void VideoFrameConverter::convertWaiting()
{
    QMutexLocker lock(&m_mutex);
    while (m_active && m_waiting.isValid()) {
        const QVideoFrame frame = std::exchange(m_waiting, QVideoFrame());
        const QSize bounds = m_bounds;
        lock.unlock();
        QImage image = m_conversion(frame, bounds);
        lock.relock();
        if (image.isNull())
            continue;
        m_converted = frame;
        m_image = std::move(image);
        QMetaObject::invokeMethod(this, &VideoFrameConverter::imageReady, Qt::QueuedConnection);
    }
    m_converting = false;
}

QSize VideoFrameConverter::targetSize(const QSize &frameSize, const QSize &bounds)
{
    if (frameSize.isEmpty() || bounds.isEmpty())
        return frameSize;
    return QSizeF(frameSize).scaled(QSizeF(bounds), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

QImage VideoFrameConverter::convertFrame(const QVideoFrame &input, const QSize &bounds)
{
    QVideoFrame frame(input);
    const QSize target = targetSize(frame.size(), bounds);
    if (target.isEmpty())
        return {};
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    // Qt's own conversion is faster at the frame's own size (and larger, scaled after it); the direct one
    // pays off when the frame is shown smaller, which is the usual case.
    const bool smaller = target.width() < frame.width() && target.height() < frame.height();
    const bool direct =
        smaller && (format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12 ||
                    format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21);
    if (direct && frame.map(QVideoFrame::ReadOnly)) {
        QImage image;
        if (frame.planeCount() >= 2 && frame.bits(0) && frame.bits(1)) {
            switch (format) {
            case QVideoFrameFormat::Format_YUV420P:
            case QVideoFrameFormat::Format_YV12:
                if (frame.planeCount() >= 3 && frame.bits(2)) {
                    const bool swapped = format == QVideoFrameFormat::Format_YV12;
                    image = convertYuv420(frame, target, frame.bits(swapped ? 2 : 1),
                                          frame.bits(swapped ? 1 : 2), frame.bytesPerLine(1), 1);
                }
                break;
            case QVideoFrameFormat::Format_NV12:
            case QVideoFrameFormat::Format_NV21: {
                const uint8_t *chroma = frame.bits(1);
                const bool swapped = format == QVideoFrameFormat::Format_NV21;
                image = convertYuv420(frame, target, chroma + (swapped ? 1 : 0), chroma + (swapped ? 0 : 1),
                                      frame.bytesPerLine(1), 2);
                break;
            }
            default:
                break;
            }
        }
        frame.unmap();
        if (!image.isNull())
            return image;
    }
    QImage image = frame.toImage();
    if (image.isNull() || image.size() == target)
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
