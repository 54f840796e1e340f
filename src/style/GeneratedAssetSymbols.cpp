/*
 * Draws the named SVG assets from the :/images/ resources, scaled to fit a rectangle with their
 * aspect ratio kept and centred. Only names accepted by hasAssetImage reach rendering, and each
 * one's parsed SVG is kept in a process-wide table after its first use. The same render path
 * serves three uses: direct painting, cached raster pixmaps keyed by name, pixel size and ratio,
 * and icons whose engine renders on demand and dims disabled ones.
 */
#include "style/GeneratedAssetSymbols.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QString assetPath(const QString &name)
{
    return QStringLiteral(":/images/%1.svg").arg(name);
}

// `content` scaled to fit `target`, centred.
QRectF fitted(const QSizeF &content, const QRectF &target)
{
    // An empty view box has no aspect ratio to keep, so the asset is stretched over the whole
    // target. Otherwise, for example, a 100 × 50 view box in a 64 × 64 target becomes 64 × 32,
    // placed 16 down.
    if (content.isEmpty())
        return target;
    const QSizeF size = content.scaled(target.size(), Qt::KeepAspectRatio);
    return QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// The parsed artwork, kept for the life of the process: the brand picture draws the icon on every frame.
QSvgRenderer *rendererFor(const QString &name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // operator[] inserts an empty pointer on the first lookup, which is then filled. A renderer
    // that fails to load is kept as well, and render reports false for it every time.
    auto &renderer = renderers[name];
    if (!renderer)
        renderer = std::make_shared<QSvgRenderer>(assetPath(name));
    return renderer.get();
}

bool render(QPainter *painter, const QString &name, const QRectF &target)
{
    // The name check comes first, so the renderer table only ever holds known assets.
    if (!hasAssetImage(name) || !painter)
        return false;
    QSvgRenderer *renderer = rendererFor(name);
    if (!renderer->isValid())
        return false;
    renderer->render(painter, fitted(renderer->viewBoxF().size(), target));
    return true;
}

class AssetIconEngine final : public QIconEngine {
public:
    explicit AssetIconEngine(QString name) : m_name(std::move(name)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        // Disabled icons are drawn at 45% of the painter's current opacity, and every other mode
        // and state looks the same; save/restore puts the opacity back afterwards.
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.45);
        render(painter, m_name, rect);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (size.isEmpty())
            return {};
        // The pixmap carries no device pixel ratio, so size is taken as physical pixels.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QString key() const override { return QStringLiteral("DuvazudaAsset"); }
    QIconEngine *clone() const override { return new AssetIconEngine(m_name); }
    QString iconName() override { return m_name; }
    bool isNull() override { return false; }

private:
    QString m_name;
};

} // namespace

bool hasAssetImage(const QString &name)
{
    return name == GeneratedAssetSymbols::favicon || name == GeneratedAssetSymbols::memoji;
}

QPixmap assetPixmap(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    if (!hasAssetImage(name) || size.isEmpty())
        return {};
    // A zero or negative ratio is treated as 1. Pixel sizes round up and never fall below 1, so 10
    // × 10 at ratio 1.25 gives 13 × 13.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSize pixels(std::max(1, int(std::ceil(size.width() * ratio))),
                       std::max(1, int(std::ceil(size.height() * ratio))));
    const QString cacheKey = QStringLiteral("duvazuda-asset/%1/%2x%3@%4")
                                 .arg(name)
                                 .arg(pixels.width())
                                 .arg(pixels.height())
                                 .arg(ratio);
    QPixmap pixmap;
    // On a cache miss the asset is rasterised once and stored under the key; if rendering fails,
    // the transparent image is stored and returned the same way.
    if (!QPixmapCache::find(cacheKey, &pixmap)) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            render(&painter, name, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(ratio);
        QPixmapCache::insert(cacheKey, pixmap);
    }
    return pixmap;
}

QIcon assetIcon(const QString &name)
{
    if (!hasAssetImage(name))
        return {};
    return QIcon(new AssetIconEngine(name));
}

bool paintAssetImage(QPainter *painter, const QString &name, const QRectF &target)
{
    return render(painter, name, target);
}
