#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

// Sliding one-minute window per client. admit() records an admitted request, or returns the whole
// seconds (at least 1) until the client may ask again. Refused requests do not count. A client with
// nothing left in its window is forgotten: at most once a window, the whole table is swept, so the
// table holds only the clients of the last two minutes however many have come and gone.
class RateLimiter {
public:
    // `clock`: monotonic milliseconds; by default the time since construction.
    explicit RateLimiter(int requestsPerMinute, std::function<qint64()> clock = {});

    // none: admitted; otherwise the Retry-After value in seconds.
    std::optional<int> admit(const QString &client);

    // How many clients the table remembers.
    qsizetype clientCount() const { return m_admitted.size(); }

private:
    void forgetIdleClients(qint64 now);

    int m_limit;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_clock;
    qint64 m_lastSweep = 0;
    QHash<QString, std::deque<qint64>> m_admitted; // monotonic milliseconds, oldest first
};
