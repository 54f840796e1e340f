#include "projects/ProjectCache.h"

#include "projects/ReferenceDate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool isSameLocation(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath()))
        return true;
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

void throwIfStopped(const std::stop_token &token)
{
    if (token.stop_requested())
        throw CancellationError();
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(path, file.errorString());
    return bytes;
}

std::optional<CachedProjects> importLegacy(const std::optional<QString> &legacyFile,
                                           const std::stop_token &token)
{
    if (!legacyFile || !QFileInfo::exists(*legacyFile))
        return std::nullopt;
    CachedProjects cached;
    cached.projects = decodeProjects(readWholeFile(*legacyFile));
    // Without a modification date the list counts as stale, so the view model fetches.
    const QDateTime modified = QFileInfo(*legacyFile).lastModified();
    cached.fetchedAt = modified.isValid() ? modified.toUTC() : ReferenceDate::distantPast();
    throwIfStopped(token);
    return cached;
}

std::optional<CachedProjects> loadFile(const QString &file, const std::optional<QString> &legacyFile,
                                       const std::stop_token &token)
{
    if (!QFileInfo::exists(file))
        return importLegacy(legacyFile, token);
    CachedProjects cached = CachedProjects::fromJson(readWholeFile(file));
    if (cached.schemaVersion != CachedProjects::currentSchemaVersion)
        throw ProjectCache::CacheError(cached.schemaVersion);
    throwIfStopped(token);
    return cached;
}

void saveFile(const QString &file, const CachedProjects &cached, const std::stop_token &token)
{
    throwIfStopped(token);
    const QByteArray bytes = cached.toJson();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(folder,
                              QCoreApplication::translate("ProjectCache", "The folder couldn’t be created."));
    throwIfStopped(token);
    // Written beside the file and renamed over it on commit: readers see the old or the new file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw FileSystemError(file, out.errorString());
    // Qt 6.4's commit() ignores a failing final flush and would rename a truncated file into place
    // (a full disk, a file size limit), so the flush is checked here, before anything is renamed.
    if (out.write(bytes) != bytes.size() || !out.flush()) {
        const QString error = out.errorString();
        out.cancelWriting();
        throw FileSystemError(file, error);
    }
    if (!out.commit())
        throw FileSystemError(file, out.errorString());
}

} // namespace

QString ProjectCache::CacheError::message() const
{
    return QCoreApplication::translate("ProjectCache",
                                       "The saved projects use an unsupported format (version %1).")
        .arg(m_schemaVersion);
}

ProjectCache::ProjectCache(const std::optional<QString> &directory)
    : m_executor(QStringLiteral("ProjectCache"))
{
    const QString folder = directory.value_or(defaultDirectory());
    m_fileURL = QDir(folder).filePath(fileName);
    if (isSameLocation(folder, defaultDirectory()))
        m_legacyFileURL = defaultLegacyFileURL();
}

QString ProjectCache::defaultDirectory()
{
    return QDir(dataLocation()).filePath(folderName);
}

QString ProjectCache::defaultFileURL()
{
    return QDir(defaultDirectory()).filePath(fileName);
}

QString ProjectCache::defaultLegacyFileURL()
{
    return QDir(dataLocation()).filePath(QStringLiteral("ProjectData/projects.json"));
}

QCoro::Task<std::optional<CachedProjects>> ProjectCache::load(std::stop_token token)
{
    throwIfStopped(token);
    // A named job, never a closure temporary inside the co_await expression: g++ 12 destroys such a
    // temporary twice.
    auto job = [file = m_fileURL, legacy = m_legacyFileURL, token] { return loadFile(file, legacy, token); };
    auto result = co_await m_executor.run(job, token);
    throwIfStopped(token);
    co_return result;
}

QCoro::Task<void> ProjectCache::save(CachedProjects cached, std::stop_token token)
{
    throwIfStopped(token);
    auto job = [file = m_fileURL, cached = std::move(cached), token] { saveFile(file, cached, token); };
    co_await m_executor.run(job, token);
}
