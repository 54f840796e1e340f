#pragma once

#include "async/Failure.h"
#include "async/Suspend.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

namespace async {

// Runs jobs one at a time, in submission order, on one worker thread of its own. Callers on the
// main thread await the result; a caller wakes with CancellationError as soon as its token is
// stopped. A job whose token is stopped before it starts is skipped; a job already running
// finishes and its result is dropped.
class SerialExecutor {
public:
    explicit SerialExecutor(const QString &name);
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;

    // The job must be a named object (an lvalue): g++ 12 destroys a temporary that lives across a
    // suspension inside a co_await expression twice, which corrupts what an inline lambda
    // captured. Write `auto job = [..] {..}; co_await executor.run(job, token);`.
    template <typename F> QCoro::Task<std::invoke_result_t<F &>> run(F &job, std::stop_token token)
    {
        using R = std::invoke_result_t<F &>;
        return runJob<R>(std::function<R()>(job), std::move(token));
    }

private:
    template <typename R> QCoro::Task<R> runJob(std::function<R()> job, std::stop_token token)
    {
        throwIfStopped(token);
        auto outcome = std::make_shared<Outcome<R>>();
        auto shared = std::make_shared<std::function<R()>>(std::move(job));
        Suspend suspend(token, [this, outcome, shared, token](Suspend::Wake wake) {
            post([outcome, shared, token, wake] {
                if (!token.stop_requested()) {
                    try {
                        if constexpr (std::is_void_v<R>) {
                            (*shared)();
                            outcome->value.emplace();
                        } else {
                            outcome->value.emplace((*shared)());
                        }
                    } catch (...) {
                        outcome->error = std::current_exception();
                    }
                }
                wake();
            });
            return std::shared_ptr<void>();
        });
        co_await suspend;
        throwIfStopped(token);
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*outcome->value);
    }

    template <typename R> struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> value;
        std::exception_ptr error;
    };

    void post(std::function<void()> job);

    QThread m_thread;
    QObject *m_worker;
};

} // namespace async
