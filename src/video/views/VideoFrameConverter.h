#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <QVideoFrame>

#include <functional>

// Turns a player's decoded frames into images of the size they are shown at, on a worker thread, so that
// the main thread only draws a ready image. Part of the media plugin.
//
// At most one frame is converted at a time and at most one waits: a newer frame replaces the waiting one,
// so a machine that cannot keep up drops frames instead of queueing them. The newest converted image is
// kept until a newer one replaces it. While inactive (the view is hidden) frames are kept waiting but not
// converted; the newest is converted when the view shows again. A new size converts the last frame again
// when no newer one waits, so a paused video follows the view's size.
//
// The image a newer one replaces is kept as a spare and converted into next time if the view no longer
// holds it, so playing does not allocate (and fault in) a new image for every frame; an image the view may
// still draw is never written into.
class VideoFrameConverter : public QObject {
    Q_OBJECT

public:
    // Converts `frame` to an image of at most `bounds` (device pixels) with the frame's aspect ratio, or of
    // the frame's own size when `bounds` is empty; a null image when it cannot. `buffer` is a spare image
    // held by nobody else (or a null image), which the conversion may write into and return.
    using Conversion = std::function<QImage(const QVideoFrame &frame, const QSize &bounds, QImage buffer)>;

    explicit VideoFrameConverter(Conversion conversion = &convertFrame, QObject *parent = nullptr);
    // Waits for the conversion under way.
    ~VideoFrameConverter() override;

    // Any thread: the newest decoded frame.
    void offer(const QVideoFrame &frame);

    // Main thread: where frames are shown (device pixels; empty: at the frame's own size) and whether they
    // are shown at all.
    void setTarget(const QSize &bounds, bool active);
    // The newest converted image (a null image before the first).
    QImage image() const;
    // Forgets every frame and image.
    void clear();

    // The conversion used by the player. Planar 4:2:0 frames (I420, YV12, NV12, NV21: what the software
    // decoders produce) shown smaller than they are are converted and scaled in one pass, sampling the luma
    // bilinearly at each pixel of the result: a 1920×1080 frame shown at 860×484 takes 1.3 ms of CPU here
    // (1.1 ms from 1280×720; Release, this 2-core machine), where QVideoFrame::toImage() alone takes 7.5 ms
    // at full size before QImage::scaled() smooths it down. Other formats, and frames shown at their size or
    // larger, go through QVideoFrame::toImage() (and QImage::scaled()); those do not use `buffer`.
    static QImage convertFrame(const QVideoFrame &frame, const QSize &bounds, QImage buffer = QImage());
    // The size a frame of `frameSize` is converted to for `bounds`.
    static QSize targetSize(const QSize &frameSize, const QSize &bounds);

signals:
    // A newer image is ready (emitted on the main thread).
    void imageReady();

private:
    // With the mutex held: starts the worker when a frame waits, none is being converted and frames are
    // shown.
    void startLocked();
    void convertWaiting();

    const Conversion m_conversion;
    mutable QMutex m_mutex;
    QVideoFrame m_waiting;   // the newest frame not yet converted
    QVideoFrame m_converted; // the frame of m_image
    QImage m_image;
    QImage m_spare; // the image m_image replaced, written into next when the view has let go of it
    QSize m_bounds;
    bool m_active = true;
    bool m_converting = false;
    QThreadPool m_worker;
};
