#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

// A rounded card: a fill inside a one-pixel border, the border drawn half a pixel in so that it lands
// on whole pixels. The colours come from the widget's palette when it paints, so the card follows a
// change of appearance. Content goes into a layout set on the card.
class RoundedCard : public QWidget {
public:
    using Colour = QColor (*)(const QPalette &);

    // `radius` none: a capsule, its corners half the card's height.
    RoundedCard(std::optional<qreal> radius, Colour fill, Colour border, QWidget *parent = nullptr);

    // Paints a card over the whole of `bounds` (the border's outer edge).
    static void paint(QPainter &painter, const QRectF &bounds, std::optional<qreal> radius,
                      const QColor &fill, const QColor &border);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<qreal> m_radius;
    Colour m_fill;
    Colour m_border;
};
