#include "browser/LocalizedSearch.h"

#include "browser/TextOperationsLocale.h"

#include <QScopeGuard>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <numeric>

namespace {

constexpr uint32_t alone = 0x10000;
constexpr uint32_t startsContraction = 0x20000;
constexpr uint32_t continuesContraction = 0x40000;
constexpr uint32_t lookedUp = 0x80000;
constexpr uint8_t startRole = 1, continueRole = 2, unknownRole = 4;

} // namespace

struct LocalizedSearch::Collation {
    UCollator *collator = nullptr;
    UCollationElements *elements = nullptr;
    // By UTF-16 code unit: 0 not looked up yet; otherwise `lookedUp`, the roles below, and for a
    // character that collates alone where no contraction takes it along, `alone` | its weight.
    std::vector<uint32_t> weights;
    // Code units that start, or continue, a contraction or a context (prefix) of the collator, and
    // those that take part in one in a way not known (never alone).
    std::vector<uint8_t> roles;
    // Under "alternate shifted" (some locales), weights up to this are ignored like combining marks.
    uint32_t variableTop = 0;

    // The primary weight the search compares for a collation element, or 0 when it ignores it.
    char16_t primaryOf(int32_t ce) const
    {
        const auto primary = char16_t(ucol_primaryOrder(ce));
        return primary && uint32_t(ce) < variableTop ? 0 : primary;
    }

    ~Collation()
    {
        if (elements)
            ucol_closeElements(elements);
        if (collator)
            ucol_close(collator);
    }
};

LocalizedSearch::LocalizedSearch(const QLocale &locale)
    : m_locale(textOperationsLocale(locale)), m_exact(locale)
{
}

// Opened on first use: the collator and its element iterator take several milliseconds to set up,
// which a browser that is never searched should not pay for.
LocalizedSearch::Collation &LocalizedSearch::collation()
{
    if (m_collation)
        return *m_collation;
    m_collation = std::make_unique<Collation>();
    // The same collator as LocalizedContainment's, so that both see the same collation elements.
    const QByteArray name = m_locale.name().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    Collation &c = *m_collation;
    c.collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        c.collator = ucol_open("en_US", &status);
    }
    if (U_FAILURE(status)) {
        c.collator = nullptr;
        return c;
    }
    ucol_setStrength(c.collator, UCOL_PRIMARY);
    if (ucol_getAttribute(c.collator, UCOL_ALTERNATE_HANDLING, &status) == UCOL_SHIFTED)
        c.variableTop = ucol_getVariableTop(c.collator, &status);
    if (U_FAILURE(status)) {
        ucol_close(c.collator);
        c.collator = nullptr;
        return c;
    }
    c.elements = ucol_openElements(c.collator, nullptr, 0, &status);
    if (U_FAILURE(status))
        c.elements = nullptr;
    return c;
}

LocalizedSearch::~LocalizedSearch() = default;

uint32_t LocalizedSearch::entryOf(char16_t unit)
{
    if (m_collation && !m_collation->weights.empty()) {
        // The common case, kept short: a character already looked up.
        if (const uint32_t entry = m_collation->weights[unit])
            return entry;
    }
    Collation &c = collation();
    if (!c.elements)
        return lookedUp;
    if (c.weights.empty()) {
        c.weights.assign(0x10000, 0);
        c.roles.assign(0x10000, 0);
        UErrorCode status = U_ZERO_ERROR;
        USet *contractions = uset_openEmpty();
        ucol_getContractionsAndExpansions(c.collator, contractions, nullptr, true, &status);
        std::vector<UChar> buffer(64);
        for (int32_t i = 0, count = uset_getItemCount(contractions); i < count && U_SUCCESS(status); ++i) {
            UChar32 start = 0, end = 0;
            int32_t length =
                uset_getItem(contractions, i, &start, &end, buffer.data(), int32_t(buffer.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                status = U_ZERO_ERROR;
                buffer.resize(size_t(length) + 1);
                length = uset_getItem(contractions, i, &start, &end, buffer.data(), int32_t(buffer.size()),
                                      &status);
            }
            if (length > 0) {
                // A contraction (or a prefix and the character it is the context of), unit by unit.
                c.roles[buffer[0]] |= startRole;
                for (int32_t k = 1; k < length; ++k)
                    c.roles[buffer[size_t(k)]] |= continueRole;
            } else {
                for (UChar32 cp = start; cp <= end && cp <= 0xFFFF; ++cp)
                    c.roles[size_t(cp)] |= unknownRole;
            }
        }
        uset_close(contractions);
        if (U_FAILURE(status))
            c.roles.assign(0x10000, unknownRole); // nothing is known to collate alone
    }
    uint32_t &entry = c.weights[unit];
    if (entry == 0) {
        const uint8_t roles = c.roles[unit];
        entry = lookedUp | (roles & startRole ? startsContraction : 0) |
                (roles & continueRole ? continuesContraction : 0);
        const UChar32 cp = unit;
        if (!U16_IS_SURROGATE(unit) && !(roles & unknownRole) &&
            u_getIntPropertyValue(cp, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER &&
            u_getCombiningClass(cp) == 0 &&
            u_getIntPropertyValue(cp, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) == 0) {
            UErrorCode status = U_ZERO_ERROR;
            const UChar text[1] = {unit};
            ucol_setText(c.elements, text, 1, &status);
            int weights = 0;
            char16_t weight = 0;
            for (int32_t ce = ucol_next(c.elements, &status); U_SUCCESS(status) && ce != UCOL_NULLORDER;
                 ce = ucol_next(c.elements, &status)) {
                if (const char16_t primary = c.primaryOf(ce)) {
                    ++weights;
                    weight = primary;
                }
            }
            if (U_SUCCESS(status) && weights == 1)
                entry |= alone | weight;
        }
    }
    return entry;
}

void LocalizedSearch::aloneWeights(const QChar *chars, qsizetype length, std::vector<char16_t> &out)
{
    out.resize(size_t(length));
    // A contraction can only span characters that start one followed by characters that continue
    // one: each such pair links the two, and a character linked to either neighbour does not collate
    // alone there. Elsewhere a character that starts or continues a contraction collates alone.
    bool linked = false; // to the character before
    uint32_t entry = length > 0 ? entryOf(chars[0].unicode()) : 0;
    for (qsizetype i = 0; i < length; ++i) {
        const uint32_t next = i + 1 < length ? entryOf(chars[i + 1].unicode()) : 0;
        const bool linksOn = (next & continuesContraction) && ((entry & startsContraction) || linked);
        out[size_t(i)] = (entry & alone) && !linked && !linksOn ? char16_t(entry & 0xFFFF) : 0;
        linked = linksOn;
        entry = next;
    }
}

void LocalizedSearch::appendWeights(const QChar *text, qsizetype length, qsizetype offset,
                                    std::vector<char16_t> &out, std::vector<qsizetype> *starts)
{
    Collation &c = collation();
    UErrorCode status = U_ZERO_ERROR;
    ucol_setText(c.elements, reinterpret_cast<const UChar *>(text), int32_t(length), &status);
    while (U_SUCCESS(status)) {
        const int32_t before = ucol_getOffset(c.elements);
        const int32_t ce = ucol_next(c.elements, &status);
        if (U_FAILURE(status) || ce == UCOL_NULLORDER)
            break;
        const char16_t primary = c.primaryOf(ce);
        if (!primary)
            continue;
        out.push_back(primary);
        if (starts) {
            // A weight is attributed to one character only when the iterator took exactly that one.
            const int32_t after = ucol_getOffset(c.elements);
            starts->push_back(after == before + 1 ? offset + before : -1);
        }
    }
    ucol_setText(c.elements, nullptr, 0, &status);
}

LocalizedSearch::PreparedText LocalizedSearch::prepare(const QString &text)
{
    PreparedText prepared;
    if (!collation().elements)
        return prepared;
    std::vector<char16_t> &primaries = prepared.primaries;
    primaries.reserve(size_t(text.size()));
    const qsizetype length = text.size();
    const QChar *chars = text.constData();
    aloneWeights(chars, length, m_alone);
    const std::vector<char16_t> &alone = m_alone;
    // The buffer is kept for the next text, unless this one was long.
    const auto release = qScopeGuard([this, length] {
        if (length > 4096)
            std::vector<char16_t>().swap(m_alone);
    });
    // Characters that collate alone give their one weight. Between them, each run of other characters
    // is given to the collator on its own: nothing collates across the edge of such a run, as long as
    // it does not start with a combining character (which could reorder with the character before it),
    // so such a run takes that character along.
    std::vector<qsizetype> starts; // per weight, its character, or -1 (filled once a run occurs)
    bool runs = false;
    for (qsizetype i = 0; i < length;) {
        if (const char16_t weight = alone[size_t(i)]) {
            primaries.push_back(weight);
            if (runs)
                starts.push_back(i);
            ++i;
            continue;
        }
        if (!runs) {
            runs = true;
            starts.resize(primaries.size());
            std::iota(starts.begin(), starts.end(), qsizetype(0));
        }
        qsizetype from = i;
        UChar32 first = 0;
        U16_GET(reinterpret_cast<const UChar *>(chars), 0, from, length, first);
        if (from > 0 && u_getIntPropertyValue(first, UCHAR_LEAD_CANONICAL_COMBINING_CLASS) != 0 &&
            !primaries.empty() && starts.back() == from - 1) {
            --from; // the character before collated alone: give it one weight back
            primaries.pop_back();
            starts.pop_back();
        }
        qsizetype to = i + 1;
        while (to < length && !alone[size_t(to)])
            ++to;
        appendWeights(chars + from, to - from, from, primaries, &starts);
        i = to;
    }
    if (!runs)
        return prepared;

    prepared.clean.resize(primaries.size());
    const auto aloneAt = [&](qsizetype i) { return i < 0 || i >= length || alone[size_t(i)]; };
    for (size_t k = 0; k < starts.size(); ++k) {
        const qsizetype at = starts[k];
        prepared.clean[k] =
            at >= 0 && alone[size_t(at)] == primaries[k] && aloneAt(at - 1) && aloneAt(at + 1);
    }
    return prepared;
}

LocalizedSearch::PreparedPattern LocalizedSearch::preparePattern(const QString &pattern)
{
    PreparedPattern prepared{pattern, {}};
    if (!pattern.isEmpty() && collation().elements)
        appendWeights(pattern.constData(), pattern.size(), 0, prepared.primaries, nullptr);
    return prepared;
}

LocalizedSearch::Match LocalizedSearch::prefilter(const char16_t *weights, size_t count,
                                                  const std::vector<bool> &clean,
                                                  const PreparedPattern &pattern)
{
    const std::vector<char16_t> &p = pattern.primaries;
    if (p.empty())
        return Match::uncertain; // the pattern has no weights (or the collator is missing)
    if (p.size() > count)
        return Match::none;
    bool found = false;
    const char16_t *const last = weights + (count - p.size() + 1);
    for (const char16_t *it = std::find(weights, last, p.front()); it != last;
         it = std::find(it + 1, last, p.front())) {
        if (!std::equal(p.begin() + 1, p.end(), it + 1))
            continue;
        found = true;
        if (clean.empty())
            return Match::certain;
        const auto from = clean.begin() + (it - weights);
        if (std::all_of(from, from + qsizetype(p.size()), [](bool c) { return c; }))
            return Match::certain;
    }
    return found ? Match::uncertain : Match::none;
}

bool LocalizedSearch::contains(const PreparedText &prepared, const std::function<QString()> &text,
                               const PreparedPattern &pattern)
{
    if (pattern.text.isEmpty())
        return true;
    switch (prefilter(prepared, pattern)) {
    case Match::none:
        return false;
    case Match::certain:
        return true;
    case Match::uncertain:
        break;
    }
    return m_exact.contains(text(), pattern.text);
}

bool LocalizedSearch::mayContain(const PreparedText &prepared, const PreparedPattern &pattern)
{
    return pattern.text.isEmpty() || prefilter(prepared, pattern) != Match::none;
}

bool LocalizedSearch::narrows(const PreparedPattern &shorter, const PreparedPattern &longer)
{
    if (shorter.primaries.empty())
        return true;
    return std::search(longer.primaries.begin(), longer.primaries.end(), shorter.primaries.begin(),
                       shorter.primaries.end()) != longer.primaries.end();
}
