#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <deque>
#include <optional>

// Sliding one-minute window per client. admit() records an admitted request, or returns the whole
// seconds (at least 1) until the client may ask again. Refused requests do not count.
class RateLimiter {
public:
    explicit RateLimiter(int requestsPerMinute);

    // none: admitted; otherwise the Retry-After value in seconds.
    std::optional<int> admit(const QString &client);

private:
    int m_limit;
    QElapsedTimer m_clock;
    QHash<QString, std::deque<qint64>> m_admitted; // monotonic milliseconds, oldest first
};
