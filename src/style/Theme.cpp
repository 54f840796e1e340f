/*
 * Derives the application's look from a palette. Text sizes come from a style table and are
 * converted to point sizes. Label, separator and surface colours are blended from the palette's
 * window and window-text colours. It also builds fixed light and dark palettes and picks one for a
 * colour scheme, or falls back to the platform palette. The widget helpers store a foreground or
 * surface role as a dynamic property and hand the widget to a single event-filter object. That
 * object recomputes the widget's palette from the application palette whenever it changes, so a
 * light/dark switch reaches widgets that have colours of their own.
 */
#include "style/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QWidget>

namespace {

// Dynamic property names that hold a widget's Foreground or Surface role as an int; PaletteBinder
// reads them back on every refresh.
constexpr char foregroundProperty[] = "_duvazuda_foreground";
constexpr char surfaceProperty[] = "_duvazuda_surface";

// Layout numbers and text sizes are device-independent pixels at the platform's reference resolution:
// 72 dpi on macOS (where a Qt point is a pixel) and 96 dpi elsewhere.
#ifdef Q_OS_MACOS
constexpr qreal referenceDpi = 72.0;
#else
constexpr qreal referenceDpi = 96.0;
#endif

// `amount` of `top` over `bottom`, opaque.
QColor blend(const QColor &top, const QColor &bottom, qreal amount)
{
    // A linear mix per channel with alpha dropped: an amount of 0.55 of black over white gives
    // 0.45 grey.
    const auto channel = [amount](qreal a, qreal b) { return a * amount + b * (1.0 - amount); };
    return QColor::fromRgbF(float(channel(top.redF(), bottom.redF())),
                            float(channel(top.greenF(), bottom.greenF())),
                            float(channel(top.blueF(), bottom.blueF())));
}

QColor windowColour(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window);
}

// Re-applies a widget's foreground and surface whenever its palette changes, so that a light/dark switch
// of the application palette reaches widgets whose palette has its own colours.
class PaletteBinder : public QObject {
public:
    static PaletteBinder *instance()
    {
        static QPointer<PaletteBinder> binder;
        if (!binder)
            binder = new PaletteBinder(QCoreApplication::instance());
        return binder;
    }

    void bind(QWidget *widget)
    {
        // Removing before installing keeps a single copy of the filter per widget however often
        // bind is called. refresh applies the colours at once instead of waiting for an event.
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
        refresh(widget);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::ParentChange:
            if (watched->isWidgetType())
                refresh(static_cast<QWidget *>(watched));
            break;
        default:
            break;
        }
        // Returning false lets every event, these included, continue on to the widget.
        return false;
    }

private:
    using QObject::QObject;

    static void refresh(QWidget *widget)
    {
        // base is the application palette for the widget's class rather than the widget's own, so
        // the derived colours never build on colours set by an earlier refresh.
        const QPalette base = QApplication::palette(widget);
        QPalette palette = widget->palette();
        bool changed = false;
        // set records a change only when the colour differs. setPalette raises another
        // PaletteChange that re-enters refresh, and this check ends that second pass without
        // calling setPalette again.
        const auto set = [&](QPalette::ColorGroup group, QPalette::ColorRole role, const QColor &colour) {
            if (palette.color(group, role) != colour) {
                palette.setColor(group, role, colour);
                changed = true;
            }
        };

        const QVariant foreground = widget->property(foregroundProperty);
        if (foreground.isValid()) {
            const QColor colour = Theme::foreground(Foreground(foreground.toInt()), base);
            const QColor disabled = Theme::tertiaryLabel(base);
            // For all three text roles, Active and Inactive get the role colour and Disabled gets
            // the tertiary label colour.
            for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                set(QPalette::Active, role, colour);
                set(QPalette::Inactive, role, colour);
                set(QPalette::Disabled, role, disabled);
            }
        }

        const QVariant surface = widget->property(surfaceProperty);
        if (surface.isValid()) {
            const QColor colour = Theme::surface(Surface(surface.toInt()), base);
            // Only the Window role changes, and it is painted only because applySurface turns on
            // autoFillBackground.
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                set(group, QPalette::Window, colour);
        }

        if (changed)
            widget->setPalette(palette);
    }
};

} // namespace

// --- Fonts -------------------------------------------------------------------------------------------------

qreal Theme::points(TextStyle style)
{
    // Sizes are device-independent pixels per style. headline and body share 13, footnote and
    // caption share 10, and an out-of-range value falls through to 13.
    switch (style) {
    case TextStyle::largeTitle:
        return 26;
    case TextStyle::title:
        return 22;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::footnote:
    case TextStyle::caption:
        return 10;
    }
    return 13;
}

QFont::Weight Theme::weight(TextStyle style)
{
    // Only headline is heavier than normal, which is all that distinguishes it from body.
    return style == TextStyle::headline ? QFont::DemiBold : QFont::Normal;
}

QFont Theme::font(TextStyle style)
{
    return font(points(style), weight(style));
}

QFont Theme::font(TextStyle style, QFont::Weight weight)
{
    return font(points(style), weight);
}

QFont Theme::font(qreal points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Converts device-independent pixels to points. On macOS 13 stays 13 pt; elsewhere it becomes
    // 13 × 72 / 96 = 9.75 pt, which is 13 pixels at 96 dpi.
    font.setPointSizeF(points * 72.0 / referenceDpi);
    font.setWeight(weight);
    return font;
}

QFont Theme::monospacedFont(TextStyle style)
{
    // Applies the same size and weight rules as font(), but starts from the system fixed-width
    // font instead of the application font.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points(style) * 72.0 / referenceDpi);
    font.setWeight(weight(style));
    return font;
}

// --- Colours -----------------------------------------------------------------------------------------------

bool Theme::isDark(const QPalette &palette)
{
    // A palette counts as dark when its Active window colour has an HSL lightness below one half.
    return windowColour(palette).lightnessF() < 0.5;
}

QColor Theme::accent(const QPalette &palette)
{
    // Two fixed oranges are chosen by whether the palette is dark; palette() uses the same pair
    // for Highlight.
    return isDark(palette) ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
}

QColor Theme::label(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor Theme::secondaryLabel(const QPalette &palette)
{
    // Secondary and tertiary labels are the text colour taken 55% and 30% of the way from the
    // window colour, so they stay opaque and follow any palette.
    return blend(label(palette), windowColour(palette), 0.55);
}

QColor Theme::tertiaryLabel(const QPalette &palette)
{
    return blend(label(palette), windowColour(palette), 0.3);
}

QColor Theme::foreground(Foreground role, const QPalette &palette)
{
    switch (role) {
    case Foreground::primary:
        return label(palette);
    case Foreground::secondary:
        return secondaryLabel(palette);
    case Foreground::tertiary:
        return tertiaryLabel(palette);
    case Foreground::accent:
        return accent(palette);
    }
    return label(palette);
}

QColor Theme::separator(const QPalette &palette)
{
    // Separators are slightly stronger on dark palettes, using 16% instead of 13% of the text
    // colour.
    return blend(label(palette), windowColour(palette), isDark(palette) ? 0.16 : 0.13);
}

QColor Theme::windowBackground(const QPalette &palette)
{
    return windowColour(palette);
}

QColor Theme::cardBackground(const QPalette &palette)
{
    // Cards and bars are lifted toward white: only 5% and 3.5% on dark windows, but 60% and 40% on
    // light ones.
    return isDark(palette) ? blend(Qt::white, windowColour(palette), 0.05)
                           : blend(Qt::white, windowColour(palette), 0.6);
}

QColor Theme::barBackground(const QPalette &palette)
{
    return isDark(palette) ? blend(Qt::white, windowColour(palette), 0.035)
                           : blend(Qt::white, windowColour(palette), 0.4);
}

QColor Theme::surface(Surface surface, const QPalette &palette)
{
    switch (surface) {
    case Surface::window:
        return windowBackground(palette);
    case Surface::card:
        return cardBackground(palette);
    case Surface::bar:
        return barBackground(palette);
    }
    return windowBackground(palette);
}

QPalette Theme::palette(bool dark)
{
    const QColor window = dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xEC, 0xEC, 0xEC);
    const QColor base = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xFF, 0xFF, 0xFF);
    const QColor text = dark ? QColor(0xE6, 0xE6, 0xE6) : QColor(0x1F, 0x1F, 0x1F);
    const QColor button = dark ? QColor(0x3C, 0x3C, 0x3C) : QColor(0xFF, 0xFF, 0xFF);
    const QColor accentColour = dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);

    // The two-colour constructor derives the remaining roles from button and window. The loop then
    // overrides the roles this look sets explicitly for Active and Inactive.
    QPalette palette(button, window);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase,
                         dark ? QColor(0x26, 0x26, 0x26) : QColor(0xF5, 0xF5, 0xF5));
        palette.setColor(group, QPalette::Highlight, accentColour);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, dark ? accentColour : QColor(0xC8, 0x6E, 0x00));
        palette.setColor(group, QPalette::LinkVisited, dark ? accentColour : QColor(0xC8, 0x6E, 0x00));
        palette.setColor(group, QPalette::ToolTipBase,
                         dark ? QColor(0x3A, 0x3A, 0x3A) : QColor(0xFA, 0xFA, 0xFA));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, blend(text, base, 0.4));
        palette.setColor(group, QPalette::BrightText, Qt::white);
    }
    // Disabled text is the same 30% blend that tertiaryLabel makes with this palette's window
    // colour.
    const QColor disabledText = blend(text, window, 0.3);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight,
                     dark ? QColor(0x55, 0x55, 0x55) : QColor(0xC8, 0xC8, 0xC8));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, disabledText);
    return palette;
}

// --- Colour scheme -----------------------------------------------------------------------------------------

std::optional<QPalette> Theme::paletteFor(ColorScheme scheme)
{
    // An explicit scheme always gets a built-in palette; unspecified means following the system.
    switch (scheme) {
    case ColorScheme::dark:
        return palette(true);
    case ColorScheme::light:
        return palette(false);
    case ColorScheme::unspecified:
        break;
    }
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // Only KDE Plasma's platform integration gives Qt a palette of its own on these systems.
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return std::nullopt;
    // Otherwise on these systems, the built-in light or dark palette is chosen by whether
    // GTK_THEME contains "dark", ignoring case; an unset variable gives light.
    return palette(qEnvironmentVariable("GTK_THEME").contains(QLatin1String("dark"), Qt::CaseInsensitive));
#else
    // On other platforms the platform's own palette is used.
    return std::nullopt;
#endif
}

void Theme::applyColorScheme(ColorScheme scheme)
{
    // A palette that sets no role gives the application the platform's palette back.
    QApplication::setPalette(paletteFor(scheme).value_or(QPalette()));
}

void Theme::followColorScheme(ColorSchemeSetting *setting)
{
    // A null setting changes nothing and connects nothing.
    if (!setting)
        return;
    applyColorScheme(setting->colorScheme());
    // The current scheme is applied first, and each later change reapplies it; using the
    // application object as context ties the connection to the application's lifetime.
    QObject::connect(setting, &ColorSchemeSetting::colorSchemeChanged, QCoreApplication::instance(),
                     &Theme::applyColorScheme);
}

// --- Widget helpers ----------------------------------------------------------------------------------------

void Theme::applyTextStyle(QWidget *widget, TextStyle style, Foreground foreground)
{
    // Sets the style's font and then the foreground role; a null widget is ignored.
    if (!widget)
        return;
    widget->setFont(font(style));
    applyForeground(widget, foreground);
}

void Theme::applyForeground(QWidget *widget, Foreground foreground)
{
    if (!widget)
        return;
    // The role is stored as its int value, which PaletteBinder casts back to the enum when it
    // refreshes.
    widget->setProperty(foregroundProperty, int(foreground));
    PaletteBinder::instance()->bind(widget);
}

void Theme::applySurface(QWidget *widget, Surface surface)
{
    if (!widget)
        return;
    widget->setProperty(surfaceProperty, int(surface));
    // Without autoFillBackground the widget would not paint its Window colour, so the surface
    // would not show.
    widget->setAutoFillBackground(true);
    PaletteBinder::instance()->bind(widget);
}
