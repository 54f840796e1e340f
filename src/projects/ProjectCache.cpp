#include "projects/ProjectCache.h"

#include "platform/RegularFile.h"
#include "projects/ReferenceDate.h"
#include "projects/VelmoraBackendService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

static_assert(ProjectCache::maximumFileSize == VelmoraBackendService::maxResponseSize,
              "the saved list has the ceiling of the list it saves");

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

using async::throwIfStopped;

FileSystemError notARegularFile(const QString &path)
{
    return FileSystemError(path,
                           QCoreApplication::translate("ProjectCache", "The item isn’t a regular file."));
}

FileSystemError tooLarge(const QString &path)
{
    return FileSystemError(path, QCoreApplication::translate("ProjectCache", "The file is too large."));
}

struct FileContents {
    QByteArray bytes;
    QDateTime modified;
};

// Reads a regular file of at most ProjectCache::maximumFileSize bytes that lies at the path itself
// (RegularFile: nothing else is opened or followed, a FIFO never blocks). A file that grows while it
// is read is still cut off at the ceiling.
FileContents readRegularFile(const QString &path)
{
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        throw notARegularFile(path);
    if (file->size() > ProjectCache::maximumFileSize)
        throw tooLarge(path);

    FileContents contents;
    contents.modified = file->modified();
    // One byte beyond the ceiling tells a file that grew past it from one that ends there.
    const qint64 limit = ProjectCache::maximumFileSize + 1;
    QByteArray &bytes = contents.bytes;
    bytes.resize(qMin<qint64>(qMax<qint64>(file->size(), 0) + 1, limit));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() >= limit)
                break;
            bytes.resize(qMin<qint64>(bytes.size() * 2, limit));
        }
        const qint64 got = file->read(bytes.data() + filled, bytes.size() - filled);
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > ProjectCache::maximumFileSize)
        throw tooLarge(path);
    bytes.truncate(filled);
    return contents;
}

std::optional<CachedProjects> importLegacy(const std::optional<QString> &legacyFile,
                                           const std::stop_token &token)
{
    if (!legacyFile || fileItemAt(*legacyFile) == FileItem::none)
        return std::nullopt;
    const FileContents file = readRegularFile(*legacyFile);
    CachedProjects cached;
    cached.projects = decodeProjects(file.bytes);
    // Without a modification date the list counts as stale, so the view model fetches.
    cached.fetchedAt = file.modified.isValid() ? file.modified : ReferenceDate::distantPast();
    throwIfStopped(token);
    return cached;
}

std::optional<CachedProjects> loadFile(const QString &file, const std::optional<QString> &legacyFile,
                                       const std::stop_token &token)
{
    // Anything at the file's name counts as stored, a link or a FIFO too; only a regular file reads.
    if (fileItemAt(file) == FileItem::none)
        return importLegacy(legacyFile, token);
    CachedProjects cached = CachedProjects::fromJson(readRegularFile(file).bytes);
    if (cached.schemaVersion != CachedProjects::currentSchemaVersion)
        throw ProjectCache::CacheError(cached.schemaVersion);
    throwIfStopped(token);
    return cached;
}

void saveFile(const QString &file, const CachedProjects &cached, const std::stop_token &token)
{
    throwIfStopped(token);
    const QByteArray bytes = cached.toJson();
    // A file that could not be read back is never written.
    if (bytes.size() > ProjectCache::maximumFileSize)
        throw tooLarge(file);
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(folder,
                              QCoreApplication::translate("ProjectCache", "The folder couldn’t be created."));
    throwIfStopped(token);
    // Whatever else lies at the file's name (a link, a FIFO, a device) is removed first, so that the
    // new file takes its place instead of being written through or into it. A folder stays, and the
    // write below then fails.
    if (fileItemAt(file) == FileItem::other) {
        if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT)
            throw FileSystemError(file, qt_error_string(errno));
    }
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
