#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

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
