/*
 * Turns a request's percent-encoded path into a decoded one, checks a video file name, and maps a
 * relative path to an existing file below a content folder. decodeRequestPath rejects rather than
 * repairs: a malformed escape, encoded slash, backslash, control byte, invalid UTF-8 or dot
 * segment gives nullopt. resolveContentFile canonicalizes both root and target, then accepts only
 * a regular file whose canonical path lies below the root.
 */
#include "ContentPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::optional<QString> decodeRequestPath(const QByteArray &encodedPath)
{
    if (!encodedPath.startsWith('/'))
        return std::nullopt;

    QByteArray decoded;
    decoded.reserve(encodedPath.size());
    for (qsizetype i = 0; i < encodedPath.size(); ++i) {
        char c = encodedPath.at(i);
        if (c == '%') {
            // Both hex digits must exist, so "/%4" is refused; "/%41" decodes to "/A".
            if (i + 2 >= encodedPath.size() || !isHex(encodedPath.at(i + 1)) || !isHex(encodedPath.at(i + 2)))
                return std::nullopt;
            c = char(QByteArray::fromHex(encodedPath.mid(i + 1, 2)).at(0));
            i += 2;
            if (c == '/') // an encoded slash would hide a segment boundary
                return std::nullopt;
        }
        // Runs after decoding, so "%5C" and "%00" are refused too; the unsigned cast lets UTF-8
        // bytes of 0x80 and above through.
        if (c == '\\' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7f)
            return std::nullopt;
        decoded.append(c);
    }

    // Stateless mode keeps no partial sequence between calls; hasError then catches any invalid
    // UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8(decoded);
    if (utf8.hasError())
        return std::nullopt;

    // The leading slash is skipped, so "/" gives one empty segment and is accepted.
    const auto segments = QStringView(path).mid(1).split(QLatin1Char('/'));
    for (const auto segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    }
    return path;
}

bool isServableVideoName(const QString &name)
{
    // Length above 4 refuses a bare ".mp4".
    if (name.size() <= 4 || name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".mp4")))
        return false;
    for (const QChar c : name) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                             c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!allowed)
            return false;
    }
    return true;
}

std::optional<QString> resolveContentFile(const QString &contentDirectory, const QString &relativePath)
{
    const QString root = QDir(contentDirectory).canonicalPath();
    if (root.isEmpty())
        return std::nullopt;
    const QFileInfo info(QDir(root).filePath(relativePath));
    const QString canonical = info.canonicalFilePath(); // empty when missing
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return std::nullopt;
    // The added slash keeps a sibling such as "/srv/content2" from matching the root
    // "/srv/content".
    if (!canonical.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return canonical;
}
