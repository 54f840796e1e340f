/*
 * Helpers shared by the project tests: resultOf drives a coroutine task to its end with runToEnd
 * and turns the outcome into a plain value or a rethrown exception, and sampleProject builds
 * numbered valid projects. The metatype declaration lets data tables use std::optional<QString>
 * columns.
 */
#pragma once

#include "projects/Project.h"
#include "support/TaskOutcome.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// The result of `make()`, or its failure rethrown.
template <typename T> T resultOf(std::function<QCoro::Task<T>()> make)
{
    auto outcome = runToEnd<T>(std::move(make));
    // An unfinished task has no value to read, so it becomes an error here.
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
    // n is zero-padded into the id's last two hex digits, e.g. 7 gives an id ending in 3007.
    project.id =
        QUuid(QStringLiteral("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f30%1").arg(n, 2, 10, QLatin1Char('0')));
    project.name = QStringLiteral("Project %1").arg(n);
    project.summary = QStringLiteral("Summary %1").arg(n);
    project.techStack = QStringLiteral("Swift, Metal");
    project.isCurrent = n % 2 == 1;
    return project;
}

Q_DECLARE_METATYPE(std::optional<QString>)
