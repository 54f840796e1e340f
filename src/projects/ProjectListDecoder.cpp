#include "projects/ProjectListDecoder.h"

#include <QString>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ProjectListDecoder {

namespace {

using Byte = unsigned char;

// The JSON parser refuses documents nested more deeply than 1024 levels; staying well below keeps
// this decoder from accepting what the parser would refuse, and bounds its recursion.
constexpr int kMaxDepth = 256;

// Beyond this many digits a number goes the thorough way (the parser's conversion is then the
// authority on rounding).
constexpr qsizetype kMaxNumberDigits = 100;

// At most this many projects are reserved ahead (some 12 MiB).
constexpr qsizetype kMaxReservedProjects = 1 << 16;

// What each byte means inside a string: 0 an ordinary character copied as it is, 1 the closing
// quote, 2 a backslash, 3 a control character (never allowed unescaped), 4 the lead or
// continuation byte of a multi-byte sequence.
constexpr std::array<Byte, 256> makeStringClasses()
{
    std::array<Byte, 256> classes{};
    for (int c = 0; c < 0x20; ++c)
        classes[c] = 3;
    classes['"'] = 1;
    classes['\\'] = 2;
    for (int c = 0x80; c < 0x100; ++c)
        classes[c] = 4;
    return classes;
}
constexpr std::array<Byte, 256> kStringClasses = makeStringClasses();

constexpr bool isSpace(Byte c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool isDigit(Byte c)
{
    return c >= '0' && c <= '9';
}

constexpr std::array<signed char, 256> makeHexValues()
{
    std::array<signed char, 256> values{};
    for (int c = 0; c < 256; ++c)
        values[size_t(c)] = -1;
    for (int c = '0'; c <= '9'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        values[size_t(c)] = static_cast<signed char>(c - 'A' + 10);
    return values;
}
constexpr std::array<signed char, 256> kHexValues = makeHexValues();

// The value of a hex digit, or -1.
constexpr int hexValue(Byte c)
{
    return kHexValues[c];
}

// Four hex digits at `p` (the caller has checked that they are there); -1 when one is not.
int hex4(const Byte *p)
{
    const int a = hexValue(p[0]), b = hexValue(p[1]), c = hexValue(p[2]), d = hexValue(p[3]);
    if ((a | b | c | d) < 0)
        return -1;
    return (a << 12) | (b << 8) | (c << 4) | d;
}

constexpr bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr bool isNoncharacter(char32_t codePoint)
{
    return (codePoint >= 0xFDD0 && codePoint <= 0xFDEF) || (codePoint & 0xFFFE) == 0xFFFE;
}

// A string between its quotes, as scanned: where its text lies and how long it is once decoded.
struct StringToken {
    const Byte *begin = nullptr; // the first byte after the opening quote
    const Byte *end = nullptr;   // the closing quote
    qsizetype units = 0;         // UTF-16 code units of the decoded text
    bool plain = true;           // ASCII only and no escapes: the bytes are the text
};

// The keys a project reads; each has its bit in the set of keys seen.
enum class ProjectKey { Id, Name, Summary, TechStack, Url, IsCurrent, LogoSlug, ProjectType, Other };
enum class EnvelopeKey { SchemaVersion, Projects, FetchedAt, Other };

template <typename Key> constexpr unsigned bit(Key key)
{
    return 1u << unsigned(key);
}

constexpr unsigned kRequiredProjectKeys = bit(ProjectKey::Id) | bit(ProjectKey::Name) |
                                          bit(ProjectKey::Summary) | bit(ProjectKey::TechStack) |
                                          bit(ProjectKey::IsCurrent);
constexpr unsigned kEnvelopeKeys =
    bit(EnvelopeKey::SchemaVersion) | bit(EnvelopeKey::Projects) | bit(EnvelopeKey::FetchedAt);

// Every read function returns false when the input leaves the plain road; the position is then
// meaningless and decoding stops.
class Reader {
public:
    explicit Reader(QByteArrayView json)
        : m_p(reinterpret_cast<const Byte *>(json.data())), m_end(m_p + json.size())
    {
    }

    bool readList(QList<Project> &projects, int depth)
    {
        if (!take('[') || depth > kMaxDepth)
            return false;
        skipSpace();
        if (take(']'))
            return true;
        for (;;) {
            skipSpace();
            const Byte *const start = m_p;
            if (!readProject(projects.emplaceBack(), depth + 1))
                return false;
            // The first project's length, and an eighth more, tells how many are likely to follow.
            // The guess is capped, so that a short first project before long text costs little;
            // a longer list grows as usual.
            if (projects.size() == 1)
                projects.reserve(
                    std::clamp<qsizetype>((m_end - start) / (m_p - start) * 9 / 8, 1, kMaxReservedProjects));
            skipSpace();
            if (take(','))
                continue;
            return take(']');
        }
    }

    bool readEnvelope(Envelope &envelope)
    {
        skipSpace();
        if (!take('{'))
            return false;
        unsigned seen = 0;
        skipSpace();
        if (take('}'))
            return false;
        for (;;) {
            EnvelopeKey key;
            if (!readEnvelopeKey(key))
                return false;
            if (key == EnvelopeKey::Other) {
                if (!skipValue(2))
                    return false;
            } else {
                if (seen & bit(key))
                    return false;
                seen |= bit(key);
                bool read = false;
                switch (key) {
                case EnvelopeKey::SchemaVersion:
                    read = readNumber(&envelope.schemaVersion);
                    break;
                case EnvelopeKey::Projects:
                    read = readList(envelope.projects, 2);
                    break;
                case EnvelopeKey::FetchedAt:
                    read = readNumber(&envelope.fetchedAt);
                    break;
                case EnvelopeKey::Other:
                    break;
                }
                if (!read)
                    return false;
            }
            skipSpace();
            if (take(','))
                continue;
            if (!take('}'))
                return false;
            return seen == kEnvelopeKeys;
        }
    }

    // Only white space remains.
    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }

    void skipSpace()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
    }

private:
    bool take(char c)
    {
        if (m_p == m_end || *m_p != Byte(c))
            return false;
        ++m_p;
        return true;
    }

    bool takeLiteral(const char *word, qsizetype length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, word, size_t(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    bool peek(char c) const { return m_p != m_end && *m_p == Byte(c); }

    bool readProject(Project &project, int depth)
    {
        if (!take('{') || depth > kMaxDepth)
            return false;
        unsigned seen = 0;
        skipSpace();
        if (take('}'))
            return false;
        for (;;) {
            ProjectKey key;
            if (!readProjectKey(key))
                return false;
            if (key == ProjectKey::Other) {
                if (!skipValue(depth + 1))
                    return false;
            } else {
                // Which of two equal keys the JSON object keeps is the parser's business.
                if (seen & bit(key))
                    return false;
                seen |= bit(key);
                if (!readProjectValue(project, key))
                    return false;
            }
            skipSpace();
            if (take(','))
                continue;
            if (!take('}'))
                return false;
            return (seen & kRequiredProjectKeys) == kRequiredProjectKeys;
        }
    }

    bool readProjectValue(Project &project, ProjectKey key)
    {
        switch (key) {
        case ProjectKey::Id:
            return readId(project.id);
        case ProjectKey::Name:
            return readString(project.name);
        case ProjectKey::Summary:
            return readString(project.summary);
        case ProjectKey::TechStack:
            return readString(project.techStack);
        case ProjectKey::Url:
            return readOptionalString(project.url);
        case ProjectKey::IsCurrent:
            if (takeLiteral("true", 4)) {
                project.isCurrent = true;
                return true;
            }
            project.isCurrent = false;
            return takeLiteral("false", 5);
        case ProjectKey::LogoSlug:
            return readOptionalString(project.logoSlug);
        case ProjectKey::ProjectType:
            return readOptionalString(project.projectType);
        case ProjectKey::Other:
            break;
        }
        return false;
    }

    // A key, the colon after it and the white space around them.
    bool readKey(StringToken &token)
    {
        skipSpace();
        if (!scanString(token))
            return false;
        skipSpace();
        if (!take(':'))
            return false;
        skipSpace();
        return true;
    }

    // Compares a key with a name; an escaped key is decoded first.
    static bool keyIs(const StringToken &token, QLatin1StringView name)
    {
        if (token.units != name.size())
            return false;
        if (token.plain)
            return std::memcmp(token.begin, name.data(), size_t(name.size())) == 0;
        return decode(token) == name;
    }

    // Reads an object key and names it by its place in `names`; a key not among them is Key::Other.
    template <typename Key, size_t N>
    bool readNamedKey(Key &key, const std::array<QLatin1StringView, N> &names)
    {
        StringToken token;
        if (!readKey(token))
            return false;
        for (size_t i = 0; i < names.size(); ++i) {
            if (keyIs(token, names[i])) {
                key = Key(i);
                return true;
            }
        }
        key = Key::Other;
        return true;
    }

    bool readProjectKey(ProjectKey &key)
    {
        static constexpr std::array<QLatin1StringView, 8> names = {
            QLatin1StringView("id"),        QLatin1StringView("name"),       QLatin1StringView("summary"),
            QLatin1StringView("techStack"), QLatin1StringView("url"),        QLatin1StringView("isCurrent"),
            QLatin1StringView("logoSlug"),  QLatin1StringView("projectType")};
        return readNamedKey(key, names);
    }

    bool readEnvelopeKey(EnvelopeKey &key)
    {
        static constexpr std::array<QLatin1StringView, 3> names = {QLatin1StringView("schemaVersion"),
                                                                   QLatin1StringView("projects"),
                                                                   QLatin1StringView("fetchedAt")};
        return readNamedKey(key, names);
    }

    bool readString(QString &text)
    {
        StringToken token;
        if (!scanString(token))
            return false;
        text = decode(token);
        return true;
    }

    bool readOptionalString(std::optional<QString> &text)
    {
        if (peek('n'))
            return takeLiteral("null", 4);
        StringToken token;
        if (!scanString(token))
            return false;
        text = decode(token);
        return true;
    }

    // The canonical 8-4-4-4-12 form in hex digits of either case, unescaped.
    bool readId(QUuid &id)
    {
        StringToken token;
        if (!scanString(token) || !token.plain || token.end - token.begin != 36)
            return false;
        const Byte *text = token.begin;
        if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
            return false;
        std::array<Byte, 16> bytes{};
        int index = 0;
        for (int i = 0; i < 36; i += 2) {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                ++i;
            const int high = hexValue(text[i]), low = hexValue(text[i + 1]);
            if ((high | low) < 0)
                return false;
            bytes[size_t(index++)] = Byte((high << 4) | low);
        }
        const auto word = [&](int at) { return ushort((bytes[size_t(at)] << 8) | bytes[size_t(at) + 1]); };
        id = QUuid(uint(word(0)) << 16 | word(2), word(4), word(6), bytes[8], bytes[9], bytes[10], bytes[11],
                   bytes[12], bytes[13], bytes[14], bytes[15]);
        return true;
    }

    // Finds the end of a string and checks it on the way: escapes, UTF-8 and what the decoded
    // text will hold. Leaves the position after the closing quote.
    bool scanString(StringToken &token)
    {
        if (!take('"'))
            return false;
        // The parser's UTF-8 conversion drops a byte order mark that opens a string.
        if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            return false;
        token.begin = m_p;
        const Byte *const start = m_p;
        qsizetype extraUnits = 0; // decoded units minus bytes, counted where they differ
        bool plain = true;
        for (;;) {
            skipOrdinaryCharacters();
            if (m_p == m_end)
                return false;
            switch (kStringClasses[*m_p]) {
            case 1: {
                token.end = m_p;
                token.units = (m_p - start) + extraUnits;
                token.plain = plain;
                ++m_p;
                return true;
            }
            case 2: {
                plain = false;
                const qsizetype length = scanEscape();
                if (length == 0)
                    return false;
                // Six bytes \uXXXX give one unit, twelve give a surrogate pair, two give one.
                extraUnits -= length == 2 ? 1 : length == 6 ? 5 : 10;
                m_p += length;
                break;
            }
            case 3:
                return false;
            default: {
                plain = false;
                const qsizetype length = scanSequence();
                if (length == 0)
                    return false;
                extraUnits -= length == 4 ? 2 : length - 1;
                m_p += length;
                break;
            }
            }
        }
    }

    // Moves past ordinary characters, eight bytes at a time while none of them is special: a
    // quote, a backslash, a control character or a byte of a multi-byte sequence.
    void skipOrdinaryCharacters()
    {
        constexpr quint64 ones = 0x0101010101010101u;
        constexpr quint64 highs = 0x8080808080808080u;
        const auto hasZeroByte = [](quint64 word) { return (word - ones) & ~word & highs; };
        while (m_end - m_p >= 8) {
            quint64 word;
            std::memcpy(&word, m_p, sizeof word);
            // A byte below 0x20 borrows in the subtraction; bytes from 0x80 show in their high bit.
            const quint64 special = hasZeroByte(word ^ (ones * '"')) | hasZeroByte(word ^ (ones * '\\')) |
                                    ((word - ones * 0x20) & ~word & highs) | (word & highs);
            if (special)
                break;
            m_p += 8;
        }
        while (m_p != m_end && kStringClasses[*m_p] == 0)
            ++m_p;
    }

    // The length of the escape at the position (a backslash), or 0 when the decoder leaves it to
    // the parser: unknown escapes, and \u escapes that are not one character or one whole pair.
    qsizetype scanEscape() const
    {
        if (m_end - m_p < 2)
            return 0;
        switch (m_p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return 2;
        case 'u':
            break;
        default:
            return 0;
        }
        if (m_end - m_p < 6)
            return 0;
        const int unit = hex4(m_p + 2);
        if (unit < 0 || isLowSurrogate(unit))
            return 0;
        if (!isHighSurrogate(unit))
            return 6;
        if (m_end - m_p < 12 || m_p[6] != '\\' || m_p[7] != 'u')
            return 0;
        const int low = hex4(m_p + 8);
        return low >= 0 && isLowSurrogate(low) ? 12 : 0;
    }

    // The length of the well-formed UTF-8 sequence at the position, or 0 when it is not one or
    // encodes a noncharacter.
    qsizetype scanSequence() const
    {
        const Byte lead = m_p[0];
        const qsizetype available = m_end - m_p;
        const auto continuation = [](Byte c) { return (c & 0xC0) == 0x80; };
        if (lead >= 0xC2 && lead <= 0xDF)
            return available >= 2 && continuation(m_p[1]) ? 2 : 0;
        if (lead >= 0xE0 && lead <= 0xEF) {
            if (available < 3 || !continuation(m_p[1]) || !continuation(m_p[2]))
                return 0;
            if ((lead == 0xE0 && m_p[1] < 0xA0) || (lead == 0xED && m_p[1] > 0x9F))
                return 0; // overlong, or a surrogate
            const char32_t codePoint =
                char32_t((lead & 0x0F) << 12) | char32_t((m_p[1] & 0x3F) << 6) | char32_t(m_p[2] & 0x3F);
            return isNoncharacter(codePoint) ? 0 : 3;
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            if (available < 4 || !continuation(m_p[1]) || !continuation(m_p[2]) || !continuation(m_p[3]))
                return 0;
            if ((lead == 0xF0 && m_p[1] < 0x90) || (lead == 0xF4 && m_p[1] > 0x8F))
                return 0; // overlong, or beyond U+10FFFF
            const char32_t codePoint = char32_t((lead & 0x07) << 18) | char32_t((m_p[1] & 0x3F) << 12) |
                                       char32_t((m_p[2] & 0x3F) << 6) | char32_t(m_p[3] & 0x3F);
            return isNoncharacter(codePoint) ? 0 : 4;
        }
        return 0;
    }

    // The text of a scanned string. Plain text is copied as Latin-1; anything else is decoded
    // into a string of exactly the scanned length, trusting what the scan checked.
    static QString decode(const StringToken &token)
    {
        if (token.plain)
            return QString::fromLatin1(reinterpret_cast<const char *>(token.begin), token.end - token.begin);
        QString text(token.units, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        const Byte *p = token.begin;
        while (p != token.end) {
            const Byte c = *p;
            if (c < 0x80 && c != '\\') {
                *out++ = c;
                ++p;
            } else if (c == '\\') {
                switch (p[1]) {
                case 'b':
                    *out++ = u'\b';
                    break;
                case 'f':
                    *out++ = u'\f';
                    break;
                case 'n':
                    *out++ = u'\n';
                    break;
                case 'r':
                    *out++ = u'\r';
                    break;
                case 't':
                    *out++ = u'\t';
                    break;
                case 'u':
                    *out++ = char16_t(hex4(p + 2));
                    p += 4;
                    break;
                default: // '"', '\\' and '/' stand for themselves
                    *out++ = p[1];
                    break;
                }
                p += 2;
            } else if (c < 0xE0) {
                *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
            } else if (c < 0xF0) {
                *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
                p += 3;
            } else {
                const char32_t codePoint = char32_t((c & 0x07) << 18) | char32_t((p[1] & 0x3F) << 12) |
                                           char32_t((p[2] & 0x3F) << 6) | char32_t(p[3] & 0x3F);
                *out++ = QChar::highSurrogate(codePoint);
                *out++ = QChar::lowSurrogate(codePoint);
                p += 4;
            }
        }
        return text;
    }

    // RFC 8259 number grammar. The value is the one the parser gives: an integer of up to 18
    // digits exactly as a 64-bit integer converted to double, anything else correctly rounded.
    // Numbers that overflow, underflow or have very many digits are left to the parser, whose
    // acceptance of them is its own.
    bool readNumber(double *value)
    {
        const Byte *const start = m_p;
        const bool negative = take('-');
        const Byte *const digitsStart = m_p;
        if (take('0')) {
        } else if (m_p != m_end && *m_p >= '1' && *m_p <= '9') {
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        } else {
            return false;
        }
        const qsizetype integerDigits = m_p - digitsStart;
        bool integral = true;
        bool nonZero = false;
        for (const Byte *d = digitsStart; d != m_p; ++d)
            nonZero = nonZero || *d != '0';
        qsizetype fractionDigits = 0;
        if (take('.')) {
            integral = false;
            const Byte *const fraction = m_p;
            while (m_p != m_end && isDigit(*m_p)) {
                nonZero = nonZero || *m_p != '0';
                ++m_p;
            }
            fractionDigits = m_p - fraction;
            if (fractionDigits == 0)
                return false;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (!take('+'))
                (void)take('-');
            const Byte *const exponent = m_p;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
            if (m_p == exponent || m_p - exponent > 4)
                return false;
        }
        if (integerDigits + fractionDigits > kMaxNumberDigits)
            return false;
        if (integral) {
            if (integerDigits > 18)
                return false;
            qint64 magnitude = 0;
            for (const Byte *d = digitsStart; d != m_p; ++d)
                magnitude = magnitude * 10 + (*d - '0');
            if (value)
                *value = double(negative ? -magnitude : magnitude);
            return true;
        }
        double parsed = 0;
        const auto [end, error] = std::from_chars(reinterpret_cast<const char *>(start),
                                                  reinterpret_cast<const char *>(m_p), parsed);
        if (error != std::errc() || end != reinterpret_cast<const char *>(m_p) || !std::isfinite(parsed))
            return false;
        // The parser reads a negative zero with a fraction as a positive one; leave zeros with a
        // sign, and numbers that underflowed, to it.
        if (parsed == 0 ? nonZero || negative : std::fabs(parsed) < DBL_MIN)
            return false;
        if (value)
            *value = parsed;
        return true;
    }

    // Any JSON value, checked as strictly as the rest and thrown away.
    bool skipValue(int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '"': {
            StringToken token;
            return scanString(token);
        }
        case '{': {
            if (depth > kMaxDepth)
                return false;
            ++m_p;
            skipSpace();
            if (take('}'))
                return true;
            for (;;) {
                StringToken key;
                if (!readKey(key) || !skipValue(depth + 1))
                    return false;
                skipSpace();
                if (take(','))
                    continue;
                return take('}');
            }
        }
        case '[': {
            if (depth > kMaxDepth)
                return false;
            ++m_p;
            skipSpace();
            if (take(']'))
                return true;
            for (;;) {
                skipSpace();
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
                if (take(','))
                    continue;
                return take(']');
            }
        }
        case 't':
            return takeLiteral("true", 4);
        case 'f':
            return takeLiteral("false", 5);
        case 'n':
            return takeLiteral("null", 4);
        default:
            return readNumber(nullptr);
        }
    }

    const Byte *m_p;
    const Byte *const m_end;
};

// The guess made room for more than the list holds; give back much unused room.
void squeezeIfWasteful(QList<Project> &projects)
{
    if (projects.capacity() - projects.size() > projects.size() / 4)
        projects.squeeze();
}

} // namespace

std::optional<QList<Project>> decodeList(QByteArrayView json)
{
    Reader reader(json);
    QList<Project> projects;
    reader.skipSpace();
    if (!reader.readList(projects, 1) || !reader.atEnd())
        return std::nullopt;
    squeezeIfWasteful(projects);
    return projects;
}

std::optional<Envelope> decodeEnvelope(QByteArrayView json)
{
    Reader reader(json);
    Envelope envelope;
    if (!reader.readEnvelope(envelope) || !reader.atEnd())
        return std::nullopt;
    squeezeIfWasteful(envelope.projects);
    return envelope;
}

} // namespace ProjectListDecoder
