#pragma once

#include <QCoreApplication>
#include <QSlider>

// The position of the recording on the player's floating bar: a thin track with the played part and a
// round knob. A click anywhere on the track jumps there; dragging seeks continuously.
class VideoPositionSlider : public QSlider {
    Q_DECLARE_TR_FUNCTIONS(VideoPositionSlider)

public:
    explicit VideoPositionSlider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void seekTo(qreal x);
};
