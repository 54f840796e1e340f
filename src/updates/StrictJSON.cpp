/*
 * Walks the raw bytes of one JSON object with a single forward scanner, recording each top-level
 * member's decoded key and the unparsed text of its value, and turns integer tokens into exact
 * 64-bit values. The scanner only finds where strings, bracketed values and tokens start and end,
 * and otherwise relies on QJsonDocument having accepted the text. Keys with escapes are decoded by
 * QJsonDocument so both readings agree.
 */
#include "updates/StrictJSON.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace StrictJSON {

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Scanner {
public:
    explicit Scanner(QByteArrayView text) : m_text(text) {}

    qsizetype position() const { return m_at; }
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    void skipWhitespace()
    {
        while (!atEnd() && isWhitespace(m_text[m_at]))
            ++m_at;
    }

    bool consume(char c)
    {
        // The test goes through peek(), which yields '\0' at the end, so the atEnd() check keeps
        // consume('\0') from succeeding past the last byte.
        if (peek() != c || atEnd())
            return false;
        ++m_at;
        return true;
    }

    // A string starting at the current quote; the position ends after the closing quote.
    bool skipString()
    {
        if (!consume('"'))
            return false;
        while (!atEnd()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            // The byte after a backslash is skipped whole, so an escaped quote does not end the
            // string; the escape itself is not checked here.
            if (c == '\\') {
                if (atEnd())
                    return false;
                ++m_at;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
        }
        return false;
    }

    // Any value; nested objects and arrays are skipped by counting brackets outside strings, so
    // deep nesting costs no stack.
    bool skipValue()
    {
        const char first = peek();
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[') {
            // Depth rises on every opening bracket, the first one included, and the value ends
            // when it falls back to zero; brackets inside strings are passed over by skipString.
            qsizetype depth = 0;
            while (!atEnd()) {
                const char c = peek();
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_at;
                if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return true;
                }
            }
            return false;
        }
        // A number or a literal: a run of the characters they are made of.
        const qsizetype start = m_at;
        while (!atEnd()) {
            const char c = m_text[m_at];
            // Covers digits, signs, the decimal point, exponent markers and the letters of true,
            // false and null; a run of zero length means no value starts here.
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '+' || c == '.' ||
                  c == 'E'))
                break;
            ++m_at;
        }
        return m_at > start;
    }

    QByteArrayView slice(qsizetype from, qsizetype to) const { return m_text.sliced(from, to - from); }

private:
    QByteArrayView m_text;
    qsizetype m_at = 0;
};

std::optional<QString> decodeKey(QByteArrayView quoted)
{
    // Strips the surrounding quotes, which skipString has already ensured are there.
    const QByteArrayView inner = quoted.sliced(1, quoted.size() - 2);
    if (!inner.contains('\\'))
        return QString::fromUtf8(inner);
    // Escapes (\u0062, \n, ...) are resolved by the same parser that reads the values.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[").append(quoted.data(), quoted.size()).append(']'));
    if (!document.isArray() || !document.array().at(0).isString())
        return std::nullopt;
    return document.array().at(0).toString();
}

} // namespace

std::optional<QList<std::pair<QString, QByteArray>>> objectMembers(QByteArrayView json)
{
    if (json.startsWith("\xEF\xBB\xBF"))
        json = json.sliced(3);
    Scanner scanner(json);
    QList<std::pair<QString, QByteArray>> members;
    scanner.skipWhitespace();
    if (!scanner.consume('{'))
        return std::nullopt;
    scanner.skipWhitespace();
    if (!scanner.consume('}')) {
        for (;;) {
            scanner.skipWhitespace();
            const qsizetype keyStart = scanner.position();
            if (!scanner.skipString())
                return std::nullopt;
            const auto key = decodeKey(scanner.slice(keyStart, scanner.position()));
            if (!key)
                return std::nullopt;
            scanner.skipWhitespace();
            if (!scanner.consume(':'))
                return std::nullopt;
            scanner.skipWhitespace();
            const qsizetype valueStart = scanner.position();
            if (!scanner.skipValue())
                return std::nullopt;
            // Repeated keys are all kept, in order; lastMember chooses among them.
            members.append({*key, scanner.slice(valueStart, scanner.position()).toByteArray()});
            scanner.skipWhitespace();
            if (scanner.consume('}'))
                break;
            if (!scanner.consume(','))
                return std::nullopt;
        }
    }
    scanner.skipWhitespace();
    if (!scanner.atEnd())
        return std::nullopt;
    return members;
}

std::optional<QByteArray> lastMember(const QList<std::pair<QString, QByteArray>> &members, const QString &key)
{
    for (auto it = members.crbegin(); it != members.crend(); ++it) {
        if (it->first == key)
            return it->second;
    }
    return std::nullopt;
}

std::optional<qint64> integerLiteral(QByteArrayView token)
{
    const bool negative = token.startsWith('-');
    const QByteArrayView digits = negative ? token.sliced(1) : token;
    // Rejects a lone minus sign and leading zeros such as 01 or -00, while 0 and -0 pass and both
    // yield 0.
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    // Accumulate towards the negative side, whose range is one larger.
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Stops before value * 10 - digit would fall below the minimum; (minimum + digit) / 10
        // truncates towards zero, which for this negative number is the smallest value still
        // allowed.
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // For 9223372036854775808 the loop ends exactly at the minimum, which has no positive
    // counterpart, so it is rejected; -9223372036854775808 was already returned above.
    if (value == minimum)
        return std::nullopt;
    return -value;
}

} // namespace StrictJSON
