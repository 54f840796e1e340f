#pragma once

#include "async/OneShotSignal.h"
#include "projects/ProjectCaching.h"

#include <QList>

#include <exception>

// An in-memory ProjectCaching with scripted failures. Loads can be held until releaseLoads() (or
// until their token is stopped, which fails them with CancellationError).
class FakeProjectCaching : public ProjectCaching {
public:
    QCoro::Task<std::optional<CachedProjects>> load(std::stop_token token) override;
    QCoro::Task<void> save(CachedProjects cached, std::stop_token token) override;

    // What load returns.
    std::optional<CachedProjects> stored;
    // When set, load or save fails with it.
    std::exception_ptr loadFailure;
    std::exception_ptr saveFailure;

    void setLoadHeld(bool held) { m_loadHeld = held; }
    void releaseLoads();

    int loadCount() const { return m_loads; }
    // Every envelope given to a successful save, in order.
    QList<CachedProjects> saved;

private:
    bool m_loadHeld = false;
    async::OneShotSignal m_loadGate;
    int m_loads = 0;
};
