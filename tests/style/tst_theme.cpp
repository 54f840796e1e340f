/*
 * Tests the Theme helpers. They cover fonts for each TextStyle and the accent and label colours of
 * the light and dark palettes. Label contrast must step down in a fixed order, and styled widgets
 * must follow scheme changes without being styled again. followColorScheme must push a
 * ColorSchemeSetting to every open window and, when the preference is unspecified, fall back to
 * the platform palette or to the GTK theme. contrast() reduces each colour comparison to an
 * absolute lightness difference between 0 and 1. The last test changes the environment and the
 * application palette and restores both through a scope guard.
 */
#include "style/Theme.h"
#include "support/ui/WidgetSnapshot.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

// These declarations let TextStyle and Foreground serve as QTest data columns and be read with
// QFETCH.
Q_DECLARE_METATYPE(TextStyle)
Q_DECLARE_METATYPE(Foreground)

namespace {

// Contrast of a text colour against a background, as a difference of lightness.
qreal contrast(const QColor &text, const QColor &background)
{
    // lightnessF is in 0..1, so the result is too. Black text on a white window gives 1.0, and two
    // identical colours give 0.
    return std::abs(text.lightnessF() - background.lightnessF());
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void textStyles_data();
    void textStyles();
    void paletteColours_data();
    void paletteColours();
    void widgetsFollowAPaletteSwitch_data();
    void widgetsFollowAPaletteSwitch();
    void colorSchemeReachesEveryOpenWindow_data();
    void colorSchemeReachesEveryOpenWindow();
};

void TestTheme::textStyles_data()
{
    // Each row gives the expected pixel height at the reference resolution and whether the weight
    // is DemiBold. Only the headline row is semibold.
    QTest::addColumn<TextStyle>("style");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("semibold");
    QTest::newRow("large title") << TextStyle::largeTitle << 26 << false;
    QTest::newRow("title") << TextStyle::title << 22 << false;
    QTest::newRow("title 2") << TextStyle::title2 << 17 << false;
    QTest::newRow("title 3") << TextStyle::title3 << 15 << false;
    QTest::newRow("headline") << TextStyle::headline << 13 << true;
    QTest::newRow("body") << TextStyle::body << 13 << false;
    QTest::newRow("callout") << TextStyle::callout << 12 << false;
    QTest::newRow("subheadline") << TextStyle::subheadline << 11 << false;
    QTest::newRow("footnote") << TextStyle::footnote << 10 << false;
    QTest::newRow("caption") << TextStyle::caption << 10 << false;
}

void TestTheme::textStyles()
{
    QFETCH(TextStyle, style);
    QFETCH(int, points);
    QFETCH(bool, semibold);

    const QFont font = Theme::font(style);
    // Semibold means exactly QFont::DemiBold. Any other weight counts as not semibold.
    QCOMPARE(font.weight() == QFont::DemiBold, semibold);
    // The monospaced variant of a style must keep the same point size as the regular font.
    QCOMPARE(Theme::monospacedFont(style).pointSizeF(), font.pointSizeF());
    // A point of the layout is a device-independent pixel at the reference resolution.
    if (QGuiApplication::primaryScreen()->logicalDotsPerInchY() != 96)
        QSKIP("the screen does not have the reference resolution");
    // At 96 logical dpi the pixel size must equal the row's number, for example 13 for body.
    QCOMPARE(QFontInfo(font).pixelSize(), points);
}

void TestTheme::paletteColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("accent");
    QTest::newRow("light") << false << QColor(0xFF, 0x95, 0x00);
    QTest::newRow("dark") << true << QColor(0xFF, 0x9F, 0x0A);
}

void TestTheme::paletteColours()
{
    QFETCH(bool, dark);
    QFETCH(QColor, accent);
    const QPalette palette = Theme::palette(dark);

    QCOMPARE(Theme::isDark(palette), dark);
    QCOMPARE(Theme::accent(palette), accent);
    QCOMPARE(Theme::orange(palette), accent);

    // Text colours step down in contrast against the window, and all stay readable.
    const QColor window = Theme::windowBackground(palette);
    const qreal label = contrast(Theme::label(palette), window);
    const qreal secondary = contrast(Theme::secondaryLabel(palette), window);
    const qreal tertiary = contrast(Theme::tertiaryLabel(palette), window);
    // Strict ordering: label must stand out more than secondary, and secondary more than tertiary.
    QVERIFY(label > secondary && secondary > tertiary);
    // These lower bounds keep the weaker text colours readable against the window.
    QVERIFY(secondary > 0.25 && tertiary > 0.12);
    QVERIFY(contrast(Theme::separator(palette), window) > 0.05);

    // Surfaces are near the window colour and keep the scheme.
    for (const auto surface : {Surface::window, Surface::card, Surface::bar}) {
        const QColor colour = Theme::surface(surface, palette);
        QCOMPARE(colour.lightnessF() < 0.5, dark);
        QVERIFY(contrast(colour, window) < 0.1);
    }
    // The card must still differ from the window, even though it is close to it.
    QVERIFY(Theme::cardBackground(palette) != window);

    // Any palette with a dark window counts as dark, whatever its other colours.
    QPalette custom(Qt::white);
    custom.setColor(QPalette::Window, dark ? QColor(20, 30, 40) : QColor(250, 245, 235));
    QCOMPARE(Theme::isDark(custom), dark);
}

void TestTheme::widgetsFollowAPaletteSwitch_data()
{
    QTest::addColumn<Foreground>("foreground");
    QTest::newRow("primary") << Foreground::primary;
    QTest::newRow("secondary") << Foreground::secondary;
    QTest::newRow("tertiary") << Foreground::tertiary;
    QTest::newRow("accent") << Foreground::accent;
}

void TestTheme::widgetsFollowAPaletteSwitch()
{
    QFETCH(Foreground, foreground);

    // The label is styled once on a card surface. The loop then switches dark, light and dark
    // again, so the colours must follow a switch in each direction without the style being applied
    // again.
    QWidget card;
    Theme::applySurface(&card, Surface::card);
    auto *layout = new QVBoxLayout(&card);
    auto *label = new QLabel(QStringLiteral("Showing saved projects."));
    layout->addWidget(label);
    Theme::applyTextStyle(label, TextStyle::caption, foreground);
    // applyTextStyle must set the caption font size along with the colour.
    QCOMPARE(label->font().pointSizeF(), Theme::font(TextStyle::caption).pointSizeF());

    for (const bool dark : {true, false, true}) {
        const ScopedColorScheme scheme(dark);
        const QPalette palette = snapshotPalette(dark);
        // In every scheme, the enabled text colour must follow the chosen Foreground, and the
        // disabled text colour must be the tertiary label colour.
        QCOMPARE(label->palette().color(QPalette::WindowText), Theme::foreground(foreground, palette));
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::WindowText),
                 Theme::tertiaryLabel(palette));
        QCOMPARE(card.palette().color(QPalette::Window), Theme::cardBackground(palette));
        // Roles the helpers do not own still come from the application palette.
        QCOMPARE(label->palette().color(QPalette::Base), palette.color(QPalette::Base));
    }
}

void TestTheme::colorSchemeReachesEveryOpenWindow_data()
{
    // The columns are the desktop variable, the GTK theme variable, whether the platform supplies
    // its own palette, and whether the unspecified preference should end up dark.
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<QByteArray>("gtkTheme");
    QTest::addColumn<bool>("platformPalette");
    QTest::addColumn<bool>("darkWithoutPreference");
    // KDE Plasma's integration has a palette of its own; elsewhere ours, dark when the GTK theme says so.
    QTest::newRow("KDE") << QByteArray("KDE") << QByteArray() << true << false;
    QTest::newRow("GNOME") << QByteArray("GNOME") << QByteArray("Adwaita") << false << false;
    QTest::newRow("GNOME, dark GTK theme")
        << QByteArray("GNOME") << QByteArray("Adwaita:dark") << false << true;
}

void TestTheme::colorSchemeReachesEveryOpenWindow()
{
    QFETCH(QByteArray, desktop);
    QFETCH(QByteArray, gtkTheme);
    QFETCH(bool, platformPalette);
    QFETCH(bool, darkWithoutPreference);

    // The application palette and both variables are saved. The guard restores them when the test
    // leaves scope, including an early return from a failed QVERIFY or QCOMPARE.
    const QPalette original = QApplication::palette();
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QByteArray savedTheme = qgetenv("GTK_THEME");
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    qputenv("GTK_THEME", gtkTheme);
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
        qputenv("GTK_THEME", savedTheme);
        QApplication::setPalette(original);
    });

    // Two open windows, one with a label that takes its colour from the theme.
    QWidget main;
    // The label is a child of main, while settings is a second top-level with no themed children.
    // This checks that every open window is reached, not only those with styled widgets.
    auto *label = new QLabel(QStringLiteral("Projects"), &main);
    Theme::applyTextStyle(label, TextStyle::headline, Foreground::secondary);
    QWidget settings;
    main.show();
    settings.show();
    // Both windows must be exposed before palette changes are checked on them.
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    // A default QPalette sets the application palette back to the platform's. That palette is kept
    // for the unspecified case below.
    QApplication::setPalette(QPalette()); // the platform's palette
    const QPalette platform = QApplication::palette();

    // The setting starts dark. The QTRY_ macros keep processing events until their condition holds
    // or they time out, so changes delivered later through the event loop still pass.
    ColorSchemeSetting setting(ColorScheme::dark);
    Theme::followColorScheme(&setting);
    for (QWidget *window : {&main, &settings})
        QTRY_VERIFY(Theme::isDark(window->palette()));
    // The label's secondary colour must come from the dark palette, not stay at the one it was
    // styled with.
    QTRY_COMPARE(label->palette().color(QPalette::WindowText), Theme::secondaryLabel(Theme::palette(true)));

    setting.setColorScheme(ColorScheme::light);
    for (QWidget *window : {&main, &settings})
        QTRY_VERIFY(!Theme::isDark(window->palette()));
    QTRY_COMPARE(label->palette().color(QPalette::WindowText), Theme::secondaryLabel(Theme::palette(false)));

    // Switching back to dark first makes the step to unspecified a real change away from a dark
    // palette.
    setting.setColorScheme(ColorScheme::dark);
    QTRY_VERIFY(Theme::isDark(main.palette()));
    setting.setColorScheme(ColorScheme::unspecified);
    // On KDE the application palette must be the platform's again. Elsewhere darkness follows the
    // GTK theme, so only the "Adwaita:dark" row ends up dark.
    if (platformPalette) {
        QCOMPARE(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
        QTRY_COMPARE(main.palette().color(QPalette::WindowText), platform.color(QPalette::WindowText));
    } else {
        QTRY_COMPARE(Theme::isDark(main.palette()), darkWithoutPreference);
        QTRY_COMPARE(Theme::isDark(settings.palette()), darkWithoutPreference);
    }
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
