#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QVideoSink;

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
    // Where the frames go (none: nowhere). The sink must outlive its use by the player or be replaced.
    virtual void setVideoSink(QVideoSink *sink) = 0;

signals:
    void statusChanged(ProjectVideoPlayer::Status status);
    void playingChanged(bool playing);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
};

// Makes the player for one recording (a local file, or the remote address when streaming).
using ProjectVideoPlayerFactory = std::function<std::unique_ptr<ProjectVideoPlayer>(const QUrl &source)>;
