/*
 * Builds the welcome screen as one vertical stack: the brand artwork, a centred block with the
 * title and subtitle, a flexible gap, and a row of two buttons. The artwork's maximum height and
 * the text block's width are worked out from the widget's own size, once at construction and again
 * on each resize. A looping sequential animation drives the artwork's "pulse" property up to 1 and
 * back to 0. updatePulse starts or stops that loop whenever the animate flag, the reduce-motion
 * setting or the scene phase changes.
 */
#include "app/views/OnboardingView.h"

#include "style/AppButtonStyle.h"
#include "style/BrandLogoArtwork.h"
#include "style/Theme.h"
#include "widgets/AccessibleHeading.h"
#include "widgets/LineSpacedLabel.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

OnboardingView::OnboardingView(bool animatesArtwork, std::function<void()> onFinish, MotionSetting *motion,
                               QUrl website, QWidget *parent)
    : QWidget(parent), m_animatesArtwork(animatesArtwork), m_onFinish(std::move(onFinish)), m_motion(motion),
      m_artwork(new BrandLogoArtwork(this)),
      m_subtitle(new LineSpacedLabel(tr("Explore the apps I’ve built, see them in action,") +
                                         QLatin1Char('\n') + tr("and discover the ideas behind them."),
                                     4, this)),
      m_visitWebsite(new QPushButton(tr("Visit Website"), this)),
      m_exploreProjects(new QPushButton(tr("Explore Projects"), this))
{
    setObjectName(QStringLiteral("onboardingView"));
    Theme::applySurface(this, Surface::window);

    m_artwork->setObjectName(QStringLiteral("onboardingArtwork"));
    m_artwork->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_artwork->setMinimumSize(0, 0);

    auto *title = new QLabel(tr("Meet Velmora"), this);
    title->setObjectName(QStringLiteral("onboardingTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Theme::font(40, QFont::DemiBold));
    Theme::applyForeground(title, Foreground::primary);
    markAccessibleHeading(title);

    m_subtitle->setObjectName(QStringLiteral("onboardingSubtitle"));
    m_subtitle->setAlignment(Qt::AlignHCenter);
    Theme::applyTextStyle(m_subtitle, TextStyle::title3, Foreground::secondary);

    // The text part: at most 600 points wide, 36 points below the picture, 32 points from the sides.
    m_text = new QWidget(this);
    m_text->setObjectName(QStringLiteral("onboardingText"));
    auto *textLayout = new QVBoxLayout(m_text);
    textLayout->setContentsMargins(textSidePadding, 36, textSidePadding, 0);
    textLayout->setSpacing(16);
    textLayout->addWidget(title);
    textLayout->addWidget(m_subtitle);

    m_visitWebsite->setObjectName(QStringLiteral("visitWebsiteButton"));
    appButtonStyle(m_visitWebsite, AppButtonStyle::secondary);
    // The URL is moved into the lambda, so the view keeps no copy of it and every click opens that
    // same address.
    connect(m_visitWebsite, &QPushButton::clicked, this,
            [website = std::move(website)] { QDesktopServices::openUrl(website); });

    m_exploreProjects->setObjectName(QStringLiteral("exploreProjectsButton"));
    m_exploreProjects->setDefault(true);
    appButtonStyle(m_exploreProjects, AppButtonStyle::primary);
    connect(m_exploreProjects, &QPushButton::clicked, this, [this] {
        // An empty std::function is allowed here; in that case the button does nothing.
        if (m_onFinish)
            m_onFinish();
    });
    // Return (and Enter on the keypad) is the default action of the screen, wherever the focus is.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // A window shortcut fires while any widget of this window has the focus, not only while
        // this view does.
        shortcut->setContext(Qt::WindowShortcut);
        // Going through click() rather than m_onFinish means the button's clicked signal runs the
        // handler above, and a disabled button ignores the key.
        connect(shortcut, &QShortcut::activated, m_exploreProjects, &QPushButton::click);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(28, 0, 28, 28);
    buttons->addWidget(m_visitWebsite, 0, Qt::AlignVCenter);
    buttons->addWidget(m_exploreProjects, 0, Qt::AlignVCenter);

    // One vertical stack without spacing. The picture grows first (up to its height, set from the
    // available height); the flexible space of at least 24 points takes the rest and pushes the buttons
    // to the bottom.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Stretch 1 gives the artwork all the extra height, up to the maximum that updateSizes sets.
    stack->addWidget(m_artwork, 1);
    stack->addWidget(m_text, 0, Qt::AlignHCenter);
    stack->addSpacerItem(new QSpacerItem(0, 24, QSizePolicy::Minimum, QSizePolicy::Expanding));
    stack->addLayout(buttons);
    stack->setAlignment(buttons, Qt::AlignHCenter);
    // Sizes the parts for the construction-time size, before any resize event has arrived.
    updateSizes();

    // Neither animation has a start value, so each one starts from the property's current value.
    // The first runs 0 → 1 and the second 1 → 0, so one loop lasts 3.6 seconds.
    for (const qreal target : {1.0, 0.0}) {
        auto *change = new QPropertyAnimation(m_artwork, "pulse", &m_pulse);
        change->setEndValue(target);
        change->setDuration(pulseChangeMilliseconds);
        change->setEasingCurve(easeInOutCurve());
        m_pulse.addAnimation(change);
    }
    // A loop count of -1 repeats the loop until stop() is called.
    m_pulse.setLoopCount(-1);

    // Must exist before the first updatePulse call below, which reads its phase.
    m_scenePhase = std::make_unique<ScenePhaseTracker>(this);
    connect(m_scenePhase.get(), &ScenePhaseTracker::phaseChanged, this, &OnboardingView::updatePulse);
    if (m_motion)
        connect(m_motion, &MotionSetting::reduceMotionChanged, this, &OnboardingView::updatePulse);
    // Sets the starting state: it pulses only if all three conditions already hold.
    updatePulse();
}

int OnboardingView::pictureHeight(int availableHeight)
{
    // Integer halving, then clamping. For example, 720 gives 360, 601 gives 300, 1000 gives 500
    // clamped to 420, and a negative height gives 0.
    return std::clamp(availableHeight / 2, 0, maximumPictureHeight);
}

void OnboardingView::setAnimatesArtwork(bool animates)
{
    // Returns early so an unchanged flag does not rerun updatePulse.
    if (m_animatesArtwork == animates)
        return;
    m_animatesArtwork = animates;
    updatePulse();
}

bool OnboardingView::isPulsing() const
{
    // Only a running animation counts as pulsing; a stopped or paused one does not.
    return m_pulse.state() == QAbstractAnimation::Running;
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Recomputes the caps before the layout uses them. For example, a 720-point-high, 1060-wide
    // view gets a 360-point artwork and a 664-point text block.
    updateSizes();
    // Lay out again at once with the new sizes rather than one event later.
    layout()->activate();
}

void OnboardingView::updateSizes()
{
    m_artwork->setMaximumHeight(pictureHeight(height()));
    // The text part spans the width, up to 600 points of text plus its side padding.
    m_text->setFixedWidth(std::min(width(), maximumTextWidth + 2 * textSidePadding));
}

void OnboardingView::updatePulse()
{
    // A null motion setting counts as reduce motion off.
    const bool pulses = m_animatesArtwork && !(m_motion && m_motion->reduceMotion()) &&
                        m_scenePhase->phase() == ScenePhase::active;
    // Comparing with the running state makes repeated calls with the same outcome do nothing, so a
    // running pulse is not restarted midway.
    if (pulses == isPulsing())
        return;
    if (pulses) {
        // Resets the property to 0 before starting, so the first animation rises from rest.
        m_artwork->setPulse(0);
        m_pulse.start();
    } else {
        m_pulse.stop();
        // After stopping, resets the property to 0 so the picture stays at rest instead of
        // freezing wherever the stop caught it.
        m_artwork->setPulse(0);
    }
}
