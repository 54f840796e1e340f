/*
 * Splits a raw request head into lines at CR LF. The first line is cut into method, target and
 * version, and each later line into a name and a value. A grammar check never stops the reading;
 * it only clears wellFormed, so the caller still gets the method, target and fields it needs to
 * log a refusal. Host, Content-Length and Transfer-Encoding are also copied into their own members
 * for the gate's decisions.
 */
#include "RequestHead.h"

#include <algorithm>
#include <string_view>

namespace {

// "tchar" of HTTP: the characters of a method or a field name.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// A request target: visible ASCII only, no blank.
bool isTarget(QByteArrayView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// A field value: visible characters, blanks and tabs, bytes above ASCII; no other control character.
bool isFieldValue(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7f);
    });
}

bool isDigits(QByteArrayView text)
{
    // At most 18 digits, so the value always fits in qint64 (whose largest value has 19 digits)
    // and toLongLong cannot overflow.
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text = text.chopped(1);
    return text;
}

bool readRequestLine(QByteArrayView line, RequestHead &parsed)
{
    const qsizetype first = line.indexOf(' ');
    if (first < 0)
        return false;
    const qsizetype second = line.indexOf(' ', first + 1);
    if (second < 0)
        return false;
    const QByteArrayView method = line.first(first);
    const QByteArrayView target = line.sliced(first + 1, second - first - 1);
    const QByteArrayView version = line.sliced(second + 1);
    // Method and target are stored before they are validated, so even a rejected request line
    // leaves them for the log.
    parsed.method = method.toByteArray();
    parsed.target = target.toByteArray();
    return isToken(method) && isTarget(target) && (version == "HTTP/1.1" || version == "HTTP/1.0");
}

} // namespace

RequestHead parseRequestHead(QByteArrayView head)
{
    RequestHead parsed;
    bool wellFormed = true;
    bool requestLine = true;
    qsizetype lengthFields = 0;
    qsizetype at = 0;
    // The "<=" lets the text after the last CR LF be read as a line. For "GET / HTTP/1.1\r\nHost:
    // a", no second CR LF is found, so the rest becomes the last line and `at` moves past the end.
    // An empty head gives one empty request line, which fails.
    while (at <= head.size()) {
        qsizetype end = head.indexOf("\r\n", at);
        if (end < 0)
            end = head.size();
        const QByteArrayView line = head.sliced(at, end - at);
        at = end + 2;
        // A bare CR or LF ends a line for some readers and not for others.
        if (line.contains('\r') || line.contains('\n'))
            wellFormed = false;
        if (requestLine) {
            requestLine = false;
            // readRequestLine sits first in the "&&" so it always runs and fills method and
            // target, even after a bare CR or LF has already cleared wellFormed.
            wellFormed = readRequestLine(line, parsed) && wellFormed;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            wellFormed = false;
            continue;
        }
        // No blank before the colon, and no line folded onto the one before.
        const QByteArrayView rawName = line.first(colon);
        const QByteArrayView value = trimmedBlanks(line.sliced(colon + 1));
        if (!isToken(rawName) || !isFieldValue(value))
            wellFormed = false;
        // Names are matched without regard to letter case through this lowered copy, while headers
        // keeps the name as the client sent it.
        const QByteArray name = trimmedBlanks(rawName).toByteArray().toLower();
        parsed.headers.append({trimmedBlanks(rawName).toByteArray(), value.toByteArray()});
        if (name == "host") {
            parsed.host = parsed.host ? QByteArray() : value.toByteArray(); // two Host fields name nothing
        } else if (name == "content-length") {
            ++lengthFields;
            // A value that is not plain digits, such as "-1", "0x10" or 19 digits, marks the
            // length unusable instead of being stored.
            if (isDigits(value))
                parsed.contentLength = value.toLongLong();
            else
                parsed.lengthUnusable = true;
        } else if (name == "transfer-encoding") {
            parsed.transferEncoding = true;
        }
    }
    // Even equal repeated lengths count as unusable: two "Content-Length: 5" fields give
    // lengthFields 2.
    if (lengthFields > 1)
        parsed.lengthUnusable = true;
    parsed.wellFormed = wellFormed;
    return parsed;
}
