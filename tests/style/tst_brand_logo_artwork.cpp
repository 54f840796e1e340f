/*
 * Checks BrandLogoArtwork, a widget whose disc, two rings and icon swell with a pulse from 0 to 1.
 * layers(pulse) gives each layer's diameter and opacity and is compared with a table at 0, 0.5 and
 * 1; the painted image is then checked at the radii those layers give, so painting and layers must
 * agree. pulse is also checked as a notifying property that QPropertyAnimation can drive, the
 * widget as a single accessible element, and snapshots are saved at both pulse ends in light and
 * dark.
 */
#include "style/BrandLogoArtwork.h"
#include "style/Theme.h"
#include "support/ui/WidgetSnapshot.h"

#include <QAccessible>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// How strongly a pixel leans to orange: red minus blue (0 on greys).
int orangeness(const QImage &image, int x, int y)
{
    const QColor colour = image.pixelColor(x, y);
    // Pure orange, such as (255, 128, 0), scores 255; any grey scores 0.
    return colour.red() - colour.blue();
}

// The strongest orange lean within one pixel of x on row y.
int peakOrangeness(const QImage &image, int x, int y)
{
    // The best of three neighbouring pixels tolerates a ring landing a pixel off after its radius
    // is rounded.
    return std::max({orangeness(image, x - 1, y), orangeness(image, x, y), orangeness(image, x + 1, y)});
}

// The first row, going down the centre column from `from`, that belongs to the icon's solid orange tile.
int firstIconRow(const QImage &image, int from)
{
    const int x = image.width() / 2 - 40; // left of the monogram, inside the tile
    for (int y = from; y < image.height(); ++y) {
        const QColor colour = image.pixelColor(x, y);
        // A tile pixel is bright red with blue under 160; -1 means no row qualified.
        if (colour.red() > 240 && colour.blue() < 160)
            return y;
    }
    return -1;
}

} // namespace

class TestBrandLogoArtwork : public QObject {
    Q_OBJECT

private slots:
    void layersGrowLinearlyWithPulse_data();
    void layersGrowLinearlyWithPulse();
    void paintedRingsAndIconFollowPulse_data();
    void paintedRingsAndIconFollowPulse();
    void pulseIsAnAnimatableProperty();
    void isOneAccessibleElementNamedForTheBrand();
    void snapshots_data();
    void snapshots();
};

void TestBrandLogoArtwork::layersGrowLinearlyWithPulse_data()
{
    QTest::addColumn<qreal>("pulse");
    QTest::addColumn<qreal>("disc");
    QTest::addColumn<qreal>("discOpacity");
    QTest::addColumn<qreal>("innerRing");
    QTest::addColumn<qreal>("innerRingOpacity");
    QTest::addColumn<qreal>("outerRing");
    QTest::addColumn<qreal>("outerRingOpacity");
    QTest::addColumn<qreal>("icon");
    QTest::addColumn<qreal>("shadowOpacity");

    // Each value runs linearly from rest to full swell, so the half-way row is the midpoint: the
    // disc goes from 360 to 374.4, giving 367.2 at 0.5, and the outer ring from 640 to 691.2,
    // giving 665.6.
    QTest::newRow("at rest") << 0.0 << 360.0 << 0.06 << 460.0 << 0.10 << 640.0 << 0.06 << 160.0 << 0.16;
    QTest::newRow("half way") << 0.5 << 367.2 << 0.07 << 473.8 << 0.125 << 665.6 << 0.08 << 164.4 << 0.185;
    QTest::newRow("fully swollen") << 1.0 << 374.4 << 0.08 << 487.6 << 0.15 << 691.2 << 0.10 << 168.8 << 0.21;
}

void TestBrandLogoArtwork::layersGrowLinearlyWithPulse()
{
    QFETCH(qreal, pulse);
    const auto layers = BrandLogoArtwork::layers(pulse);
    // A tolerance of 1e-9 demands the same linear blend, not an approximation.
    const auto near = [](qreal actual, qreal expected) { return std::abs(actual - expected) < 1e-9; };

    QFETCH(qreal, disc);
    QFETCH(qreal, discOpacity);
    QFETCH(qreal, innerRing);
    QFETCH(qreal, innerRingOpacity);
    QFETCH(qreal, outerRing);
    QFETCH(qreal, outerRingOpacity);
    QFETCH(qreal, icon);
    QFETCH(qreal, shadowOpacity);
    QVERIFY2(near(layers.discDiameter, disc), qPrintable(QString::number(layers.discDiameter)));
    QVERIFY(near(layers.discOpacity, discOpacity));
    QVERIFY2(near(layers.innerRingDiameter, innerRing),
             qPrintable(QString::number(layers.innerRingDiameter)));
    QVERIFY(near(layers.innerRingOpacity, innerRingOpacity));
    QVERIFY2(near(layers.outerRingDiameter, outerRing),
             qPrintable(QString::number(layers.outerRingDiameter)));
    QVERIFY(near(layers.outerRingOpacity, outerRingOpacity));
    QVERIFY2(near(layers.iconSize, icon), qPrintable(QString::number(layers.iconSize)));
    QVERIFY(near(layers.iconShadowOpacity, shadowOpacity));
}

void TestBrandLogoArtwork::paintedRingsAndIconFollowPulse_data()
{
    QTest::addColumn<qreal>("pulse");
    QTest::addColumn<bool>("dark");
    QTest::newRow("at rest, light") << 0.0 << false;
    QTest::newRow("swollen, light") << 1.0 << false;
    QTest::newRow("at rest, dark") << 0.0 << true;
    QTest::newRow("swollen, dark") << 1.0 << true;
}

void TestBrandLogoArtwork::paintedRingsAndIconFollowPulse()
{
    QFETCH(qreal, pulse);
    QFETCH(bool, dark);

    BrandLogoArtwork artwork;
    artwork.resize(800, 800);
    const auto layers = BrandLogoArtwork::layers(pulse);

    // Renders at pulse 0 first as the reference for the icon's top edge, then at the row's pulse.
    artwork.setPulse(0);
    const QImage atRest = renderWidget(&artwork, dark);
    artwork.setPulse(pulse);
    const QImage image = renderWidget(&artwork, dark);
    const int centre = 400;

    // Each ring is a thin line exactly at its radius: more orange there than a few pixels either side.
    for (const qreal diameter : {layers.innerRingDiameter, layers.outerRingDiameter}) {
        // At pulse 0 the inner ring is 460 wide, so on the centre row it crosses x = 400 + 230 =
        // 630, and the peak there must beat x 625 and 635 by more than 4.
        const int x = int(std::round(centre + diameter / 2));
        const int onRing = peakOrangeness(image, x, centre);
        QVERIFY2(onRing > orangeness(image, x - 5, centre) + 4,
                 qPrintable(QStringLiteral("ring of %1 not drawn at its radius").arg(diameter)));
        QVERIFY2(onRing > orangeness(image, x + 5, centre) + 4,
                 qPrintable(QStringLiteral("ring of %1 not drawn at its radius").arg(diameter)));
    }

    // The disc fills its circle: just inside its edge is more orange than just outside.
    const int discEdge = int(std::round(centre + layers.discDiameter / 2));
    // At pulse 0 the disc edge is at 400 + 180 = 580, so x 577 is compared with 583.
    QVERIFY(orangeness(image, discEdge - 3, centre) > orangeness(image, discEdge + 3, centre));

    // The icon grows about its own centre: its top edge moves up by half the growth.
    const int restTop = firstIconRow(atRest, 0);
    const int top = firstIconRow(image, 0);
    QVERIFY(restTop > 0);
    // If the icon grows 8.8 pixels past iconLayoutSize, its top must rise by 4.4, within one
    // pixel.
    const qreal expectedShift = (layers.iconSize - BrandLogoArtwork::iconLayoutSize) / 2;
    QVERIFY2(
        std::abs((restTop - top) - expectedShift) <= 1.0,
        qPrintable(QStringLiteral("icon top moved %1, expected %2").arg(restTop - top).arg(expectedShift)));
}

void TestBrandLogoArtwork::pulseIsAnAnimatableProperty()
{
    BrandLogoArtwork artwork;
    QSignalSpy changes(&artwork, &BrandLogoArtwork::pulseChanged);

    // Setting 0 on a new widget must not emit pulseChanged.
    artwork.setPulse(0.0);
    QCOMPARE(changes.count(), 0);
    // setProperty returns true only for a declared property, so pulse is reachable by name, as the
    // animation needs.
    QVERIFY(artwork.setProperty("pulse", 0.75));
    QCOMPARE(artwork.pulse(), 0.75);
    QCOMPARE(changes.count(), 1);
    artwork.setPulse(0.75);
    QCOMPARE(changes.count(), 1);

    QPropertyAnimation animation(&artwork, "pulse");
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    // With zero duration the animation goes straight to its end value; QTRY_COMPARE lets the event
    // loop deliver it.
    animation.setDuration(0);
    animation.start();
    QTRY_COMPARE(artwork.pulse(), 1.0);
}

void TestBrandLogoArtwork::isOneAccessibleElementNamedForTheBrand()
{
    BrandLogoArtwork artwork;
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&artwork);
    QVERIFY(element);
    // The whole artwork reads as one named element with no children, so its drawn parts are not
    // announced separately.
    QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Velmora’s Duvazuda. Built by Velmora."));
    QCOMPARE(element->childCount(), 0);
}

void TestBrandLogoArtwork::snapshots_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("pulse");
    QTest::addColumn<bool>("dark");
    // Light and dark rows share a name; saveSnapshot takes the scheme as its own argument.
    QTest::newRow("at rest, light") << "brand-logo-artwork-pulse-0" << 0.0 << false;
    QTest::newRow("swollen, light") << "brand-logo-artwork-pulse-1" << 1.0 << false;
    QTest::newRow("at rest, dark") << "brand-logo-artwork-pulse-0" << 0.0 << true;
    QTest::newRow("swollen, dark") << "brand-logo-artwork-pulse-1" << 1.0 << true;
}

void TestBrandLogoArtwork::snapshots()
{
    QFETCH(QString, name);
    QFETCH(qreal, pulse);
    QFETCH(bool, dark);
    BrandLogoArtwork artwork;
    artwork.resize(900, 640);
    artwork.setPulse(pulse);
    const QString path = saveSnapshot(&artwork, name, dark, 2.0);
    QVERIFY2(!path.isEmpty(), "snapshot not written");
}

QTEST_MAIN(TestBrandLogoArtwork)
#include "tst_brand_logo_artwork.moc"
