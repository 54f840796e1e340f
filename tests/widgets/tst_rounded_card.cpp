#include "support/ui/WidgetSnapshot.h"

#include "style/Theme.h"
#include "widgets/RoundedCard.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <optional>

namespace {

const QColor fill(40, 120, 200);
const QColor border(250, 20, 20);

QImage paintedCard(QSize size, std::optional<qreal> radius)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    RoundedCard::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), radius, fill, border);
    return image;
}

} // namespace

class TestRoundedCard : public QObject {
    Q_OBJECT

private slots:
    // The card fills its bounds inside a hairline that lands on the outermost pixels; the corners are cut
    // by the radius, or by half the height for a capsule.
    void painting_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::optional<qreal>>("radius");
        QTest::addColumn<QPoint>("cutCorner");  // outside the rounded shape
        QTest::addColumn<QPoint>("keptCorner"); // inside it, away from the border

        QTest::newRow("radius 8") << QSize(120, 40) << std::optional<qreal>(8) << QPoint(1, 1)
                                  << QPoint(4, 4);
        QTest::newRow("radius 12") << QSize(200, 90) << std::optional<qreal>(12) << QPoint(2, 2)
                                   << QPoint(6, 6);
        // A radius of 8 would keep (4, 4) and (6, 6); the capsule's radius of about 20 cuts them.
        QTest::newRow("capsule") << QSize(120, 40) << std::optional<qreal>() << QPoint(4, 4) << QPoint(20, 8);
    }

    void painting()
    {
        QFETCH(QSize, size);
        QFETCH(std::optional<qreal>, radius);
        QFETCH(QPoint, cutCorner);
        QFETCH(QPoint, keptCorner);

        const QImage image = paintedCard(size, radius);
        const QPoint centre(size.width() / 2, size.height() / 2);
        QCOMPARE(image.pixelColor(centre), fill);
        QCOMPARE(image.pixelColor(keptCorner), fill);
        // The middle of the straight edges is the border colour, drawn whole on the edge's own pixels (a
        // capsule's sides are round).
        QList<QPoint> edges{QPoint(centre.x(), 0), QPoint(centre.x(), size.height() - 1)};
        if (radius)
            edges << QPoint(0, centre.y()) << QPoint(size.width() - 1, centre.y());
        for (const QPoint edge : edges)
            QCOMPARE(image.pixelColor(edge), border);
        // The cut corners stay untouched, at all four corners.
        const int right = size.width() - 1 - cutCorner.x();
        const int bottom = size.height() - 1 - cutCorner.y();
        for (const QPoint corner :
             {cutCorner, QPoint(right, cutCorner.y()), QPoint(cutCorner.x(), bottom), QPoint(right, bottom)})
            QCOMPARE(image.pixelColor(corner).alpha(), 0);
    }

    // Painting a card leaves the painter as it found it, so the caller's drawing after it is unchanged.
    void paintingKeepsThePainterState()
    {
        QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QPen pen(Qt::green, 3);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, false);
        RoundedCard::paint(painter, QRectF(image.rect()), 6, fill, border);
        QCOMPARE(painter.pen(), pen);
        QCOMPARE(painter.brush().style(), Qt::NoBrush);
        QVERIFY(!painter.testRenderHint(QPainter::Antialiasing));
    }

    // The widget takes its colours from its palette each time it paints, so it follows a change between
    // the light and the dark appearance.
    void widgetFollowsThePalette()
    {
        RoundedCard card(8, &Theme::cardBackground, &Theme::separator);
        card.resize(100, 50);
        for (const bool dark : {false, true}) {
            const QImage image = renderWidget(&card, dark);
            const QPalette palette = snapshotPalette(dark);
            QCOMPARE(image.pixelColor(50, 25).rgb(), Theme::cardBackground(palette).rgb());
        }
        QVERIFY(Theme::cardBackground(snapshotPalette(false)).rgb() !=
                Theme::cardBackground(snapshotPalette(true)).rgb());
    }
};

QTEST_MAIN(TestRoundedCard)
#include "tst_rounded_card.moc"
