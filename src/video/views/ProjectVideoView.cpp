/*
 * Shows a demo recording in a 16:9 rounded area as one of three layers chosen by Playback.
 * Preparing shows an activity indicator, failed shows a panel with Try Again, and ready shows a
 * DismissiblePlayerView driving a ProjectVideoPlayer. Showing the view starts prepareVideo, a
 * cancellable coroutine that asks the cache for a file, with a temporary copy as fallback when the
 * cache's folder fails. Every file goes through showPlayer, which accepts only local files.
 * setPlayback is the single place the state changes. Leaving ready pauses and deletes the player
 * and its surface, and the player plays only while ready and m_playsVideo is set.
 */
#include "video/views/ProjectVideoView.h"

#include "async/Failure.h"
#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "video/TemporaryRecording.h"
#include "video/VideoCaching.h"
#include "video/views/DismissiblePlayerView.h"
#include "video/views/MediaVideoPlayer.h"
#include "widgets/ActivityIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <utility>

namespace {

constexpr qreal aspectRatio = 16.0 / 9.0;
constexpr qreal cornerRadius = 10;
constexpr int failureSymbolSize = 16;

// The cache could not read or write its folder: the recording can still be downloaded for this showing.
bool isFileSystemFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileSystemError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

ProjectVideoView::ProjectVideoView(const ProjectVideo &video, bool playsVideo, bool preparesVideo,
                                   std::function<void()> onDismiss, VideoCaching &cache, QWidget *parent)
    : QWidget(parent), m_video(video), m_playsVideo(playsVideo), m_preparesVideo(preparesVideo),
      m_onDismiss(std::move(onDismiss)), m_cache(cache), m_makePlayer(&MediaVideoPlayer::create),
      m_preparingLayer(new QWidget(this)),
      m_busyIndicator(new ActivityIndicator(ActivityIndicator::Size::regular, m_preparingLayer)),
      m_failedLayer(new QWidget(this)), m_failureSymbol(new QLabel(m_failedLayer)),
      m_tryAgainButton(new QPushButton(tr("Try Again"), m_failedLayer))
{
    setObjectName(QStringLiteral("projectVideoView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    // Height-for-width lets the enclosing layout give the view a 16:9 height for whatever width it
    // receives.
    setSizePolicy(policy);

    // Preparing: the indicator over its label.
    m_preparingLayer->setObjectName(QStringLiteral("videoPreparingPanel"));
    auto *preparing = new QVBoxLayout(m_preparingLayer);
    preparing->setSpacing(10);
    preparing->addStretch();
    preparing->addWidget(m_busyIndicator, 0, Qt::AlignHCenter);
    auto *preparingLabel = new QLabel(tr("Preparing video…"), m_preparingLayer);
    preparingLabel->setObjectName(QStringLiteral("videoPreparingLabel"));
    preparingLabel->setTextFormat(Qt::PlainText);
    preparingLabel->setAlignment(Qt::AlignCenter);
    Theme::applyTextStyle(preparingLabel, TextStyle::callout, Foreground::secondary);
    preparing->addWidget(preparingLabel, 0, Qt::AlignHCenter);
    preparing->addStretch();
    m_busyIndicator->setAccessibleName(preparingLabel->text());

    // Failed: the fixed panel; the error's own text is never shown.
    m_failedLayer->setObjectName(QStringLiteral("videoFailurePanel"));
    auto *failed = new QVBoxLayout(m_failedLayer);
    failed->setContentsMargins(16, 16, 16, 16);
    failed->setSpacing(12);
    failed->addStretch();
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addStretch();
    m_failureSymbol->setObjectName(QStringLiteral("videoFailureSymbol"));
    m_failureSymbol->setFixedSize(failureSymbolSize + 2, failureSymbolSize + 2);
    m_failureSymbol->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(m_failureSymbol);
    auto *failureTitle = new QLabel(tr("Video couldn’t load"), m_failedLayer);
    failureTitle->setObjectName(QStringLiteral("videoFailureTitle"));
    failureTitle->setTextFormat(Qt::PlainText);
    Theme::applyTextStyle(failureTitle, TextStyle::headline);
    titleRow->addWidget(failureTitle);
    titleRow->addStretch();
    failed->addLayout(titleRow);
    auto *failureMessage = new QLabel(tr("Check your connection and try again."), m_failedLayer);
    failureMessage->setObjectName(QStringLiteral("videoFailureMessage"));
    failureMessage->setTextFormat(Qt::PlainText);
    failureMessage->setAlignment(Qt::AlignCenter);
    failureMessage->setWordWrap(true);
    Theme::applyTextStyle(failureMessage, TextStyle::body, Foreground::secondary);
    failed->addWidget(failureMessage);
    m_tryAgainButton->setObjectName(QStringLiteral("tryAgainButton"));
    appButtonStyle(m_tryAgainButton, AppButtonStyle::primary);
    failed->addWidget(m_tryAgainButton, 0, Qt::AlignHCenter);
    failed->addStretch();
    connect(m_tryAgainButton, &QPushButton::clicked, this, &ProjectVideoView::tryAgain);
    // The failure panel starts hidden; setPlayback controls which layer shows from then on.
    m_failedLayer->hide();

    m_failureSymbol->setPixmap(symbolIcon(QStringLiteral("wifi.exclamationmark"))
                                   .pixmap(QSize(failureSymbolSize, failureSymbolSize), devicePixelRatioF()));
}

ProjectVideoView::~ProjectVideoView()
{
    // Stop the preparation before anything it refers to goes away.
    m_preparation.stop();
    // Detaches the player from the surface before the members holding them are destroyed.
    if (m_surface)
        m_surface->setPlayer(nullptr);
}

void ProjectVideoView::setPlaysVideo(bool playsVideo)
{
    if (m_playsVideo == playsVideo)
        return;
    m_playsVideo = playsVideo;
    // applyPlaysVideo acts only while ready; otherwise showPlayer applies the setting once a
    // player exists.
    applyPlaysVideo();
}

void ProjectVideoView::setOnDismiss(std::function<void()> onDismiss)
{
    m_onDismiss = std::move(onDismiss);
    if (m_surface)
        m_surface->setOnDismiss(m_onDismiss);
}

void ProjectVideoView::setPlayerFactory(ProjectVideoPlayerFactory factory)
{
    // A null factory restores the default MediaVideoPlayer::create.
    m_makePlayer = factory ? std::move(factory) : ProjectVideoPlayerFactory(&MediaVideoPlayer::create);
}

void ProjectVideoView::tryAgain()
{
    // Tears down any current player, forces a fresh download that skips the cached-file lookup,
    // and takes a new m_preparationID, the key given to m_preparation.start. A hidden view starts
    // the preparation from showEvent instead.
    setPlayback(Playback::preparing);
    m_forceDownload = true;
    m_preparationID = QUuid::createUuid();
    if (isVisible())
        startPreparation();
}

void ProjectVideoView::releasePlayer()
{
    // Leaving ready through setPlayback pauses the player and deletes it with its surface.
    m_preparation.stop();
    setPlayback(Playback::preparing);
}

int ProjectVideoView::heightForWidth(int width) const
{
    // For a width of 640 this gives 360.
    return qRound(width / aspectRatio);
}

QSize ProjectVideoView::sizeHint() const
{
    return {640, 360};
}

QSize ProjectVideoView::minimumSizeHint() const
{
    return {160, 90};
}

QRect ProjectVideoView::contentRect(const QRect &bounds)
{
    if (bounds.isEmpty())
        return bounds;
    qreal width = bounds.width();
    // Fits 16:9 inside the bounds and centres it. For 800×400, the height 450 exceeds 400, so the
    // size is 711×400 at x offset (800 − 711) / 2 = 44.
    qreal height = width / aspectRatio;
    if (height > bounds.height()) {
        height = bounds.height();
        width = height * aspectRatio;
    }
    const int w = qRound(width);
    const int h = qRound(height);
    return QRect(bounds.x() + (bounds.width() - w) / 2, bounds.y() + (bounds.height() - h) / 2, w, h);
}

void ProjectVideoView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as a window coming back from being minimised, do not restart the
    // preparation.
    if (!event->spontaneous())
        startPreparation();
}

void ProjectVideoView::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous()) {
        // Leaving the screen: the preparation stops, the player pauses and goes; coming back starts over.
        m_preparation.stop();
        setPlayback(Playback::preparing);
    }
    QWidget::hideEvent(event);
}

void ProjectVideoView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
}

void ProjectVideoView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        m_failureSymbol->setPixmap(
            symbolIcon(QStringLiteral("wifi.exclamationmark"))
                .pixmap(QSize(failureSymbolSize, failureSymbolSize), devicePixelRatioF()));
    }
    QWidget::changeEvent(event);
}

void ProjectVideoView::paintEvent(QPaintEvent *)
{
    // The neutral backdrop behind every state.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor backdrop = Theme::label(palette());
    // The backdrop is the label colour at low alpha, slightly stronger in dark themes.
    backdrop.setAlphaF(Theme::isDark(palette()) ? 0.1f : 0.07f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(contentRect(rect())), cornerRadius, cornerRadius);
    painter.fillPath(shape, backdrop);
}

void ProjectVideoView::layoutLayers()
{
    const QRect area = contentRect(rect());
    m_preparingLayer->setGeometry(area);
    m_failedLayer->setGeometry(area);
    // In full screen the surface is a window of its own, so it keeps the geometry full screen gave
    // it.
    if (m_surface && !m_surface->isInFullScreen())
        m_surface->setGeometry(area);
}

void ProjectVideoView::startPreparation()
{
    // A view made without preparesVideo never loads anything by itself.
    if (!m_preparesVideo)
        return;
    m_preparation.start(m_preparationID.toString(),
                        [this](std::stop_token token) { return prepareVideo(std::move(token)); });
}

QCoro::Task<void> ProjectVideoView::prepareVideo(std::stop_token token)
{
    // The view may go away while this waits: the token is stopped then (the view stops its task when it
    // leaves the screen and when it is destroyed), and the guard is checked as well.
    const QPointer<ProjectVideoView> self(this);
    // The force flag is consumed once, so the preparation after this one uses the cache lookup
    // again.
    const bool force = std::exchange(m_forceDownload, false);
    const QUrl source = m_video.url;
    VideoCaching &cache = m_cache;

    if (!force) {
        // Show any earlier download at once, even a stale one; a failed lookup counts as none.
        std::optional<QUrl> existing;
        try {
            existing = co_await cache.cachedFile(source, token);
        } catch (...) {
        }
        // A failed lookup is swallowed; only cancellation or the view's destruction ends the task
        // here.
        if (token.stop_requested() || !self)
            co_return;
        // A cached copy shown here puts the view in ready, so the check below keeps it instead of
        // the freshly prepared file.
        if (existing && existing->isLocalFile())
            showPlayer(*existing);
    }

    QUrl file;
    std::exception_ptr failure;
    try {
        file = co_await cache.prepare(source, force, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // The task ends when the view is gone or when the failure counts as cancellation for this
    // token.
    if (!self || isCancellation(failure, token))
        co_return;
    // A copy already showing keeps playing; the new file is not swapped in during this showing.
    if (m_playback == Playback::ready)
        co_return;
    if (!failure) {
        showPlayer(file);
        co_return;
    }
    // Any failure other than the cache's folder is final and shows the failure panel.
    if (!isFileSystemFailure(failure)) {
        setPlayback(Playback::failed);
        co_return;
    }

    // The cache cannot use its folder: a copy for this showing only, downloaded with the same checks
    // into a private temporary file that goes with this view (or with the next such copy).
    std::unique_ptr<TemporaryRecording> temporary;
    failure = nullptr;
    try {
        temporary = co_await cache.prepareTemporary(source, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isCancellation(failure, token) || m_playback == Playback::ready)
        co_return; // a copy that came anyway is removed with `temporary`
    if (failure) {
        setPlayback(Playback::failed);
        co_return;
    }
    // Keeping the copy in a member ties the file to this view; a later copy replaces it and
    // releases the earlier one.
    m_temporaryRecording = std::move(temporary);
    showPlayer(m_temporaryRecording->fileURL());
}

void ProjectVideoView::showPlayer(const QUrl &source)
{
    // The player reads files on this computer only: a remote address would reach the media framework's
    // own network stack, past every check of the cache (redirects, deadlines, size and signature).
    if (!source.isLocalFile()) {
        setPlayback(Playback::failed);
        return;
    }
    std::unique_ptr<ProjectVideoPlayer> player = m_makePlayer(source);
    // The factory may decline to make a player; that is reported as a failure.
    if (!player) {
        setPlayback(Playback::failed);
        return;
    }
    // Leaving ready first tears down any earlier player and surface before m_player is replaced.
    setPlayback(Playback::preparing);
    m_player = std::move(player);

    m_surface = new DismissiblePlayerView(this);
    m_surface->setCornerRadius(cornerRadius);
    m_surface->setOnDismiss(m_onDismiss);
    m_surface->setPlayer(m_player.get());
    // Entering or leaving full screen changes where the surface belongs, so the layers are re-laid
    // out.
    connect(m_surface, &DismissiblePlayerView::fullScreenChanged, this, &ProjectVideoView::layoutLayers);
    layoutLayers();

    // Ready is set before applyPlaysVideo and watchForFailure, because both do nothing unless the
    // view is ready.
    setPlayback(Playback::ready);
    applyPlaysVideo();
    watchForFailure();
}

void ProjectVideoView::watchForFailure()
{
    ProjectVideoPlayer *player = m_player.get();
    if (!player || player->source().isEmpty())
        return;
    const auto check = [this, player] {
        // Ignores status signals from a player that has since been replaced, or while the view is
        // not ready.
        if (m_player.get() != player || m_playback != Playback::ready)
            return;
        if (player->status() == ProjectVideoPlayer::Status::failed) {
            player->pause();
            setPlayback(Playback::failed);
        }
    };
    connect(player, &ProjectVideoPlayer::statusChanged, this, check);
    // Checks at once in case the player already failed before the connection was made.
    check();
}

void ProjectVideoView::applyPlaysVideo()
{
    if (m_playback != Playback::ready || !m_player)
        return;
    if (m_playsVideo)
        m_player->play();
    else
        m_player->pause();
}

void ProjectVideoView::setPlayback(Playback playback)
{
    if (m_playback == playback)
        return;
    if (m_playback == Playback::ready) {
        // The ready layer leaves: its player pauses and is let go. Either may be the sender of the signal
        // that got us here, so they are deleted later.
        if (m_player) {
            m_player->pause();
            // Disconnecting first keeps the failure check from reacting to this player while it is
            // torn down.
            disconnect(m_player.get(), nullptr, this, nullptr);
        }
        if (m_surface) {
            m_surface->setPlayer(nullptr);
            // Full screen ends before hiding so the surface's separate window is not left behind.
            if (m_surface->isInFullScreen())
                m_surface->setFullScreen(false);
            m_surface->hide();
            m_surface->deleteLater();
            m_surface = nullptr;
        }
        if (m_player)
            m_player.release()->deleteLater();
    }
    m_playback = playback;
    m_preparingLayer->setVisible(playback == Playback::preparing);
    m_failedLayer->setVisible(playback == Playback::failed);
    if (m_surface) {
        m_surface->setVisible(playback == Playback::ready);
        // Raising keeps the surface above the preparing and failure layers, which share its
        // geometry.
        m_surface->raise();
    }
    // The overlay listens for this to cover the corners of a new surface.
    emit playbackChanged(playback);
}
