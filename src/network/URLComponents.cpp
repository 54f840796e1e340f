/*
 * Splits a URI reference into its raw, still-escaped components, and decodes the path on request.
 * parse() removes the fragment first, then the query, then the scheme, then the authority. It
 * checks each slice against the URI alphabet with the character helpers, and whatever is left
 * becomes the path. Any piece that fails its check makes the whole parse return none rather than a
 * partial result.
 */
#include "network/URLComponents.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

bool isAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isUnreserved(QChar c)
{
    return isAlpha(c) || isDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

bool isSubDelimiter(QChar c)
{
    return QStringView(u"!$&'()*+,;=").contains(c);
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or starts a valid percent escape.
bool isEncodedText(QStringView text, QStringView extra)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%') {
            // A "%" needs two more characters after it. In "a%4" the "%" is at i=1 and i+2 is 3,
            // which equals the size, so the text is refused.
            if (i + 2 >= text.size())
                return false;
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            // Skips the two hex digits so they are not checked again as ordinary characters; the
            // loop's ++i then moves past the escape.
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c) && !extra.contains(c)) {
            return false;
        }
    }
    return true;
}

bool isValidScheme(QStringView scheme)
{
    if (scheme.isEmpty() || !isAlpha(scheme.front()))
        return false;
    for (const QChar c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

bool isValidHost(QStringView host)
{
    if (host.startsWith(u'[')) {
        // IP literal: an IPv6 address or a future form, both from a small alphabet.
        if (!host.endsWith(u']') || host.size() < 3)
            return false;
        // Only the text between the brackets is checked. ":" is allowed there but "%" is not, so
        // an escape inside brackets is refused, and the size check already refused "[]".
        for (const QChar c : host.sliced(1, host.size() - 2)) {
            if (!isUnreserved(c) && !isSubDelimiter(c) && c != u':')
                return false;
        }
        return true;
    }
    return isEncodedText(host, {});
}

} // namespace

std::optional<URLComponents> URLComponents::parse(QStringView text)
{
    URLComponents result;
    QStringView rest = text;

    // Fragment and query first: "#" ends everything before it, "?" ends the path.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        const QStringView fragment = rest.sliced(hash + 1);
        if (!isEncodedText(fragment, u":@/?"))
            return std::nullopt;
        result.fragment = fragment.toString();
        rest = rest.first(hash);
    }
    // The "?" is searched only in the text before the "#", so a "?" inside the fragment stays part
    // of the fragment.
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        const QStringView query = rest.sliced(question + 1);
        if (!isEncodedText(query, u":@/?"))
            return std::nullopt;
        result.query = query.toString();
        rest = rest.first(question);
    }

    // A scheme is the text before the first ":" when no "/" comes earlier.
    const qsizetype colon = rest.indexOf(u':');
    const qsizetype slash = rest.indexOf(u'/');
    // In "a/b:c" the slash comes first, so there is no scheme and the colon stays in the path,
    // where ":" is allowed.
    if (colon >= 0 && (slash < 0 || colon < slash)) {
        const QStringView scheme = rest.first(colon);
        if (!isValidScheme(scheme))
            return std::nullopt; // a relative reference cannot have ":" in its first segment either
        result.scheme = scheme.toString();
        rest = rest.sliced(colon + 1);
    }

    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        const qsizetype end = rest.indexOf(u'/');
        QStringView authority = end < 0 ? rest : rest.first(end);
        // The path keeps its leading "/", so "//h/p" gives host "h" and path "/p"; with no slash
        // after the authority the path is empty.
        rest = end < 0 ? QStringView() : rest.sliced(end);

        // Because the last "@" is used, the user information is everything before it. An earlier
        // "@" then lands in the user information, where it is not allowed, so "a@b@h" is refused.
        if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
            const QStringView userInfo = authority.first(at);
            if (!isEncodedText(userInfo, u":"))
                return std::nullopt;
            result.userInfo = userInfo.toString();
            authority = authority.sliced(at + 1);
        }
        QStringView host = authority;
        qsizetype portColon = -1;
        if (authority.startsWith(u'[')) {
            const qsizetype close = authority.indexOf(u']');
            if (close < 0)
                return std::nullopt;
            // For "[::1]:80" the bracket closes at 4 and position 5 holds ":", so the port is
            // "80". Any other character after "]" is refused.
            if (close + 1 < authority.size()) {
                if (authority[close + 1] != u':')
                    return std::nullopt;
                portColon = close + 1;
            }
        } else {
            // In "host:8080" the port is "8080". In "host:" the port is present but empty, because
            // the digit loop accepts an empty string.
            portColon = authority.indexOf(u':'); // a registered name never holds ":"
        }
        if (portColon >= 0) {
            const QStringView port = authority.sliced(portColon + 1);
            for (const QChar c : port) {
                if (!isDigit(c))
                    return std::nullopt;
            }
            result.port = port.toString();
            host = authority.first(portColon);
        }
        // A "[" or "]" outside an IP literal is not in the allowed alphabet, so it fails here.
        if (!isValidHost(host))
            return std::nullopt;
        result.host = host.toString();
    }

    // ":" "@" and "/" are allowed, but "?" and "#" are not; both were already split off above.
    if (!isEncodedText(rest, u":@/"))
        return std::nullopt;
    result.path = rest.toString();
    return result;
}

std::optional<QString> URLComponents::decodedPath() const
{
    // A path from parse() holds only ASCII, so toLatin1 loses nothing. Strict UTF-8 decoding then
    // turns "%C3%A9" into "é", and a lone "%FF" yields none.
    const QByteArray bytes = QByteArray::fromPercentEncoding(path.toLatin1());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}
