#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>

#include <functional>
#include <memory>

// The media player behind the player view: one recording, play and pause, the position, and the status
// of the recording, which can report that it failed to load or decode. Main thread only.
class ProjectVideoPlayer : public QObject {
    Q_OBJECT

public:
    enum class Status {
        loading, // not yet known whether the recording plays
        ready,   // the recording loaded (playing, paused, buffering or at its end)
        failed,  // the recording could not be opened or decoded
    };
    Q_ENUM(Status)

    using QObject::QObject;

    virtual QUrl source() const = 0;
    virtual Status status() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Position and length in milliseconds; the length is 0 while unknown.
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 position) = 0;
    // Where the view shows frames: the size in device pixels they are fitted into (empty: their own size)
    // and whether they are shown at all. Frames are converted to that size off the main thread, and not at
    // all while they are not shown.
    virtual void setFrameTarget(const QSize &bounds, bool shown)
    {
        Q_UNUSED(bounds);
        Q_UNUSED(shown);
    }
    // The newest frame as a ready image (a null image before the first).
    virtual QImage currentFrame() = 0;

signals:
    void statusChanged(ProjectVideoPlayer::Status status);
    void playingChanged(bool playing);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    // A new frame is available from currentFrame().
    void frameChanged();
};

// Makes the player for one recording (a local file, or the remote address when streaming).
using ProjectVideoPlayerFactory = std::function<std::unique_ptr<ProjectVideoPlayer>(const QUrl &source)>;
