/*
 * Shows a player's video frames under a floating control bar with play/pause, elapsed and
 * remaining time, a position slider and a full-screen toggle. The view routes keys, clicks and
 * pointer moves to playback and full-screen changes. setPlayer() connects the player's signals to
 * updatePlayingState() and updatePosition(), which keep the button glyph, slider and time labels
 * in step. Whether the bar shows is decided only in updateControlsVisibility(), from playing
 * state, focus, slider drag and a resting-pointer timer that revealControls() restarts. Full
 * screen turns the widget into its own window and restores its saved window flags on the way back.
 */
#include "video/views/DismissiblePlayerView.h"

#include "style/Theme.h"
#include "video/views/ProjectVideoPlayer.h"
#include "video/views/VideoControlButton.h"
#include "video/views/VideoFrameView.h"
#include "video/views/VideoPositionSlider.h"
#include "widgets/RoundedCard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

// The floating bar: its height, its distance from the video's edges and its widest size.
constexpr int barHeight = 36;
constexpr int barInset = 12;
constexpr int barMaximumWidth = 520;
// Below this width the time labels give their room to the position slider.
constexpr int narrowBarWidth = 300;
// How long the pointer may rest over a playing video before the bar hides.
constexpr int restingDelayMs = 2500;

// The keys Escape must come without to close or to leave full screen (Caps Lock and keypad do not matter).
constexpr Qt::KeyboardModifiers blockingModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Negative input is clamped to zero and the result is in whole seconds. For example, 3 725 000 ms
// gives "1:02:05", 65 000 gives "1:05" and -500 gives "0:00".
QString formatTime(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

// The dark translucent capsule under the controls.
// Its colours are the same in the light and the dark appearance: it sits on the video.
class VideoControlBar : public RoundedCard {
public:
    // No value is given for the first colour argument; the fill and the border colours ignore the
    // palette.
    explicit VideoControlBar(QWidget *parent)
        : RoundedCard(
              std::nullopt, [](const QPalette &) { return QColor(24, 24, 24, 170); },
              [](const QPalette &) { return QColor(255, 255, 255, 34); }, parent)
    {
    }
};

} // namespace

DismissiblePlayerView::DismissiblePlayerView(QWidget *parent)
    : QWidget(parent), m_frames(new VideoFrameView(this)), m_bar(new VideoControlBar(this)),
      m_playButton(new VideoControlButton(VideoControlButton::Glyph::play, m_bar)),
      m_elapsed(new QLabel(m_bar)), m_slider(new VideoPositionSlider(m_bar)), m_remaining(new QLabel(m_bar)),
      m_fullScreenButton(new VideoControlButton(VideoControlButton::Glyph::enterFullScreen, m_bar)),
      m_hideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("videoPlayer"));
    setAccessibleName(tr("Video player"));
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves with no button held, which is what reveals the bar.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);

    m_frames->setObjectName(QStringLiteral("videoFrames"));
    // Lets the view itself receive the moves, presses and double clicks that land on the video.
    m_frames->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames->setCornerRadius(m_cornerRadius);

    m_bar->setObjectName(QStringLiteral("videoControls"));
    m_playButton->setObjectName(QStringLiteral("playPauseButton"));
    m_fullScreenButton->setObjectName(QStringLiteral("fullScreenButton"));
    m_slider->setObjectName(QStringLiteral("positionSlider"));
    for (QLabel *label : {m_elapsed, m_remaining}) {
        label->setFont(Theme::font(TextStyle::subheadline, QFont::Medium));
        label->setTextFormat(Qt::PlainText);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 220));
        label->setPalette(palette);
    }
    m_elapsed->setObjectName(QStringLiteral("elapsedTime"));
    m_remaining->setObjectName(QStringLiteral("remainingTime"));
    m_elapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(8);
    row->addWidget(m_playButton);
    row->addWidget(m_elapsed);
    row->addWidget(m_slider, 1);
    row->addWidget(m_remaining);
    row->addWidget(m_fullScreenButton);
    // Filters the bar and each control existing now, so focus or hover on any of them keeps the
    // bar shown. A control added to the bar later is not filtered.
    m_bar->installEventFilter(this);
    for (QWidget *control : m_bar->findChildren<QWidget *>())
        control->installEventFilter(this);

    connect(m_playButton, &QAbstractButton::clicked, this, &DismissiblePlayerView::togglePlayback);
    connect(m_fullScreenButton, &QAbstractButton::clicked, this, [this] { setFullScreen(!m_fullScreen); });
    // Seeks continuously while the handle is dragged.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) {
        if (m_player)
            m_player->setPosition(value);
    });
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        // Keyboard steps on the slider (arrows, page keys) seek as well.
        if (action != QAbstractSlider::SliderMove && m_player)
            QTimer::singleShot(0, this, [this] {
                if (m_player)
                    m_player->setPosition(m_slider->sliderPosition());
            });
    });
    // The slider's range is in milliseconds, so an arrow key steps 5 seconds and a page key steps
    // 15 seconds.
    m_slider->setSingleStep(5000);
    m_slider->setPageStep(15000);

    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(restingDelayMs);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        m_pointerResting = true;
        updateControlsVisibility();
    });

    // With no player yet this disables the play button and slider and shows "0:00" and "-0:00".
    updatePlayingState();
    updatePosition();
}

DismissiblePlayerView::~DismissiblePlayerView() = default;

void DismissiblePlayerView::setPlayer(ProjectVideoPlayer *player)
{
    if (player == m_player)
        return;
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    m_frames->setPlayer(m_player);
    if (m_player) {
        connect(m_player, &ProjectVideoPlayer::playingChanged, this,
                &DismissiblePlayerView::updatePlayingState);
        connect(m_player, &ProjectVideoPlayer::positionChanged, this, &DismissiblePlayerView::updatePosition);
        connect(m_player, &ProjectVideoPlayer::durationChanged, this, &DismissiblePlayerView::updatePosition);
    }
    updatePlayingState();
    updatePosition();
}

void DismissiblePlayerView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    // In full screen the frames keep square corners; the stored radius returns when full screen
    // ends.
    if (!m_fullScreen)
        m_frames->setCornerRadius(radius);
}

bool DismissiblePlayerView::controlsVisible() const
{
    // Asks relative to this view, so the answer reflects the bar's own state even while the view
    // itself is hidden.
    return m_bar->isVisibleTo(this);
}

void DismissiblePlayerView::setFullScreen(bool fullScreen)
{
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    if (fullScreen) {
        // The embedded flags are saved so leaving full screen can restore them exactly.
        m_embeddedFlags = windowFlags();
        setWindowFlags(m_embeddedFlags | Qt::Window);
        m_frames->setCornerRadius(0);
        showFullScreen();
        activateWindow();
    } else {
        setWindowFlags(m_embeddedFlags);
        m_frames->setCornerRadius(m_cornerRadius);
        // Changing window flags hides the widget, so it has to be shown again.
        show();
        // After the flags are restored, window() is the hosting window again, and it takes
        // activation back.
        if (QWidget *host = window(); host && host != this)
            host->activateWindow();
    }
    // Focus returns to the view so Escape and Space keep reaching keyPressEvent().
    setFocus(Qt::OtherFocusReason);
    m_fullScreenButton->setGlyph(fullScreen ? VideoControlButton::Glyph::exitFullScreen
                                            : VideoControlButton::Glyph::enterFullScreen);
    revealControls();
    emit fullScreenChanged(fullScreen);
}

void DismissiblePlayerView::keyPressEvent(QKeyEvent *event)
{
    // Escape and Space act only without Shift, Control, Alt or Meta.
    const bool plain = !(event->modifiers() & blockingModifiers);
    if (event->key() == Qt::Key_Escape && plain) {
        // Escape leaves full screen before it ever dismisses. With neither applying, the key goes
        // to the base class.
        if (m_fullScreen) {
            setFullScreen(false);
            event->accept();
            return;
        }
        if (m_onDismiss) {
            event->accept();
            // Copied first: the callback may end this view's life.
            const auto dismiss = m_onDismiss;
            dismiss();
            return;
        }
    }
    if (event->key() == Qt::Key_Space && plain) {
        togglePlayback();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DismissiblePlayerView::closeEvent(QCloseEvent *event)
{
    // Closing the full-screen window only leaves full screen.
    if (m_fullScreen) {
        // The close is refused and only full screen ends; the widget stays open.
        event->ignore();
        setFullScreen(false);
        return;
    }
    QWidget::closeEvent(event);
}

void DismissiblePlayerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The frame view always fills the whole view; the bar floats above it.
    m_frames->setGeometry(rect());
    layoutControls();
}

void DismissiblePlayerView::layoutControls()
{
    // The bar is the view width minus the insets, at most 520 and at least 0. For example, a
    // 1000-pixel view gives 520 at x 240, and 400 gives 376 with the labels kept, since 376 is not
    // below 300.
    const int width = std::min(barMaximumWidth, std::max(0, this->width() - 2 * barInset));
    const bool narrow = width < narrowBarWidth;
    m_elapsed->setVisible(!narrow);
    m_remaining->setVisible(!narrow);
    m_bar->setGeometry((this->width() - width) / 2, height() - barInset - barHeight, width, barHeight);
    // Keeps the bar above the frame view.
    m_bar->raise();
}

void DismissiblePlayerView::mouseMoveEvent(QMouseEvent *event)
{
    revealControls();
    QWidget::mouseMoveEvent(event);
}

void DismissiblePlayerView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    revealControls();
    // The press is accepted so it goes no further up the parent chain.
    event->accept();
}

void DismissiblePlayerView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setFullScreen(!m_fullScreen);
    event->accept();
}

void DismissiblePlayerView::enterEvent(QEnterEvent *event)
{
    m_pointerInside = true;
    revealControls();
    QWidget::enterEvent(event);
}

void DismissiblePlayerView::leaveEvent(QEvent *event)
{
    m_pointerInside = false;
    // With the pointer gone the timer is not needed; the bar hides now unless another condition
    // keeps it shown.
    m_hideTimer->stop();
    updateControlsVisibility();
    QWidget::leaveEvent(event);
}

bool DismissiblePlayerView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::HoverMove:
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverMove)
            m_pointerInside = true;
        // Revealing is deferred until the event has been handled, so the state it reads reflects
        // the focus change.
        QTimer::singleShot(0, this, &DismissiblePlayerView::revealControls);
        break;
    default:
        break;
    }
    // The event is never consumed here; the controls still receive it.
    return QWidget::eventFilter(watched, event);
}

void DismissiblePlayerView::togglePlayback()
{
    if (!m_player)
        return;
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
    // Any toggle restarts the resting timer so the bar stays shown right after a click.
    revealControls();
}

void DismissiblePlayerView::revealControls()
{
    m_pointerResting = false;
    // Restarting the timer means the bar hides only after the full delay without pointer movement.
    m_hideTimer->start();
    updateControlsVisibility();
}

void DismissiblePlayerView::updateControlsVisibility()
{
    const bool playing = m_player && m_player->isPlaying();
    const bool focusInBar = m_bar->isAncestorOf(QApplication::focusWidget());
    // The bar stays shown while paused or without a player, while focus is inside it, during a
    // drag, or while the pointer is inside and has moved within the delay.
    const bool visible =
        !playing || focusInBar || m_slider->isSliderDown() || (m_pointerInside && !m_pointerResting);
    // With the bar hidden, no timeout is pending to change anything.
    if (!visible)
        m_hideTimer->stop();
    m_bar->setVisible(visible);
}

void DismissiblePlayerView::updatePlayingState()
{
    const bool playing = m_player && m_player->isPlaying();
    m_playButton->setGlyph(playing ? VideoControlButton::Glyph::pause : VideoControlButton::Glyph::play);
    // Enabled only when a player is set.
    m_playButton->setEnabled(m_player);
    // Starting playback restarts the resting timer. Pausing only recomputes, which shows the bar.
    if (playing)
        revealControls();
    else
        updateControlsVisibility();
}

void DismissiblePlayerView::updatePosition()
{
    const qint64 duration = m_player ? std::max<qint64>(m_player->duration(), 0) : 0;
    // The position is clamped to 0 through the duration, and a missing player shows zero.
    const qint64 position =
        m_player ? std::clamp<qint64>(m_player->position(), 0, std::max<qint64>(duration, 0)) : 0;
    m_slider->setEnabled(duration > 0);
    // A dragged handle is left alone so the player's updates do not pull it back under the
    // pointer.
    if (!m_slider->isSliderDown()) {
        // The programmatic range and value changes emit no slider signals.
        const QSignalBlocker blocker(m_slider);
        // The range is capped at INT_MAX milliseconds, about 24.8 days, to fit the slider's int.
        m_slider->setRange(0, int(std::min<qint64>(duration, INT_MAX)));
        m_slider->setValue(int(std::min<qint64>(position, INT_MAX)));
    }
    m_elapsed->setText(formatTime(position));
    // For example, a 90 000 ms duration at position 30 000 shows "-1:00".
    m_remaining->setText(QStringLiteral("-") + formatTime(duration - position));
}
