/*
 * Formats dates with ICU for a QLocale. Each call opens its own formatter (and, for month-day
 * texts, a pattern generator), formats the instant in the default time zone, and frees them
 * through unique_ptr deleters. When ICU fails to open anything, the text comes from QLocale
 * formatting of the local time instead.
 */
#include "platform/LocalizedDate.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <memory>

namespace {

QByteArray icuLocaleName(const QLocale &locale)
{
    // The C locale has no month or day names of its own, so en_US is used; other locales pass
    // their "de_DE"-style name as it is.
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US");
    return locale.name().toLatin1();
}

QString format(UDateFormat *formatter, const QDateTime &date)
{
    const UDate instant = UDate(date.toMSecsSinceEpoch());
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[128];
    const int32_t length = udat_format(formatter, instant, buffer, 128, nullptr, &status);
    // Past 128 UTF-16 units ICU reports an overflow but still returns the full length, so a string
    // of exactly that size is filled by a second call.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        QString text(length, Qt::Uninitialized);
        status = U_ZERO_ERROR;
        udat_format(formatter, instant, reinterpret_cast<UChar *>(text.data()), length, nullptr, &status);
        return U_SUCCESS(status) ? text : QString();
    }
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

using Formatter = std::unique_ptr<UDateFormat, decltype(&udat_close)>;

} // namespace

QString abbreviatedDateShortTime(const QDateTime &date, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // udat_open takes the time style first, so this is a short time with a medium date; the null
    // zone ID means the default time zone.
    const Formatter formatter(udat_open(UDAT_SHORT, UDAT_MEDIUM, icuLocaleName(locale).constData(), nullptr,
                                        -1, nullptr, -1, &status),
                              &udat_close);
    if (U_FAILURE(status) || !formatter)
        return QLocale(locale).toString(date.toLocalTime(), QLocale::ShortFormat);
    return format(formatter.get(), date);
}

QString monthDayHourMinute(const QDateTime &date, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    const QByteArray localeName = icuLocaleName(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(
        udatpg_open(localeName.constData(), &status), &udatpg_close);
    // "j" is the locale's preferred hour cycle, with its day-period marker when it uses one.
    static const QString skeleton = QStringLiteral("MMMdjmm");
    UChar pattern[64];
    int32_t patternLength = 0;
    if (U_SUCCESS(status))
        patternLength =
            udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar *>(skeleton.utf16()),
                                  int32_t(skeleton.size()), pattern, 64, &status);
    // A failed generator, or a pattern longer than the 64-unit buffer (an overflow failure), ends
    // here with the fixed pattern.
    if (U_FAILURE(status) || patternLength <= 0)
        return QLocale(locale).toString(date.toLocalTime(), QStringLiteral("MMM d, h:mm AP"));

    const Formatter formatter(udat_open(UDAT_PATTERN, UDAT_PATTERN, localeName.constData(), nullptr, -1,
                                        pattern, patternLength, &status),
                              &udat_close);
    if (U_FAILURE(status) || !formatter)
        return QLocale(locale).toString(date.toLocalTime(), QStringLiteral("MMM d, h:mm AP"));
    return format(formatter.get(), date);
}
