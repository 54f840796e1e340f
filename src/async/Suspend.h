#pragma once

#include "async/HandOver.h"

#include <QCoreApplication>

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

    Suspend(std::stop_token token, Arm arm) : m_impl(new Impl(std::move(token), std::move(arm))) {}

    bool await_ready() const noexcept { return m_impl->token.stop_requested(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_impl->state->handle = handle;
        m_impl->guard = m_impl->arm([state = m_impl->state] { schedule(state); });
        m_impl->stopCallback.emplace(m_impl->token, [state = m_impl->state] { schedule(state); });
    }

    void await_resume()
    {
        // Unregisters the stop callback (waiting for it if it runs right now) and releases the guard.
        delete m_impl;
    }

private:
    struct State {
        std::coroutine_handle<> handle;
        std::atomic_bool scheduled{false};
    };
    struct Impl {
        Impl(std::stop_token t, Arm a) : token(std::move(t)), arm(std::move(a)) {}
        std::stop_token token;
        Arm arm;
        std::shared_ptr<State> state = std::make_shared<State>();
        std::shared_ptr<void> guard;
        std::optional<std::stop_callback<std::function<void()>>> stopCallback;
    };

    static void schedule(const std::shared_ptr<State> &state)
    {
        if (state->scheduled.exchange(true))
            return;
        // Often called on a worker thread, after it wrote what the coroutine reads next.
        postHandedOver(QCoreApplication::instance(), [state] { state->handle.resume(); });
    }

    // A plain pointer on purpose: g++ 12 may copy an awaiter and destroy the copies more than once,
    // so the awaiter itself is trivially copyable and the one await_resume() frees what it owns.
    Impl *m_impl;
};

} // namespace async
