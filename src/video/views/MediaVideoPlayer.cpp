/*
 * Drives a recording through a MediaBackend made by the media plugin's factory, loading the plugin
 * from one path on first use and keeping that outcome for the process. Each call is forwarded to
 * the backend; without one, the player reports failed, zero times, no playback and a null frame.
 * Backend reports return through the MediaBackendEvents overrides and are re-emitted as
 * ProjectVideoPlayer signals.
 */
#include "video/views/MediaVideoPlayer.h"

#include "platform/HeapTrim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QPluginLoader>
#include <QString>

namespace {

// Loads the plugin at `path` and returns its factory; none when it is missing or refused (reported).
MediaBackendFactory *loadFactory(const QString &path)
{
    QPluginLoader loader(path);
    // The metadata is read from the file without loading it, so a plugin that does not fit never runs.
    const QJsonObject metaData = loader.metaData();
    // Empty metadata means the file could not be read as a plugin, so the loader's error is the
    // reason; otherwise the IID and Qt version decide.
    QString problem = metaData.isEmpty() ? loader.errorString() : MediaVideoPlayer::pluginMismatch(metaData);
    if (problem.isEmpty()) {
        QObject *root = loader.instance();
        // qobject_cast gives null both for a null root and for one lacking the interface, so
        // either case falls through to a reason.
        if (auto *factory = qobject_cast<MediaBackendFactory *>(root))
            return factory;
        problem =
            root ? QStringLiteral("its root object does not implement " DUVAZUDA_MEDIA_BACKEND_FACTORY_IID)
                 : loader.errorString();
        // A refused plugin is unloaded again; the warning names the path and the reason.
        loader.unload();
    }
    qWarning("The media plugin could not be loaded, so no recording plays: %s: %s", qUtf8Printable(path),
             qUtf8Printable(problem));
    return nullptr;
}

// The factory of the plugin at `path`, loaded (or refused) once per path.
MediaBackendFactory *mediaBackendFactory(const QString &path)
{
    // A null factory is cached too, so a failed path is never retried and its warning appears once
    // per process.
    static QHash<QString, MediaBackendFactory *> factories;
    const auto known = factories.constFind(path);
    if (known != factories.constEnd())
        return *known;
    MediaBackendFactory *factory = loadFactory(path);
    factories.insert(path, factory);
    return factory;
}

// Every status other than loading and ready maps to failed.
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

MediaVideoPlayer::MediaVideoPlayer(const QUrl &source, QObject *parent, const QString &pluginPath)
    : ProjectVideoPlayer(parent), m_source(source)
{
    // The backend reports to this object, which owns it and so outlives it; without a factory no
    // source is set and the player stays failed.
    if (MediaBackendFactory *factory = mediaBackendFactory(pluginPath))
        m_backend.reset(factory->createBackend(this));
    if (m_backend)
        m_backend->setSource(source);
}

MediaVideoPlayer::~MediaVideoPlayer()
{
    // The pipeline (decoder threads, audio stream, frames) goes now; the heap it grew is given back. The
    // media libraries stay loaded for the next demo.
    const bool hadBackend = bool(m_backend);
    // The heap is trimmed only when a backend existed, since only then was a pipeline torn down.
    m_backend.reset();
    if (hadBackend)
        trimHeapSoon();
}

QString MediaVideoPlayer::defaultPluginPath()
{
    const QString executableDir = QCoreApplication::applicationDirPath();
    // canonicalFilePath is empty for a path that does not exist, so an absent build directory
    // never matches; canonical paths let a run through a symlink still find the plugin built
    // beside the executable.
    const QString buildDir = QFileInfo(QStringLiteral(DUVAZUDA_BUILD_EXECUTABLE_DIR)).canonicalFilePath();
    if (!buildDir.isEmpty() && QFileInfo(executableDir).canonicalFilePath() == buildDir)
        return QStringLiteral(DUVAZUDA_MEDIA_PLUGIN_BUILD_PATH);
    return QDir::cleanPath(executableDir + QStringLiteral("/" DUVAZUDA_MEDIA_PLUGIN_FROM_EXECUTABLE));
}

QString MediaVideoPlayer::pluginMismatch(const QJsonObject &metaData)
{
    const QString iid = metaData.value(QLatin1String("IID")).toString();
    if (iid != QLatin1String(DUVAZUDA_MEDIA_BACKEND_FACTORY_IID)) {
        return QStringLiteral("it implements “%1”, this application needs “%2”")
            .arg(iid, QStringLiteral(DUVAZUDA_MEDIA_BACKEND_FACTORY_IID));
    }
    // QT_VERSION of the Qt the plugin was built with (0xMMmmpp).
    const int version = metaData.value(QLatin1String("version")).toInt();
    // For example 0x060802 gives major 6 and minor 8; the patch byte is ignored, so plugins
    // differing only in patch release are accepted.
    const int major = (version >> 16) & 0xff;
    const int minor = (version >> 8) & 0xff;
    if (major != QT_VERSION_MAJOR || minor != QT_VERSION_MINOR) {
        return QStringLiteral("it was built with Qt %1.%2, this application with Qt %3.%4")
            .arg(major)
            .arg(minor)
            .arg(QT_VERSION_MAJOR)
            .arg(QT_VERSION_MINOR);
    }
    return {};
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

void MediaVideoPlayer::setFrameTarget(const QSize &bounds, bool shown)
{
    if (m_backend)
        m_backend->setFrameTarget(bounds, shown);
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
