/*
 * Decodes, encodes and derives values from portfolio projects. fromJson checks each key's presence
 * and JSON type strictly and throws a DecodingError whose detail names the key. projectsFromJson
 * adds the element index to that detail, and decodeProjects and encodeProjects add text parsing
 * and compact output through ProjectJson. The derived accessors only read the decoded fields:
 * websiteURL validates url, techStackItems splits techStack, and video goes from projectType
 * through demoKey and the demo table to an address built by Endpoints.
 */
#include "projects/Project.h"

#include "async/Failure.h"
#include "network/Endpoints.h"
#include "network/JSONBounds.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

namespace {

const QLatin1String kId("id");
const QLatin1String kName("name");
const QLatin1String kSummary("summary");
const QLatin1String kTechStack("techStack");
const QLatin1String kUrl("url");
const QLatin1String kIsCurrent("isCurrent");
const QLatin1String kLogoSlug("logoSlug");
const QLatin1String kProjectType("projectType");

// Being noreturn lets callers such as parse end on a call to fail without a return statement.
[[noreturn]] void fail(const QString &detail)
{
    throw DecodingError(detail);
}

// A missing key and an explicit null are both errors here, each with its own detail.
QJsonValue required(const QJsonObject &object, QLatin1String key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        fail(QStringLiteral("key \"%1\" is missing").arg(key));
    if (it->isNull())
        fail(QStringLiteral("key \"%1\" is null").arg(key));
    return *it;
}

QString requiredString(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        fail(
            QStringLiteral("key \"%1\": expected a string, found %2").arg(key, ProjectJson::typeName(value)));
    return value.toString();
}

// Absent and null both decode to no value, but a present value of another type, such as 5, still
// fails.
std::optional<QString> optionalString(const QJsonObject &object, QLatin1String key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    if (!it->isString())
        fail(QStringLiteral("key \"%1\": expected a string, found %2").arg(key, ProjectJson::typeName(*it)));
    return it->toString();
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Only the canonical 8-4-4-4-12 form, hex digits in either case; no braces, no other shapes.
std::optional<QUuid> canonicalUuid(const QString &text)
{
    // The canonical form is 32 hex digits plus 4 dashes, 36 in all; any other length, such as a
    // braced form, is refused before any character is examined.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != QLatin1Char('-') : !isHexDigit(text[i]))
            return std::nullopt;
    }
    // The loop has already proved the shape, so this parse only converts the digits.
    return QUuid::fromString(text);
}

// White space and line breaks at both ends (Unicode separators, tabs, CR, LF, NEL).
QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

size_t qHash(const ProjectVideo &video, size_t seed) noexcept
{
    return qHashMulti(seed, video.title, video.url);
}

// Each optional contributes its value, or an empty string, plus a presence flag, so an absent url
// and an empty url hash apart just as equality tells them apart.
size_t qHash(const Project &project, size_t seed) noexcept
{
    return qHashMulti(seed, project.id, project.name, project.summary, project.techStack,
                      project.url.value_or(QString()), project.url.has_value(), project.isCurrent,
                      project.logoSlug.value_or(QString()), project.logoSlug.has_value(),
                      project.projectType.value_or(QString()), project.projectType.has_value());
}

std::optional<QUrl> Project::websiteURL() const
{
    if (!url)
        return std::nullopt;
    // StrictMode refuses text that tolerant parsing would repair, so malformed input such as a
    // space inside the URL becomes invalid rather than being percent-encoded.
    const QUrl parsed(*url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    if (parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

QStringList Project::techStackItems() const
{
    // With the largest possible limit nothing counts as beyond, and a null more skips the report.
    return techStackItems(std::numeric_limits<qsizetype>::max(), nullptr);
}

QStringList Project::techStackItems(qsizetype limit, qsizetype *more) const
{
    QStringList items;
    qsizetype beyond = 0;
    // For "Qt, , C++ ,Swift" the pieces give Qt, C++ and Swift; the blank middle piece only
    // becomes empty after trimming and is skipped. With limit 2, more gets 1.
    for (const QStringView piece : QStringView(techStack).tokenize(u',', Qt::SkipEmptyParts)) {
        // The same white space as trimmed() above.
        const QStringView item = piece.trimmed();
        if (item.isEmpty())
            continue;
        if (items.size() < limit)
            items.append(item.toString());
        else
            ++beyond;
    }
    if (more)
        *more = beyond;
    return items;
}

QString Project::demoKey() const
{
    // A slug that is only white space counts as absent, so the key falls through to the name.
    if (logoSlug) {
        const QString slug = trimmed(*logoSlug);
        if (!slug.isEmpty())
            return slug.toLower();
    }
    // Every code point that is neither a letter nor a number becomes one "-"; nothing is collapsed.
    const QList<uint> codePoints = trimmed(name).toLower().toUcs4();
    QString key;
    key.reserve(codePoints.size());
    for (const uint codePoint : codePoints) {
        if (QChar::isLetterOrNumber(char32_t(codePoint)))
            key += QChar::fromUcs4(char32_t(codePoint));
        else
            key.append(QLatin1Char('-'));
    }
    return key;
}

std::optional<QString> demoVideoFileName(const QString &demoKey)
{
    // Keys must match what demoKey produces. A key containing "_" can only come from a logo slug,
    // because the path that builds a key from the name turns "_" into "-".
    static const QHash<QString, QString> table = {
        {QStringLiteral("orbit-notes-app"), QStringLiteral("Tessera.mp4")},
        {QStringLiteral("tessera"), QStringLiteral("Tessera.mp4")},
        {QStringLiteral("marlow-ledger"), QStringLiteral("MarlowBySolveyVid.mp4")},
        {QStringLiteral("marlow-ledger-app"), QStringLiteral("MarlowBySolveyVid.mp4")},
        {QStringLiteral("wanderlight"), QStringLiteral("Kest_beacon.mp4")},
        {QStringLiteral("keystone"), QStringLiteral("Kest_beacon.mp4")},
        {QStringLiteral("keystone-app"), QStringLiteral("Kest_beacon.mp4")},
        {QStringLiteral("kest-beacon"), QStringLiteral("Kest_beacon.mp4")},
        {QStringLiteral("kest_beacon"), QStringLiteral("Kest_beacon.mp4")},
    };
    const auto it = table.constFind(demoKey);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<ProjectVideo> Project::video(const QUrl &websiteOrigin) const
{
    // projectType is trimmed and lower-cased before the comparison, so " Work " also rules out a
    // video; this happens before any table lookup.
    if (projectType && trimmed(*projectType).toLower() == QLatin1String("work"))
        return std::nullopt;
    const std::optional<QString> fileName = demoVideoFileName(demoKey());
    if (!fileName)
        return std::nullopt;
    // An origin without a host could not yield a usable address, so it is refused before Endpoints
    // builds one.
    if (!websiteOrigin.isValid() || websiteOrigin.host().isEmpty())
        return std::nullopt;
    const QUrl address = Endpoints::videoURL(websiteOrigin, *fileName);
    if (!address.isValid())
        return std::nullopt;
    // The title uses the project's name as it was decoded, not the trimmed and lower-cased key.
    return ProjectVideo{QCoreApplication::translate("Project", "%1 demo", "a project’s demo video").arg(name),
                        address};
}

Project Project::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        fail(QStringLiteral("expected a project object, found %1").arg(ProjectJson::typeName(value)));
    const QJsonObject object = value.toObject();

    Project project;
    // The text must pass the canonical check first, because QUuid::fromString alone would also
    // accept braced forms.
    const QString idText = requiredString(object, kId);
    const std::optional<QUuid> id = canonicalUuid(idText);
    if (!id)
        fail(QStringLiteral("key \"id\": \"%1\" is not a UUID").arg(idText));
    project.id = *id;
    project.name = requiredString(object, kName);
    project.summary = requiredString(object, kSummary);
    project.techStack = requiredString(object, kTechStack);
    project.url = optionalString(object, kUrl);
    // isCurrent is required and must be a JSON boolean; 0 or "true" fail.
    const QJsonValue isCurrent = required(object, kIsCurrent);
    if (!isCurrent.isBool())
        fail(QStringLiteral("key \"isCurrent\": expected a boolean, found %1")
                 .arg(ProjectJson::typeName(isCurrent)));
    project.isCurrent = isCurrent.toBool();
    project.logoSlug = optionalString(object, kLogoSlug);
    project.projectType = optionalString(object, kProjectType);
    return project;
}

QJsonObject Project::toJson() const
{
    QJsonObject object;
    // WithoutBraces writes the 36-character form that canonicalUuid accepts, so a written id
    // decodes again.
    object.insert(kId, id.toString(QUuid::WithoutBraces));
    object.insert(kName, name);
    object.insert(kSummary, summary);
    object.insert(kTechStack, techStack);
    // Absent optionals are left out rather than written as null; reading treats both the same way,
    // so a round trip keeps the value.
    if (url)
        object.insert(kUrl, *url);
    object.insert(kIsCurrent, isCurrent);
    if (logoSlug)
        object.insert(kLogoSlug, *logoSlug);
    if (projectType)
        object.insert(kProjectType, *projectType);
    return object;
}

QList<Project> projectsFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        fail(QStringLiteral("expected an array of projects, found %1").arg(ProjectJson::typeName(value)));
    const QJsonArray array = value.toArray();
    QList<Project> projects;
    projects.reserve(array.size());
    // Decoding stops at the first bad element, and its detail gets the index counted from 0, e.g.
    // project 0: key "name" is missing.
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            projects.append(Project::fromJson(array.at(i)));
        } catch (const DecodingError &error) {
            fail(QStringLiteral("project %1: %2").arg(i).arg(error.detail()));
        }
    }
    return projects;
}

QJsonArray projectsToJson(const QList<Project> &projects)
{
    QJsonArray array;
    for (const Project &project : projects)
        array.append(project.toJson());
    return array;
}

QList<Project> decodeProjects(const QByteArray &json)
{
    return projectsFromJson(ProjectJson::parse(json));
}

QByteArray encodeProjects(const QList<Project> &projects)
{
    return ProjectJson::compactText(QJsonDocument(projectsToJson(projects)));
}

namespace ProjectJson {

QJsonValue parse(const QByteArray &json)
{
    // JSONBounds is consulted before Qt parses anything, and its detail becomes part of the error.
    if (const std::optional<QString> bound = JSONBounds::exceeded(json))
        fail(QStringLiteral("not parsed as JSON: %1").arg(*bound));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The offset is the position in the input bytes where Qt's parser gave up.
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    // Only an array or an object reaches the caller; a document that parsed without error but is
    // neither is reported as empty.
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    fail(QStringLiteral("not valid JSON: empty document"));
}

QByteArray compactText(const QJsonDocument &document)
{
    // UTF-8 is self-synchronising: these three bytes are always the whole character, inside a string.
    return document.toJson(QJsonDocument::Compact).replace("\xEF\xBB\xBF", "\\ufeff");
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // Undefined, which a lookup of a missing key returns, falls out of the switch and is named
    // "nothing".
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace ProjectJson
