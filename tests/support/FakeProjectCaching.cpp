/*
 * In-memory ProjectCaching. load counts each call that is not already cancelled and, while held,
 * waits on the current gate. It then rethrows loadFailure or returns a copy of stored. save
 * replaces stored and appends to saved, unless cancelled or saveFailure is set.
 */
#include "FakeProjectCaching.h"

#include "async/Failure.h"

QCoro::Task<std::optional<CachedProjects>> FakeProjectCaching::load(std::stop_token token)
{
    if (token.stop_requested())
        throw CancellationError();
    ++m_loads;
    if (m_loadHeld) {
        // Copied, so this call keeps waiting on its own signal after releaseLoads installs a fresh
        // one.
        const async::OneShotSignal gate = m_loadGate;
        co_await gate.wait(token);
        if (token.stop_requested())
            throw CancellationError();
    }
    if (loadFailure)
        std::rethrow_exception(loadFailure);
    // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty `stored`.
    co_return std::optional<CachedProjects>(stored);
}

QCoro::Task<void> FakeProjectCaching::save(CachedProjects cached, std::stop_token token)
{
    if (token.stop_requested())
        throw CancellationError();
    if (saveFailure)
        std::rethrow_exception(saveFailure);
    // A failed save leaves both stored and saved unchanged.
    stored = cached;
    saved.append(std::move(cached));
    co_return;
}

void FakeProjectCaching::releaseLoads()
{
    // A fresh gate goes in before firing, so loads held later wait for the next release.
    async::OneShotSignal gate = std::exchange(m_loadGate, async::OneShotSignal());
    gate.fire();
}
