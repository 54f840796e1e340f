/*
 * Scripted AppUpdateFetching. latestRelease counts each call, waits on a fresh OneShotSignal while
 * held, and then rethrows or returns the outcome set at that moment.
 */
#include "FakeAppUpdateService.h"

#include "async/Failure.h"
#include "network/TransportError.h"

// Until succeed or fail is called, every call fails with a connection-refused TransportError.
FakeAppUpdateService::FakeAppUpdateService()
    : m_outcome(std::make_exception_ptr(
          TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("Connection refused"))))
{
}

void FakeAppUpdateService::releaseHeld()
{
    // The list is swapped out before firing, so any call made while the signals fire waits for a
    // later release.
    auto pending = std::exchange(m_pending, {});
    for (auto &signal : pending)
        signal.fire();
}

int FakeAppUpdateService::waitingCount() const
{
    int count = 0;
    for (const auto &signal : m_pending)
        count += signal.waiterCount();
    return count;
}

QCoro::Task<AppRelease> FakeAppUpdateService::latestRelease(std::stop_token token)
{
    // Counted before the stop check, so calls that are already cancelled still count.
    ++m_calls;
    if (token.stop_requested())
        throw CancellationError();
    if (m_held) {
        const async::OneShotSignal signal;
        m_pending.append(signal);
        co_await signal.wait(token);
        if (token.stop_requested())
            throw CancellationError();
    }
    if (const auto *failure = std::get_if<std::exception_ptr>(&m_outcome))
        std::rethrow_exception(*failure);
    co_return std::get<AppRelease>(m_outcome);
}
