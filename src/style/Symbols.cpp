/*
 * Turns symbol names into QIcons whose engine rasterises a :/symbols/ SVG and recolours its shape
 * in a single tint. makeSymbolIcon maps unknown names to the fallback and returns one shared icon
 * per name and tint. It keeps them in a registry that also records the name behind each icon's
 * cache key, for symbolName. The tint colour is resolved from the application palette whenever a
 * pixmap is made. Finished pixmaps go to QPixmapCache under the name, pixel side and resolved
 * colour, so a palette switch creates new entries rather than reusing old ones.
 */
#include "style/Symbols.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <variant>

namespace {

// Every symbol drawn for the application; each has resources/symbols/<name>.svg.
constexpr std::array knownSymbols{
    "arrow.clockwise",
    "arrow.down.circle",
    "arrow.up.right",
    "bubble.left.and.bubble.right",
    "checkmark.circle",
    "chevron.left.forwardslash.chevron.right",
    "envelope",
    "exclamationmark.triangle",
    "externaldrive",
    "externaldrive.badge.exclamationmark",
    "folder",
    "folder.fill",
    "gearshape",
    "globe",
    "hammer",
    "info.circle",
    "line.3.horizontal.decrease",
    "magnifyingglass",
    "play.circle.fill",
    "questionmark.circle",
    "questionmark.square.dashed",
    "sparkles",
    "text.alignleft",
    "wifi.exclamationmark",
    "wrench.and.screwdriver",
    "xmark",
};

// The fallback is itself in knownSymbols, so hasSymbol accepts it and makeSymbolIcon can
// substitute it for any unknown name.
constexpr char fallbackSymbol[] = "questionmark.square.dashed";

// How a symbol is coloured: the palette's text colour, a foreground role, or a fixed colour.
using Tint = std::variant<std::monostate, Foreground, QColor>;

// Each tint kind gets its own key form, so symbolIcon(name) and symbolIcon(name,
// Foreground::primary) are separate registry entries even though both draw in the label colour. A
// fixed colour is keyed by its full 64-bit RGBA value.
QString tintKey(const Tint &tint)
{
    if (std::holds_alternative<Foreground>(tint))
        return QStringLiteral("role%1").arg(int(std::get<Foreground>(tint)));
    if (std::holds_alternative<QColor>(tint))
        return QStringLiteral("rgba%1").arg(quint64(std::get<QColor>(tint).rgba64()));
    return QStringLiteral("text");
}

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, Tint tint) : m_name(std::move(name)), m_tint(std::move(tint)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Icons are square: the largest square that fits the rect is centred in it, so a 20 × 16
        // rect gives a 16 × 16 target inset 2 from the left.
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0)
            return;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The pixmap is rendered at device pixels (16 logical pixels at ratio 2 become 32) and
        // drawn into the logical target, so it stays sharp on high-density screens.
        QPixmap pixmap = render(qRound(side * ratio), mode);
        Q_UNUSED(state);
        const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                           side);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, pixmap);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // The pixmap is square at the smaller side and carries no device pixel ratio.
        return render(std::min(size.width(), size.height()), mode);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QString key() const override { return QStringLiteral("DuvazudaSymbol"); }
    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_tint); }
    QString iconName() override { return m_name; }
    bool isNull() override { return false; }

private:
    QColor colour(QIcon::Mode mode) const
    {
        const QPalette palette = QGuiApplication::palette();
        // A fixed colour ignores the Selected mode and is only faded, to 35% of its own alpha,
        // when disabled.
        if (std::holds_alternative<QColor>(m_tint)) {
            QColor fixed = std::get<QColor>(m_tint);
            if (mode == QIcon::Disabled)
                fixed.setAlphaF(fixed.alphaF() * 0.35f);
            return fixed;
        }
        // For role-based tints, Disabled uses the tertiary label colour and Selected uses the
        // highlighted-text colour whatever the role. Otherwise the stored role is used, or primary
        // for the plain text tint.
        if (mode == QIcon::Disabled)
            return Theme::tertiaryLabel(palette);
        if (mode == QIcon::Selected)
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        const Foreground role =
            std::holds_alternative<Foreground>(m_tint) ? std::get<Foreground>(m_tint) : Foreground::primary;
        return Theme::foreground(role, palette);
    }

    QPixmap render(int side, QIcon::Mode mode) const
    {
        if (side <= 0)
            return {};
        const QColor tint = colour(mode);
        // The key holds the resolved colour rather than the tint kind, so different tints that
        // resolve to the same colour share a pixmap.
        const QString cacheKey =
            QStringLiteral("duvazuda-symbol/%1/%2/%3").arg(m_name).arg(side).arg(quint64(tint.rgba64()));
        QPixmap pixmap;
        if (QPixmapCache::find(cacheKey, &pixmap))
            return pixmap;

        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // A fresh SVG renderer is built on each cache miss; unlike the asset renderers, none
            // is kept.
            QSvgRenderer renderer(QStringLiteral(":/symbols/%1.svg").arg(m_name));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, side, side));
            // SourceIn keeps the alpha the SVG painted and replaces every colour with the tint, so
            // the SVG's own colours never show.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), tint);
        }
        pixmap = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(cacheKey, pixmap);
        return pixmap;
    }

    QString m_name;
    Tint m_tint;
};

// Icons are made once per name and tint; the cache keys of the icons made here identify them as symbols.
struct SymbolRegistry {
    // icons maps name/tint keys to the single QIcon handed out, and names maps that icon's
    // cacheKey back to its resolved name for symbolName.
    QHash<QString, QIcon> icons;
    QHash<qint64, QString> names;
};

SymbolRegistry &registry()
{
    static SymbolRegistry instance;
    return instance;
}

QIcon makeSymbolIcon(const QString &name, const Tint &tint)
{
    // An unknown name is replaced before the key is built, so every unknown name with the same
    // tint shares the fallback icon, and symbolName reports the fallback's name.
    const QString resolved = hasSymbol(name) ? name : QString::fromLatin1(fallbackSymbol);
    const QString key = resolved + QLatin1Char('/') + tintKey(tint);
    SymbolRegistry &symbols = registry();
    auto found = symbols.icons.constFind(key);
    if (found != symbols.icons.constEnd())
        return *found;
    QIcon icon(new SymbolIconEngine(resolved, tint));
    symbols.icons.insert(key, icon);
    // Copies of the returned icon share its cacheKey, which is what lets symbolName recognise them
    // later.
    symbols.names.insert(icon.cacheKey(), resolved);
    return icon;
}

} // namespace

QIcon symbolIcon(const QString &name)
{
    return makeSymbolIcon(name, std::monostate{});
}

QIcon symbolIcon(const QString &name, Foreground foreground)
{
    return makeSymbolIcon(name, foreground);
}

QIcon symbolIcon(const QString &name, const QColor &colour)
{
    return makeSymbolIcon(name, colour);
}

bool hasSymbol(const QString &name)
{
    // A linear scan over the 26 known names.
    return std::any_of(knownSymbols.begin(), knownSymbols.end(),
                       [&name](const char *known) { return name == QLatin1String(known); });
}

QStringList symbolNames()
{
    QStringList names;
    for (const char *known : knownSymbols)
        names.append(QString::fromLatin1(known));
    // Sorting here makes the result independent of the order of knownSymbols.
    names.sort();
    return names;
}

QString symbolName(const QIcon &icon)
{
    if (icon.isNull())
        return {};
    // value() returns an empty string for any icon that makeSymbolIcon did not make.
    return registry().names.value(icon.cacheKey());
}
