#pragma once

// The two contents the crash writer alternates between, known to the test as well: the file on
// disk must always be exactly one of them.

#include "projects/CachedProjects.h"
#include "projects/ReferenceDate.h"

#include <QByteArray>
#include <QUrl>
#include <QUuid>

namespace crash {

// 'A' or 'B': a project list of about 3 MB, so that encoding and writing it take a while.
inline CachedProjects envelope(char variant)
{
    CachedProjects cached;
    cached.fetchedAt = ReferenceDate::fromSecondsSinceReference(variant == 'A' ? 800000000.25 : 800086400.5);
    const QString summary = QString(2000, QChar::fromLatin1(variant));
    for (int n = 0; n < 1500; ++n) {
        Project project;
        project.id = QUuid::createUuidV5(QUuid(), QStringLiteral("%1-%2").arg(QLatin1Char(variant)).arg(n));
        project.name = QStringLiteral("Project %1 %2").arg(QLatin1Char(variant)).arg(n);
        project.summary = summary;
        project.techStack = QStringLiteral("C++, Qt");
        project.isCurrent = n % 2 == 0;
        cached.projects.append(project);
    }
    return cached;
}

// 'A' or 'B': an 8 MiB recording with the MP4 signature.
inline QByteArray video(char variant)
{
    QByteArray bytes(8 * 1024 * 1024, variant);
    bytes.replace(0, 8,
                  QByteArray("\0\0\0\x18"
                             "ftyp",
                             8));
    return bytes;
}

inline QUrl videoSource()
{
    return QUrl(QStringLiteral("https://www.duvazuda.example/videos/Tessera.mp4"));
}

} // namespace crash
