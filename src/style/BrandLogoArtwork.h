#pragma once

#include <QImage>
#include <QWidget>

// The full-window brand picture: the application icon and the credit line on a soft orange background of
// concentric circles that swell with one value, `pulse` (0 at rest, 1 fully swollen; every size and
// opacity grows linearly with it). The widget is stateless apart from `pulse`; callers own the animation,
// e.g. a QPropertyAnimation on "pulse".
//
// It takes all the space it is given, paints the window background under everything, and is one element
// for accessibility, named "Velmora’s Duvazuda. Built by Velmora.".
class BrandLogoArtwork : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal pulse READ pulse WRITE setPulse NOTIFY pulseChanged)

public:
    // What is drawn at one pulse value p, back to front, all centred (sizes in device-independent pixels,
    // diameters already multiplied by their scale; opacities of the system orange).
    struct Layers {
        qreal discDiameter;      // filled circle: 360 · (1 + 0.04p)
        qreal discOpacity;       // 0.06 + 0.02p
        qreal innerRingDiameter; // 1-point ring: 460 · (1 + 0.06p)
        qreal innerRingOpacity;  // 0.10 + 0.05p
        qreal outerRingDiameter; // 1-point ring: 640 · (1 + 0.08p)
        qreal outerRingOpacity;  // 0.06 + 0.04p
        qreal iconSize;          // the application icon: 160 · (1 + 0.055p)
        qreal iconShadowOpacity; // its orange shadow: 0.16 + 0.05p
    };
    static Layers layers(qreal pulse);

    // The background gradient runs from this opacity at the top-leading corner ...
    static constexpr qreal gradientStartOpacity = 0.18;
    // ... to this one at the bottom-trailing corner.
    static constexpr qreal gradientEndOpacity = 0.04;
    // The icon's place in the centred stack (before its pulse scale) and the gap to the credit line.
    static constexpr qreal iconLayoutSize = 160;
    static constexpr qreal stackSpacing = 20;
    // The icon's shadow: blur radius and downward offset.
    static constexpr qreal shadowRadius = 28;
    static constexpr qreal shadowOffset = 12;

    explicit BrandLogoArtwork(QWidget *parent = nullptr);

    qreal pulse() const { return m_pulse; }
    void setPulse(qreal pulse);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pulseChanged(qreal pulse);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &iconShadow(const QColor &colour, qreal devicePixelRatio);

    qreal m_pulse = 0;
    QImage m_shadow;
    QColor m_shadowColour;
};
