#pragma once

#include "projects/Project.h"
#include "video/views/CardShadow.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>

class CardTransitionEffect;
class MotionSetting;
class ProjectVideoView;
class QToolButton;
class QVariantAnimation;
class SpringAnimation;
class VideoCaching;

// Plays a project's demo in a card that grows out of the button that opened it, over a darkened window,
// and shrinks back into it when closed. The overlay covers its parent (and follows its size), takes every
// click and key meant for what lies below, and keeps keyboard focus inside itself.
//
// Opening runs on show: the card animates from the source button (scaled to collapsedScale, centred on the
// button, transparent) to the centre at full size; only when that motion is logically complete does the
// video start playing and the close button take focus. Closing (Escape, the close button, a click on the
// backdrop, QWidget::close(), Escape on the player) pauses the video at once, animates back and then calls
// onDismiss exactly once, from the event loop, so the host may delete the overlay right there. The motion is
// a spring (response 0.38 s, damping 0.86); with reduce motion the card neither moves nor scales and only
// fades, over 0.15 s.
//
// The video's preparation starts as soon as the overlay is shown, during the opening.
//
// For assistive technologies the overlay is a modal dialog named after the video, its title a heading;
// while it is shown, everything beneath it in its parent is hidden from them.
class ProjectVideoOverlay : public QWidget {
    Q_OBJECT

public:
    // `sourceFrame`: the demo button's rectangle in the parent's coordinates, or an empty rectangle when no
    // button reported one. `cache`: the video cache the player prepares the demo in; it must outlive the
    // overlay. `motion`: the reduce-motion setting the overlay follows; null: full motion.
    ProjectVideoOverlay(const ProjectVideo &video, QRectF sourceFrame, QSizeF availableSize,
                        std::function<void()> onDismiss, VideoCaching &cache, MotionSetting *motion,
                        QWidget *parent = nullptr);
    ~ProjectVideoOverlay() override;

    // The card's width for an area: the smallest of max(W − 64, 280), max(H − 160, 120) · 16/9 + 40 and 900.
    static qreal cardWidth(const QSizeF &availableSize);
    // The scale the card starts from and returns to: 0.85 without a source frame, otherwise the frame's
    // width over the card width, limited to 0.08 … 0.35.
    static qreal collapsedScale(const QRectF &sourceFrame, qreal cardWidth);

    const ProjectVideo &video() const { return m_video; }
    QRectF sourceFrame() const { return m_sourceFrame; }
    QSizeF availableSize() const { return m_availableSize; }
    void setAvailableSize(const QSizeF &size);
    qreal cardWidth() const { return cardWidth(m_availableSize); }
    qreal collapsedScale() const { return collapsedScale(m_sourceFrame, cardWidth()); }

    // Follows the reduce-motion setting: a change applies at once, also to a motion under way, which goes on
    // from where the card is with the other curve.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);

    bool isExpanded() const { return m_isExpanded; }
    bool isClosing() const { return m_isClosing; }
    bool playbackRequested() const { return m_playbackRequested; }
    // Whether the card is still moving (the motion goes on for a while after it is logically complete).
    bool isAnimating() const;

    // The card's transition right now: progress (0 collapsed, 1 open; a spring may overshoot slightly),
    // scale about its centre, offset of its centre, opacity, and the backdrop's opacity.
    qreal expansion() const { return m_expansion; }
    qreal cardScale() const;
    QPointF cardOffset() const;
    qreal cardOpacity() const;
    qreal backdropOpacity() const;

    QWidget *card() const { return m_card; }
    ProjectVideoView *videoView() const { return m_videoView; }
    QToolButton *closeButton() const { return m_closeButton; }

public slots:
    void present();
    void closeDemo();

signals:
    void playbackRequestedChanged(bool playbackRequested);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Completion { none, presented, closed };

    void animateExpansion(qreal target, Completion completion);
    void setExpansion(qreal value);
    void finishMotion();
    void logicallyComplete();
    void updateCardInteraction();
    // Gives the frame view of a new player surface what lies beneath it, so that it paints opaquely.
    void coverFrameCorners();
    // Hides the parent's other children from assistive technologies while the overlay is shown, and
    // brings back those it hid.
    void hideContentBeneath();
    void restoreContentBeneath();
    void layoutCard();
    QTransform cardTransform(const QPointF &centre) const;

    const ProjectVideo m_video;
    const QRectF m_sourceFrame;
    QSizeF m_availableSize;
    std::function<void()> m_onDismiss;
    bool m_reduceMotion;

    bool m_isExpanded = false;
    bool m_isClosing = false;
    bool m_playbackRequested = false;
    bool m_presented = false;
    bool m_dismissed = false;
    qreal m_expansion = 0;
    Completion m_completion = Completion::none;

    QWidget *m_card;
    CardTransitionEffect *m_effect = nullptr; // on the card while it moves or fades, none at rest
    QToolButton *m_closeButton;
    ProjectVideoView *m_videoView;
    SpringAnimation *m_spring;
    QVariantAnimation *m_fade;
    QList<QPointer<QWidget>> m_hiddenBeneath;
    CardShadow m_shadow;
};
