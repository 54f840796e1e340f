#pragma once

#include <QAbstractAnimation>

// A damped spring that moves one value to a target, as a running animation (duration -1) that integrates
// the spring on every tick: mass 1, stiffness (2π / response)², damping 4π · dampingFraction / response.
// Retargeting while running keeps the current velocity, so a reversed motion turns smoothly.
//
// logicallyComplete() is emitted once per target, the first time the remaining distance falls below 1 % of
// the travel (for response 0.38 s and damping 0.86 after about 0.28 s); the animation then goes on until
// the spring has settled (about 0.55 s), snaps to the target and stops (finished()). The simulated time is
// the animation's current time, so tests can step it with pause() and setCurrentTime().
class SpringAnimation : public QAbstractAnimation {
    Q_OBJECT

public:
    explicit SpringAnimation(qreal response = 0.38, qreal dampingFraction = 0.86, QObject *parent = nullptr);

    qreal response() const { return m_response; }
    qreal dampingFraction() const { return m_dampingFraction; }
    qreal stiffness() const { return m_stiffness; }
    qreal damping() const { return m_damping; }

    qreal value() const { return m_value; }
    qreal velocity() const { return m_velocity; }
    qreal target() const { return m_target; }
    bool isLogicallyComplete() const { return m_logicallyComplete; }

    // Places the value without animating (stops a running motion).
    void setValue(qreal value);
    // Starts moving towards `target` from the current value and velocity. When the value already rests
    // there, logicallyComplete() is emitted at once and nothing runs.
    void animateTo(qreal target);

    int duration() const override { return -1; }

signals:
    void valueChanged(qreal value);
    void logicallyComplete();

protected:
    void updateCurrentTime(int currentTime) override;
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    // Advances the spring by `seconds` of simulated time, in small fixed steps.
    void advance(qreal seconds);
    bool isSettled() const;

    qreal m_response;
    qreal m_dampingFraction;
    qreal m_stiffness;
    qreal m_damping;
    qreal m_value = 0;
    qreal m_velocity = 0;
    qreal m_target = 0;
    qreal m_travel = 0;
    bool m_logicallyComplete = true;
    int m_lastTime = 0;
};
