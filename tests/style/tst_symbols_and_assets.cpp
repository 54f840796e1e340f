/*
 * Checks the symbol and image-asset helpers. Symbols named by the views must render as non-blank
 * images that differ from the fallback, unknown names must all draw the
 * "questionmark.square.dashed" image, tints must follow a fixed colour or the current scheme, and
 * rendering must use the device pixel ratio. Image assets must scale to fit and keep their aspect
 * ratio. The helpers in the anonymous namespace rasterise an icon to ARGB32 and measure it, either
 * by counting pixels more than half opaque or by taking the colour of the most opaque pixel. The
 * snapshots slot lays every symbol and both assets on one sheet and saves it once for each scheme.
 */
#include "style/GeneratedAssetSymbols.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "support/ui/WidgetSnapshot.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

QImage symbolImage(const QIcon &icon, int side = 24, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(side, side), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Only alpha strictly above 128 counts, so faint antialiased edges are ignored. An empty or fully
// transparent image gives 0.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

// The colour of the most opaque pixel.
QColor inkOf(const QImage &image)
{
    // best starts with alpha 0 and is replaced only by a strictly higher alpha. Among pixels that
    // tie at the top alpha, the first one in row-major order wins. A fully transparent image gives
    // transparent black.
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
    return QColor::fromRgba(best);
}

} // namespace

// QTest fills each slot that has a matching _data function with that function's rows, one run per
// row.
class TestSymbolsAndAssets : public QObject {
    Q_OBJECT

private slots:
    void everySymbolTheApplicationUsesIsDrawn_data();
    void everySymbolTheApplicationUsesIsDrawn();
    void unknownNamesGiveTheFallback_data();
    void unknownNamesGiveTheFallback();
    void symbolsAreTintedWhenDrawn();
    void symbolsRenderAtTheDevicePixelRatio();
    void imageAssets_data();
    void imageAssets();
    void unknownAssetsGiveNothing();
    void snapshots_data();
    void snapshots();
};

void TestSymbolsAndAssets::everySymbolTheApplicationUsesIsDrawn_data()
{
    // Each row is named after its symbol string, so a failure report shows which symbol failed.
    QTest::addColumn<QString>("name");
    // Every symbol the views name, and the few that platform controls (search, refresh, help) use.
    for (const char *name : {"arrow.down.circle",
                             "arrow.up.right",
                             "bubble.left.and.bubble.right",
                             "chevron.left.forwardslash.chevron.right",
                             "exclamationmark.triangle",
                             "externaldrive",
                             "externaldrive.badge.exclamationmark",
                             "folder",
                             "folder.fill",
                             "gearshape",
                             "hammer",
                             "line.3.horizontal.decrease",
                             "play.circle.fill",
                             "text.alignleft",
                             "wifi.exclamationmark",
                             "wrench.and.screwdriver",
                             "xmark",
                             "arrow.clockwise",
                             "magnifyingglass",
                             "envelope",
                             "globe",
                             "questionmark.circle",
                             "sparkles",
                             "checkmark.circle",
                             "info.circle"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSymbolsAndAssets::everySymbolTheApplicationUsesIsDrawn()
{
    QFETCH(QString, name);
    // hasSymbol and symbolNames must agree, so a name missing from the catalogue fails both
    // checks.
    QVERIFY(hasSymbol(name));
    QVERIFY(symbolNames().contains(name));

    const QIcon icon = symbolIcon(name);
    QVERIFY(!icon.isNull());
    QCOMPARE(symbolName(icon), name);

    const QImage image = symbolImage(icon);
    QCOMPARE(image.size(), QSize(24, 24));
    // A 24×24 image has 576 pixels. Requiring more than 12 opaque ones rejects a blank or nearly
    // blank rendering.
    QVERIFY2(opaquePixels(image) > 12, "the symbol's SVG drew nothing");
    // A symbol that failed to load and was replaced by the fallback still draws pixels. It is
    // caught here by comparing against the image of a name that cannot exist.
    QVERIFY2(image != symbolImage(symbolIcon(QStringLiteral("no.such.symbol"))), "drawn as the fallback");
}

void TestSymbolsAndAssets::unknownNamesGiveTheFallback_data()
{
    // The rows cover an empty name, a name not in the catalogue, a relative path to the image
    // assets and a capitalised known name. Lookup must therefore be exact and must not treat names
    // as file paths.
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("unknown") << QStringLiteral("airplane.departure");
    QTest::newRow("path into the images") << QStringLiteral("../images/favicon");
    QTest::newRow("case differs") << QStringLiteral("Folder");
}

void TestSymbolsAndAssets::unknownNamesGiveTheFallback()
{
    QFETCH(QString, name);
    QVERIFY(!hasSymbol(name));
    const QIcon icon = symbolIcon(name);
    QVERIFY(!icon.isNull());
    const QImage image = symbolImage(icon);
    QVERIFY(opaquePixels(image) > 12);
    // Every unknown name must match the "questionmark.square.dashed" rendering pixel for pixel.
    QCOMPARE(image, symbolImage(symbolIcon(QStringLiteral("questionmark.square.dashed"))));
}

// rgb() forces alpha to 255, so these comparisons look only at the colour channels of the most
// opaque pixel.
void TestSymbolsAndAssets::symbolsAreTintedWhenDrawn()
{
    // A fixed colour.
    QCOMPARE(inkOf(symbolImage(symbolIcon(QStringLiteral("folder.fill"), QColor(0xFF, 0x95, 0x00)))).rgb(),
             QColor(0xFF, 0x95, 0x00).rgb());

    // The palette's text colour, read each time the icon is drawn: one icon serves both schemes.
    const QIcon icon = symbolIcon(QStringLiteral("folder.fill"));
    // Foreground::accent is a tint that must follow Theme::accent() in whichever scheme is active
    // when the icon is drawn.
    const QIcon accent = symbolIcon(QStringLiteral("folder.fill"), Foreground::accent);
    // The same two icon objects are drawn under both schemes. ScopedColorScheme lasts only one
    // iteration, so each pass sees a fresh scheme.
    for (const bool dark : {false, true}) {
        const ScopedColorScheme scheme(dark);
        QCOMPARE(inkOf(symbolImage(icon)).rgb(), Theme::label().rgb());
        QCOMPARE(inkOf(symbolImage(accent)).rgb(), Theme::accent().rgb());
        // The Disabled mode is tinted with the tertiary label colour rather than a faded copy of
        // the normal tint.
        QCOMPARE(inkOf(symbolImage(icon, 24, QIcon::Disabled)).rgb(), Theme::tertiaryLabel().rgb());
    }

    // Only icons made here count as symbols.
    QPixmap plain(16, 16);
    // A pixmap icon built outside symbolIcon, and a null icon, must both report an empty symbol
    // name.
    plain.fill(Qt::red);
    QVERIFY(symbolName(QIcon(plain)).isEmpty());
    QVERIFY(symbolName(QIcon()).isEmpty());
}

void TestSymbolsAndAssets::symbolsRenderAtTheDevicePixelRatio()
{
    // A 16×16 logical size at ratio 2.0 must produce 32×32 device pixels that carry the ratio.
    const QPixmap pixmap = symbolIcon(QStringLiteral("gearshape")).pixmap(QSize(16, 16), 2.0);
    QCOMPARE(pixmap.size(), QSize(32, 32));
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);

    // Drawn into a 2x surface the symbol uses every device pixel, not an upscaled 16-pixel image.
    QImage surface(QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
    // With ratio 2.0 the painter works in 16×16 logical coordinates that cover all 32×32 pixels of
    // the surface.
    surface.setDevicePixelRatio(2.0);
    surface.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that painting has ended before the surface is
        // read.
        QPainter painter(&surface);
        symbolIcon(QStringLiteral("gearshape")).paint(&painter, QRect(0, 0, 16, 16));
    }
    // Set back to 1.0 so the surface can be compared with the 32-pixel image that symbolImage
    // renders at ratio 1.
    surface.setDevicePixelRatio(1.0);
    QCOMPARE(surface.convertToFormat(QImage::Format_ARGB32),
             symbolImage(symbolIcon(QStringLiteral("gearshape")), 32));
}

void TestSymbolsAndAssets::imageAssets_data()
{
    // Both assets are named through GeneratedAssetSymbols. Both rows expect transparent corners.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cornersTransparent");
    QTest::newRow("favicon") << GeneratedAssetSymbols::favicon << true;
    QTest::newRow("memoji") << GeneratedAssetSymbols::memoji << true;
}

void TestSymbolsAndAssets::imageAssets()
{
    QFETCH(QString, name);
    QFETCH(bool, cornersTransparent);
    QVERIFY(hasAssetImage(name));

    // A 64×64 logical size at ratio 2.0 gives 128×128 pixels.
    const QPixmap pixmap = assetPixmap(name, QSize(64, 64), 2.0);
    QCOMPARE(pixmap.size(), QSize(128, 128));
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // The top-left pixel is fully transparent exactly when the row says the corners are.
    QCOMPARE(qAlpha(image.pixel(0, 0)) == 0, cornersTransparent);
    // At least a fifth of the 16384 pixels (more than 3276) must be more than half opaque, which
    // rejects an almost empty picture.
    QVERIFY(opaquePixels(image) > 128 * 128 / 5);

    // Scaled to fit, aspect ratio kept: a wide frame gets a square picture in its middle.
    const QImage wide = assetPixmap(name, QSize(128, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
    // The frame keeps the requested 128×64 size. A square picture fitted to 64 rows spans x from
    // 32 to 95, so column 10 lies in the empty margin on every row.
    QCOMPARE(wide.size(), QSize(128, 64));
    for (int y = 0; y < 64; ++y)
        QCOMPARE(qAlpha(wide.pixel(10, y)), 0);

    const QIcon icon = assetIcon(name);
    QVERIFY(!icon.isNull());
    // assetIcon must give a 32×32 pixmap when asked for 32×32 at ratio 1.
    QCOMPARE(icon.pixmap(QSize(32, 32), 1.0).size(), QSize(32, 32));
}

void TestSymbolsAndAssets::unknownAssetsGiveNothing()
{
    // Each check here fails in its own way: an unknown name, a zero width for a known asset, and a
    // path into the symbols. Each must give a null result, and painting an unknown asset must
    // report false.
    QVERIFY(!hasAssetImage(QStringLiteral("portrait")));
    QVERIFY(assetPixmap(QStringLiteral("portrait"), QSize(32, 32)).isNull());
    QVERIFY(assetPixmap(GeneratedAssetSymbols::favicon, QSize(0, 32)).isNull());
    QVERIFY(assetIcon(QStringLiteral("../symbols/xmark")).isNull());
    QPixmap canvas(8, 8);
    // The painter needs a real device, so an 8×8 pixmap serves as the target for paintAssetImage.
    QPainter painter(&canvas);
    QVERIFY(!paintAssetImage(&painter, QStringLiteral("portrait"), QRectF(0, 0, 8, 8)));
}

void TestSymbolsAndAssets::snapshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestSymbolsAndAssets::snapshots()
{
    QFETCH(bool, dark);
    // The label pixmaps are drawn now, so build the sheet in the scheme it is shown in.
    const ScopedColorScheme scheme(dark);

    // Every symbol at its text size next to its name, then the two image assets.
    QWidget sheet;
    // The layout is owned by the sheet, and every label it receives is reparented to the sheet.
    // Each symbol takes two grid columns, icon then name, so three symbols per row fill six grid
    // columns. For example, i = 4 goes to row 1 with its icon in column 2 and its name in column
    // 3.
    auto *grid = new QGridLayout(&sheet);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    const QStringList names = symbolNames();
    const int columns = 3;
    for (int i = 0; i < names.size(); ++i) {
        auto *icon = new QLabel;
        // 20×20 logical at ratio 2.0 gives 40×40 pixels, which matches the 2.0 ratio the snapshot
        // is saved at.
        icon->setPixmap(symbolIcon(names[i]).pixmap(QSize(20, 20), 2.0));
        auto *name = new QLabel(names[i]);
        Theme::applyTextStyle(name, TextStyle::callout);
        grid->addWidget(icon, i / columns, (i % columns) * 2);
        grid->addWidget(name, i / columns, (i % columns) * 2 + 1);
    }
    // Ceiling division gives the first row below the symbols. With 25 names, (25 + 2) / 3 = 9, and
    // rows 0 to 8 hold the symbols.
    const int assetRow = int(names.size() + columns - 1) / columns;
    auto *favicon = new QLabel;
    favicon->setPixmap(assetPixmap(GeneratedAssetSymbols::favicon, QSize(64, 64), 2.0));
    // The favicon spans one row and the two grid columns of the first icon-and-name pair.
    grid->addWidget(favicon, assetRow, 0, 1, 2);
    auto *memoji = new QLabel;
    // 144 pixels at ratio 2.0 is 72 logical pixels, the size of the ellipse and of the asset
    // rectangle painted below.
    QPixmap portrait(QSize(144, 144));
    portrait.setDevicePixelRatio(2.0);
    portrait.fill(Qt::transparent);
    {
        QPainter painter(&portrait);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The disc colour comes from snapshotPalette(dark), so it matches the scheme the sheet is
        // shown in.
        painter.setBrush(Theme::orange(snapshotPalette(dark)));
        painter.drawEllipse(QRectF(0, 0, 72, 72));
        // Painted after the ellipse, so the asset lies on top of the disc. The return value is not
        // checked here.
        paintAssetImage(&painter, GeneratedAssetSymbols::memoji, QRectF(0, 0, 72, 72));
    }
    memoji->setPixmap(portrait);
    grid->addWidget(memoji, assetRow, 2, 1, 2);
    // saveSnapshot must return a non-empty result for the test to pass.
    QVERIFY(!saveSnapshot(&sheet, QStringLiteral("symbols-and-assets"), dark, 2.0).isEmpty());
}

QTEST_MAIN(TestSymbolsAndAssets)
#include "tst_symbols_and_assets.moc"
