#pragma once

// Shared by the benchmarks: generated project lists, in-memory stand-ins for the fetch and the cache,
// and small statistics.

#include "async/OneShotSignal.h"
#include "projects/Project.h"
#include "projects/ProjectCaching.h"
#include "projects/ProjectFetching.h"

#include <QCoro/QCoroTask>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace Bench {

// `count` projects with varied names, summaries of a few sentences (some with diacritics and a sharp
// s) and technology lists; every fourth is in progress. The same count always gives the same texts;
// `firstID` numbers the ids, so that another number gives the same texts as new projects.
inline QList<Project> generatedProjects(int count, uint firstID = 1)
{
    static const QStringList words = {
        QStringLiteral("Résumé"), QStringLiteral("Øresund"), QStringLiteral("Alpha"),
        QStringLiteral("Kest"),   QStringLiteral("Beacon"),  QStringLiteral("Straße"),
        QStringLiteral("Ledger"), QStringLiteral("Tessera"), QStringLiteral("Harbour"),
        QStringLiteral("Orbit"),  QStringLiteral("Lumen"),   QStringLiteral("Marlow"),
        QStringLiteral("Field"),  QStringLiteral("Guide"),   QStringLiteral("Studio"),
        QStringLiteral("Notes")};
    static const QStringList stacks = {
        QStringLiteral("Swift, SwiftUI, Metal, C++"), QStringLiteral("TypeScript, React, Node.js"),
        QStringLiteral("Kotlin, Jetpack Compose"), QStringLiteral("C++20, Qt 6, Vulkan, SQLite")};
    QList<Project> projects;
    projects.reserve(count);
    for (int i = 0; i < count; ++i) {
        Project project;
        project.id = QUuid(firstID + uint(i), 0x1234, 0x5678, 1, 2, 3, 4, 5, 6, 7, 8);
        const QString &a = words[i % words.size()];
        const QString &b = words[(i / 7 + 3) % words.size()];
        project.name = QStringLiteral("%1 %2 %3").arg(a, b).arg(i);
        project.summary = QStringLiteral("A project about %1 and %2, number %3, with a summary of a few "
                                         "sentences so that searching has realistic text to read.")
                              .arg(words[(i / 3) % words.size()], words[(i / 5 + 1) % words.size()])
                              .arg(i);
        project.techStack = stacks[(i / 11) % stacks.size()];
        project.url = QStringLiteral("https://p%1.example.com").arg(i);
        project.isCurrent = i % 4 == 0;
        projects.append(project);
    }
    return projects;
}

// A fetch (or a save) that can be held until released, so that a benchmark can time one step of a
// refresh alone.
class Gate {
public:
    bool held = false;
    QCoro::Task<void> pass(std::stop_token token)
    {
        if (held) {
            const async::OneShotSignal signal = m_signal;
            co_await signal.wait(token);
        }
    }
    void release() { std::exchange(m_signal, async::OneShotSignal()).fire(); }

private:
    async::OneShotSignal m_signal;
};

class ListFetching : public ProjectFetching {
public:
    QList<Project> list;
    Gate gate;
    QCoro::Task<QList<Project>> loadProjects(std::stop_token token) override
    {
        co_await gate.pass(token);
        co_return list;
    }
};

class MemoryCaching : public ProjectCaching {
public:
    std::optional<CachedProjects> stored;
    Gate saveGate;
    QCoro::Task<std::optional<CachedProjects>> load(std::stop_token) override { co_return stored; }
    QCoro::Task<void> save(CachedProjects cached, std::stop_token token) override
    {
        co_await saveGate.pass(token);
        stored = std::move(cached);
    }
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double worst(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Notes whether any widget it watches has painted since `painted` was last cleared.
class PaintSeen : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace Bench
