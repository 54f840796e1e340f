/*
 * Helpers shared by requests and responses: header lookup that ignores letter case, and media-type
 * extraction.
 */
#include "network/HTTPClient.h"

// The first field whose name matches wins; later fields of the same name are ignored.
static std::optional<QByteArray> findHeader(const HTTPHeaders &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QByteArray> HTTPRequest::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

std::optional<QByteArray> HTTPResponse::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

QString mediaTypeOf(const QByteArray &contentType)
{
    // "Text/HTML ; charset=utf-8" gives "text/html"; a value without a semicolon is kept whole.
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray type = semicolon < 0 ? contentType : contentType.left(semicolon);
    return QString::fromLatin1(type.trimmed()).toLower();
}
