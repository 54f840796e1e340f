#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <stop_token>

namespace async {

// Waits for `duration` on the monotonic clock. Throws CancellationError as soon as stop is
// requested (also when it already was). A zero or negative duration still yields once.
QCoro::Task<void> sleepFor(std::chrono::milliseconds duration, std::stop_token token);

// Waits for `duration` on a monotonic clock that keeps counting while the computer is suspended, so that
// a wait of a day ends a day later by the calendar even when the computer slept through part of it: on
// Linux a timer on CLOCK_BOOTTIME, on macOS one on the continuous clock (mach_continuous_time); elsewhere,
// or when such a timer cannot be made, sleepFor. Cancellation and short waits behave as sleepFor's.
QCoro::Task<void> sleepCountingSuspendFor(std::chrono::milliseconds duration, std::stop_token token);

// The injectable form of sleepFor, for objects whose waits are replaced in tests.
using SleepFunction = std::function<QCoro::Task<void>(std::chrono::milliseconds, std::stop_token)>;

} // namespace async
