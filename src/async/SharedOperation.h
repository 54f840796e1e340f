#pragma once

#include "async/Failure.h"
#include "async/OneShotSignal.h"

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

namespace async {

// Lets concurrent callers share one run of an operation: one run at a time for each key, or for the
// single slot when Key is std::monostate (the key arguments are then left out).
//
// The caller that finds nothing running leads: lead() claims the key, the caller runs the work under
// its own stop token and ends the claim with succeed(result) or fail(error). Callers that arrive
// while the run goes on join() it: each waits under its own token and receives the leader's result,
// or the leader's failure rethrown.
//
// Cancellation:
// - A waiter whose token is stopped leaves at once with CancellationError. The leader and the other
//   waiters go on as before.
// - When the leader is cancelled (its claim ends without succeed() or fail(): the leader returned
//   early, threw, or was destroyed), every waiter's join() returns empty: the waiters try again
//   themselves, and the first of them to find the key free leads the next run while the others join
//   that one. Waiters still parked when the SharedOperation is destroyed get the same empty answer
//   (their owner checks that it still exists before trying again).
//
// The usual shape of a call:
//
//     while (operation.isRunning(key)) {
//         if (std::optional<QUrl> file = co_await operation.join(key, token))
//             co_return *file; // the leader's result; its failure is rethrown by join()
//     }                        // empty: the leader was cancelled, look again
//     SharedOperation<QUrl, QString>::Lead claim = operation.lead(key);
//     ...                      // claim.succeed(file) or claim.fail(std::current_exception());
//                              // a claim that ends without either tells the waiters "cancelled"
//
// Waiters resume from the event loop, never inside succeed(), fail() or the end of a claim, so the
// leader finishes its own step before any waiter runs. Pass named values to join() (see
// SerialExecutor::run on g++ 12 and temporaries in co_await expressions). Main thread only.
template <typename T, typename Key = std::monostate> class SharedOperation {
    // What a run hands over; std::monostate stands for "no value" when T is void.
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct Run {
        OneShotSignal finished;
        bool ended = false;
        std::optional<Value> value; // set when the leader succeeded
        std::exception_ptr failure; // set when the leader failed
    };
    struct State {
        std::map<Key, std::shared_ptr<Run>> runs;
    };

    // Records the first ending of `run`, frees the key (unless a newer run holds it) and wakes the
    // waiters. Later endings change nothing.
    static void end(State &state, const Key &key, const std::shared_ptr<Run> &run, std::optional<Value> value,
                    std::exception_ptr failure)
    {
        if (run->ended)
            return;
        run->ended = true;
        run->value = std::move(value);
        run->failure = std::move(failure);
        if (const auto entry = state.runs.find(key); entry != state.runs.end() && entry->second == run)
            state.runs.erase(entry);
        run->finished.fire();
    }

public:
    // What join() returns: the leader's result when it succeeded, empty when it was cancelled. For a
    // void operation, true when the leader succeeded.
    using Joined = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    // The leader's claim on a key. Ends with succeed() or fail(); destroyed without either, it tells
    // the waiters that the leader was cancelled, so a leader whose failure the waiters should share
    // calls fail() before it throws. It may outlive the SharedOperation.
    class Lead {
    public:
        Lead(Lead &&other) noexcept
            : m_state(std::move(other.m_state)), m_run(std::move(other.m_run)), m_key(std::move(other.m_key))
        {
        }
        Lead &operator=(Lead &&) = delete;
        Lead(const Lead &) = delete;
        Lead &operator=(const Lead &) = delete;
        ~Lead() { cancel(); }

        // Hands `value` to every waiter and frees the key.
        void succeed(Value value) requires(!std::is_void_v<T>)
        {
            finish(std::optional<Value>(std::move(value)), nullptr);
        }
        void succeed() requires std::is_void_v<T> { finish(std::optional<Value>(std::in_place), nullptr); }
        // Makes join() rethrow `failure` in every waiter and frees the key.
        void fail(std::exception_ptr failure) { finish(std::nullopt, std::move(failure)); }
        // Tells every waiter to try again and frees the key (what the destructor does when the run has
        // not ended).
        void cancel() { finish(std::nullopt, nullptr); }

    private:
        friend class SharedOperation;
        Lead(std::shared_ptr<State> state, std::shared_ptr<Run> run, Key key)
            : m_state(std::move(state)), m_run(std::move(run)), m_key(std::move(key))
        {
        }
        void finish(std::optional<Value> value, std::exception_ptr failure)
        {
            if (m_run)
                end(*m_state, m_key, m_run, std::move(value), std::move(failure));
        }

        std::shared_ptr<State> m_state;
        std::shared_ptr<Run> m_run;
        Key m_key;
    };

    SharedOperation() = default;
    SharedOperation(const SharedOperation &) = delete;
    SharedOperation &operator=(const SharedOperation &) = delete;

    // Parked waiters wake and get the empty answer; claims still held end quietly later.
    ~SharedOperation()
    {
        const auto runs = std::exchange(m_state->runs, {});
        for (const auto &[key, run] : runs)
            end(*m_state, key, run, std::nullopt, nullptr);
    }

    // True while a leader holds the claim on `key`.
    bool isRunning(const Key &key) const { return m_state->runs.contains(key); }
    bool isRunning() const requires std::is_same_v<Key, std::monostate> { return isRunning(Key{}); }

    // Callers currently waiting in join() for the run on `key` (0 when none runs).
    int waiterCount(const Key &key) const
    {
        const auto entry = m_state->runs.find(key);
        return entry == m_state->runs.end() ? 0 : entry->second->finished.waiterCount();
    }
    int waiterCount() const requires std::is_same_v<Key, std::monostate> { return waiterCount(Key{}); }

    // Claims `key` for the caller, who becomes the leader of a new run. Nothing may run on `key`.
    Lead lead(Key key)
    {
        Q_ASSERT(!isRunning(key));
        auto run = std::make_shared<Run>();
        m_state->runs.insert_or_assign(key, run);
        return Lead(m_state, std::move(run), std::move(key));
    }
    Lead lead() requires std::is_same_v<Key, std::monostate> { return lead(Key{}); }

    // Waits for the run on `key` to end. Returns the leader's result, rethrows its failure, or returns
    // empty when the leader was cancelled, when nothing runs on `key`, or when the SharedOperation is
    // destroyed meanwhile. Throws CancellationError as soon as `token` is stopped (also when it
    // already was); the run and its other waiters are not affected.
    QCoro::Task<Joined> join(const Key &key, std::stop_token token) const
    {
        const auto entry = m_state->runs.find(key);
        return waitForRun(entry == m_state->runs.end() ? nullptr : entry->second, std::move(token));
    }
    QCoro::Task<Joined> join(std::stop_token token) const requires std::is_same_v<Key, std::monostate>
    {
        return join(Key{}, std::move(token));
    }

private:
    // Touches only the run it was given, so a waiter that wakes after the SharedOperation is gone is safe.
    static QCoro::Task<Joined> waitForRun(std::shared_ptr<Run> run, std::stop_token token)
    {
        throwIfStopped(token);
        if (!run)
            co_return Joined{};
        co_await run->finished.wait(token);
        throwIfStopped(token);
        if (run->failure)
            std::rethrow_exception(run->failure);
        if constexpr (std::is_void_v<T>)
            co_return run->value.has_value();
        else // a copy for each waiter: QCoro's return_value() would move from the run's own value
            co_return Joined(run->value);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace async
