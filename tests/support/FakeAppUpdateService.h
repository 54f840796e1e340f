#pragma once

#include "async/OneShotSignal.h"
#include "updates/AppUpdateFetching.h"

#include <QList>

#include <exception>
#include <variant>

// A scripted AppUpdateFetching. Every call returns the current outcome (a release, which is not
// validated here, or a failure). While held, calls wait until releaseHeld() and fail with
// CancellationError when their token is stopped first.
class FakeAppUpdateService : public AppUpdateFetching {
public:
    FakeAppUpdateService();

    void succeed(const AppRelease &release) { m_outcome = release; }
    void fail(std::exception_ptr failure) { m_outcome = std::move(failure); }
    template <typename Error> void failWith(const Error &error) { fail(std::make_exception_ptr(error)); }

    void setHeld(bool held) { m_held = held; }
    // Lets every waiting call finish with the outcome set at that moment.
    void releaseHeld();

    int callCount() const { return m_calls; }
    // Calls currently waiting to be released.
    int waitingCount() const;

    QCoro::Task<AppRelease> latestRelease(std::stop_token token) override;

private:
    std::variant<AppRelease, std::exception_ptr> m_outcome;
    bool m_held = false;
    int m_calls = 0;
    QList<async::OneShotSignal> m_pending;
};
