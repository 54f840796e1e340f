#include "RateLimiter.h"

#include <algorithm>

namespace {
constexpr qint64 windowMs = 60 * 1000;
}

RateLimiter::RateLimiter(int requestsPerMinute) : m_limit(requestsPerMinute)
{
    m_clock.start();
}

std::optional<int> RateLimiter::admit(const QString &client)
{
    if (m_limit <= 0)
        return std::nullopt;

    const qint64 now = m_clock.elapsed();
    auto &times = m_admitted[client];
    while (!times.empty() && now - times.front() >= windowMs)
        times.pop_front();

    if (qsizetype(times.size()) < m_limit) {
        times.push_back(now);
        return std::nullopt;
    }
    const qint64 waitMs = times.front() + windowMs - now;
    return int(std::max<qint64>(1, (waitMs + 999) / 1000));
}
