#pragma once

#include <QWidget>

// The demo card: a rounded rectangle of the window's material with a faint inner border. Qt cannot blur
// what lies behind a widget, so the material is opaque: see-through without the blur reads as a glitch.
// Clicks on the card itself stay here: only the overlay's backdrop closes the demo.
class OverlayCard : public QWidget {
public:
    explicit OverlayCard(qreal cornerRadius, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_cornerRadius;
};
