#pragma once

#include <QImage>
#include <QSize>
#include <QUrl>
#include <QtGlobal>
#include <QtPlugin>

// The boundary between the application and the media plugin (libduvazuda_media), which holds everything
// that touches Qt Multimedia: MediaVideoPlayer loads the plugin with QPluginLoader when the first player
// is made, and drives a MediaBackend made by the plugin's MediaBackendFactory. The interfaces consist of
// inline virtual functions only, so neither side needs a symbol of the other. Any change to them (a
// function added, removed or changed) must change the version at the end of
// DUVAZUDA_MEDIA_BACKEND_FACTORY_IID: a plugin built against another version is then refused instead of
// calling the wrong function.
//
// Why a plugin and not Qt Multimedia linked into the executable: a start that plays no demo (most of them)
// then never loads Qt Multimedia and the 22 libraries it brings. Measured (Release, Xvfb, against the
// development site with a cached list, 6 starts each, medians, read 4 s after the window showed): peak
// 41.3 MiB and steady 35.8 MiB resident with the plugin, 44.3 and 38.8 MiB with Qt Multimedia linked;
// with Qt Network linked into both, 42.7/37.2 against 44.4/38.8 MiB: 1.6 to 3.0 MiB saved.

// Whether the recording plays: not yet known, loaded, or failed to open or decode.
enum class MediaStatus { loading, ready, failed };

// What the backend reports, called on the main thread. The backend never calls it after it is destroyed.
class MediaBackendEvents {
public:
    virtual ~MediaBackendEvents() = default;
    virtual void mediaStatusChanged(MediaStatus status) = 0;
    virtual void mediaPlayingChanged(bool playing) = 0;
    virtual void mediaPositionChanged(qint64 position) = 0;
    virtual void mediaDurationChanged(qint64 duration) = 0;
    // A newer frame is ready in MediaBackend::currentFrame().
    virtual void mediaFrameChanged() = 0;
};

// One recording in Qt Multimedia's player, with an audio output and a frame sink. A recording that
// reports invalid media or any playback error counts as failed from then on. Main thread only.
class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    // Opens the recording; status changes are reported from this call on.
    virtual void setSource(const QUrl &source) = 0;
    virtual MediaStatus status() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 position) = 0;
    // Where frames are shown: the size in device pixels they are fitted into (empty: their own size), and
    // whether they are shown at all; frames are converted to that size off the main thread, and not at
    // all while they are not shown. Until this is called, frames are converted at their own size.
    virtual void setFrameTarget(const QSize &bounds, bool shown) = 0;
    // The newest converted frame; a null image before the first.
    virtual QImage currentFrame() = 0;
};

// The media plugin's root object implements this interface.
class MediaBackendFactory {
public:
    virtual ~MediaBackendFactory() = default;
    // A new backend reporting to `events` (which must outlive it), owned by the caller; none when the
    // backend cannot be made.
    virtual MediaBackend *createBackend(MediaBackendEvents *events) = 0;
};

#define DUVAZUDA_MEDIA_BACKEND_FACTORY_IID "app.velmora.duvazuda.MediaBackendFactory/2"
Q_DECLARE_INTERFACE(MediaBackendFactory, DUVAZUDA_MEDIA_BACKEND_FACTORY_IID)
