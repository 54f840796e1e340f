// The media plugin (libduvazuda_media): the MediaBackend over QMediaPlayer, and with it Qt Multimedia,
// loaded by MediaVideoPlayer when the first demo plays.

#include "video/views/MediaBackend.h"
#include "video/views/VideoFrameConverter.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace {

class QtMediaBackend final : public MediaBackend {
public:
    explicit QtMediaBackend(MediaBackendEvents *events) : m_events(events)
    {
        m_player.setAudioOutput(&m_audio);
        m_player.setVideoSink(&m_sink);
        // The player is the context of every connection: they end with it, before anything reports to
        // a destroyed receiver.
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player, [this] { updateStatus(); });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                         [this](QMediaPlayer::Error error) {
                             if (error != QMediaPlayer::NoError) {
                                 m_failed = true;
                                 updateStatus();
                             }
                         });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player,
                         [this](QMediaPlayer::PlaybackState state) {
                             m_events->mediaPlayingChanged(state == QMediaPlayer::PlayingState);
                         });
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_player,
                         [this](qint64 position) { m_events->mediaPositionChanged(position); });
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, &m_player,
                         [this](qint64 duration) { m_events->mediaDurationChanged(duration); });
        // The sink may be handed frames on a decoding thread: they go straight to the converter, which
        // reports ready images on the main thread.
        QObject::connect(
            &m_sink, &QVideoSink::videoFrameChanged, &m_converter,
            [this](const QVideoFrame &frame) { m_converter.offer(frame); }, Qt::DirectConnection);
        QObject::connect(&m_converter, &VideoFrameConverter::imageReady, &m_player,
                         [this] { m_events->mediaFrameChanged(); });
    }

    ~QtMediaBackend() override
    {
        // Nothing reports any more, and decoding stops before the sink and the outputs go away.
        QObject::disconnect(&m_sink, nullptr, &m_converter, nullptr);
        QObject::disconnect(&m_converter, nullptr, &m_player, nullptr);
        QObject::disconnect(&m_player, nullptr, &m_player, nullptr);
        m_player.stop();
        // The decoder's buffers held by the frames go back before the pipeline does.
        m_converter.clear();
        m_player.setVideoSink(nullptr);
        m_player.setAudioOutput(nullptr);
    }

    void setSource(const QUrl &source) override
    {
        m_player.setSource(source);
        updateStatus();
    }

    MediaStatus status() const override { return m_status; }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }

    void play() override
    {
        if (m_status == MediaStatus::failed)
            return;
        // Playing again after the end starts over.
        if (m_player.mediaStatus() == QMediaPlayer::EndOfMedia)
            m_player.setPosition(0);
        m_player.play();
    }

    void pause() override { m_player.pause(); }
    qint64 position() const override { return m_player.position(); }
    qint64 duration() const override { return m_player.duration(); }
    void setPosition(qint64 position) override { m_player.setPosition(position); }

    void setFrameTarget(const QSize &bounds, bool shown) override { m_converter.setTarget(bounds, shown); }
    QImage currentFrame() override { return m_converter.image(); }

private:
    void updateStatus()
    {
        MediaStatus status = MediaStatus::loading;
        if (m_failed || m_player.mediaStatus() == QMediaPlayer::InvalidMedia) {
            m_failed = true;
            status = MediaStatus::failed;
        } else {
            switch (m_player.mediaStatus()) {
            case QMediaPlayer::NoMedia:
            case QMediaPlayer::LoadingMedia:
            case QMediaPlayer::InvalidMedia:
                status = MediaStatus::loading;
                break;
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::StalledMedia:
            case QMediaPlayer::BufferingMedia:
            case QMediaPlayer::BufferedMedia:
            case QMediaPlayer::EndOfMedia:
                status = MediaStatus::ready;
                break;
            }
        }
        if (status == m_status)
            return;
        m_status = status;
        m_events->mediaStatusChanged(status);
    }

    MediaBackendEvents *m_events;
    // Declared before the player, so that they outlive it.
    VideoFrameConverter m_converter;
    QAudioOutput m_audio;
    QVideoSink m_sink;
    QMediaPlayer m_player;
    MediaStatus m_status = MediaStatus::loading;
    bool m_failed = false;
};

} // namespace

// The plugin's root object, made by QPluginLoader::instance().
class QtMediaBackendFactory : public QObject, public MediaBackendFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DUVAZUDA_MEDIA_BACKEND_FACTORY_IID)
    Q_INTERFACES(MediaBackendFactory)

public:
    MediaBackend *createBackend(MediaBackendEvents *events) override { return new QtMediaBackend(events); }
};

#include "MediaPlugin.moc"
