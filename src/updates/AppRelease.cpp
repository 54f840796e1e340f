/*
 * Decodes one release object from the feed's JSON, encodes it back, and checks the content rules
 * that decide whether a release is accepted. decode() first bounds and parses the text with
 * QJsonDocument, then re-reads the raw top-level members with StrictJSON so that integers are
 * taken from their literal text; its helpers throw DecodingError on the first missing or mistyped
 * key. isValid() then checks schema, identifier, build, both version texts, note size and download
 * address, and validate() turns a false result into AppUpdateServiceError::invalidRelease.
 * isAllowedDownloadURL reads the address with two parsers, URLComponents and Qt's strict QUrl, and
 * accepts it only when both see the same https address on the website host under /downloads/.
 */
#include "updates/AppRelease.h"

#include "network/JSONBounds.h"
#include "network/URLComponents.h"
#include "updates/StrictJSON.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

namespace {

// Both ceilings count UTF-8 bytes of the text, not QChar units: the notes limit is applied in
// isValid, the version limit in versionComponents.
constexpr qsizetype maximumReleaseNotesBytes = 16384;
constexpr qsizetype maximumVersionBytes = 32;

using Members = QList<std::pair<QString, QByteArray>>;

// Every decoding failure ends here, so decode() reports only the first problem it meets, with this
// detail as the DecodingError text.
[[noreturn]] void fail(const QString &detail)
{
    throw DecodingError(detail);
}

// Presence is checked on the parsed object, but the value comes from the raw member text through
// StrictJSON, so a number written as 1.0 or 1e0 is refused; no raw token or a token that is not an
// integer literal fails with the type message.
qint64 requiredInteger(const QJsonObject &object, const Members &members, const QString &key)
{
    if (!object.contains(key))
        fail(QStringLiteral("No value for the key “%1”.").arg(key));
    const auto token = StrictJSON::lastMember(members, key);
    const auto value = token ? StrictJSON::integerLiteral(*token) : std::nullopt;
    if (!value)
        fail(QStringLiteral("The value for “%1” is not a 64-bit integer.").arg(key));
    return *value;
}

// isUndefined separates a missing key from one present with another type; null is present and so
// fails as "not a string".
QString requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        fail(QStringLiteral("No value for the key “%1”.").arg(key));
    if (!value.isString())
        fail(QStringLiteral("The value for “%1” is not a string.").arg(key));
    return value.toString();
}

} // namespace

// invalidResponse and invalidRelease share one text, and the status code of unexpectedStatus is
// not part of any message.
QString AppUpdateServiceError::message() const
{
    switch (m_kind) {
    case Kind::unexpectedStatus:
        return QCoreApplication::translate(
            "AppUpdateServiceError", "The update service is currently unavailable. Please try again later.");
    case Kind::invalidResponse:
    case Kind::invalidRelease:
        return QCoreApplication::translate(
            "AppUpdateServiceError", "The update information couldn’t be verified. Please try again later.");
    case Kind::responseTooLarge:
        return QCoreApplication::translate(
            "AppUpdateServiceError",
            "The update service returned an unexpected response. Please try again later.");
    }
    // Reached only for a Kind value outside the enumerators, which gives an empty message.
    return {};
}

QString AppRelease::applicationBundleIdentifier()
{
    return QStringLiteral("velmora-apple.VelmoraProjectsApplication");
}

// FullyEncoded gives the ASCII form of an international host, and lower-casing it lets
// isAllowedDownloadURL compare hosts with plain equality.
QString AppRelease::websiteHost(const QUrl &websiteOrigin)
{
    return websiteOrigin.host(QUrl::FullyEncoded).toLower();
}

// The bytes pass three stages in order: JSONBounds refuses input over its limits before any
// parsing, Qt parses it, and StrictJSON re-reads the members of the same bytes; both parsers must
// see an object. Keys are read in a fixed order, so the first bad key is the one reported.
AppRelease AppRelease::decode(QByteArrayView json)
{
    if (const std::optional<QString> bound = JSONBounds::exceeded(json))
        fail(QStringLiteral("Not parsed as JSON: %1.").arg(*bound));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        fail(error.errorString());
    if (!document.isObject())
        fail(QStringLiteral("A release must be a JSON object."));
    const auto members = StrictJSON::objectMembers(json);
    if (!members)
        fail(QStringLiteral("A release must be a JSON object."));
    const QJsonObject object = document.object();

    AppRelease release;
    release.schemaVersion = requiredInteger(object, *members, QStringLiteral("schemaVersion"));
    release.bundleIdentifier = requiredString(object, QStringLiteral("bundleIdentifier"));
    release.version = requiredString(object, QStringLiteral("version"));
    release.build = requiredInteger(object, *members, QStringLiteral("build"));
    release.minimumSystemVersion = requiredString(object, QStringLiteral("minimumSystemVersion"));
    release.downloadURL = requiredString(object, QStringLiteral("downloadURL"));
    // An empty text is refused on its own; the parse here only proves a URI reference, while the
    // https and host rules wait for isValid.
    if (release.downloadURL.isEmpty() || !URLComponents::parse(release.downloadURL))
        fail(QStringLiteral("The value for “downloadURL” is not a valid URL."));
    // Absent and null both leave releaseNotes unset; an empty string is kept as empty notes, so
    // toJson writes the key back.
    const QJsonValue notes = object.value(QStringLiteral("releaseNotes"));
    if (notes.isString())
        release.releaseNotes = notes.toString();
    else if (!notes.isUndefined() && !notes.isNull())
        fail(QStringLiteral("The value for “releaseNotes” is not a string."));
    return release;
}

QJsonObject AppRelease::toJson() const
{
    // Notes are added only when present, so a release decoded without notes encodes without the
    // key and decodes again to an equal value.
    QJsonObject object{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("bundleIdentifier"), bundleIdentifier},
        {QStringLiteral("version"), version},
        {QStringLiteral("build"), build},
        {QStringLiteral("minimumSystemVersion"), minimumSystemVersion},
        {QStringLiteral("downloadURL"), downloadURL},
    };
    if (releaseNotes)
        object.insert(QStringLiteral("releaseNotes"), *releaseNotes);
    return object;
}

QByteArray AppRelease::encode() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

void AppRelease::validate(const ReleaseFeed &feed, const QString &websiteHost) const
{
    if (!isValid(feed, websiteHost))
        throw AppUpdateServiceError::invalidRelease();
}

// Rules are tested left to right and stop at the first false one: schema exactly 1, this
// application's identifier, a positive build, both version texts readable by versionComponents, an
// allowed address, and notes of at most 16,384 UTF-8 bytes.
bool AppRelease::isValid(const ReleaseFeed &feed, const QString &websiteHost) const
{
    return schemaVersion == 1 && bundleIdentifier == applicationBundleIdentifier() && build > 0 &&
           versionComponents(version) && versionComponents(minimumSystemVersion) &&
           isAllowedDownloadURL(downloadURL, feed.downloadSuffix, websiteHost) &&
           (!releaseNotes || releaseNotes->toUtf8().size() <= maximumReleaseNotesBytes);
}

std::optional<VersionComponents> AppRelease::versionComponents(const QString &text)
{
    // The limit is in UTF-8 bytes: 32 ASCII characters pass, while 11 three-byte characters (33
    // bytes) fail.
    if (text.isEmpty() || text.toUtf8().size() > maximumVersionBytes)
        return std::nullopt;
    // KeepEmptyParts keeps "1..2" as three pieces with an empty middle and "1.2." with an empty
    // last one, and the loop refuses both.
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Splitting a non-empty text always yields at least one piece, so in practice only the upper
    // bound of three decides.
    if (pieces.size() < 1 || pieces.size() > 3)
        return std::nullopt;
    // Pieces that are not written stay 0: "1.2" becomes {1, 2, 0}.
    VersionComponents components{0, 0, 0};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        if (piece.isEmpty())
            return std::nullopt;
        qint64 value = 0;
        // Only ASCII digits pass; signs, spaces and other Unicode digits are refused.
        for (const QChar c : piece) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            const int digit = c.unicode() - u'0';
            // The guard runs before multiplying: value * 10 + digit stays within qint64 only while
            // value <= (max - digit) / 10. For "9223372036854775808" (max + 1) the last step has
            // value 922337203685477580 against a bound of 922337203685477579 and fails, while
            // "…807" just passes.
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
        components[size_t(i)] = value;
    }
    return components;
}

// Any failed check returns false. URLComponents supplies the raw parts for the detailed rules, and
// the last step demands that Qt's strict parser reads the same address.
bool AppRelease::isAllowedDownloadURL(const QString &url, const QString &suffix, const QString &website)
{
    const auto parts = URLComponents::parse(url);
    if (!parts)
        return false;
    if (!parts->scheme || parts->scheme->toLower() != QLatin1String("https"))
        return false;
    if (!parts->host)
        return false;
    QString host = parts->host->toLower();
    // Brackets enclose an IP literal, so they are accepted only when the website host is an IPv6
    // address itself ("[www.example.com]" is no way of writing www.example.com).
    if (host.startsWith(QLatin1Char('['))) {
        if (!website.contains(QLatin1Char(':')))
            return false;
        // mid(1, size - 2) drops the first and last characters, the brackets, so the bare IPv6
        // text can be compared with the website host.
        host = host.mid(1, host.size() - 2);
    }
    // Exact equality with the website host: subdomains and any other host are refused.
    if (host.isEmpty() || host != website)
        return false;
    if (parts->userInfo)
        return false;
    if (parts->port) {
        // Leading zeros name the same port; an empty port ("host:") is refused.
        QStringView digits = *parts->port;
        // "0443" and "000443" reduce to "443"; at least one character is kept, so "0" stays "0"
        // and fails, and an empty port never equals "443".
        while (digits.size() > 1 && digits.front() == u'0')
            digits = digits.sliced(1);
        if (digits != u"443")
            return false;
    }
    if (parts->query || parts->fragment)
        return false;
    // An escaped slash would make the decoded path differ from the folders the server sees
    // ("/downloads%2Fapp.dmg" is a file at the top level), so it is refused outright.
    if (parts->path.contains(QLatin1String("%2f"), Qt::CaseInsensitive))
        return false;
    const auto path = parts->decodedPath();
    // From here the percent-decoded path is checked: it must start with /downloads/ and end with
    // the feed's suffix, and an empty suffix refuses every address.
    if (!path || !path->startsWith(QLatin1String("/downloads/")) || suffix.isEmpty() ||
        !path->endsWith(suffix, Qt::CaseSensitive))
        return false;
    // Because the path is decoded, a backslash is refused whether it was written literally or as
    // %5C.
    if (path->contains(QLatin1Char('\\')))
        return false;
    // Dot segments, literal or decoded from %2E, are refused; empty segments from doubled slashes
    // are skipped by the split and so allowed.
    const QStringList segments = path->split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    // The browser is handed what Qt's strict parser makes of the text: it must read the same
    // scheme, host, port and path, and nothing more.
    const QUrl strict(url, QUrl::StrictMode);
    // port() is -1 when Qt finds no port, so a written port (already known to mean 443) must come
    // out as 443 and a missing one as -1, and the two parsers' decoded paths must match exactly.
    return strict.isValid() && strict.scheme() == QLatin1String("https") &&
           strict.host(QUrl::FullyEncoded).toLower() == website &&
           strict.port() == (parts->port ? 443 : -1) && strict.userInfo().isEmpty() && !strict.hasQuery() &&
           !strict.hasFragment() && strict.path(QUrl::FullyDecoded) == *path;
}
