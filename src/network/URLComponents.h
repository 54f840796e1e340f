#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The components of a URI reference (RFC 3986) exactly as written. QUrl cannot serve here: it
// resolves percent escapes of unreserved characters ("%2e" becomes "."), and the download-link rules
// need the raw text to tell an absent query or fragment from an empty one. Each optional component
// is present when its delimiter is: "//" for the authority (host), "@" for the user information, ":"
// after the host for the port, "?" for the query and "#" for the fragment.
struct URLComponents {
    std::optional<QString> scheme;
    std::optional<QString> userInfo;
    std::optional<QString> host; // as written; an IP literal keeps its brackets
    std::optional<QString> port;
    QString path;
    std::optional<QString> query;
    std::optional<QString> fragment;

    // Splits `text` on its own, without resolving against a base address. None when the text is not
    // a well-formed URI reference: a character outside the URI alphabet (space, non-ASCII, backslash,
    // "<", ...), a malformed percent escape, a bad scheme, a port that is not digits, a bracket
    // outside an IP literal, or a second "#".
    static std::optional<URLComponents> parse(QStringView text);

    // The path with its percent escapes resolved and read as UTF-8; none when the escaped bytes are
    // not valid UTF-8.
    std::optional<QString> decodedPath() const;
};
