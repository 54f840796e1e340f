#pragma once

#include "browser/LocalizedContainment.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Containment tests over many texts prepared once, with exactly the answers of LocalizedContainment.
//
// A text is prepared into the primary weights of its collation elements (what the primary-strength
// search compares). A pattern can only be found where its weights occur as a contiguous run of the
// text's weights, so a text without that run is rejected without the search. Where the run lies on
// characters that collate alone (one weight each: no expansion, combining mark or ignorable, and no
// contraction in that place; a character that may start a contraction collates alone where the next
// character cannot continue one) and the characters around it do too, the search would find it, so
// the text is accepted without the search. Every other text is decided by the search itself.
//
// One thread at a time: the collator is opened on the thread that first uses it. Texts prepared by one
// instance match patterns prepared by another of the same locale.
class LocalizedSearch {
public:
    struct PreparedText {
        std::vector<char16_t> primaries;
        // One flag per weight: it comes from a character that collates alone between two such
        // characters (or the text's ends). Empty when every weight does.
        std::vector<bool> clean;
    };
    struct PreparedPattern {
        QString text;
        std::vector<char16_t> primaries;
    };

    explicit LocalizedSearch(const QLocale &locale = QLocale());
    ~LocalizedSearch();
    LocalizedSearch(const LocalizedSearch &) = delete;
    LocalizedSearch &operator=(const LocalizedSearch &) = delete;

    PreparedText prepare(const QString &text);
    PreparedPattern preparePattern(const QString &pattern);

    // The answer of LocalizedContainment::contains(text, pattern.text); `prepared` is prepare(text),
    // `text` is built only when the search has to decide.
    bool contains(const PreparedText &prepared, const std::function<QString()> &text,
                  const PreparedPattern &pattern);
    // False only when no text prepared as `prepared` can contain the pattern.
    static bool mayContain(const PreparedText &prepared, const PreparedPattern &pattern);
    // True when every text that may contain `longer` may also contain `shorter`: the weights of
    // `shorter` are a contiguous run of those of `longer`.
    static bool narrows(const PreparedPattern &shorter, const PreparedPattern &longer);

    // What the prepared weights alone tell: the text cannot contain the pattern, certainly contains
    // it, or only the search can tell (exactlyContains). Not meaningful for an empty pattern.
    enum class Match { none, certain, uncertain };
    static Match prefilter(const PreparedText &prepared, const PreparedPattern &pattern)
    {
        return prefilter(prepared.primaries.data(), prepared.primaries.size(), prepared.clean, pattern);
    }
    // The same over a prepared text's weights (`count` of them) and its `clean` flags.
    static Match prefilter(const char16_t *weights, size_t count, const std::vector<bool> &clean,
                           const PreparedPattern &pattern);
    bool exactlyContains(const QString &text, const QString &pattern)
    {
        return m_exact.contains(text, pattern);
    }

private:
    // What is known of a code unit: whether it collates alone (and its one weight), whether it starts
    // or continues a contraction (see the constants in the source).
    uint32_t entryOf(char16_t unit);
    // Per character of the text, its one weight where it collates alone in its place, or 0.
    void aloneWeights(const QChar *chars, qsizetype length, std::vector<char16_t> &out);
    // Appends the weights of `length` characters; `starts` gets, per weight, offset + the position of
    // the one character it comes from, or -1.
    void appendWeights(const QChar *text, qsizetype length, qsizetype offset, std::vector<char16_t> &out,
                       std::vector<qsizetype> *starts);

    struct Collation;
    Collation &collation();

    QLocale m_locale;
    std::unique_ptr<Collation> m_collation;
    LocalizedContainment m_exact;
    std::vector<char16_t> m_alone; // aloneWeights of the text being prepared
};
