// The project list as the API sends it (a JSON array of project objects): decoding never crashes
// nor throws anything but DecodingError, a decoded list encodes to JSON that decodes to the same
// list, and what the views derive from each record is computed without a crash.

#include "FuzzSupport.h"

#include "async/Failure.h"
#include "projects/Project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<Project> projects;
    try {
        projects = decodeProjects(fuzz::bytes(data, size));
    } catch (const DecodingError &) {
        return 0;
    }

    const QByteArray encoded = encodeProjects(projects);
    try {
        fuzz::require(decodeProjects(encoded) == projects, "an encoded list decodes to itself",
                      QString::fromUtf8(encoded));
    } catch (const DecodingError &error) {
        fuzz::require(false, "an encoded list decodes", error.detail() + u'\n' + QString::fromUtf8(encoded));
    }

    const QUrl origin(QStringLiteral("https://www.duvazuda.example"));
    for (const Project &project : projects) {
        (void)qHash(project);
        (void)project.techStackItems();
        if (const auto website = project.websiteURL()) {
            const QString scheme = website->scheme().toLower();
            fuzz::require(scheme == QLatin1String("https") || scheme == QLatin1String("http"),
                          "a website link is http(s)", *project.url);
            fuzz::require(!website->host().isEmpty(), "a website link has a host", *project.url);
        }
        if (const auto video = project.video(origin))
            fuzz::require(video->url.isValid() && video->url.host() == origin.host(),
                          "a demo lies on the website", video->url.toString());
    }
    return 0;
}
