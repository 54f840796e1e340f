#pragma once

#include "async/Failure.h"
#include "async/SerialExecutor.h"
#include "async/SharedOperation.h"
#include "network/HTTPClient.h"
#include "video/VideoCaching.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// The download was refused. The views show their own wording for it, never message().
class VideoCacheError : public AppError {
public:
    enum class Kind {
        invalidResponse, // not an HTTP response, or a status other than 200
        invalidVideo,    // too large, no MP4 signature, or a media type that is not accepted
    };

    explicit VideoCacheError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString message() const override;

private:
    Kind m_kind;
};

// Turns the remote address of a demo recording into a validated MP4 file on disk: downloads each
// recording once, keeps it for reuse across launches, downloads it again when the copy is a day
// old, makes concurrent callers for one address share one download, falls back to an older copy
// when the download fails, and keeps the folder within a size budget.
//
// The bookkeeping (running downloads and their waiters) lives on the main thread; every file
// operation runs on the cache's own serial executor, so the UI thread never reads or writes a
// recording. A download streams into a temporary file beside its final name, piece by piece as it
// arrives, and is moved into place only once it is complete and valid; no recording is ever held
// whole in memory. When the folder cannot be used, prepareTemporary() downloads with the same checks
// into a private file in the system's temporary folder, which goes with the recording it returns. The
// cache must outlive the operations started on it (the shared instance lives for the whole process);
// a temporary recording may outlive the cache.
class ProjectVideoCache : public VideoCaching {
public:
    using Clock = std::function<QDateTime()>;

    // Largest accepted recording, inclusive.
    static constexpr qint64 maximumVideoSize = 20 * 1024 * 1024;
    // Smallest cached file considered, inclusive.
    static constexpr qint64 minimumFileSize = 12;
    // Budget for all recognised cache files of the folder together.
    static constexpr qint64 folderSizeBudget = 64 * 1024 * 1024;
    // A copy younger than this (by its modification date) is used without asking the server.
    static constexpr std::chrono::seconds freshnessWindow{86400};
    static constexpr std::chrono::seconds requestTimeout{30};
    // The whole download may take this long: a 20 MiB recording still arrives over 0.5 Mbit/s.
    static constexpr std::chrono::minutes requestDeadline{10};
    // A download's file written under a name of its own (where the file system has no unnamed files)
    // that is this far from now was left by a process that stopped; the trim removes it.
    static constexpr std::chrono::minutes staleTemporaryAge{20};

    // `directory` none: defaultDirectory(). `now` empty: the system clock. The folder is created on
    // the first successful download, never here.
    ProjectVideoCache(std::optional<QString> directory, HTTPClient &client, Clock now = {});
    ~ProjectVideoCache() override;
    ProjectVideoCache(const ProjectVideoCache &) = delete;
    ProjectVideoCache &operator=(const ProjectVideoCache &) = delete;

    // The process-wide cache: default folder, the shared network transport, the system clock. Only the
    // application asks for it, once, and hands it to its views.
    static ProjectVideoCache &shared();
    // The per-user caches folder + "velmora-apple.VelmoraProjectsApplication/videos-v1".
    static QString defaultDirectory();

    QString directory() const { return m_directory; }

    QCoro::Task<QUrl> prepare(QUrl source, bool force, std::stop_token token) override;
    QCoro::Task<std::optional<QUrl>> cachedFile(QUrl source, std::stop_token token) override;
    QCoro::Task<std::unique_ptr<TemporaryRecording>> prepareTemporary(QUrl source,
                                                                      std::stop_token token) override;

    // The name pattern of temporary recordings, in QDir::tempPath().
    static QString temporaryFileTemplate();

    // The one file of the folder that belongs to `source`, named by fileName().
    QUrl fileURL(const QUrl &source) const;
    QString filePath(const QUrl &source) const;
    // The lower-case hexadecimal SHA-256 of the UTF-8 bytes of the fully encoded address + ".mp4".
    static QString fileName(const QUrl &source);

    // True for at least 12 bytes whose bytes 4 to 7 are "ftyp".
    static bool hasMP4Header(QByteArrayView bytes);

    // Callers currently waiting for the running download of `source` (0 when none runs).
    int waiterCount(const QUrl &source) const;

private:
    struct FolderState;
    struct PartialFile;
    struct TemporaryFile;
    struct FileThread;
    class FileSink;

    static QString inFlightKey(const QUrl &source);
    QCoro::Task<std::optional<QUrl>> freshCachedFile(QUrl source, std::stop_token token);
    QCoro::Task<QUrl> download(QUrl source, std::stop_token token);
    // Sends the request for `source` and hands the checked body to `sink`; returns once all of it is
    // written.
    QCoro::Task<void> receive(QUrl source, FileSink &sink, std::stop_token token);

    // Synchronous file work, run on the executor only.
    // The modification date of the valid cached copy at `path` (invalid when it has none), or none.
    static std::optional<QDateTime> validCachedFile(const QString &path);
    static bool isFresh(const QDateTime &modified, const QDateTime &now);
    static void append(PartialFile &partial, const QString &directory, const QString &path,
                       const QByteArray &bytes, const std::stop_token &token);
    static void commit(PartialFile &partial, const QString &path, const QDateTime &date);
    static void discard(PartialFile &partial, const QString &directory);
    static void appendTemporary(TemporaryFile &temporary, const QByteArray &bytes);
    static QString closeTemporary(TemporaryFile &temporary);
    static void discardTemporary(TemporaryFile &temporary);
    static void trimCache(const QString &directory, const QString &keptName);

    QString m_directory;
    HTTPClient &m_client;
    Clock m_now;
    // The running download of each address, keyed by inFlightKey(); later callers join it.
    async::SharedOperation<QUrl, QString> m_downloads;
    async::SerialExecutor m_files;
    // Shared by the downloads' jobs on the file thread.
    std::shared_ptr<FolderState> m_folder;
    // How temporary recordings reach the file thread; told when the cache goes.
    std::shared_ptr<FileThread> m_fileThread;
};
