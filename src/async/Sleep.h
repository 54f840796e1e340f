#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <stop_token>

namespace async {

// Waits for `duration` on the monotonic clock. Throws CancellationError as soon as stop is
// requested (also when it already was). A zero or negative duration still yields once.
QCoro::Task<void> sleepFor(std::chrono::milliseconds duration, std::stop_token token);

// The injectable form of sleepFor, for objects whose waits are replaced in tests.
using SleepFunction = std::function<QCoro::Task<void>(std::chrono::milliseconds, std::stop_token)>;

} // namespace async
