/*
 * Holds a time that moves only through set() and advance(); advance(1.5) adds 1500 ms.
 */
#pragma once

#include <QDateTime>

#include <functional>

// A settable clock for code that takes an injected `now`.
class TestClock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)) : m_now(start) {}

    QDateTime now() const { return m_now; }
    void set(const QDateTime &date) { m_now = date; }
    void advance(double seconds) { m_now = m_now.addMSecs(qint64(seconds * 1000)); }
    std::function<QDateTime()> function() const
    {
        // Captures this, so the function must not outlive the clock; each call sees the clock's
        // current time.
        return [this] { return m_now; };
    }

private:
    QDateTime m_now;
};
