#pragma once

#include "projects/CachedProjects.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

// Where the last good project list is kept between runs. The view model decides when to read and
// write; implementations only load and store.
class ProjectCaching {
public:
    virtual ~ProjectCaching() = default;
    // None when nothing is stored. Fails when something is stored but cannot be read.
    virtual QCoro::Task<std::optional<CachedProjects>> load(std::stop_token token) = 0;
    virtual QCoro::Task<void> save(CachedProjects cached, std::stop_token token) = 0;
};
