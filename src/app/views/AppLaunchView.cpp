/*
 * Runs the launch sequence as a coroutine held by m_sequence. The first non-spontaneous show
 * starts it, and each reduce-motion change starts it again with the new setting. The coroutine
 * animates m_statePulse to 1 and back to 0, waiting between steps, and then calls finish, which
 * runs onFinish once. updateShownPulse derives the drawn pulse from m_statePulse and the setting.
 */
#include "app/views/AppLaunchView.h"

#include "async/Sleep.h"
#include "style/AppBrand.h"

#include <QShowEvent>

AppLaunchView::AppLaunchView(std::function<void()> onFinish, MotionSetting *motion, QWidget *parent)
    : BrandLogoArtwork(parent), m_onFinish(std::move(onFinish)), m_motion(motion)
{
    setObjectName(QStringLiteral("appLaunchView"));
    setAccessibleName(tr("Opening %1").arg(AppBrand::name));

    m_pulseAnimation.setDuration(int(pulseDuration.count()));
    m_pulseAnimation.setEasingCurve(easeInOutCurve());
    connect(&m_pulseAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setStatePulse(value.toReal()); });

    if (m_motion) {
        connect(m_motion, &MotionSetting::reduceMotionChanged, this, [this] {
            updateShownPulse();
            if (m_started)
                startSequence();
        });
    }
    updateShownPulse();
}

void AppLaunchView::showEvent(QShowEvent *event)
{
    BrandLogoArtwork::showEvent(event);
    // Spontaneous shows come from the window system, for example on restoring a minimised window;
    // only the first show made by the application starts the sequence.
    if (!m_started && !event->spontaneous()) {
        m_started = true;
        startSequence();
    }
}

void AppLaunchView::startSequence()
{
    // Once finished, a reduce-motion change starts no new sequence.
    if (m_finished)
        return;
    // Read once and captured, so a running sequence keeps its setting; a later change starts a new
    // sequence instead.
    const bool reduceMotion = m_motion && m_motion->reduceMotion();
    m_sequence.start(reduceMotion, [this, reduceMotion](std::stop_token token) {
        return runSequence(reduceMotion, std::move(token));
    });
}

QCoro::Task<void> AppLaunchView::runSequence(bool reduceMotion, std::stop_token token)
{
    // The view may be gone when a wait ends: it stops this sequence when it is destroyed, and the guard
    // catches a resumption that was already on its way.
    QPointer<AppLaunchView> self(this);
    if (!reduceMotion) {
        animatePulse(1);
        co_await async::sleepFor(peakWait, token);
        // After the second wait only the view is checked here, because the token check below
        // covers both paths.
        if (!self || token.stop_requested())
            co_return;
        animatePulse(0);
        co_await async::sleepFor(settleWait, token);
        if (!self)
            co_return;
    }
    // The reduce-motion path reaches this check without any wait.
    if (token.stop_requested())
        co_return;
    finish();
}

void AppLaunchView::animatePulse(qreal target)
{
    m_pulseAnimation.stop();
    // Starts from the current value, so a settle that begins mid-swell continues from there (for
    // example from 0.8 down to 0).
    m_pulseAnimation.setStartValue(m_statePulse);
    m_pulseAnimation.setEndValue(target);
    m_pulseAnimation.start();
}

void AppLaunchView::setStatePulse(qreal pulse)
{
    m_statePulse = pulse;
    updateShownPulse();
}

void AppLaunchView::updateShownPulse()
{
    const bool reduceMotion = m_motion && m_motion->reduceMotion();
    // With reduce motion the picture stays at 0, even while an animation already under way keeps
    // changing m_statePulse.
    setPulse(reduceMotion ? 0 : m_statePulse);
}

void AppLaunchView::finish()
{
    // This guard keeps onFinish to at most one call.
    if (m_finished)
        return;
    m_finished = true;
    if (m_onFinish)
        m_onFinish();
}
