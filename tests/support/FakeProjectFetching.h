#pragma once

#include "async/OneShotSignal.h"
#include "projects/ProjectFetching.h"

#include <exception>

// A scripted ProjectFetching: answers every call with the current result or failure. While held,
// calls wait until release() (or until their token is stopped, which fails them with
// CancellationError).
class FakeProjectFetching : public ProjectFetching {
public:
    QCoro::Task<QList<Project>> loadProjects(std::stop_token token) override;

    void setResult(const QList<Project> &projects);
    template <typename Error> void setFailure(const Error &error)
    {
        m_failure = std::make_exception_ptr(error);
    }
    void setFailure(std::exception_ptr failure) { m_failure = std::move(failure); }

    void setHeld(bool held) { m_held = held; }
    // Lets every waiting call go on.
    void release();

    int callCount() const { return m_calls; }
    int waitingCount() const { return m_gate.waiterCount(); }

private:
    QList<Project> m_projects;
    std::exception_ptr m_failure;
    bool m_held = false;
    async::OneShotSignal m_gate;
    int m_calls = 0;
};
