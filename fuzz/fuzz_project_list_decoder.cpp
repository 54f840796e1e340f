// The single-pass project list decoder against the JSON document: whenever the decoder takes an
// input (as a list, as the cache file's envelope, or set into a project or an envelope as one
// value), the JSON document reads the same input to the same projects and numbers, bit for bit.
// Neither decoder crashes, and the document path throws nothing but DecodingError.

#include "FuzzSupport.h"

#include "async/Failure.h"
#include "projects/Project.h"
#include "projects/ProjectListDecoder.h"

#include <QJsonObject>

#include <bit>

namespace {

QString projectsText(const QList<Project> &projects)
{
    return QString::fromUtf8(encodeProjects(projects));
}

void compareList(const QByteArray &json)
{
    const std::optional<QList<Project>> fast = ProjectListDecoder::decodeList(json);
    if (!fast)
        return;
    try {
        const QList<Project> thorough = projectsFromJson(ProjectJson::parse(json));
        fuzz::require(*fast == thorough, "the single pass reads the list as the JSON document does",
                      projectsText(*fast) + QLatin1String("\nthe JSON document: ") + projectsText(thorough));
    } catch (const DecodingError &error) {
        fuzz::require(false, "the JSON document reads a list the single pass reads", error.detail());
    }
}

void compareEnvelope(const QByteArray &json)
{
    const std::optional<ProjectListDecoder::Envelope> fast = ProjectListDecoder::decodeEnvelope(json);
    if (!fast)
        return;
    try {
        const QJsonValue root = ProjectJson::parse(json);
        fuzz::require(root.isObject(), "an envelope the single pass reads is an object");
        const QJsonObject object = root.toObject();
        const QJsonValue version = object.value(QLatin1String("schemaVersion"));
        const QJsonValue fetchedAt = object.value(QLatin1String("fetchedAt"));
        fuzz::require(version.isDouble() && fetchedAt.isDouble(), "the envelope's numbers are numbers");
        fuzz::require(std::bit_cast<quint64>(version.toDouble()) ==
                          std::bit_cast<quint64>(fast->schemaVersion),
                      "the single pass reads schemaVersion as the JSON document does",
                      QString::number(fast->schemaVersion, 'g', 17) + QLatin1String(" against ") +
                          QString::number(version.toDouble(), 'g', 17));
        fuzz::require(std::bit_cast<quint64>(fetchedAt.toDouble()) == std::bit_cast<quint64>(fast->fetchedAt),
                      "the single pass reads fetchedAt as the JSON document does",
                      QString::number(fast->fetchedAt, 'g', 17) + QLatin1String(" against ") +
                          QString::number(fetchedAt.toDouble(), 'g', 17));
        const QList<Project> thorough = projectsFromJson(object.value(QLatin1String("projects")));
        fuzz::require(
            fast->projects == thorough, "the single pass reads the envelope's list as the JSON document does",
            projectsText(fast->projects) + QLatin1String("\nthe JSON document: ") + projectsText(thorough));
    } catch (const DecodingError &error) {
        fuzz::require(false, "the JSON document reads an envelope the single pass reads", error.detail());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json = fuzz::bytes(data, size);
    compareList(json);
    compareEnvelope(json);
    // The input also as a project's name, as the value of a key the record skips and as the fetch
    // date: the single pass then takes far more inputs, and every form of string, number and
    // nesting meets the document.
    const QByteArray head =
        "[{\"id\":\"c2d1be2e-45a2-4511-a320-c7750daea502\",\"summary\":\"\",\"techStack\":\"\","
        "\"isCurrent\":true,\"name\":";
    compareList(head + json + "}]");
    compareList(head + "\"\",\"x\":" + json + "}]");
    compareEnvelope("{\"schemaVersion\":1,\"projects\":[],\"fetchedAt\":" + json + "}");
    // The public decoding never throws anything else.
    try {
        (void)decodeProjects(json);
    } catch (const DecodingError &) {
    }
    return 0;
}
