#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace async {

// The building block of every awaitable here: suspends the awaiting coroutine until a wake
// function is called (from any thread) or stop is requested on the token, whichever is first.
// The coroutine always resumes later from the main thread's event loop, never inside the call
// that woke it, so a waker can be called from a signal, a stop callback or a worker thread.
//
// `arm` runs once the coroutine is suspended. It receives the wake function and returns a guard
// (a timer, a connection holder, anything) that is kept alive until the coroutine resumes and is
// then released on the main thread. When stop is already requested, the coroutine does not suspend.
class Suspend {
public:
    using Wake = std::function<void()>;
    using Arm = std::function<std::shared_ptr<void>(Wake)>;

    Suspend(std::stop_token token, Arm arm) : m_token(std::move(token)), m_arm(std::move(arm)) {}
    // Movable only before it is awaited (the promise may pass the awaitable on by value).
    Suspend(Suspend &&other) noexcept
        : m_token(std::move(other.m_token)), m_arm(std::move(other.m_arm)), m_state(std::move(other.m_state))
    {
    }
    Suspend(const Suspend &) = delete;
    Suspend &operator=(const Suspend &) = delete;
    Suspend &operator=(Suspend &&) = delete;

    bool await_ready() const noexcept { return m_token.stop_requested(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        Wake wake = [state = m_state] { schedule(state); };
        m_guard = m_arm(wake);
        m_stopCallback.emplace(m_token, [state = m_state] { schedule(state); });
    }

    void await_resume()
    {
        m_stopCallback.reset();
        m_guard.reset();
    }

private:
    struct State {
        std::coroutine_handle<> handle;
        std::atomic_bool scheduled{false};
    };

    static void schedule(const std::shared_ptr<State> &state)
    {
        if (state->scheduled.exchange(true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [state] { state->handle.resume(); }, Qt::QueuedConnection);
    }

    std::stop_token m_token;
    Arm m_arm;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::shared_ptr<void> m_guard;
    std::optional<std::stop_callback<std::function<void()>>> m_stopCallback;
};

} // namespace async
