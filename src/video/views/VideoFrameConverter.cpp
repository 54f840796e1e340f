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
// between two samples of one chroma plane (1 planar, 2 interleaved). Writes into `image` when it has the
// target's size and format (a buffer nobody else holds).
//
// Row by row, in passes the compiler vectorises: the two luma rows a result row lies between are blended
// into one row first (16-bit arithmetic over the whole source width), then each result pixel blends two
// samples of that row; the chroma's part of each result pixel is worked out once per chroma row.
QImage convertYuv420(const QVideoFrame &frame, const QSize &target, const uint8_t *u, const uint8_t *v,
                     int chromaStride, int chromaStep, QImage image)
{
    const QSize source = frame.size();
    const uint8_t *luma = frame.bits(0);
    const int lumaStride = frame.bytesPerLine(0);
    const ColourMatrix m = colourMatrix(frame.surfaceFormat());
    const int width = target.width();
    const size_t columns = size_t(width);

    const Taps lumaX = taps(width, source.width());
    const Taps lumaY = taps(target.height(), source.height());
    std::vector<int> chromaX(columns);
    for (int x = 0; x < width; ++x)
        chromaX[size_t(x)] = int((qint64(x) * 2 + 1) * source.width() / (2 * width) / 2) * chromaStep;
    // The luma's part of a pixel, by luma value.
    int lumaPart[256];
    for (int value = 0; value < 256; ++value)
        lumaPart[value] = (value - m.black) * m.y + (1 << 15);

    if (image.size() != target || image.format() != QImage::Format_RGB32)
        image = QImage(target, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    std::vector<uint8_t> blended(size_t(source.width()) + 1);
    std::vector<int> light(columns), red(columns), green(columns), blue(columns);
    qsizetype lastChromaRow = -1;
    for (int y = 0; y < target.height(); ++y) {
        const qsizetype chromaRow =
            qsizetype((qint64(y) * 2 + 1) * source.height() / (2 * target.height()) / 2);
        if (chromaRow != lastChromaRow) {
            lastChromaRow = chromaRow;
            const uint8_t *cbRow = u + chromaRow * chromaStride;
            const uint8_t *crRow = v + chromaRow * chromaStride;
            for (size_t x = 0; x < columns; ++x) {
                const int cb = cbRow[chromaX[x]] - 128;
                const int cr = crRow[chromaX[x]] - 128;
                red[x] = m.v * cr;
                green[x] = -m.gu * cb - m.gv * cr;
                blue[x] = m.u * cb;
            }
        }

        const uint16_t below = uint16_t(lumaY.weight[size_t(y)]);
        const uint16_t above = uint16_t(256 - below);
        const uint8_t *luma0 = luma + qsizetype(lumaY.index[size_t(y)]) * lumaStride;
        const uint8_t *row = luma0;
        if (below) {
            // The weights add up to 256, so the sum stays within 16 bits.
            const uint8_t *luma1 = luma0 + lumaStride;
            uint8_t *out = blended.data();
            for (int x = 0; x < source.width(); ++x)
                out[x] = uint8_t(uint16_t(luma0[x] * above + luma1[x] * below + 128) >> 8);
            row = out;
        }
        for (size_t x = 0; x < columns; ++x) {
            const int lx = lumaX.index[x];
            const int wx = lumaX.weight[x];
            // A weight of 0 never reads the next sample (the last column has none).
            const int next = wx ? row[lx + 1] : 0;
            light[x] = lumaPart[(row[lx] * (256 - wx) + next * wx + 128) >> 8];
        }
        auto *out = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (size_t x = 0; x < columns; ++x) {
            const int l = light[x];
            const quint32 r = quint32(std::clamp((l + red[x]) >> 16, 0, 255));
            const quint32 g = quint32(std::clamp((l + green[x]) >> 16, 0, 255));
            const quint32 b = quint32(std::clamp((l + blue[x]) >> 16, 0, 255));
            out[x] = 0xff000000u | r << 16 | g << 8 | b;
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
    m_spare = QImage();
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
        QImage buffer = std::exchange(m_spare, QImage());
        lock.unlock();
        // Nobody can take a new reference to the spare image, so one it still shares with the view now
        // stays shared until the view lets go of it: only an image held here alone is written into.
        if (!buffer.isDetached())
            buffer = QImage();
        QImage image = m_conversion(frame, bounds, std::move(buffer));
        lock.relock();
        if (image.isNull())
            continue;
        m_converted = frame;
        // The image replaced becomes the spare; the view may still be drawing it.
        m_spare = std::exchange(m_image, std::move(image));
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

QImage VideoFrameConverter::convertFrame(const QVideoFrame &input, const QSize &bounds, QImage buffer)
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
                    image =
                        convertYuv420(frame, target, frame.bits(swapped ? 2 : 1), frame.bits(swapped ? 1 : 2),
                                      frame.bytesPerLine(1), 1, std::move(buffer));
                }
                break;
            case QVideoFrameFormat::Format_NV12:
            case QVideoFrameFormat::Format_NV21: {
                const uint8_t *chroma = frame.bits(1);
                const bool swapped = format == QVideoFrameFormat::Format_NV21;
                image = convertYuv420(frame, target, chroma + (swapped ? 1 : 0), chroma + (swapped ? 0 : 1),
                                      frame.bytesPerLine(1), 2, std::move(buffer));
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
