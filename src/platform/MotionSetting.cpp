#include "platform/MotionSetting.h"

#include "platform/MotionPreference.h"

#include <QCoreApplication>
#include <QPointF>
#include <QPointer>

MotionSetting::MotionSetting(bool reduceMotion, QObject *parent)
    : QObject(parent), m_reduceMotion(reduceMotion)
{
}

MotionSetting *MotionSetting::shared()
{
    static QPointer<MotionSetting> setting;
    if (!setting)
        setting = new MotionSetting(MotionPreference::reduceMotion(), QCoreApplication::instance());
    return setting;
}

void MotionSetting::setReduceMotion(bool reduceMotion)
{
    if (m_reduceMotion == reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged(reduceMotion);
}

namespace {

QEasingCurve cubicBezier(QPointF first, QPointF second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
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
