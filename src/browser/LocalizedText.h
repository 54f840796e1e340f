#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

#include <memory>

// Locale-aware text operations of the browser: the standard ordering of names (case-insensitive,
// digit runs compared by value) and the standard containment test (case- and diacritic-insensitive).
// Both follow the user's locale; under the C/POSIX locale, which orders digits as text, they use
// en_US instead.

// The locale the text operations follow: `locale` itself, or en_US when it is C.
QLocale textOperationsLocale(const QLocale &locale = QLocale());

// Orders names like a person expects: "alpha 9" before "alpha 10", "Alpha" equal to "alpha".
class LocalizedComparator {
public:
    explicit LocalizedComparator(const QLocale &locale = QLocale());

    // Negative, zero or positive as `a` orders before, equal to or after `b`.
    int compare(const QString &a, const QString &b) const;
    // A key whose comparison gives the same order as compare(), for sorting many names.
    QCollatorSortKey sortKey(const QString &text) const;

private:
    QCollator m_collator;
};

// Tests whether a text contains a pattern, ignoring case and diacritics ("resume" is found in
// "Résumé", "strasse" in "Straße"). One searcher is reused for every test, so that a pattern can be
// looked up in many texts quickly. Main thread only; not copyable.
class LocalizedContainment {
public:
    explicit LocalizedContainment(const QLocale &locale = QLocale());
    ~LocalizedContainment();
    LocalizedContainment(const LocalizedContainment &) = delete;
    LocalizedContainment &operator=(const LocalizedContainment &) = delete;

    // True when `text` contains `pattern`. An empty pattern is contained in every text; an empty
    // text contains only the empty pattern.
    bool contains(const QString &text, const QString &pattern);

private:
    struct Searcher;
    std::unique_ptr<Searcher> m_searcher;
};
