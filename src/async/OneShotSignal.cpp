/*
 * Keeps the fired flag and the parked wake functions in one shared State, so copies of the signal
 * and suspended waiters all see the same signal. fire() calls each waiter's wake, and Suspend then
 * resumes that waiter later from the event loop.
 */
#include "async/OneShotSignal.h"

#include "async/Suspend.h"

#include <map>

namespace async {

struct OneShotSignal::State {
    bool fired = false;
    int nextId = 0;
    std::map<int, Suspend::Wake> waiters;
};

OneShotSignal::OneShotSignal() : m_state(std::make_shared<State>()) {}

void OneShotSignal::fire()
{
    if (m_state->fired)
        return;
    m_state->fired = true;
    // Taking the map out first leaves nothing for the waiters' guards to erase when they later
    // resume.
    auto waiters = std::move(m_state->waiters);
    // A moved-from map is only valid but unspecified; clear() makes sure it is empty.
    m_state->waiters.clear();
    for (auto &[id, wake] : waiters)
        wake();
}

bool OneShotSignal::isFired() const
{
    return m_state->fired;
}

int OneShotSignal::waiterCount() const
{
    return int(m_state->waiters.size());
}

QCoro::Task<void> OneShotSignal::wait(std::stop_token token) const
{
    auto state = m_state;
    if (state->fired)
        co_return;
    Suspend suspend(token, [state](Suspend::Wake wake) {
        // Ids only grow, so each guard erases exactly its own entry, even after other waiters have
        // left.
        const int id = state->nextId++;
        state->waiters.emplace(id, std::move(wake));
        // Released when the waiter resumes: forget the wake if fire() has not taken it.
        return std::shared_ptr<void>(nullptr, [state, id](void *) { state->waiters.erase(id); });
    });
    co_await suspend;
}

} // namespace async
