/*
 * Scripted ProjectFetching. Each loadProjects call that is not already cancelled is counted and
 * may wait on the current gate. It then rethrows the set failure or returns a copy of the
 * projects.
 */
#include "FakeProjectFetching.h"

#include "async/Failure.h"

QCoro::Task<QList<Project>> FakeProjectFetching::loadProjects(std::stop_token token)
{
    if (token.stop_requested())
        throw CancellationError();
    ++m_calls;
    if (m_held) {
        const async::OneShotSignal gate = m_gate;
        co_await gate.wait(token);
        if (token.stop_requested())
            throw CancellationError();
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    co_return QList<Project>(m_projects);
}

void FakeProjectFetching::setResult(const QList<Project> &projects)
{
    m_projects = projects;
    // Clearing the failure lets the new list be returned.
    m_failure = nullptr;
}

void FakeProjectFetching::release()
{
    // Swapping before firing makes later held calls wait again.
    async::OneShotSignal gate = std::exchange(m_gate, async::OneShotSignal());
    gate.fire();
}
