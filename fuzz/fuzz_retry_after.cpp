// "Retry-After" values: never a crash; a date is never invalid; a finite, non-negative decimal
// number of seconds always gives a date between the clock's and the farthest representable one,
// that many seconds after the clock's when that is nearer. The first byte picks the clock.

#include "FuzzSupport.h"

#include "projects/ReferenceDate.h"
#include "projects/VelmoraBackendService.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// A reading independent of the parser's grammar: strtod in the C locale over the whole text,
// limited to the characters of a decimal number (no hexadecimal, "inf", "nan" or white space).
std::optional<double> decimalSeconds(const QByteArray &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return std::nullopt;
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char *end = nullptr;
    const double value = strtod_l(text.constData(), &end, cLocale);
    if (end != text.constData() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QDateTime farthest = ReferenceDate::distantFuture();
    const QDateTime clocks[] = {
        QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
        farthest.addMSecs(-1500),
        farthest,
    };
    const QDateTime now = clocks[data[0] % std::size(clocks)];
    const QByteArray value = fuzz::bytes(data + 1, size - 1);
    const QString shown = QString::fromLatin1(value);

    const auto date = VelmoraBackendService::retryDate(value, now);
    fuzz::require(!date || date->isValid(), "a date is valid", shown);

    const auto seconds = decimalSeconds(value);
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return 0;
    fuzz::require(date.has_value(), "a number of seconds gives a date", shown);
    fuzz::require(*date >= now && *date <= farthest, "the date lies between now and the farthest date",
                  shown + QLatin1String(" gave ") + date->toString(Qt::ISODateWithMs));
    const double wanted = *seconds * 1000.0;
    if (wanted < double(now.msecsTo(farthest)))
        fuzz::require(std::fabs(double(now.msecsTo(*date)) - wanted) <= 1.0,
                      "the date is that many seconds later",
                      shown + QLatin1String(" gave ") + date->toString(Qt::ISODateWithMs));
    return 0;
}
