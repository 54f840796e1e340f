/*
 * Paints a full-widget brand picture from one pulse value. layers(p) turns the pulse into sizes
 * and opacities, and paintEvent draws them back to front, all centred: the window fill, a diagonal
 * orange wash, a disc, two rings, the icon with a blurred shadow, and an elided credit line.
 * setPulse stores the value and schedules a repaint. The shadow is the icon's alpha run through an
 * approximate Gaussian blur in an 8-bit buffer. It is cached in m_shadow until the colour or the
 * device pixel ratio changes.
 */
#include "style/BrandLogoArtwork.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "style/AppBrand.h"
#include "style/GeneratedAssetSymbols.h"
#include "style/Theme.h"

namespace {

QColor withOpacity(QColor colour, qreal opacity)
{
    // Clamping keeps out-of-range opacities, such as one pushed past 1 by a large pulse, inside
    // what setAlphaF accepts; the colour's RGB is left as it is.
    colour.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

// One pass of a box blur of the given radius over rows (or columns) of an 8-bit alpha buffer; the area
// outside the buffer counts as transparent.
void boxBlur(std::vector<uchar> &pixels, int width, int height, int radius, bool horizontal)
{
    // Radius 0 is a one-pixel window that would copy the line unchanged, so the pass returns at
    // once.
    if (radius <= 0)
        return;
    // Rows are contiguous (step 1), while a column walks the buffer one row width at a time, so
    // one loop serves both directions.
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    const int window = 2 * radius + 1;
    // Each line is copied out first because results are written back in place while the running
    // sum still needs the original values.
    std::vector<uchar> line(size_t(length), 0);
    for (int l = 0; l < lines; ++l) {
        uchar *start = pixels.data() + (horizontal ? l * width : l);
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = start[i * step];
        // The sum starts as the window around index 0: indices 0 to radius, with the left half
        // lying outside the buffer and counting as zero.
        int sum = 0;
        for (int i = 0; i <= radius && i < length; ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            // Always divides by the full window, so pixels near the edges fade toward transparent;
            // adding window/2 rounds to the nearest value. Example: radius 1 over 0, 255, 0 gives
            // 85 at each of the three indices.
            start[i * step] = uchar((sum + window / 2) / window);
            // After index i is written, the window slides to i+1: it gains i+radius+1 and loses
            // i-radius, and indices outside the line are skipped as zeros.
            const int entering = i + radius + 1;
            const int leaving = i - radius;
            if (entering < length)
                sum += line[size_t(entering)];
            if (leaving >= 0)
                sum -= line[size_t(leaving)];
        }
    }
}

// Approximates a Gaussian blur of standard deviation `sigma` with three box blurs.
void gaussianBlur(std::vector<uchar> &pixels, int width, int height, qreal sigma)
{
    // Three successive box blurs, each run horizontally and then vertically, approximate the
    // Gaussian.
    constexpr int passes = 3;
    // ideal is the box width whose three passes would have variance sigma². lower is the odd width
    // at or just below it, and upper is the next odd width.
    const qreal ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    // lowerCount is how many of the three passes use the lower width, so the total variance lands
    // nearest sigma². Example: sigma 14 gives ideal ≈ 28.02, lower 27, upper 29 and lowerCount
    // round(−168 / −112 = 1.5) = 2, so the passes have radius 13, 13 and 14. Sigma 0 gives widths
    // of 1, radius 0, and no change.
    const int lowerCount = int(std::round(
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4 * lower - 4)));
    for (int pass = 0; pass < passes; ++pass) {
        const int box = pass < lowerCount ? lower : upper;
        boxBlur(pixels, width, height, (box - 1) / 2, true);
        boxBlur(pixels, width, height, (box - 1) / 2, false);
    }
}

} // namespace

// Each value is linear in p with no clamping. At p = 0 the disc is 360 across at opacity 0.06. At
// p = 1 it is 374.4 at 0.08, the outer ring is 691.2, and the icon is 168.8.
BrandLogoArtwork::Layers BrandLogoArtwork::layers(qreal p)
{
    return Layers{
        .discDiameter = 360 * (1 + 0.04 * p),
        .discOpacity = 0.06 + 0.02 * p,
        .innerRingDiameter = 460 * (1 + 0.06 * p),
        .innerRingOpacity = 0.10 + 0.05 * p,
        .outerRingDiameter = 640 * (1 + 0.08 * p),
        .outerRingOpacity = 0.06 + 0.04 * p,
        .iconSize = iconLayoutSize * (1 + 0.055 * p),
        .iconShadowOpacity = 0.16 + 0.05 * p,
    };
}

BrandLogoArtwork::BrandLogoArtwork(QWidget *parent) : QWidget(parent)
{
    // Expanding in both directions lets the picture fill whatever space it is given.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // paintEvent covers every pixel with the window background first, so Qt can skip erasing
    // behind the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(AppBrand::name + QStringLiteral(". ") + AppBrand::credit());
}

void BrandLogoArtwork::setPulse(qreal pulse)
{
    // The comparison is exact, so writing the current value again neither repaints nor emits
    // pulseChanged.
    if (pulse == m_pulse)
        return;
    m_pulse = pulse;
    update();
    emit pulseChanged(m_pulse);
}

QSize BrandLogoArtwork::sizeHint() const
{
    return QSize(640, 480);
}

QSize BrandLogoArtwork::minimumSizeHint() const
{
    // Zero lets layouts shrink the widget completely; the credit line is elided to the available
    // width at paint time.
    return QSize(0, 0);
}

const QImage &BrandLogoArtwork::iconShadow(const QColor &colour, qreal devicePixelRatio)
{
    // The cached image is reused only when both the colour and the device pixel ratio match. A
    // pulse change never rebuilds it, because paintEvent scales the image instead.
    if (!m_shadow.isNull() && m_shadowColour == colour && m_shadow.devicePixelRatio() == devicePixelRatio)
        return m_shadow;

    // The icon's silhouette in solid colour, with room around it for the blur to spread.
    const qreal sigma = shadowRadius / 2 * devicePixelRatio;
    // Three sigma of margin on each side leaves room for nearly all of the blur's spread. At ratio
    // 1 this is sigma 14, margin 42, icon 160 and side 244 pixels; at ratio 2 every value doubles,
    // giving a side of 488.
    const int margin = int(std::ceil(3 * sigma));
    const int iconPixels = int(std::round(iconLayoutSize * devicePixelRatio));
    const int side = iconPixels + 2 * margin;

    QImage silhouette(side, side, QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::Antialiasing);
        paintAssetImage(&painter, GeneratedAssetSymbols::favicon,
                        QRectF(margin, margin, iconPixels, iconPixels));
    }
    // Only the silhouette's alpha is kept, one byte per pixel in row-major order, because the blur
    // works on coverage alone.
    std::vector<uchar> alpha(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(silhouette.constScanLine(y));
        for (int x = 0; x < side; ++x)
            alpha[size_t(y) * size_t(side) + size_t(x)] = uchar(qAlpha(row[x]));
    }
    gaussianBlur(alpha, side, side, sigma);

    // The blurred coverage becomes a solid-colour image. The colour's own alpha is ignored, and
    // each channel is premultiplied by the blurred alpha to match Format_ARGB32_Premultiplied.
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    const QColor opaque = withOpacity(colour, 1.0);
    const int red = opaque.red(), green = opaque.green(), blue = opaque.blue();
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int a = alpha[size_t(y) * size_t(side) + size_t(x)];
            row[x] = qRgba(red * a / 255, green * a / 255, blue * a / 255, a);
        }
    }
    // Tagging the ratio makes shadow.size() / devicePixelRatio() the logical size that paintEvent
    // works with.
    shadow.setDevicePixelRatio(devicePixelRatio);
    m_shadow = std::move(shadow);
    m_shadowColour = colour;
    return m_shadow;
}

void BrandLogoArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF area = rect();
    const QColor orange = Theme::orange(palette());
    // The layer values are recomputed from the current pulse on every paint, so the repaint
    // requested by setPulse is all an animation needs.
    const Layers layer = layers(m_pulse);

    // Layer 1: the window background, then the orange wash from the top-leading to the bottom-trailing
    // corner.
    painter.fillRect(area, Theme::windowBackground(palette()));
    // In right-to-left layouts the wash is mirrored and runs from the top-right corner to the
    // bottom-left.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    QLinearGradient wash(rightToLeft ? area.topRight() : area.topLeft(),
                         rightToLeft ? area.bottomLeft() : area.bottomRight());
    wash.setColorAt(0, withOpacity(orange, gradientStartOpacity));
    wash.setColorAt(1, withOpacity(orange, gradientEndOpacity));
    painter.fillRect(area, wash);

    const QPointF centre = area.center();
    // Returns the square bounding a circle of the given diameter centred in the widget.
    const auto circle = [&centre](qreal diameter) {
        return QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    };

    // Layer 2: the filled disc.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(orange, layer.discOpacity));
    painter.drawEllipse(circle(layer.discDiameter));

    // Layers 3 and 4: two 1-point rings (the line grows with the ring's scale).
    painter.setBrush(Qt::NoBrush);
    // The pen width is the diameter over the ring's base diameter, which is 1 at rest; for
    // example, the outer ring at p = 1 is 691.2 / 640 = 1.08 wide.
    const auto ring = [&](qreal diameter, qreal baseDiameter, qreal opacity) {
        const qreal width = diameter / baseDiameter;
        painter.setPen(QPen(withOpacity(orange, opacity), width));
        // The stroke is centred on the circle's outline.
        painter.drawEllipse(circle(diameter));
    };
    ring(layer.innerRingDiameter, 460, layer.innerRingOpacity);
    ring(layer.outerRingDiameter, 640, layer.outerRingOpacity);

    // Layer 5: the icon and the credit line, stacked and centred as a whole.
    const QFont creditFont = Theme::font(TextStyle::headline);
    const QFontMetricsF metrics(creditFont);
    // The stack is laid out with the unscaled icon size, so the pulse grows the icon about its own
    // centre without moving the credit line.
    const qreal stackHeight = iconLayoutSize + stackSpacing + metrics.height();
    const qreal top = centre.y() - stackHeight / 2;
    const QPointF iconCentre(centre.x(), top + iconLayoutSize / 2);
    const qreal scale = layer.iconSize / iconLayoutSize;

    // The shadow is fetched for the widget's current ratio, so moving to a screen with a different
    // ratio rebuilds it.
    const QImage &shadow = iconShadow(orange, devicePixelRatioF());
    // This is the cached shadow's logical size times the pulse scale; at ratio 1 and p = 1 it is
    // 244 × 1.055 ≈ 257.4 across, centred on the icon and shifted down by shadowOffset.
    const QSizeF shadowSize = QSizeF(shadow.size()) / shadow.devicePixelRatio() * scale;
    painter.save();
    // save/restore keeps this opacity from reaching the icon and the text drawn afterwards.
    painter.setOpacity(std::clamp(layer.iconShadowOpacity, 0.0, 1.0));
    painter.drawImage(QRectF(iconCentre + QPointF(0, shadowOffset) -
                                 QPointF(shadowSize.width() / 2, shadowSize.height() / 2),
                             shadowSize),
                      shadow);
    painter.restore();

    paintAssetImage(&painter, GeneratedAssetSymbols::favicon,
                    QRectF(iconCentre - QPointF(layer.iconSize / 2, layer.iconSize / 2),
                           QSizeF(layer.iconSize, layer.iconSize)));

    painter.setFont(creditFont);
    painter.setPen(Theme::secondaryLabel(palette()));
    // The credit rect spans the full widget width and sits below the unscaled icon slot plus
    // stackSpacing; text wider than the widget is cut with an ellipsis on the right.
    const QRectF creditRect(area.left(), top + iconLayoutSize + stackSpacing, area.width(), metrics.height());
    painter.drawText(creditRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(AppBrand::credit(), Qt::ElideRight, area.width()));
}
