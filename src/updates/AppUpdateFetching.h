#pragma once

#include "updates/AppRelease.h"

#include <QCoro/QCoroTask>

#include <stop_token>

// What the update store needs from the release feed: the latest release, validated, or a failure.
class AppUpdateFetching {
public:
    virtual ~AppUpdateFetching() = default;
    // Fails with AppUpdateServiceError, a transport error, DecodingError or CancellationError.
    virtual QCoro::Task<AppRelease> latestRelease(std::stop_token token) = 0;
};
