#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <stop_token>

namespace async {

// A single-use wake-up: fire() wakes every waiter, now and later. Copies share one state, so a
// waiter keeps the signal alive while it waits. Main thread only.
class OneShotSignal {
public:
    OneShotSignal();

    void fire();
    bool isFired() const;

    // Returns when the signal has fired or stop is requested on the token. Never throws; callers
    // test the token afterwards.
    QCoro::Task<void> wait(std::stop_token token) const;

    // Number of coroutines currently suspended in wait().
    int waiterCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace async
