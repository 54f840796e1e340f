#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class ProjectVideoPlayer;

// Paints the frames of a player: a plain widget, so that the video fades, scales, clips to rounded corners
// and shows in grab() like any other widget (a QVideoWidget is a native window and does none of that). The
// view tells the player its size in device pixels and whether it is shown; the player converts frames to
// that size off the main thread (none while the view is hidden), and a ready frame only marks the view for
// painting. The frame is drawn aspect-fit, centred on black, inside a rounded rectangle.
//
// Outside the rounded rectangle the view shows what lies beneath it. By default it is see-through there,
// so every frame repaints all the widgets beneath it as well: in the demo overlay the window's content, the
// backdrop, the card's shadow and the card, 16% of the application's CPU while a 720p30 demo played
// (perf, Release), against 1.7% for the view itself. A host that knows what lies beneath sets an underlay:
// the view is then opaque, draws the frame straight into its area and covers the corners with the
// underlay, rendered once per size, radius and palette with the rounded rectangle cut out of it, so that a
// frame costs one copy of the image and four small blends and looks exactly as before.
class VideoFrameView : public QWidget {
    Q_OBJECT

public:
    explicit VideoFrameView(QWidget *parent = nullptr);
    ~VideoFrameView() override;

    // The player whose frames are shown (none: no frames). Clears the frame shown so far.
    void setPlayer(ProjectVideoPlayer *player);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // Paints, in the view's coordinates, what lies beneath the view, opaquely over the whole view (none:
    // the view is see-through outside its rounded rectangle). Asked again when the view's size, corner
    // radius, palette or style changes.
    using Underlay = std::function<void(QPainter &painter)>;
    void setUnderlay(Underlay underlay);
    bool hasUnderlay() const { return bool(m_underlay); }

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
    void changeEvent(QEvent *event) override;

private:
    // One piece of the underlay that shows around the rounded rectangle, in device pixels.
    struct UnderlayPiece {
        QPoint position;
        QImage around;  // with the rounded rectangle cut out
        QImage beneath; // as it is
    };

    // Makes the underlay's pieces again at the next paint.
    void invalidateUnderlay();
    void paintSeeThrough(QPainter &painter, const QImage &image, const QRectF &target, bool filled);
    QPainterPath shape() const;
    const QList<UnderlayPiece> &underlayPieces();

    void frameArrived();
    void updateFrameTarget(bool shown);

    QPointer<ProjectVideoPlayer> m_player;
    bool m_framePending = false; // a frame arrived that was not yet fetched
    QImage m_image;              // the newest fetched frame
    qreal m_cornerRadius = 0;
    Underlay m_underlay;
    QList<UnderlayPiece> m_underlayPieces;
    QSize m_underlaySize; // device pixels; empty: the pieces are not made yet
};
