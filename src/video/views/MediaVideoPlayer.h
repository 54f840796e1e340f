#pragma once

#include "video/views/ProjectVideoPlayer.h"

#include <QObject>
#include <QUrl>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

// The production player: QMediaPlayer with an audio output. A recording that reports InvalidMedia or
// any playback error counts as failed from then on.
class MediaVideoPlayer : public ProjectVideoPlayer {
    Q_OBJECT

public:
    explicit MediaVideoPlayer(const QUrl &source, QObject *parent = nullptr);
    ~MediaVideoPlayer() override;

    static std::unique_ptr<ProjectVideoPlayer> create(const QUrl &source);

    QUrl source() const override { return m_source; }
    Status status() const override { return m_status; }
    bool isPlaying() const override;
    void play() override;
    void pause() override;
    qint64 position() const override;
    qint64 duration() const override;
    void setPosition(qint64 position) override;
    void setVideoSink(QVideoSink *sink) override;

private:
    void updateStatus();

    QUrl m_source;
    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    Status m_status = Status::loading;
    bool m_failed = false;
};
