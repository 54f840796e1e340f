/*
 * Runs the demo overlay's open and close motion and its modal behaviour. One progress value,
 * m_expansion, drives everything else: cardScale, cardOffset, cardOpacity and backdropOpacity all
 * derive from it. A SpringAnimation moves it normally, and m_fade moves it when reduce motion is
 * on; each step calls setExpansion. setExpansion puts a CardTransitionEffect on the card while it
 * moves and removes it at rest. animateExpansion records a Completion that logicallyComplete
 * consumes once: presented starts playback, closed releases the player and queues onDismiss. The
 * event handlers swallow input meant for widgets below, route exit keys, backdrop clicks and close
 * requests to closeDemo, and keep Tab inside the overlay.
 */
#include "video/views/ProjectVideoOverlay.h"

#include "platform/MotionSetting.h"
#include "style/AppButtonStyle.h"
#include "style/Symbols.h"
#include "style/Theme.h"
#include "video/VideoCaching.h"
#include "video/views/CardTransitionEffect.h"
#include "video/views/DismissiblePlayerView.h"
#include "video/views/OverlayCard.h"
#include "video/views/OverlayTitleLabel.h"
#include "video/views/ProjectVideoView.h"
#include "video/views/SpringAnimation.h"
#include "video/views/VideoFrameView.h"
#include "widgets/AccessibleHeading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal videoAspectRatio = 16.0 / 9.0;
constexpr qreal cardMargin = 20;
constexpr qreal cardCornerRadius = 20;
constexpr int cardSpacing = 16;
constexpr int headerSpacing = 16;
constexpr int titleToButtonSpace = 8;
constexpr qreal backdropFullOpacity = 0.38;
constexpr qreal shadowOpacity = 0.25;
constexpr qreal shadowRadius = 32;
constexpr qreal shadowOffsetY = 16;
constexpr int reducedMotionMs = 150;

// A key counts as plain only when none of these modifiers is held; Escape with Shift, for example,
// does not close the demo.
constexpr Qt::KeyboardModifiers blockingModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The fade with reduce motion on: the standard ease-out cubic curve (0, 0, 0.58, 1).
QEasingCurve fadeCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

ProjectVideoOverlay::ProjectVideoOverlay(const ProjectVideo &video, QRectF sourceFrame, QSizeF availableSize,
                                         std::function<void()> onDismiss, VideoCaching &cache,
                                         MotionSetting *motion, QWidget *parent)
    : QWidget(parent), m_video(video), m_sourceFrame(sourceFrame), m_availableSize(availableSize),
      m_onDismiss(std::move(onDismiss)), m_reduceMotion(motion && motion->reduceMotion()),
      m_card(new OverlayCard(cardCornerRadius, this)), m_closeButton(new QToolButton(m_card)),
      m_spring(new SpringAnimation(0.38, 0.86, this)), m_fade(new QVariantAnimation(this)),
      m_shadow(cardCornerRadius, shadowRadius, shadowOpacity)
{
    setObjectName(QStringLiteral("projectVideoOverlay"));
    // Marks the overlay as modal for assistive technologies; together with hideContentBeneath this
    // leaves only the overlay's contents exposed.
    markAccessibleModal(this);
    setAccessibleName(video.title);
    setAccessibleDescription(tr("Demo video"));
    setFocusPolicy(Qt::ClickFocus);
    // The overlay paints only its translucent backdrop and the shadow, so Qt must not fill its
    // background first.
    setAttribute(Qt::WA_NoSystemBackground);

    m_card->setObjectName(QStringLiteral("demoCard"));

    auto *title = new OverlayTitleLabel(video.title, m_card);
    title->setObjectName(QStringLiteral("demoTitle"));
    markAccessibleHeading(title);

    m_closeButton->setObjectName(QStringLiteral("closeDemoButton"));
    m_closeButton->setText(tr("Close Demo"));
    m_closeButton->setIcon(symbolIcon(QStringLiteral("xmark")));
    appButtonStyle(m_closeButton, AppButtonStyle::icon);
    m_closeButton->setToolTip(tr("Close demo (Escape)"));
    m_closeButton->setAccessibleName(tr("Close Demo"));
    m_closeButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_closeButton, &QToolButton::clicked, this, &ProjectVideoOverlay::closeDemo);

    // The view prepares the video as soon as it is shown, because preparesVideo is true, but does
    // not play it (playsVideo is false) until the opening completes. A dismiss from the player
    // goes through closeDemo, so it animates like every other close.
    m_videoView = new ProjectVideoView(
        video, false, true, [this] { closeDemo(); }, cache, m_card);
    // Each playback change may bring a new player surface; coverFrameCorners gives that surface's
    // frame view an underlay once.
    connect(m_videoView, &ProjectVideoView::playbackChanged, this, &ProjectVideoOverlay::coverFrameCorners);

    auto *header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    header->addWidget(title, 1, Qt::AlignVCenter);
    // The flexible space between the two keeps at least titleToButtonSpace.
    header->addSpacing(titleToButtonSpace);
    header->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(int(cardMargin), int(cardMargin), int(cardMargin), int(cardMargin));
    column->setSpacing(cardSpacing);
    column->addLayout(header);
    column->addWidget(m_videoView);

    if (motion)
        connect(motion, &MotionSetting::reduceMotionChanged, this, &ProjectVideoOverlay::setReduceMotion);
    // The spring reports logicallyComplete before it stops moving, and finished when it stops;
    // finishMotion then re-runs setExpansion so the effect can be removed.
    connect(m_spring, &SpringAnimation::valueChanged, this, &ProjectVideoOverlay::setExpansion);
    connect(m_spring, &SpringAnimation::logicallyComplete, this, &ProjectVideoOverlay::logicallyComplete);
    connect(m_spring, &QAbstractAnimation::finished, this, &ProjectVideoOverlay::finishMotion);
    m_fade->setDuration(reducedMotionMs);
    m_fade->setEasingCurve(fadeCurve());
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setExpansion(value.toReal()); });
    // The fade is logically complete when it ends.
    connect(m_fade, &QAbstractAnimation::finished, this, &ProjectVideoOverlay::logicallyComplete);
    connect(m_fade, &QAbstractAnimation::finished, this, &ProjectVideoOverlay::finishMotion);

    // With a parent, the overlay covers it and the event filter follows its resizes; without one,
    // it is sized to availableSize.
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    } else {
        resize(m_availableSize.toSize());
    }
    // Starting state: the card ignores the mouse, is laid out at full size, and at expansion 0 is
    // drawn through the effect at the collapsed scale with opacity 0.
    updateCardInteraction();
    layoutCard();
    setExpansion(0);
}

ProjectVideoOverlay::~ProjectVideoOverlay()
{
    // Stops both animations so no valueChanged reaches setExpansion while members are being
    // destroyed.
    restoreContentBeneath();
    m_spring->stop();
    m_fade->stop();
}

qreal ProjectVideoOverlay::cardWidth(const QSizeF &availableSize)
{
    // For a 1200×800 area: byWidth is 1136, byHeight is 640 · 16/9 + 40 ≈ 1178, so the width is
    // 900. For 400×400: byWidth is 336, byHeight ≈ 467, so the width is 336.
    const qreal byWidth = std::max<qreal>(availableSize.width() - 64, 280);
    const qreal byHeight =
        std::max<qreal>(availableSize.height() - 160, 120) * videoAspectRatio + 2 * cardMargin;
    return std::min({byWidth, byHeight, qreal(900)});
}

qreal ProjectVideoOverlay::collapsedScale(const QRectF &sourceFrame, qreal cardWidth)
{
    // For a 120-pixel-wide source with a 900-pixel card: 120 / 900 ≈ 0.133, which lies inside the
    // clamp range.
    if (sourceFrame.isEmpty() || cardWidth <= 0)
        return 0.85;
    return std::clamp<qreal>(sourceFrame.width() / cardWidth, 0.08, 0.35);
}

void ProjectVideoOverlay::setAvailableSize(const QSizeF &size)
{
    if (m_availableSize == size)
        return;
    m_availableSize = size;
    layoutCard();
    // Re-applies the current progress because cardOffset depends on the available size's centre.
    setExpansion(m_expansion);
}

void ProjectVideoOverlay::setReduceMotion(bool reduceMotion)
{
    if (m_reduceMotion == reduceMotion)
        return;
    // isAnimating is read before the flag changes. A moving card then restarts toward its current
    // target with the other animator, starting from m_expansion and keeping the pending
    // completion.
    const bool moving = isAnimating();
    m_reduceMotion = reduceMotion;
    if (moving)
        animateExpansion(m_isExpanded ? 1 : 0, m_completion);
    else
        setExpansion(m_expansion);
}

bool ProjectVideoOverlay::isAnimating() const
{
    return m_spring->state() == QAbstractAnimation::Running || m_fade->state() == QAbstractAnimation::Running;
}

qreal ProjectVideoOverlay::cardScale() const
{
    // Without reduce motion the scale is linear in progress: with a collapsed scale of 0.2 at
    // expansion 0.5, the scale is 0.2 + 0.8 × 0.5 = 0.6.
    if (m_reduceMotion)
        return 1;
    const qreal collapsed = collapsedScale();
    return collapsed + (1 - collapsed) * m_expansion;
}

QPointF ProjectVideoOverlay::cardOffset() const
{
    // The start offset is the vector from the area's centre to the source's centre, and it shrinks
    // to zero as the card opens. For a source centred at (100, 600) in a 1000×800 area, the start
    // is (−400, 200), and at expansion 0.25 the offset is (−300, 150).
    if (m_reduceMotion || m_sourceFrame.isEmpty())
        return {};
    const QPointF start =
        m_sourceFrame.center() - QPointF(m_availableSize.width() / 2, m_availableSize.height() / 2);
    return start * (1 - m_expansion);
}

qreal ProjectVideoOverlay::cardOpacity() const
{
    // The clamp is needed because a spring overshoot past 1 would otherwise give an opacity above
    // 1.
    return std::clamp<qreal>(m_expansion, 0, 1);
}

qreal ProjectVideoOverlay::backdropOpacity() const
{
    // At expansion 0.5 the backdrop's alpha is 0.38 × 0.5 = 0.19.
    return backdropFullOpacity * cardOpacity();
}

void ProjectVideoOverlay::present()
{
    // Opening happens once only, and never after a close has begun.
    if (m_presented || m_isClosing)
        return;
    m_presented = true;
    m_isExpanded = true;
    updateCardInteraction();
    animateExpansion(1, Completion::presented);
}

void ProjectVideoOverlay::closeDemo()
{
    if (m_isClosing)
        return;
    m_isClosing = true;
    // Listeners learn that playback is no longer requested before the close motion starts.
    if (m_playbackRequested) {
        m_playbackRequested = false;
        emit playbackRequestedChanged(false);
    }
    m_videoView->setPlaysVideo(false);
    m_isExpanded = false;
    updateCardInteraction();
    animateExpansion(0, Completion::closed);
}

// The completion is stored before anything starts, because with reduce motion and the card already
// at the target, logicallyComplete runs synchronously here.
void ProjectVideoOverlay::animateExpansion(qreal target, Completion completion)
{
    m_completion = completion;
    if (m_reduceMotion) {
        m_spring->stop();
        m_fade->stop();
        if (m_expansion == target) {
            logicallyComplete();
        } else {
            m_fade->setStartValue(m_expansion);
            m_fade->setEndValue(target);
            m_fade->start();
        }
    } else {
        m_fade->stop();
        // A spring that is already running is retargeted from where it is; an idle one is first
        // placed at the current progress, for instance where a fade left off.
        if (m_spring->state() != QAbstractAnimation::Running)
            m_spring->setValue(m_expansion);
        m_spring->animateTo(target);
    }
    // Re-evaluated now that an animation may be running, so the at-rest test fails and the effect
    // is put back before the first step.
    setExpansion(m_expansion);
}

void ProjectVideoOverlay::setExpansion(qreal value)
{
    m_expansion = value;
    // Fully open and at rest, the card paints directly, without the effect: Qt repaints everything beneath
    // a widget inside one with an effect, even a disabled one, so the video's frames would repaint the
    // window's content too.
    const bool atRest = m_expansion == 1 && m_isExpanded && !m_isClosing && !isAnimating();
    if (atRest) {
        if (m_effect)
            m_card->setGraphicsEffect(nullptr); // deletes it
        m_effect = nullptr;
    } else {
        if (!m_effect) {
            m_effect = new CardTransitionEffect(m_card);
            m_card->setGraphicsEffect(m_effect);
        }
        m_effect->setTransition(cardScale(), cardOffset(), cardOpacity());
    }
    update();
}

void ProjectVideoOverlay::finishMotion()
{
    // Once the animation has stopped, isAnimating is false, so this call can find the card at rest
    // and remove the effect.
    setExpansion(m_expansion);
}

void ProjectVideoOverlay::logicallyComplete()
{
    // std::exchange clears the pending completion, so a second signal for the same motion does
    // nothing.
    const Completion completion = std::exchange(m_completion, Completion::none);
    switch (completion) {
    case Completion::none:
        break;
    case Completion::presented:
        // A close that began during the opening wins: playback does not start.
        if (m_isExpanded && !m_isClosing) {
            m_playbackRequested = true;
            m_videoView->setPlaysVideo(true);
            m_closeButton->setFocus(Qt::OtherFocusReason);
            emit playbackRequestedChanged(true);
        }
        break;
    case Completion::closed:
        // m_dismissed guarantees that onDismiss is queued at most once, even if the closed
        // completion is reached again.
        if (!m_dismissed) {
            m_dismissed = true;
            // The player and its pipeline go with the demo, whatever the host does with the overlay.
            m_videoView->releasePlayer();
            // From the event loop: the host removes (deletes) the overlay in onDismiss, and this runs inside
            // one of the overlay's own animations.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The callback is copied before the call, so it stays alive if calling it
                    // destroys the overlay and m_onDismiss along with it.
                    const auto dismiss = m_onDismiss;
                    if (dismiss)
                        dismiss();
                },
                Qt::QueuedConnection);
        }
        break;
    }
}

void ProjectVideoOverlay::coverFrameCorners()
{
    DismissiblePlayerView *surface = m_videoView->playerView();
    // Nothing is done without a surface, or when this frame view already has an underlay.
    if (!surface || surface->frameView()->hasUnderlay())
        return;
    // Behind the frames lie the card's opaque material and the video view's own backdrop: with them
    // painted into its corners, the frame view is opaque and a frame repaints nothing beneath it.
    VideoFrameView *frames = surface->frameView();
    frames->setUnderlay([this, frames](QPainter &painter) {
        painter.fillRect(frames->rect(), Theme::cardBackground(m_card->palette()));
        // In full screen the surface is a window of its own, with square corners.
        if (frames->window() != m_videoView->window())
            return;
        // The frame view's position in the video view's coordinates selects the part of the video
        // view's rounded backdrop that lies behind the frames.
        const QPoint origin = frames->mapTo(m_videoView, QPoint());
        m_videoView->render(&painter, QPoint(), QRegion(QRect(origin, frames->size())), {});
    });
}

void ProjectVideoOverlay::updateCardInteraction()
{
    // The card takes the mouse only while open and not closing; otherwise clicks over it reach the
    // overlay, whose mousePressEvent closes the demo.
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents, !(m_isExpanded && !m_isClosing));
}

void ProjectVideoOverlay::layoutCard()
{
    const int width = int(std::lround(cardWidth()));
    m_card->setFixedWidth(width);
    // The height follows from the card's layout for the fixed width; a −1 (no preference) is
    // clamped to 0.
    const int height = std::max(m_card->heightForWidth(width), 0);
    m_card->setFixedHeight(height);
    // The card sits centred and untransformed; the effect and cardTransform apply the scale and
    // offset only when painting.
    m_card->move((this->width() - width) / 2, (this->height() - height) / 2);
    // m_shadow is cleared after each layout, before the next paint asks it for an image of the
    // card's size.
    m_shadow.clear();
}

QTransform ProjectVideoOverlay::cardTransform(const QPointF &centre) const
{
    const qreal scale = cardScale();
    const QPointF offset = cardOffset();
    // Moves the card's centre to the origin, scales about it, then moves it back plus the offset.
    // The card's transition effect takes the same scale and offset, so the shadow follows the
    // card.
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(scale, scale) *
           QTransform::fromTranslate(centre.x() + offset.x(), centre.y() + offset.y());
}

void ProjectVideoOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal backdrop = backdropOpacity();
    if (backdrop > 0)
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(backdrop)));

    const qreal opacity = cardOpacity();
    if (opacity <= 0 || m_card->size().isEmpty())
        return;
    const QImage &shadow = m_shadow.imageFor(m_card->size());
    const QRectF card(m_card->geometry());
    // The shadow image is larger than the card; the margin centres it under the card, and the
    // image is then shifted down by shadowOffsetY.
    const QPointF margin((shadow.width() - card.width()) / 2, (shadow.height() - card.height()) / 2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    painter.setTransform(cardTransform(card.center()));
    painter.drawImage(card.topLeft() - margin + QPointF(0, shadowOffsetY), shadow);
}

void ProjectVideoOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Raises the overlay above its siblings so it covers them; hideContentBeneath then hides those
    // siblings from assistive technologies.
    raise();
    hideContentBeneath();
    // Only the first showing takes focus and starts the opening; a later show skips this.
    if (!m_presented) {
        setFocus(Qt::OtherFocusReason);
        present();
    }
}

void ProjectVideoOverlay::hideEvent(QHideEvent *event)
{
    restoreContentBeneath();
    QWidget::hideEvent(event);
}

void ProjectVideoOverlay::hideContentBeneath()
{
    if (!parentWidget())
        return;
    // Only the parent's direct child widgets are hidden. Widgets that are already hidden are
    // skipped and not recorded, so restoring leaves them hidden.
    for (QObject *child : parentWidget()->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == this || widget->isWindow() || isHiddenFromAccessibility(widget))
            continue;
        setHiddenFromAccessibility(widget, true);
        m_hiddenBeneath.append(widget);
    }
}

void ProjectVideoOverlay::restoreContentBeneath()
{
    // The list is emptied as it is read, so a second call (hide, then destruction) does nothing,
    // and QPointer skips widgets deleted meanwhile.
    for (const QPointer<QWidget> &widget : std::exchange(m_hiddenBeneath, {})) {
        if (widget)
            setHiddenFromAccessibility(widget, false);
    }
}

void ProjectVideoOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

bool ProjectVideoOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // setAvailableSize ignores an unchanged size, so only real resizes re-lay out the card.
        setAvailableSize(QSizeF(parentWidget()->size()));
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectVideoOverlay::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & blockingModifiers);
    bool exitCommand = event->key() == Qt::Key_Escape && plain;
#ifdef Q_OS_MACOS
    // Command-period, the other exit command.
    exitCommand = exitCommand || (event->key() == Qt::Key_Period &&
                                  (event->modifiers() & blockingModifiers) == Qt::ControlModifier);
#endif
    if (exitCommand) {
        event->accept();
        closeDemo();
        return;
    }
    // Keys stop here: nothing below the overlay reacts while it is shown.
    QWidget::keyPressEvent(event);
    // Accepting after the base class stops the key from propagating to the parent.
    event->accept();
}

void ProjectVideoOverlay::mousePressEvent(QMouseEvent *event)
{
    // Only clicks outside the card reach the overlay itself: the backdrop closes the demo.
    event->accept();
    // Every button is swallowed, but only the left button closes the demo.
    if (event->button() == Qt::LeftButton)
        closeDemo();
}

void ProjectVideoOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ProjectVideoOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ProjectVideoOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void ProjectVideoOverlay::closeEvent(QCloseEvent *event)
{
    // QWidget::close() on the overlay animates it away; the host removes it in onDismiss.
    event->ignore();
    closeDemo();
}

bool ProjectVideoOverlay::focusNextPrevChild(bool next)
{
    // Tab cycles through the overlay's own controls only.
    QList<QWidget *> chain;
    // Walks the focus chain from the overlay back round to itself, keeping its visible, enabled,
    // tab-focusable descendants in the same window.
    for (QWidget *widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->window() == window() && widget->isVisibleTo(this) &&
            widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
            chain << widget;
    }
    // Returning true even with no candidate stops Qt from moving focus outside the overlay.
    if (chain.isEmpty())
        return true;
    const qsizetype current = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    qsizetype target = 0;
    if (current < 0)
        target = next ? 0 : count - 1;
    else
        target = next ? (current + 1) % count : (current - 1 + count) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
