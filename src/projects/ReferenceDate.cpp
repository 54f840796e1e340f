#include "projects/ReferenceDate.h"


#include <cmath>

namespace ReferenceDate {

double secondsSinceReference(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - unixOffset * 1000) / 1000.0;
}

QDateTime fromSecondsSinceReference(double seconds)
{
    // Beyond ±100,000 years the date cannot be held; the caller treats that as unreadable data.
    constexpr double limit = 100000.0 * 365.25 * 86400.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) > limit)
        return {};
    const auto msecs = qint64(std::llround(seconds * 1000.0)) + unixOffset * 1000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QDateTime distantFuture()
{
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace ReferenceDate
