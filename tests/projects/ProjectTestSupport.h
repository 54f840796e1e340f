#pragma once

#include "projects/Project.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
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

// The result of `make()`, or its failure rethrown.
template <typename T> T resultOf(std::function<QCoro::Task<T>()> make)
{
    auto outcome = runToEnd<T>(std::move(make));
    if (!outcome->finished)
        throw std::runtime_error("the task did not end");
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// A small valid project; `n` varies the id and the name.
inline Project sampleProject(int n = 1)
{
    Project project;
    project.id =
        QUuid(QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f30%1").arg(n, 2, 10, QLatin1Char('0')));
    project.name = QStringLiteral("Project %1").arg(n);
    project.summary = QStringLiteral("Summary %1").arg(n);
    project.techStack = QStringLiteral("Swift, Metal");
    project.isCurrent = n % 2 == 1;
    return project;
}

Q_DECLARE_METATYPE(std::optional<QString>)
