#pragma once

#include "async/Failure.h"
#include "updates/ReleaseFeed.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

// The failures of the release feed client and of release validation. message() is the one
// description of each case; the update store shows its own fixed text instead.
class AppUpdateServiceError : public AppError {
public:
    enum class Kind { unexpectedStatus, invalidResponse, responseTooLarge, invalidRelease };

    static AppUpdateServiceError unexpectedStatus(int statusCode)
    {
        return {Kind::unexpectedStatus, statusCode};
    }
    static AppUpdateServiceError invalidResponse() { return {Kind::invalidResponse, 0}; }
    static AppUpdateServiceError responseTooLarge() { return {Kind::responseTooLarge, 0}; }
    static AppUpdateServiceError invalidRelease() { return {Kind::invalidRelease, 0}; }

    Kind kind() const { return m_kind; }
    // The HTTP status of unexpectedStatus; 0 for the other cases.
    int statusCode() const { return m_statusCode; }
    QString message() const override;

    // Same case and, for unexpectedStatus, the same code.
    bool operator==(const AppUpdateServiceError &other) const
    {
        return m_kind == other.m_kind && m_statusCode == other.m_statusCode;
    }

private:
    AppUpdateServiceError(Kind kind, int statusCode) : m_kind(kind), m_statusCode(statusCode) {}

    Kind m_kind;
    int m_statusCode;
};

// A version text as exactly three numbers (major, minor, patch); compared lexicographically with <.
using VersionComponents = std::array<qint64, 3>;

// The latest release as the release feed describes it. A plain value; decode() and encode() are its
// JSON form, validate() decides whether it may be trusted.
struct AppRelease {
    qint64 schemaVersion = 0;
    QString bundleIdentifier;
    QString version;
    qint64 build = 0;
    QString minimumSystemVersion;
    // The absolute address of the disk image (the package on Linux), exactly as the feed wrote it.
    QString downloadURL;
    std::optional<QString> releaseNotes;

    bool operator==(const AppRelease &) const = default;

    // The identifier of this application; a release for any other is refused.
    static QString applicationBundleIdentifier();
    // The host of `websiteOrigin`, lower-cased: the only host download addresses may name.
    static QString websiteHost(const QUrl &websiteOrigin);

    // Strict decoding of one release object. The six required keys must be present with their types:
    // "schemaVersion" and "build" as JSON integer literals within the signed 64-bit range (1.0, 1e0,
    // "1" and out-of-range numbers are refused), the others as strings, "downloadURL" one that parses
    // as a URI reference. "releaseNotes" may be absent or null (no notes) or a string. Other keys are
    // ignored. Throws DecodingError; checks no content rules.
    static AppRelease decode(QByteArrayView json);

    // All seven keys with the same names and types; "releaseNotes" left out when there are none.
    QJsonObject toJson() const;
    QByteArray encode() const;

    // Throws AppUpdateServiceError::invalidRelease() on the first rule that does not hold. The
    // download address must name `websiteHost` (websiteHost() of the website origin) and end with the
    // suffix of `feed`, the feed the release came from.
    void validate(const ReleaseFeed &feed, const QString &websiteHost) const;
    bool isValid(const ReleaseFeed &feed, const QString &websiteHost) const;

    // The download address for opening in the browser.
    QUrl downloadAddress() const { return QUrl(downloadURL, QUrl::StrictMode); }

    // "14" gives 14.0.0, "1.2" gives 1.2.0, "01.2.003" gives 1.2.3. None for an empty text, one longer
    // than 32 UTF-8 bytes, more than three pieces, or a piece that is empty, not only ASCII digits or
    // beyond the signed 64-bit range.
    static std::optional<VersionComponents> versionComponents(const QString &text);

private:
    static bool isAllowedDownloadURL(const QString &url, const QString &suffix, const QString &website);
};
