#include "video/views/SpringAnimation.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Integration step of the spring: small enough to be stable and smooth for stiff springs.
constexpr qreal stepSeconds = 1.0 / 480.0;
// A stalled event loop must not make one tick simulate an arbitrarily long time.
constexpr qreal longestTick = 0.25;
// Remaining distance, as a fraction of the travel, that counts as "logically complete" ...
constexpr qreal logicalFraction = 0.01;
// ... and the distance and speed (per second, as fractions of the travel) that count as settled.
constexpr qreal settledFraction = 0.0005;
constexpr qreal settledSpeedFraction = 0.02;

} // namespace

SpringAnimation::SpringAnimation(qreal response, qreal dampingFraction, QObject *parent)
    : QAbstractAnimation(parent), m_response(std::max<qreal>(response, 0.001)),
      m_dampingFraction(std::max<qreal>(dampingFraction, 0)),
      m_stiffness(std::pow(2 * std::numbers::pi / m_response, 2)),
      m_damping(4 * std::numbers::pi * m_dampingFraction / m_response)
{
}

void SpringAnimation::setValue(qreal value)
{
    stop();
    m_value = value;
    m_target = value;
    m_velocity = 0;
    m_travel = 0;
    m_logicallyComplete = true;
    emit valueChanged(m_value);
}

void SpringAnimation::animateTo(qreal target)
{
    m_target = target;
    m_travel = std::abs(target - m_value);
    m_logicallyComplete = false;
    if (m_travel == 0 && m_velocity == 0) {
        stop();
        m_logicallyComplete = true;
        emit logicallyComplete();
        return;
    }
    if (state() == Stopped)
        start();
    else if (state() == Paused)
        resume();
}

void SpringAnimation::advance(qreal seconds)
{
    qreal remaining = std::clamp<qreal>(seconds, 0, longestTick);
    while (remaining > 0) {
        const qreal h = std::min(stepSeconds, remaining);
        // Semi-implicit Euler: the velocity first, then the position with the new velocity.
        const qreal acceleration = -m_stiffness * (m_value - m_target) - m_damping * m_velocity;
        m_velocity += acceleration * h;
        m_value += m_velocity * h;
        remaining -= h;
    }
}

bool SpringAnimation::isSettled() const
{
    const qreal scale = std::max<qreal>(m_travel, 1e-3);
    return std::abs(m_value - m_target) < settledFraction * scale &&
           std::abs(m_velocity) < settledSpeedFraction * scale;
}

void SpringAnimation::updateCurrentTime(int currentTime)
{
    const qreal seconds = (currentTime - m_lastTime) / 1000.0;
    m_lastTime = currentTime;
    if (seconds <= 0)
        return;
    advance(seconds);

    const bool settled = isSettled();
    if (settled) {
        m_value = m_target;
        m_velocity = 0;
    }
    emit valueChanged(m_value);
    if (!m_logicallyComplete && std::abs(m_value - m_target) < logicalFraction * m_travel) {
        m_logicallyComplete = true;
        emit logicallyComplete();
    }
    if (settled)
        stop();
}

void SpringAnimation::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    if (newState == Running && oldState == Stopped)
        m_lastTime = 0;
}
