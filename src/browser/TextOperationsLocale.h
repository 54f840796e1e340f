#pragma once

#include <QLocale>

// The browser's locale-aware text operations (LocalizedComparator: the standard ordering of names,
// case-insensitive with digit runs compared by value; LocalizedContainment and LocalizedSearch: the
// standard containment test, case- and diacritic-insensitive) follow the user's locale. Under the
// C/POSIX locale, which orders digits as text, they use en_US instead.

// The locale the text operations follow: `locale` itself, or en_US when it is C.
inline QLocale textOperationsLocale(const QLocale &locale = QLocale())
{
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
