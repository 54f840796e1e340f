#include "video/ProjectVideoCache.h"
#include "network/TransportError.h"
#include "platform/RegularFile.h"

#include "network/NetworkHTTPClient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr int signatureLength = 12;

bool isAcceptedMediaType(const QString &mediaType)
{
    const QString type = mediaType.toLower();
    return type == QLatin1String("video/mp4") || type == QLatin1String("application/mp4") ||
           type == QLatin1String("application/octet-stream");
}

// A name the cache may have written: 64 hexadecimal digits (either case) and the extension "mp4".
bool isCacheFileName(const QString &name)
{
    if (name.size() != 64 + 4 || !name.endsWith(QLatin1String(".mp4"), Qt::CaseSensitive))
        return false;
    return std::all_of(name.cbegin(), name.cbegin() + 64, [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// A recording being written under a name of its own beside its final name (where the file system has
// no unnamed files): the final name + "." + six letters or digits.
bool isTemporaryCacheFileName(const QString &name)
{
    if (name.size() != 64 + 4 + 7 || name.at(64 + 4) != u'.' || !isCacheFileName(name.left(64 + 4)))
        return false;
    return std::all_of(name.cbegin() + 64 + 5, name.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// The item itself is a regular file; a symbolic link is never one, whatever it points to.
bool isRegularFile(const QFileInfo &info)
{
    return !info.isSymLink() && info.isFile();
}

} // namespace

QString VideoCacheError::message() const
{
    switch (m_kind) {
    case Kind::invalidResponse:
        return QCoreApplication::translate("VideoCacheError", "The video server’s response wasn’t usable.");
    case Kind::invalidVideo:
        break;
    }
    return QCoreApplication::translate("VideoCacheError", "The downloaded file isn’t a valid video.");
}

// The cache's file thread as the temporary recordings see it: none once the cache is gone. Main thread
// only.
struct ProjectVideoCache::FileThread {
    async::SerialExecutor *files = nullptr;
};

ProjectVideoCache::ProjectVideoCache(std::optional<QString> directory, HTTPClient &client, Clock now)
    : m_directory(QDir::cleanPath(QFileInfo(directory.value_or(defaultDirectory())).absoluteFilePath())),
      m_client(client), m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_files(QStringLiteral("ProjectVideoCache")), m_folder(std::make_shared<FolderState>()),
      m_fileThread(std::make_shared<FileThread>())
{
    m_fileThread->files = &m_files;
}

ProjectVideoCache::~ProjectVideoCache()
{
    // Temporary recordings still held from now on remove their files themselves.
    m_fileThread->files = nullptr;
}

ProjectVideoCache &ProjectVideoCache::shared()
{
    // Torn down with the application object, while its file thread can still be told to finish the
    // queued writes and stop; a static destroyed after the application would wait for it forever.
    static ProjectVideoCache *cache = [] {
        auto *made = new ProjectVideoCache(std::nullopt, NetworkHTTPClient::shared());
        qAddPostRoutine([] { delete std::exchange(cache, nullptr); });
        return made;
    }();
    return *cache;
}

QString ProjectVideoCache::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QLatin1String("/velmora-apple.VelmoraProjectsApplication/videos-v1");
}

QString ProjectVideoCache::temporaryFileTemplate()
{
    return QDir::tempPath() + QLatin1String("/duvazuda-video-XXXXXX.mp4");
}

QString ProjectVideoCache::fileName(const QUrl &source)
{
    const QByteArray digest = QCryptographicHash::hash(source.toEncoded(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex()) + QLatin1String(".mp4");
}

QString ProjectVideoCache::filePath(const QUrl &source) const
{
    return m_directory + QLatin1Char('/') + fileName(source);
}

QUrl ProjectVideoCache::fileURL(const QUrl &source) const
{
    return QUrl::fromLocalFile(filePath(source));
}

bool ProjectVideoCache::hasMP4Header(QByteArrayView bytes)
{
    return bytes.size() >= signatureLength && bytes.sliced(4, 4) == QByteArrayView("ftyp");
}

QString ProjectVideoCache::inFlightKey(const QUrl &source)
{
    return QString::fromUtf8(source.toEncoded());
}

int ProjectVideoCache::waiterCount(const QUrl &source) const
{
    return m_downloads.waiterCount(inFlightKey(source));
}

QCoro::Task<std::optional<QUrl>> ProjectVideoCache::cachedFile(QUrl source, std::stop_token token)
{
    async::throwIfStopped(token);
    const QString path = filePath(source);
    // Jobs are named values: g++ 12 destroys a temporary argument of an awaited coroutine twice.
    const auto job = [path]() -> std::optional<QUrl> {
        if (validCachedFile(path))
            return QUrl::fromLocalFile(path);
        return std::nullopt;
    };
    // The executor raises the cancellation error when stop is requested meanwhile.
    std::optional<QUrl> found = co_await m_files.run(job, token);
    co_return found;
}

QCoro::Task<std::optional<QUrl>> ProjectVideoCache::freshCachedFile(QUrl source, std::stop_token token)
{
    const QString path = filePath(source);
    const QDateTime now = m_now();
    const auto job = [path, now]() -> std::optional<QUrl> {
        const std::optional<QDateTime> modified = validCachedFile(path);
        if (modified && isFresh(*modified, now))
            return QUrl::fromLocalFile(path);
        return std::nullopt;
    };
    std::optional<QUrl> found = co_await m_files.run(job, token);
    co_return found;
}

QCoro::Task<QUrl> ProjectVideoCache::prepare(QUrl source, bool force, std::stop_token token)
{
    async::throwIfStopped(token);
    if (!force) {
        if (std::optional<QUrl> fresh = co_await freshCachedFile(source, token))
            co_return *fresh;
    }

    const QString key = inFlightKey(source);
    for (;;) {
        // Another call is downloading this address: its file or its failure is this call's too. When
        // that call is cancelled, look again.
        while (m_downloads.isRunning(key)) {
            if (std::optional<QUrl> file = co_await m_downloads.join(key, token))
                co_return *file;
        }
        if (force)
            break;
        // A download that finished while this call waited may have left a fresh copy.
        if (std::optional<QUrl> fresh = co_await freshCachedFile(source, token))
            co_return *fresh;
        // Another call may have started downloading while the folder was being read.
        if (!m_downloads.isRunning(key))
            break;
    }

    // Ended without succeed() or fail() (cancelled), the turn tells the waiters to try again themselves.
    async::SharedOperation<QUrl, QString>::Lead turn = m_downloads.lead(key);
    std::exception_ptr failure;
    try {
        const QUrl file = co_await download(source, token);
        turn.succeed(file);
        co_return file;
    } catch (...) {
        failure = std::current_exception();
    }

    if (isCancellation(failure, token))
        throw CancellationError();

    // The network or the server failed: an older valid copy is better than nothing.
    std::optional<QUrl> older;
    try {
        older = co_await cachedFile(source, token);
    } catch (...) {
        older.reset();
    }
    if (older) {
        turn.succeed(*older);
        co_return *older;
    }
    turn.fail(failure);
    std::rethrow_exception(failure);
}

// What the downloads of one cache know of its folder. Touched only by jobs on the cache's file thread.
struct ProjectVideoCache::FolderState {
    // Downloads with a file open in the folder. Such a file may have no name until it is moved into
    // place, so an empty-looking folder can still be written into.
    int openFiles = 0;
    // A download made the folder and no recording has been moved into it since.
    bool madeEmpty = false;
};

// The recording being written. Its members are touched only by jobs on the cache's file thread.
struct ProjectVideoCache::PartialFile {
    std::shared_ptr<FolderState> folder;
    std::unique_ptr<QSaveFile> file;

    // Lets go of the file (an uncommitted one removes its temporary file) and counts it out.
    void close()
    {
        if (file) {
            file.reset();
            --folder->openFiles;
        }
    }
};

// A temporary recording being written, outside the cache folder. Touched only by jobs on the cache's
// file thread.
struct ProjectVideoCache::TemporaryFile {
    std::unique_ptr<QTemporaryFile> file;
    // Set once the file is complete and closed; it stays until it is handed over or discarded.
    QString closedPath;
};

// Checks a download as it arrives and hands its bytes to the file thread: the status and media type
// from the head, the signature from the first bytes, the ceiling as bytes come in. A piece is
// written while the next one arrives, and the one after waits for it, so at most two pieces and
// the transport's read-ahead are in memory.
class ProjectVideoCache::FileSink : public HTTPBodySink {
public:
    // Writes one checked piece; runs on the file thread.
    using Writer = std::function<void(const QByteArray &bytes, const std::stop_token &token)>;

    FileSink(async::SerialExecutor &files, Writer writer) : m_files(files), m_writer(std::move(writer)) {}

    QCoro::Task<void> begin(HTTPResponse head, std::stop_token) override
    {
        if (!head.statusCode || *head.statusCode != 200)
            throw VideoCacheError(VideoCacheError::Kind::invalidResponse);
        if (!head.mediaType.isEmpty() && !isAcceptedMediaType(head.mediaType))
            throw VideoCacheError(VideoCacheError::Kind::invalidVideo);
        co_return;
    }

    QCoro::Task<void> write(QByteArray piece, std::stop_token token) override
    {
        m_received += piece.size();
        if (m_received > maximumVideoSize)
            throw VideoCacheError(VideoCacheError::Kind::invalidVideo);
        QByteArray bytes = std::move(piece);
        if (!m_hasSignature) {
            // Nothing is written before the signature has been seen.
            m_start.append(bytes);
            if (m_start.size() < signatureLength)
                co_return;
            if (!hasMP4Header(m_start))
                throw VideoCacheError(VideoCacheError::Kind::invalidVideo);
            m_hasSignature = true;
            bytes = std::exchange(m_start, {});
        }
        const auto job = [writer = m_writer, bytes, token] { writer(bytes, token); };
        std::optional<QCoro::Task<void>> previous = std::exchange(m_writing, m_files.run(job, token));
        if (previous)
            co_await *previous;
    }

    // Waits until every piece handed over is written.
    QCoro::Task<void> finish()
    {
        if (std::optional<QCoro::Task<void>> last = std::exchange(m_writing, std::nullopt))
            co_await *last;
    }

    // True once at least the signature's bytes have arrived and carried it.
    bool hasSignature() const { return m_hasSignature; }

private:
    async::SerialExecutor &m_files;
    Writer m_writer;
    QByteArray m_start;
    // The piece being written; its failure surfaces with the next piece or in finish().
    std::optional<QCoro::Task<void>> m_writing;
    qint64 m_received = 0;
    bool m_hasSignature = false;
};

QCoro::Task<void> ProjectVideoCache::receive(QUrl source, FileSink &sink, std::stop_token token)
{
    const QString scheme = source.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        throw VideoCacheError(VideoCacheError::Kind::invalidResponse); // no HTTP response can come back

    HTTPRequest request;
    request.url = source;
    request.headers = {{"Accept", "video/mp4"}};
    request.timeout = requestTimeout;
    request.deadline = requestDeadline;
    request.maxBodySize = maximumVideoSize;

    try {
        co_await m_client.stream(request, sink, token);
        co_await sink.finish();
    } catch (const BodyTooLargeError &) {
        // The transport stopped reading at the ceiling.
        throw VideoCacheError(VideoCacheError::Kind::invalidVideo);
    }
    async::throwIfStopped(token);
    if (!sink.hasSignature())
        throw VideoCacheError(VideoCacheError::Kind::invalidVideo); // fewer bytes than the signature
}

QCoro::Task<QUrl> ProjectVideoCache::download(QUrl source, std::stop_token token)
{
    const QString path = filePath(source);
    const QString directory = m_directory;
    auto partial = std::make_shared<PartialFile>();
    partial->folder = m_folder;
    FileSink sink(m_files, [partial, directory, path](const QByteArray &bytes, const std::stop_token &stop) {
        append(*partial, directory, path, bytes, stop);
    });
    std::exception_ptr failure;
    try {
        co_await receive(source, sink, token);
        const auto job = [directory, path, partial, date = m_now()] {
            commit(*partial, path, date);
            trimCache(directory, QFileInfo(path).fileName());
        };
        co_await m_files.run(job, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The temporary file goes, whatever ended the download, and a folder made for it too. Queued
        // behind the pieces still being written; nobody needs to wait for it.
        const auto job = [directory, partial] { discard(*partial, directory); };
        const std::stop_token unstoppable;
        auto discarding = m_files.run(job, unstoppable);
        std::rethrow_exception(failure);
    }
    async::throwIfStopped(token);
    co_return QUrl::fromLocalFile(path);
}

QCoro::Task<std::unique_ptr<TemporaryRecording>> ProjectVideoCache::prepareTemporary(QUrl source,
                                                                                     std::stop_token token)
{
    async::throwIfStopped(token);
    auto temporary = std::make_shared<TemporaryFile>();
    FileSink sink(m_files, [temporary](const QByteArray &bytes, const std::stop_token &) {
        appendTemporary(*temporary, bytes);
    });
    std::exception_ptr failure;
    QString path;
    try {
        co_await receive(source, sink, token);
        const auto job = [temporary] { return closeTemporary(*temporary); };
        path = co_await m_files.run(job, token);
        async::throwIfStopped(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Queued behind the pieces still being written, and behind the closing job when a stop dropped
        // its answer: whatever was written goes.
        const auto job = [temporary] { discardTemporary(*temporary); };
        const std::stop_token unstoppable;
        auto discarding = m_files.run(job, unstoppable);
        std::rethrow_exception(failure);
    }
    // From here on the recording owns the file; it is removed on the file thread while the cache
    // exists, else on the spot.
    const std::shared_ptr<FileThread> thread = m_fileThread;
    co_return std::make_unique<TemporaryRecording>(path, [thread](const QString &file) {
        if (!thread->files) {
            QFile::remove(file);
            return;
        }
        const auto job = [file] { QFile::remove(file); };
        const std::stop_token unstoppable;
        auto removing = thread->files->run(job, unstoppable);
    });
}

std::optional<QDateTime> ProjectVideoCache::validCachedFile(const QString &path)
{
    // Only a regular file at the name itself is opened, without blocking (RegularFile): a link, a FIFO
    // or a device put there, before or while it is opened, counts as no copy.
    if (fileItemAt(path) != FileItem::regularFile)
        return std::nullopt;
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file || file->size() < minimumFileSize || file->size() > maximumVideoSize)
        return std::nullopt;
    char head[signatureLength];
    const qint64 read = file->read(head, signatureLength);
    if (!hasMP4Header(QByteArrayView(head, read)))
        return std::nullopt;
    return file->modified();
}

bool ProjectVideoCache::isFresh(const QDateTime &modified, const QDateTime &now)
{
    if (!modified.isValid())
        return false;
    const qint64 age = modified.msecsTo(now);
    return age >= 0 && age < std::chrono::milliseconds(freshnessWindow).count();
}

void ProjectVideoCache::append(PartialFile &partial, const QString &directory, const QString &path,
                               const QByteArray &bytes, const std::stop_token &token)
{
    if (!partial.file) {
        const bool folderExisted = QFileInfo(directory).isDir();
        if (!QDir().mkpath(directory)) {
            throw FileSystemError(directory, QCoreApplication::translate(
                                                 "ProjectVideoCache", "The folder “%1” couldn’t be created.")
                                                 .arg(directory));
        }
        if (!folderExisted)
            partial.folder->madeEmpty = true;
        async::throwIfStopped(token);

        // A link at the cache file's own name is replaced, never written through.
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);

        // Written beside and moved into place, already carrying its date, so that readers never see a
        // partial file or one with a wrong age.
        auto file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly))
            throw FileSystemError(path, file->errorString());
        partial.file = std::move(file);
        ++partial.folder->openFiles;
    }
    if (partial.file->write(bytes) != bytes.size() || !partial.file->flush())
        throw FileSystemError(path, partial.file->errorString());
#ifdef Q_OS_LINUX
    // Starts writing this piece to the disk now, without waiting for it, so that the sync before the
    // file is moved into place finds little left to do.
    const qint64 end = partial.file->pos();
    ::sync_file_range(partial.file->handle(), end - bytes.size(), bytes.size(), SYNC_FILE_RANGE_WRITE);
#endif
}

void ProjectVideoCache::commit(PartialFile &partial, const QString &path, const QDateTime &date)
{
    if (!partial.file)
        throw FileSystemError(path, QCoreApplication::translate("ProjectVideoCache", "Nothing was written."));
    const auto close = qScopeGuard([&partial] { partial.close(); });
    QSaveFile &file = *partial.file;
    if (!file.flush())
        throw FileSystemError(path, file.errorString());
    if (!file.setFileTime(date, QFileDevice::FileModificationTime))
        throw FileSystemError(path, file.errorString());
    if (!file.commit())
        throw FileSystemError(path, file.errorString());
    partial.folder->madeEmpty = false;
}

void ProjectVideoCache::discard(PartialFile &partial, const QString &directory)
{
    partial.close();
    // A folder made for downloads that all failed goes again, but only once no other download has a
    // file open in it.
    if (partial.folder->openFiles == 0 && partial.folder->madeEmpty) {
        QDir().rmdir(directory); // only while it is empty
        partial.folder->madeEmpty = false;
    }
}

void ProjectVideoCache::appendTemporary(TemporaryFile &temporary, const QByteArray &bytes)
{
    if (!temporary.file) {
        // Made with a fresh name that no one else holds, readable and writable by this user only, and
        // removed with the object until the download is complete.
        auto file = std::make_unique<QTemporaryFile>(temporaryFileTemplate());
        file->setAutoRemove(true);
        if (!file->open())
            throw FileSystemError(temporaryFileTemplate(), file->errorString());
        temporary.file = std::move(file);
    }
    if (temporary.file->write(bytes) != bytes.size() || !temporary.file->flush())
        throw FileSystemError(temporary.file->fileName(), temporary.file->errorString());
}

QString ProjectVideoCache::closeTemporary(TemporaryFile &temporary)
{
    if (!temporary.file)
        throw FileSystemError(temporaryFileTemplate(),
                              QCoreApplication::translate("ProjectVideoCache", "Nothing was written."));
    // An unnamed file gets its name here.
    const QString path = temporary.file->fileName();
    if (path.isEmpty())
        throw FileSystemError(temporaryFileTemplate(), temporary.file->errorString());
    if (!temporary.file->flush())
        throw FileSystemError(path, temporary.file->errorString());
    temporary.file->close();
    temporary.file->setAutoRemove(false);
    temporary.file.reset();
    temporary.closedPath = path;
    return path;
}

void ProjectVideoCache::discardTemporary(TemporaryFile &temporary)
{
    // A file still open removes itself when it goes; a closed one is removed here.
    temporary.file.reset();
    if (!temporary.closedPath.isEmpty())
        QFile::remove(std::exchange(temporary.closedPath, QString()));
}

void ProjectVideoCache::trimCache(const QString &directory, const QString &keptName)
{
    struct Entry {
        QString path;
        QString name;
        qint64 size;
        qint64 date;
    };

    const QDir folder(directory);
    const QFileInfoList items = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    // File dates come from the system clock, whatever clock the cache was given.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Entry> entries;
    for (const QFileInfo &info : items) {
        const QString name = info.fileName();
        if (isTemporaryCacheFileName(name) && isRegularFile(info)) {
            // Left by a download that never ended (the process stopped): no download lasts this long,
            // and a running one keeps its file's date current.
            const QDateTime modified = info.lastModified();
            const qint64 age = modified.isValid() ? qAbs(modified.msecsTo(now)) : 0;
            if (age >= std::chrono::milliseconds(staleTemporaryAge).count())
                QFile::remove(info.absoluteFilePath());
            continue;
        }
        if (!isCacheFileName(name) || !isRegularFile(info))
            continue;
        const QDateTime modified = info.lastModified();
        entries.append(
            {info.absoluteFilePath(), name, info.size(),
             modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min()});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.date < b.date; });

    qint64 total = 0;
    for (const Entry &entry : entries)
        total += entry.size;
    for (const Entry &entry : entries) {
        if (total <= folderSizeBudget)
            break;
        if (entry.name == keptName)
            continue;
        if (QFile::remove(entry.path))
            total -= entry.size;
    }
}
