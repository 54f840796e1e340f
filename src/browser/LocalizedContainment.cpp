/*
 * Answers whether text contains pattern through ICU collation at primary strength, so differences
 * of case and accent are ignored by the locale's rules. The collator is opened lazily on the first
 * query that needs it. One string search is then reused across calls and pointed at each new
 * pattern and text. Any ICU failure falls back to Qt's case-insensitive contains.
 */
#include "browser/LocalizedContainment.h"

#include "browser/TextOperationsLocale.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

// The ICU collator at primary strength (base letters only) and a string search bound to it. The
// search keeps pointers to the pattern and the text, so both are held here while it uses them.
struct LocalizedContainment::Searcher {
    UCollator *collator = nullptr;
    UStringSearch *search = nullptr;
    QString pattern;
    QString text;

    ~Searcher()
    {
        if (search)
            usearch_close(search);
        if (collator)
            ucol_close(collator);
    }
};

LocalizedContainment::LocalizedContainment(const QLocale &locale)
    : m_searcher(std::make_unique<Searcher>()), m_locale(textOperationsLocale(locale))
{
}

void LocalizedContainment::open()
{
    // Set before any ICU call, so a failed open is not retried on every query; a null collator
    // then means the fallback.
    m_opened = true;
    const QByteArray name = m_locale.name().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    m_searcher->collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        // The requested locale failed, so a US English collator is tried before giving up.
        m_searcher->collator = ucol_open("en_US", &status);
    }
    if (U_FAILURE(status)) {
        m_searcher->collator = nullptr;
        return;
    }
    ucol_setStrength(m_searcher->collator, UCOL_PRIMARY);
}

LocalizedContainment::~LocalizedContainment() = default;

bool LocalizedContainment::contains(const QString &text, const QString &pattern)
{
    // An empty pattern is found in any text, including empty text.
    if (pattern.isEmpty())
        return true;
    if (text.isEmpty())
        return false;
    if (!m_opened)
        open();
    Searcher &s = *m_searcher;
    if (!s.collator)
        return text.contains(pattern, Qt::CaseInsensitive);

    UErrorCode status = U_ZERO_ERROR;
    // Stored before textChars is taken, so the pointer refers to the copy the search keeps using.
    s.text = text;
    const auto *textChars = reinterpret_cast<const UChar *>(s.text.utf16());
    if (!s.search) {
        s.pattern = pattern;
        s.search = usearch_openFromCollator(reinterpret_cast<const UChar *>(s.pattern.utf16()),
                                            int32_t(s.pattern.size()), textChars, int32_t(s.text.size()),
                                            s.collator, nullptr, &status);
        if (U_FAILURE(status)) {
            s.search = nullptr;
            return text.contains(pattern, Qt::CaseInsensitive);
        }
    } else {
        // Skipping setPattern for an unchanged pattern lets many texts be tested against one
        // pattern without preparing it again.
        if (s.pattern != pattern) {
            s.pattern = pattern;
            usearch_setPattern(s.search, reinterpret_cast<const UChar *>(s.pattern.utf16()),
                               int32_t(s.pattern.size()), &status);
        }
        if (U_SUCCESS(status))
            usearch_setText(s.search, textChars, int32_t(s.text.size()), &status);
        if (U_FAILURE(status)) {
            // The searcher is in an unknown state: start over with a fresh one next time.
            usearch_close(s.search);
            s.search = nullptr;
            return text.contains(pattern, Qt::CaseInsensitive);
        }
    }
    const int32_t position = usearch_first(s.search, &status);
    // An error during the search itself counts as no match, unlike setup errors, which fall back
    // to Qt.
    return U_SUCCESS(status) && position != USEARCH_DONE;
}
