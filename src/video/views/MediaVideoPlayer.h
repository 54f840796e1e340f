#pragma once

#include "video/views/MediaBackend.h"
#include "video/views/ProjectVideoPlayer.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

// The production player: Qt Multimedia's player with an audio output, in the media module, which the
// first player opens (so that a run without a demo never loads Qt Multimedia). A recording that reports
// invalid media or any playback error counts as failed from then on; so does every recording when the
// module cannot be loaded (the reason is logged once).
class MediaVideoPlayer : public ProjectVideoPlayer, private MediaBackendEvents {
    Q_OBJECT

public:
    // The media module's file is tried at each of `modulePaths` in order (see appmodule::resolve).
    explicit MediaVideoPlayer(const QUrl &source, QObject *parent = nullptr,
                              const QStringList &modulePaths = defaultModulePaths());
    ~MediaVideoPlayer() override;

    static std::unique_ptr<ProjectVideoPlayer> create(const QUrl &source);
    static QStringList defaultModulePaths();

    QUrl source() const override { return m_source; }
    Status status() const override;
    bool isPlaying() const override;
    void play() override;
    void pause() override;
    qint64 position() const override;
    qint64 duration() const override;
    void setPosition(qint64 position) override;
    QImage currentFrame() override;

private:
    // MediaBackendEvents
    void mediaStatusChanged(MediaStatus status) override;
    void mediaPlayingChanged(bool playing) override;
    void mediaPositionChanged(qint64 position) override;
    void mediaDurationChanged(qint64 duration) override;
    void mediaFrameChanged() override;

    QUrl m_source;
    // None when the module could not be loaded: the recording then counts as failed.
    std::unique_ptr<MediaBackend> m_backend;
};
