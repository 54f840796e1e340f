#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Locale-aware date texts for the settings window, formatted by ICU in the user's locale and time zone
// (en_US when the process locale is C/POSIX, which has no names of its own).

// An abbreviated date with a shortened time: "Jun 1, 2026, 2:30 PM" in en_US, "01.06.2026, 14:30" in de_DE.
QString abbreviatedDateShortTime(const QDateTime &date, const QLocale &locale = QLocale());

// The abbreviated month, the day, the hour (with an abbreviated AM/PM marker where the locale uses one)
// and the minutes: "Jun 1, 2:30 PM" in en_US, "1. Juni, 14:30" in de_DE.
QString monthDayHourMinute(const QDateTime &date, const QLocale &locale = QLocale());
