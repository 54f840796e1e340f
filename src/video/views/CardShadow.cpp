/*
 * Builds a soft drop shadow image for a card size and caches it until the size changes or the
 * cache is cleared. imageFor() paints a translucent black rounded rectangle into a transparent
 * image with a blur margin on every side, then blurAlpha() spreads its alpha with repeated box
 * passes.
 */
#include "video/views/CardShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Blurs the alpha of a black, premultiplied image with three box passes each way (close to a Gaussian of the
// given standard deviation).
void blurAlpha(QImage &image, qreal sigma)
{
    // The box radius comes from the blur's standard deviation spread over three passes. For
    // example, sigma 4 gives sqrt(12·16/3 + 1) = sqrt(65) ≈ 8.06, halved ≈ 4.03, rounded to 4, so
    // the window is 9 pixels. It is never below 1.
    const int boxRadius = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    const int width = image.width();
    const int height = image.height();
    // Only alpha is worked on. The image is black, so its premultiplied colour channels stay zero.
    std::vector<int> alpha(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * width + x] = qAlpha(line[x]);
    }
    // One buffer sized to the longer side serves both the row passes and the column passes.
    std::vector<int> buffer(std::max(width, height));
    // Runs a sliding-window average along `count` lines of `length` samples. `index` maps (line,
    // position) to the flat alpha index, so the same code does rows and columns.
    const auto pass = [&](int count, int length, auto index) {
        const int window = 2 * boxRadius + 1;
        for (int i = 0; i < count; ++i) {
            int sum = 0;
            // Primes the sum for position 0 with the window centred there. Samples outside the
            // line count as zero.
            for (int k = -boxRadius; k <= boxRadius; ++k)
                sum += (k >= 0 && k < length) ? alpha[index(i, k)] : 0;
            for (int j = 0; j < length; ++j) {
                // The sum is always divided by the full window, even at the ends, so alpha fades
                // towards transparent at the image edges.
                buffer[j] = sum / window;
                const int out = j - boxRadius;
                const int in = j + boxRadius + 1;
                // Slides the window one step: adds the sample entering on the right and drops the
                // one leaving on the left.
                sum += (in < length ? alpha[index(i, in)] : 0) - (out >= 0 ? alpha[index(i, out)] : 0);
            }
            // Results go through the buffer and are written back only after the line is done, so
            // the running sum reads unblurred values.
            for (int j = 0; j < length; ++j)
                alpha[index(i, j)] = buffer[j];
        }
    };
    // Three rounds of a horizontal pass followed by a vertical pass.
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [width](int y, int x) { return size_t(y) * width + x; });
        pass(width, height, [width](int x, int y) { return size_t(y) * width + x; });
    }
    // Writes black with the blurred alpha. This is a valid premultiplied pixel because every
    // colour channel is zero.
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y) * width + x]);
    }
}

} // namespace

CardShadow::CardShadow(qreal cornerRadius, qreal blurRadius, qreal opacity)
    : m_cornerRadius(cornerRadius), m_blurRadius(blurRadius), m_opacity(opacity)
{
}

const QImage &CardShadow::imageFor(const QSize &cardSize)
{
    // Rebuilds only when nothing is cached or the size differs.
    if (m_image.isNull() || m_cardSize != cardSize) {
        m_cardSize = cardSize;
        const qreal sigma = m_blurRadius / 2;
        // Three standard deviations of room on each side. For example, blurRadius 16 gives sigma 8
        // and margin 24, so the image is 48 pixels wider and taller than the card.
        const int margin = int(std::ceil(3 * sigma));
        QImage image(m_cardSize + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // Opacity becomes the fill alpha. For example, 0.25 gives lround(63.75) = 64.
            painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * m_opacity))));
            painter.drawRoundedRect(QRectF(QPointF(margin, margin), QSizeF(m_cardSize)), m_cornerRadius,
                                    m_cornerRadius);
        }
        // The painter's scope has closed, so the image is no longer being painted when the blur
        // reads and writes its pixels.
        blurAlpha(image, sigma);
        m_image = image;
    }
    return m_image;
}
