#pragma once

#include <QImage>
#include <QSize>

// The soft shadow under the demo card: a rounded rectangle of black at the given opacity, blurred by
// `blurRadius` (a Gaussian of half that standard deviation). Made once per card size and kept.
class CardShadow {
public:
    CardShadow(qreal cornerRadius, qreal blurRadius, qreal opacity);

    // The shadow of a card of `cardSize`, centred in an image that is larger by the blur's reach on every
    // side.
    const QImage &imageFor(const QSize &cardSize);
    void clear() { m_image = QImage(); }

private:
    qreal m_cornerRadius;
    qreal m_blurRadius;
    qreal m_opacity;
    QImage m_image;
    QSize m_cardSize;
};
