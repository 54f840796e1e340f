#pragma once

#include "video/views/MediaBackend.h"
#include "video/views/ProjectVideoPlayer.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QJsonObject;

// The production player: Qt Multimedia's player with an audio output, in the media plugin, which the
// first player loads (so that a run without a demo never loads Qt Multimedia). A recording that reports
// invalid media or any playback error counts as failed from then on; so does every recording when the
// plugin cannot be loaded or is refused (the reason is logged once).
class MediaVideoPlayer : public ProjectVideoPlayer, private MediaBackendEvents {
    Q_OBJECT

public:
    // The media plugin is loaded from exactly `pluginPath` (once per process and path; a plugin that
    // loaded stays loaded).
    explicit MediaVideoPlayer(const QUrl &source, QObject *parent = nullptr,
                              const QString &pluginPath = defaultPluginPath());
    ~MediaVideoPlayer() override;

    static std::unique_ptr<ProjectVideoPlayer> create(const QUrl &source);
    // Where the application installs the media plugin, relative to the executable; in a run of the
    // executable in its build tree, the plugin built beside it. No other place is tried.
    static QString defaultPluginPath();
    // Why a plugin with this metadata (QPluginLoader::metaData()) is refused: it implements another
    // version of MediaBackendFactory, or was built with another Qt major or minor version than the
    // application. Empty when it fits.
    static QString pluginMismatch(const QJsonObject &metaData);

    QUrl source() const override { return m_source; }
    Status status() const override;
    bool isPlaying() const override;
    void play() override;
    void pause() override;
    qint64 position() const override;
    qint64 duration() const override;
    void setPosition(qint64 position) override;
    void setFrameTarget(const QSize &bounds, bool shown) override;
    QImage currentFrame() override;

private:
    // MediaBackendEvents
    void mediaStatusChanged(MediaStatus status) override;
    void mediaPlayingChanged(bool playing) override;
    void mediaPositionChanged(qint64 position) override;
    void mediaDurationChanged(qint64 duration) override;
    void mediaFrameChanged() override;

    QUrl m_source;
    // None when the plugin could not be loaded or made no backend: the recording then counts as failed.
    std::unique_ptr<MediaBackend> m_backend;
};
