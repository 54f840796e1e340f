#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

// Paints the frames of a video: a plain widget fed by its own QVideoSink, so that the video fades, scales,
// clips to rounded corners and shows in grab() like any other widget (a QVideoWidget is a native window
// and does none of that). Each new frame is kept as it arrives and converted to an image at most once, when
// it is painted; nothing is converted while the view is hidden. The frame is drawn aspect-fit, centred on
// black, inside a rounded rectangle.
class VideoFrameView : public QWidget {
    Q_OBJECT

public:
    explicit VideoFrameView(QWidget *parent = nullptr);
    ~VideoFrameView() override;

    // Hand this to the player (ProjectVideoPlayer::setVideoSink).
    QVideoSink *videoSink() const { return m_sink; }

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // Whether a frame has arrived since the view was made (or cleared).
    bool hasFrame() const { return m_frame.isValid() || !m_image.isNull(); }
    // The latest frame as an image (converted now if it was not yet).
    QImage currentImage();
    void clear();

    // Where a frame of the given size is drawn inside `bounds`: aspect-fit and centred.
    static QRectF fittedRect(const QSizeF &frameSize, const QRectF &bounds);

    QSize sizeHint() const override { return {640, 360}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void takeFrame(const QVideoFrame &frame);

    QVideoSink *m_sink;
    QVideoFrame m_frame; // the newest frame, not yet converted
    QImage m_image;      // the newest converted frame
    qreal m_cornerRadius = 0;
};
