#include "video/views/MediaVideoPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoSink>

MediaVideoPlayer::MediaVideoPlayer(const QUrl &source, QObject *parent)
    : ProjectVideoPlayer(parent), m_source(source), m_player(new QMediaPlayer(this)),
      m_audio(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_audio);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaVideoPlayer::updateStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError) {
            m_failed = true;
            updateStatus();
        }
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        emit playingChanged(state == QMediaPlayer::PlayingState);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &ProjectVideoPlayer::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &ProjectVideoPlayer::durationChanged);
    m_player->setSource(source);
    updateStatus();
}

MediaVideoPlayer::~MediaVideoPlayer()
{
    // Stop decoding before the sink and the outputs go away.
    m_player->stop();
    m_player->setVideoSink(nullptr);
}

std::unique_ptr<ProjectVideoPlayer> MediaVideoPlayer::create(const QUrl &source)
{
    return std::make_unique<MediaVideoPlayer>(source);
}

bool MediaVideoPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaVideoPlayer::play()
{
    if (m_status == Status::failed)
        return;
    // Playing again after the end starts over.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);
    m_player->play();
}

void MediaVideoPlayer::pause()
{
    m_player->pause();
}

qint64 MediaVideoPlayer::position() const
{
    return m_player->position();
}

qint64 MediaVideoPlayer::duration() const
{
    return m_player->duration();
}

void MediaVideoPlayer::setPosition(qint64 position)
{
    m_player->setPosition(position);
}

void MediaVideoPlayer::setVideoSink(QVideoSink *sink)
{
    m_player->setVideoSink(sink);
}

void MediaVideoPlayer::updateStatus()
{
    Status status = Status::loading;
    if (m_failed || m_player->mediaStatus() == QMediaPlayer::InvalidMedia) {
        m_failed = true;
        status = Status::failed;
    } else {
        switch (m_player->mediaStatus()) {
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::LoadingMedia:
        case QMediaPlayer::InvalidMedia:
            status = Status::loading;
            break;
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::EndOfMedia:
            status = Status::ready;
            break;
        }
    }
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}
