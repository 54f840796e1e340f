// The site's rate limiter, on its own with a scripted clock.

#include "RateLimiter.h"

#include <QTest>

class SiteRateLimiterTest : public QObject {
    Q_OBJECT

private slots:
    void limitsEachClientPerMinute();
    void forgetsIdleClients();
};

void SiteRateLimiterTest::limitsEachClientPerMinute()
{
    qint64 now = 0;
    RateLimiter limiter(2, [&] { return now; });
    QCOMPARE(limiter.admit(QStringLiteral("a")), std::nullopt);
    now = 10000;
    QCOMPARE(limiter.admit(QStringLiteral("a")), std::nullopt);
    QCOMPARE(limiter.admit(QStringLiteral("a")), std::optional<int>(50));
    QCOMPARE(limiter.admit(QStringLiteral("b")), std::nullopt); // each client on its own
    now = 60000;                                                // the first one left the window
    QCOMPARE(limiter.admit(QStringLiteral("a")), std::nullopt);
    QCOMPARE(limiter.admit(QStringLiteral("a")), std::optional<int>(10));
}

void SiteRateLimiterTest::forgetsIdleClients()
{
    qint64 now = 0;
    RateLimiter limiter(30, [&] { return now; });
    for (int i = 0; i < 10000; ++i)
        limiter.admit(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
    QCOMPARE(limiter.clientCount(), 10000);
    now = 30000;
    limiter.admit(QStringLiteral("recent"));
    QCOMPARE(limiter.clientCount(), 10001); // nobody idle for a whole window yet

    // A minute on, the ten thousand are gone; the one still inside its window stays, with its count.
    now = 61000;
    limiter.admit(QStringLiteral("new"));
    QCOMPARE(limiter.clientCount(), 2);
    for (int i = 1; i < 30; ++i)
        QCOMPARE(limiter.admit(QStringLiteral("recent")), std::nullopt);
    QVERIFY(limiter.admit(QStringLiteral("recent")).has_value());

    // Long after, only the client asking now is left.
    now = 10 * 60000;
    limiter.admit(QStringLiteral("late"));
    QCOMPARE(limiter.clientCount(), 1);
}

QTEST_GUILESS_MAIN(SiteRateLimiterTest)
#include "tst_site_rate_limiter.moc"
