#pragma once

#include "platform/ColorSchemeSetting.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <optional>

class QWidget;

// The text styles of the application, largest first. Sizes are in points (see Theme::points).
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption
};

// The colours text and symbols can take.
enum class Foreground {
    primary,   // the palette's text colour
    secondary, // supporting text: subtitles, descriptions, captions
    tertiary,  // faint hints
    accent,    // the application's accent colour (system orange)
};

// The backgrounds a view can stand on.
enum class Surface {
    window, // the window's standard background
    card,   // grouped content (settings groups, group boxes)
    bar,    // toolbar-like strips (status strip, update notice, sidebars)
};

// The look-and-feel module: fonts and colours of the whole application. Views take every font and colour
// from here and never write one themselves.
//
// Colours are derived from a palette (by default the application's), so the light and the dark palette both
// work; the widget helpers (applyTextStyle, applyForeground, applySurface) keep a widget's colours right when
// the palette changes at run time.
class Theme {
public:
    Theme() = delete;

    // --- Fonts ---------------------------------------------------------------------------------------------

    // The size of a text style in points: large title 26, title 22, title 2 17, title 3 15, headline 13,
    // body 13, callout 12, subheadline 11, footnote 10, caption 10.
    static qreal points(TextStyle style);
    // The weight of a text style: semibold for the headline, regular for the others.
    static QFont::Weight weight(TextStyle style);

    // A point here is one device-independent pixel at the platform's reference resolution, the unit every
    // layout number of the application uses; the returned QFont's point size is converted accordingly (a
    // 13-point body is 13 logical pixels at 96 dpi) and still grows when the user raises the font DPI.
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    // A one-off size (for example a 40-point greeting).
    static QFont font(qreal points, QFont::Weight weight = QFont::Normal);
    // The text style in the system's fixed-width family (paths, identifiers).
    static QFont monospacedFont(TextStyle style);

    // --- Colours -------------------------------------------------------------------------------------------

    // True when the palette's window background is dark.
    static bool isDark(const QPalette &palette = QGuiApplication::palette());

    // The accent colour, the system orange: #FF9500 on light palettes, #FF9F0A on dark ones.
    static QColor accent(const QPalette &palette = QGuiApplication::palette());
    // The system orange (the same colour as the accent), for places that say "orange".
    static QColor orange(const QPalette &palette = QGuiApplication::palette()) { return accent(palette); }

    static QColor label(const QPalette &palette = QGuiApplication::palette());
    static QColor secondaryLabel(const QPalette &palette = QGuiApplication::palette());
    static QColor tertiaryLabel(const QPalette &palette = QGuiApplication::palette());
    static QColor foreground(Foreground role, const QPalette &palette = QGuiApplication::palette());

    // Hairlines between rows and along the edges of bars.
    static QColor separator(const QPalette &palette = QGuiApplication::palette());

    static QColor windowBackground(const QPalette &palette = QGuiApplication::palette());
    static QColor cardBackground(const QPalette &palette = QGuiApplication::palette());
    static QColor barBackground(const QPalette &palette = QGuiApplication::palette());
    static QColor surface(Surface surface, const QPalette &palette = QGuiApplication::palette());

    // The application's own light and dark palettes, for platforms that provide none (and for tests).
    static QPalette palette(bool dark);

    // --- Colour scheme -------------------------------------------------------------------------------------

    // The application palette a colour scheme stands for: our dark or light palette; for `unspecified` none
    // where the platform has a palette of its own (macOS, KDE Plasma), elsewhere light, or dark when the
    // GTK theme's name says so.
    static std::optional<QPalette> paletteFor(ColorScheme scheme);
    // Sets the application palette for the scheme (none: the platform's own); every open window repaints.
    static void applyColorScheme(ColorScheme scheme);
    // Applies the setting now and again whenever it changes.
    static void followColorScheme(ColorSchemeSetting *setting);

    // --- Widget helpers ------------------------------------------------------------------------------------

    // Sets the widget's font to the text style and its text colour to the foreground.
    static void applyTextStyle(QWidget *widget, TextStyle style, Foreground foreground = Foreground::primary);
    // Sets the widget's text colour (WindowText, Text, ButtonText) and keeps it right across palette changes.
    static void applyForeground(QWidget *widget, Foreground foreground);
    // Fills the widget's background with the surface colour and keeps it right across palette changes.
    static void applySurface(QWidget *widget, Surface surface);
};
