#pragma once

#include "async/BoundTask.h"
#include "projects/Project.h"
#include "video/views/ProjectVideoPlayer.h"

#include <QCoro/QCoroTask>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>

class ActivityIndicator;
class DismissiblePlayerView;
class QLabel;
class QPushButton;
class TemporaryRecording;
class VideoCaching;

// Shows one demo recording: asks the video cache for a local file while showing "Preparing video…", then
// plays it on a player surface with floating controls, or shows the failure panel "Video couldn’t load"
// with "Try Again". An existing copy of any age is shown at once while the cache makes sure of a fresh one;
// when the cache cannot use its folder at all the view has the cache download a temporary copy, with the
// same checks, which it keeps until it goes. The player is only ever given a file on this computer.
//
// The view keeps a 16:9 shape (heightForWidth), fitted into the space it is given, with rounded corners.
// Preparation starts when the view comes on screen (if preparesVideo) and is cancelled when it leaves;
// leaving the screen also pauses the player and returns to "preparing". The video plays only while
// playsVideo is true. Main thread only; `cache` must outlive the view.
class ProjectVideoView : public QWidget {
    Q_OBJECT

public:
    enum class Playback { preparing, ready, failed };
    Q_ENUM(Playback)

    ProjectVideoView(const ProjectVideo &video, bool playsVideo, bool preparesVideo,
                     std::function<void()> onDismiss, VideoCaching &cache, QWidget *parent = nullptr);
    ~ProjectVideoView() override;

    const ProjectVideo &video() const { return m_video; }
    Playback playback() const { return m_playback; }

    bool playsVideo() const { return m_playsVideo; }
    void setPlaysVideo(bool playsVideo);
    bool preparesVideo() const { return m_preparesVideo; }

    // Called for Escape on the player surface while it is not in full screen.
    void setOnDismiss(std::function<void()> onDismiss);

    // How players are made (the default plays through Qt Multimedia). Set it before the view is shown.
    void setPlayerFactory(ProjectVideoPlayerFactory factory);

    // The player held while the playback is ready, else none.
    ProjectVideoPlayer *player() const { return m_player.get(); }
    // The player surface while the playback is ready, else none.
    DismissiblePlayerView *playerView() const { return m_surface; }

    // "Try Again": back to preparing, and the next preparation downloads anew.
    void tryAgain();
    // The demo was dismissed: the preparation stops and the player, its pipeline and its frames are let go
    // (deleted from the event loop). Showing the view again prepares anew, with a new player.
    void releasePlayer();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The 16:9 rectangle of `bounds` the view draws in: as large as fits, centred.
    static QRect contentRect(const QRect &bounds);

signals:
    void playbackChanged(ProjectVideoView::Playback playback);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> prepareVideo(std::stop_token token);
    void startPreparation();
    void showPlayer(const QUrl &source);
    void setPlayback(Playback playback);
    void watchForFailure();
    void applyPlaysVideo();
    void layoutLayers();

    const ProjectVideo m_video;
    bool m_playsVideo;
    const bool m_preparesVideo;
    std::function<void()> m_onDismiss;
    VideoCaching &m_cache;
    ProjectVideoPlayerFactory m_makePlayer;

    Playback m_playback = Playback::preparing;
    QUuid m_preparationID = QUuid::createUuid();
    bool m_forceDownload = false;
    // The copy downloaded for this view when the cache could not use its folder; its file goes with it.
    // Declared before the player, so that the player lets go of the file first.
    std::unique_ptr<TemporaryRecording> m_temporaryRecording;
    std::unique_ptr<ProjectVideoPlayer> m_player;

    QWidget *m_preparingLayer;
    ActivityIndicator *m_busyIndicator;
    QWidget *m_failedLayer;
    QLabel *m_failureSymbol;
    QPushButton *m_tryAgainButton;
    DismissiblePlayerView *m_surface = nullptr;

    async::BoundTask m_preparation;
};
