#pragma once

#include <QAbstractAnimation>
#include <QEasingCurve>

// The motion of a SpringAnimation with reduce motion on: a short ease-out (the standard cubic curve 0, 0,
// 0.58, 1) of the value to the target, logically complete when it ends. Retargeting starts a new ease-out
// from the current value.
class EaseOutAnimation : public QAbstractAnimation {
    Q_OBJECT

public:
    explicit EaseOutAnimation(int durationMs = 150, QObject *parent = nullptr);

    qreal value() const { return m_value; }
    qreal target() const { return m_to; }

    void setValue(qreal value);
    void animateTo(qreal target);

    int duration() const override { return m_duration; }

signals:
    void valueChanged(qreal value);
    void logicallyComplete();

protected:
    void updateCurrentTime(int currentTime) override;

private:
    int m_duration;
    QEasingCurve m_curve;
    qreal m_value = 0;
    qreal m_from = 0;
    qreal m_to = 0;
};
