/*
 * Wraps one QCollator for the text-operations locale, set to ignore case, compare digit runs as
 * numbers and take punctuation into account.
 */
#include "browser/LocalizedComparator.h"

#include "browser/TextOperationsLocale.h"

LocalizedComparator::LocalizedComparator(const QLocale &locale) : m_collator(textOperationsLocale(locale))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
    m_collator.setIgnorePunctuation(false);
}

int LocalizedComparator::compare(const QString &a, const QString &b) const
{
    return m_collator.compare(a, b);
}

QCollatorSortKey LocalizedComparator::sortKey(const QString &text) const
{
    return m_collator.sortKey(text);
}
