#pragma once

#include "async/OneShotSignal.h"
#include "async/Sleep.h"

#include <QList>

#include <chrono>

// An injectable sleep that never waits for real time: each call records its duration and waits
// until wakeAll(), or throws CancellationError as soon as its token is stopped.
class ScriptedSleep {
public:
    async::SleepFunction function();

    QList<std::chrono::milliseconds> durations() const { return m_durations; }
    // Calls currently waiting.
    int waitingCount() const;
    void wakeAll();

private:
    QList<std::chrono::milliseconds> m_durations;
    QList<async::OneShotSignal> m_pending;
};
