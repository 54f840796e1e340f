#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

// The demo recording of a project, derived from the project (never part of any JSON).
struct ProjectVideo {
    QString title;
    QUrl url;

    bool operator==(const ProjectVideo &) const = default;
};

size_t qHash(const ProjectVideo &video, size_t seed = 0) noexcept;

// One portfolio project as the API delivers it, the cache stores it and the views show it.
// A plain value: equality and hashing take all eight fields.
struct Project {
    QUuid id;
    QString name;
    QString summary;
    QString techStack;
    std::optional<QString> url;
    bool isCurrent = false;
    std::optional<QString> logoSlug;
    std::optional<QString> projectType;

    bool operator==(const Project &) const = default;

    // The project's web link when `url` parses as an http(s) URL with a non-empty host.
    std::optional<QUrl> websiteURL() const;
    // `techStack` split at commas, each piece trimmed, empty pieces dropped; order and duplicates kept.
    QStringList techStackItems() const;
    // The first `limit` of techStackItems; `more` (when given) gets how many items follow them. Builds
    // no string for the items beyond the limit.
    QStringList techStackItems(qsizetype limit, qsizetype *more) const;
    // The built-in demo of this project on the given website, if it has one. Never for "work" projects.
    std::optional<ProjectVideo> video(const QUrl &websiteOrigin) const;
    // The key looked up in the demo table: the trimmed, lower-cased logo slug, or one derived from the name.
    QString demoKey() const;

    // Strict decoding of one project object; throws DecodingError naming the key and the problem.
    static Project fromJson(const QJsonValue &value);
    // Writes the required keys, and the optional ones only when they have a value.
    QJsonObject toJson() const;
};

size_t qHash(const Project &project, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(Project)
Q_DECLARE_METATYPE(ProjectVideo)

// The video file of a demo key in the built-in table, or none.
std::optional<QString> demoVideoFileName(const QString &demoKey);

// A JSON array of project objects, in order. Throws DecodingError on the first problem.
QList<Project> projectsFromJson(const QJsonValue &value);
QJsonArray projectsToJson(const QList<Project> &projects);

// The same for JSON text (the API response and the legacy file): a bare array of projects.
QList<Project> decodeProjects(const QByteArray &json);
QByteArray encodeProjects(const QList<Project> &projects);

namespace ProjectJson {

// Parses JSON text into a value; throws DecodingError when it is not JSON.
QJsonValue parse(const QByteArray &json);
// The name of a JSON value's type, for error details ("a string", "null", ...).
QString typeName(const QJsonValue &value);
// Compact JSON text of `document`, with every U+FEFF escaped: QJsonDocument drops one that opens a
// string when it reads the text, so one written as it is would be lost on the way back.
QByteArray compactText(const QJsonDocument &document);

} // namespace ProjectJson
