/*
 * Keeps, per client, the times of its admitted requests inside a 60 000 ms window. admit drops
 * that client's times that have left the window and records the current time while fewer than the
 * limit remain; otherwise it works out the wait from the oldest time still in the window. Before
 * each lookup, admit calls forgetIdleClients, which sweeps the whole table at most once per
 * window.
 */
#include "RateLimiter.h"

#include <algorithm>

namespace {
constexpr qint64 windowMs = 60 * 1000;
}

RateLimiter::RateLimiter(int requestsPerMinute, std::function<qint64()> clock)
    : m_limit(requestsPerMinute), m_clock(std::move(clock))
{
    m_elapsed.start();
    if (!m_clock)
        m_clock = [this] { return m_elapsed.elapsed(); };
    m_lastSweep = m_clock();
}

void RateLimiter::forgetIdleClients(qint64 now)
{
    if (now - m_lastSweep < windowMs)
        return;
    m_lastSweep = now;
    // The newest admission is the last one; a client whose newest has left the window is idle.
    m_admitted.removeIf([now](const auto &entry) {
        const std::deque<qint64> &times = entry.value();
        return times.empty() || now - times.back() >= windowMs;
    });
}

std::optional<int> RateLimiter::admit(const QString &client)
{
    if (m_limit <= 0)
        return std::nullopt;

    const qint64 now = m_clock();
    forgetIdleClients(now);
    auto &times = m_admitted[client];
    while (!times.empty() && now - times.front() >= windowMs)
        times.pop_front();

    if (qsizetype(times.size()) < m_limit) {
        times.push_back(now);
        return std::nullopt;
    }
    const qint64 waitMs = times.front() + windowMs - now;
    // Rounds up to whole seconds, never below 1: a wait of 1500 ms gives (1500 + 999) / 1000 = 2,
    // and a wait of 1 ms gives 1.
    return int(std::max<qint64>(1, (waitMs + 999) / 1000));
}
