/*
 * Holds the observable reduce-motion flag and builds the two Bézier timing curves.
 */
#include "platform/MotionSetting.h"

#include <QPointF>

MotionSetting::MotionSetting(bool reduceMotion, QObject *parent)
    : QObject(parent), m_reduceMotion(reduceMotion)
{
}

void MotionSetting::setReduceMotion(bool reduceMotion)
{
    // Setting the current value emits nothing, so listeners react only to real changes.
    if (m_reduceMotion == reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged(reduceMotion);
}

namespace {

QEasingCurve cubicBezier(QPointF first, QPointF second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment runs from (0, 0) to (1, 1); only the two control points differ between the
    // curves.
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

} // namespace

QEasingCurve easeInOutCurve()
{
    return cubicBezier({0.42, 0}, {0.58, 1});
}

QEasingCurve easeOutCurve()
{
    return cubicBezier({0, 0}, {0.58, 1});
}
