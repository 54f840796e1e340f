#include "video/views/MediaVideoPlayer.h"

#include "network/AppModule.h"

#include <QString>

namespace {

// The media module's factory, loaded once per list of places; none when it could not be loaded there
// (reported once).
MakeMediaBackendFunction mediaBackendFactory(const QStringList &modulePaths)
{
    static QStringList triedPaths;
    static MakeMediaBackendFunction factory = nullptr;
    static bool tried = false;
    if (tried && triedPaths == modulePaths)
        return factory;
    QString error;
    factory = reinterpret_cast<MakeMediaBackendFunction>(
        appmodule::resolve(modulePaths, makeMediaBackendSymbol, error));
    if (!factory)
        qWarning("The media module could not be loaded, so no recording plays: %s", qUtf8Printable(error));
    triedPaths = modulePaths;
    tried = true;
    return factory;
}

ProjectVideoPlayer::Status statusOf(MediaStatus status)
{
    switch (status) {
    case MediaStatus::loading:
        return ProjectVideoPlayer::Status::loading;
    case MediaStatus::ready:
        return ProjectVideoPlayer::Status::ready;
    case MediaStatus::failed:
        break;
    }
    return ProjectVideoPlayer::Status::failed;
}

} // namespace

MediaVideoPlayer::MediaVideoPlayer(const QUrl &source, QObject *parent, const QStringList &modulePaths)
    : ProjectVideoPlayer(parent), m_source(source)
{
    if (const MakeMediaBackendFunction make = mediaBackendFactory(modulePaths)) {
        m_backend.reset(make(this));
        m_backend->setSource(source);
    }
}

MediaVideoPlayer::~MediaVideoPlayer() = default;

QStringList MediaVideoPlayer::defaultModulePaths()
{
    return appmodule::standardPaths(QStringLiteral("duvazuda_media"));
}

std::unique_ptr<ProjectVideoPlayer> MediaVideoPlayer::create(const QUrl &source)
{
    return std::make_unique<MediaVideoPlayer>(source);
}

ProjectVideoPlayer::Status MediaVideoPlayer::status() const
{
    return m_backend ? statusOf(m_backend->status()) : Status::failed;
}

bool MediaVideoPlayer::isPlaying() const
{
    return m_backend && m_backend->isPlaying();
}

void MediaVideoPlayer::play()
{
    if (m_backend)
        m_backend->play();
}

void MediaVideoPlayer::pause()
{
    if (m_backend)
        m_backend->pause();
}

qint64 MediaVideoPlayer::position() const
{
    return m_backend ? m_backend->position() : 0;
}

qint64 MediaVideoPlayer::duration() const
{
    return m_backend ? m_backend->duration() : 0;
}

void MediaVideoPlayer::setPosition(qint64 position)
{
    if (m_backend)
        m_backend->setPosition(position);
}

QImage MediaVideoPlayer::currentFrame()
{
    return m_backend ? m_backend->currentFrame() : QImage();
}

void MediaVideoPlayer::mediaStatusChanged(MediaStatus status)
{
    emit ProjectVideoPlayer::statusChanged(statusOf(status));
}

void MediaVideoPlayer::mediaPlayingChanged(bool playing)
{
    emit ProjectVideoPlayer::playingChanged(playing);
}

void MediaVideoPlayer::mediaPositionChanged(qint64 position)
{
    emit ProjectVideoPlayer::positionChanged(position);
}

void MediaVideoPlayer::mediaDurationChanged(qint64 duration)
{
    emit ProjectVideoPlayer::durationChanged(duration);
}

void MediaVideoPlayer::mediaFrameChanged()
{
    emit ProjectVideoPlayer::frameChanged();
}
