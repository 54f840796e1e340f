#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// How a started coroutine ended; tests wait on `finished` with QTRY_VERIFY.
template <typename T> struct Outcome {
    bool finished = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr failure;

    template <typename Error> bool failedWith() const
    {
        if (!failure)
            return false;
        try {
            std::rethrow_exception(failure);
        } catch (const Error &) {
            return true;
        } catch (...) {
        }
        return false;
    }

    template <typename Error> std::optional<Error> error() const
    {
        if (!failure)
            return std::nullopt;
        try {
            std::rethrow_exception(failure);
        } catch (const Error &error) {
            return error;
        } catch (...) {
        }
        return std::nullopt;
    }
};

// Starts `make()` at once and records its end in the returned outcome.
template <typename T> std::shared_ptr<Outcome<T>> startTask(std::function<QCoro::Task<T>()> make)
{
    auto outcome = std::make_shared<Outcome<T>>();
    [](std::function<QCoro::Task<T>()> make, std::shared_ptr<Outcome<T>> outcome) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await make();
                outcome->value = true;
            } else {
                outcome->value = co_await make();
            }
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->finished = true;
    }(std::move(make), outcome);
    return outcome;
}

// Starts `make()` and runs the event loop until it has ended (QCoro::waitFor never returns when the
// task throws). The outcome's `finished` is false only if it did not end within 30 s.
template <typename T> std::shared_ptr<Outcome<T>> runToEnd(std::function<QCoro::Task<T>()> make)
{
    auto outcome = startTask<T>(std::move(make));
    (void)QTest::qWaitFor([&] { return outcome->finished; }, 30000);
    return outcome;
}
