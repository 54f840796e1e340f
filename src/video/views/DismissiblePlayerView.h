#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class ProjectVideoPlayer;
class QLabel;
class QTimer;
class VideoControlButton;
class VideoFrameView;
class VideoPositionSlider;

// The player surface of the demo: the video's frames (VideoFrameView) under a floating control bar with
// play/pause, the position and a full-screen toggle. The bar shows while the pointer moves over the video,
// while the video is paused and while a control has keyboard focus, and hides a moment after the pointer
// rests during playback.
//
// Escape without Shift, Control, Alt or Meta is consumed: in full screen it leaves full screen; otherwise it
// calls onDismiss (when set), which closes the demo. Any other Escape is passed on. Space plays or pauses.
// Full screen turns the surface itself into a full-screen window and back, as QVideoWidget does.
class DismissiblePlayerView : public QWidget {
    Q_OBJECT

public:
    explicit DismissiblePlayerView(QWidget *parent = nullptr);
    ~DismissiblePlayerView() override;

    // The player shown; not owned. Its frames go to this surface while it is attached.
    ProjectVideoPlayer *player() const { return m_player; }
    void setPlayer(ProjectVideoPlayer *player);

    std::function<void()> onDismiss() const { return m_onDismiss; }
    void setOnDismiss(std::function<void()> onDismiss) { m_onDismiss = std::move(onDismiss); }

    bool isInFullScreen() const { return m_fullScreen; }
    void setFullScreen(bool fullScreen);

    // The corner radius of the video when it is not in full screen.
    void setCornerRadius(qreal radius);

    VideoFrameView *frameView() const { return m_frames; }
    bool controlsVisible() const;

signals:
    void fullScreenChanged(bool fullScreen);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void togglePlayback();
    void revealControls();
    void updateControlsVisibility();
    void updatePlayingState();
    void updatePosition();
    void layoutControls();

    QPointer<ProjectVideoPlayer> m_player;
    std::function<void()> m_onDismiss;
    VideoFrameView *m_frames;
    QWidget *m_bar;
    VideoControlButton *m_playButton;
    QLabel *m_elapsed;
    VideoPositionSlider *m_slider;
    QLabel *m_remaining;
    VideoControlButton *m_fullScreenButton;
    QTimer *m_hideTimer;
    bool m_pointerInside = false;
    bool m_pointerResting = false;
    bool m_fullScreen = false;
    qreal m_cornerRadius = 10;
    Qt::WindowFlags m_embeddedFlags;
};
