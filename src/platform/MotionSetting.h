#pragma once

#include <QEasingCurve>
#include <QObject>

// The user's reduce-motion preference as an observable value, so that views can react when it changes
// while they are shown. The application makes one at start-up from the platform's setting
// (MotionPreference, overridable with DUVAZUDA_REDUCE_MOTION) and hands it to its views; tests give views
// an instance of their own.
class MotionSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    explicit MotionSetting(bool reduceMotion, QObject *parent = nullptr);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);

signals:
    void reduceMotionChanged(bool reduceMotion);

private:
    bool m_reduceMotion;
};

// The standard ease-in-ease-out timing curve (cubic Bézier 0.42, 0, 0.58, 1).
QEasingCurve easeInOutCurve();
// The standard ease-out timing curve (cubic Bézier 0, 0, 0.58, 1).
QEasingCurve easeOutCurve();
