/*
 * Reads and writes the project cache's JSON envelope. fromJson parses the text through
 * ProjectJson::parse, then reads schemaVersion, projects and fetchedAt in that order, so the first
 * bad key is the one reported. Every failure is a DecodingError whose detail names the key. toJson
 * writes the same three keys through ProjectJson::compactText, so the text it produces decodes
 * back to an equal value.
 */
#include "projects/CachedProjects.h"

#include "async/Failure.h"
#include "projects/ReferenceDate.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cmath>

namespace {

const QLatin1String kSchemaVersion("schemaVersion");
const QLatin1String kProjects("projects");
const QLatin1String kFetchedAt("fetchedAt");

QJsonValue required(const QJsonObject &object, QLatin1String key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw DecodingError(QStringLiteral("key \"%1\" is missing").arg(key));
    if (it->isNull())
        throw DecodingError(QStringLiteral("key \"%1\" is null").arg(key));
    return *it;
}

double requiredNumber(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = required(object, key);
    if (!value.isDouble())
        throw DecodingError(
            QStringLiteral("key \"%1\": expected a number, found %2").arg(key, ProjectJson::typeName(value)));
    return value.toDouble();
}

int schemaVersionFrom(double version)
{
    // A fraction or a value outside int's range, such as 1.5 or 3e10, is refused before the cast,
    // because casting such a double to int would be undefined.
    if (version != std::trunc(version) || version < double(INT_MIN) || version > double(INT_MAX))
        throw DecodingError(QStringLiteral("key \"schemaVersion\": %1 is not an integer").arg(version));
    return int(version);
}

QDateTime fetchDateFrom(double seconds)
{
    const QDateTime date = ReferenceDate::fromSecondsSinceReference(seconds);
    // A seconds count too large for a date gives an invalid QDateTime, which is refused here
    // rather than stored.
    if (!date.isValid())
        throw DecodingError(QStringLiteral("key \"fetchedAt\": %1 is not a representable date").arg(seconds));
    return date;
}

} // namespace

CachedProjects CachedProjects::fromJson(const QByteArray &json)
{
    const QJsonValue root = ProjectJson::parse(json);
    if (!root.isObject())
        throw DecodingError(QStringLiteral("expected an object, found %1").arg(ProjectJson::typeName(root)));
    const QJsonObject object = root.toObject();

    CachedProjects cached;
    cached.schemaVersion = schemaVersionFrom(requiredNumber(object, kSchemaVersion));

    // Errors from the nested decoder are rethrown with the key in front, e.g. key "projects":
    // project 2: key "id" is missing.
    try {
        cached.projects = projectsFromJson(required(object, kProjects));
    } catch (const DecodingError &error) {
        throw DecodingError(QStringLiteral("key \"projects\": %1").arg(error.detail()));
    }

    cached.fetchedAt = fetchDateFrom(requiredNumber(object, kFetchedAt));
    return cached;
}

QByteArray CachedProjects::toJson() const
{
    QJsonObject object;
    object.insert(kSchemaVersion, schemaVersion);
    object.insert(kProjects, projectsToJson(projects));
    object.insert(kFetchedAt, ReferenceDate::secondsSinceReference(fetchedAt));
    return ProjectJson::compactText(QJsonDocument(object));
}
