#pragma once

#include <QDateTime>

// Stored dates are JSON numbers: seconds, with fraction, since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

// 2001-01-01 00:00:00 UTC as Unix seconds.
inline constexpr qint64 unixOffset = 978307200;

double secondsSinceReference(const QDateTime &date);
// None (an invalid QDateTime) when the value is not finite or is beyond what QDateTime holds.
QDateTime fromSecondsSinceReference(double seconds);

// A date far before any real event, and the farthest date the application represents.
QDateTime distantPast();
QDateTime distantFuture();

} // namespace ReferenceDate
