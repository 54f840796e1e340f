#pragma once

#include "projects/Project.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>

// The project cache's envelope: the last list the API delivered and when it was fetched.
// JSON: {"schemaVersion": 1, "projects": [...], "fetchedAt": seconds since 2001-01-01 UTC}.
struct CachedProjects {
    static constexpr int currentSchemaVersion = 1;

    int schemaVersion = currentSchemaVersion;
    QList<Project> projects;
    QDateTime fetchedAt;

    bool operator==(const CachedProjects &) const = default;

    // Strict decoding: all three keys required, other keys ignored. Throws DecodingError. Any
    // integral schemaVersion decodes; whether it is supported is the cache's decision.
    static CachedProjects fromJson(const QByteArray &json);
    // Compact JSON with exactly the three keys.
    QByteArray toJson() const;
};

Q_DECLARE_METATYPE(CachedProjects)
