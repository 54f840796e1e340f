#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class ProjectVideoPlayer;

// Paints the frames of a player: a plain widget, so that the video fades, scales, clips to rounded corners
// and shows in grab() like any other widget (a QVideoWidget is a native window and does none of that). The
// view tells the player its size in device pixels and whether it is shown; the player converts frames to
// that size off the main thread (none while the view is hidden), and a ready frame only marks the view for
// painting. The frame is drawn aspect-fit, centred on black, inside a rounded rectangle.
class VideoFrameView : public QWidget {
    Q_OBJECT

public:
    explicit VideoFrameView(QWidget *parent = nullptr);
    ~VideoFrameView() override;

    // The player whose frames are shown (none: no frames). Clears the frame shown so far.
    void setPlayer(ProjectVideoPlayer *player);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // Whether a frame has arrived since the view was made (or cleared).
    bool hasFrame() const { return m_framePending || !m_image.isNull(); }
    // The latest ready frame.
    QImage currentImage();
    void clear();

    // Where a frame of the given size is drawn inside `bounds`: aspect-fit and centred.
    static QRectF fittedRect(const QSizeF &frameSize, const QRectF &bounds);

    QSize sizeHint() const override { return {640, 360}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void frameArrived();
    void updateFrameTarget(bool shown);

    QPointer<ProjectVideoPlayer> m_player;
    bool m_framePending = false; // a frame arrived that was not yet fetched
    QImage m_image;              // the newest fetched frame
    qreal m_cornerRadius = 0;
};
