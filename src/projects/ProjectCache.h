#pragma once

#include "async/Failure.h"
#include "async/SerialExecutor.h"
#include "projects/CachedProjects.h"
#include "projects/ProjectCaching.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stop_token>

// The production cache: one JSON file, "projects-v1.json", in the application's folder of the
// per-user data location, plus a read-only import of the legacy "ProjectData/projects.json" when
// no cache file exists yet. Operations run one at a time on the cache's own worker thread; a
// failed load or save never changes the file on disk.
//
// Only a regular file of at most maximumFileSize bytes is read, at either path: a symbolic link is
// never followed, and a FIFO, a device or a folder is never opened for reading, so a load can
// neither block nor read without end. Such an item, or a larger file, fails the load like a corrupt
// file does. A save replaces whatever non-folder item lies at the cache file's name (a link is
// replaced, never written through) and never writes a file larger than the ceiling.
class ProjectCache : public ProjectCaching {
public:
    // The file parsed but its schema version is not the one this build reads. Never shown to the
    // user: the view model has its own message for every load failure.
    class CacheError : public AppError {
    public:
        explicit CacheError(int schemaVersion) : m_schemaVersion(schemaVersion) {}
        int schemaVersion() const { return m_schemaVersion; }
        QString message() const override;

    private:
        int m_schemaVersion;
    };

    // Uses `directory` when given, otherwise defaultDirectory(). The legacy file is imported only
    // when the folder is the default one (passing it explicitly counts). Touches nothing on disk.
    explicit ProjectCache(const std::optional<QString> &directory = std::nullopt);

    // The cache file, and the legacy file to import from (none unless on the default folder).
    QString fileURL() const { return m_fileURL; }
    std::optional<QString> legacyFileURL() const { return m_legacyFileURL; }

    // <per-user data location>/velmora-apple.VelmoraProjectsApplication
    static QString defaultDirectory();
    // defaultDirectory() + "/projects-v1.json"
    static QString defaultFileURL();
    // <per-user data location>/ProjectData/projects.json
    static QString defaultLegacyFileURL();

    static inline const QString folderName = QStringLiteral("velmora-apple.VelmoraProjectsApplication");
    static inline const QString fileName = QStringLiteral("projects-v1.json");
    // The largest file read or written: the ceiling of the project list itself (16 MiB).
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;

    QCoro::Task<std::optional<CachedProjects>> load(std::stop_token token) override;
    QCoro::Task<void> save(CachedProjects cached, std::stop_token token) override;

private:
    QString m_fileURL;
    std::optional<QString> m_legacyFileURL;
    async::SerialExecutor m_executor;
};
