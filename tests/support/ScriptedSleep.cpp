#include "ScriptedSleep.h"

#include "async/Failure.h"

async::SleepFunction ScriptedSleep::function()
{
    return [this](std::chrono::milliseconds duration, std::stop_token token) -> QCoro::Task<void> {
        // Captures are copied into locals before the first suspension: the lambda object may be gone
        // when the coroutine resumes.
        ScriptedSleep *self = this;
        if (token.stop_requested())
            throw CancellationError();
        self->m_durations.append(duration);
        const async::OneShotSignal signal;
        self->m_pending.append(signal);
        co_await signal.wait(token);
        if (token.stop_requested())
            throw CancellationError();
    };
}

int ScriptedSleep::waitingCount() const
{
    int count = 0;
    for (const auto &signal : m_pending)
        count += signal.waiterCount();
    return count;
}

void ScriptedSleep::wakeAll()
{
    auto pending = std::exchange(m_pending, {});
    for (auto &signal : pending)
        signal.fire();
}
