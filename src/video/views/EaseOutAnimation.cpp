/*
 * Eases a value from wherever it stands towards a target along a cubic ease-out curve, emitting
 * each step; finishing or an unchanged target signals logical completion.
 */
#include "video/views/EaseOutAnimation.h"

#include <QPointF>

#include <algorithm>

// The duration is at least 1 ms, so the progress division never divides by zero.
EaseOutAnimation::EaseOutAnimation(int durationMs, QObject *parent)
    : QAbstractAnimation(parent), m_duration(std::max(durationMs, 1)), m_curve(QEasingCurve::BezierSpline)
{
    m_curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    connect(this, &QAbstractAnimation::finished, this, &EaseOutAnimation::logicallyComplete);
}

void EaseOutAnimation::setValue(qreal value)
{
    stop();
    m_value = m_from = m_to = value;
    emit valueChanged(m_value);
}

void EaseOutAnimation::animateTo(qreal target)
{
    stop();
    m_from = m_value;
    m_to = target;
    if (m_from == m_to) {
        emit logicallyComplete();
        return;
    }
    start();
}

void EaseOutAnimation::updateCurrentTime(int currentTime)
{
    const qreal progress = m_curve.valueForProgress(std::clamp(qreal(currentTime) / m_duration, 0.0, 1.0));
    // The final tick lands exactly on the target instead of a curve value.
    m_value = currentTime >= m_duration ? m_to : m_from + (m_to - m_from) * progress;
    emit valueChanged(m_value);
}
