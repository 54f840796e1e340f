/*
 * Tests ProjectVideoCache end to end: downloads through a scripted local HTTP server or scripted
 * transports; checks of status, media type, signature and size; reuse and freshness of cached
 * copies; sharing and cancelling of concurrent downloads; trimming of the folder; temporary
 * recordings; and file-system failures. Each test starts a prepare, cachedFile or prepareTemporary
 * coroutine that stores its result in a shared Outcome. It then polls that outcome with QTRY
 * macros while the event loop runs the download. init() gives every test a fresh temporary folder,
 * server, client, fixed clock and cache, and cleanup() tears them down in reverse. The process
 * also defines open() and open64(), so a test can swap the cached file just before the cache opens
 * it.
 */
#include "support/FakeHTTPClient.h"
#include "support/ScriptedHTTPServer.h"
#include "support/TestClock.h"

#include "async/Failure.h"
#include "async/OneShotSignal.h"
#include "network/NetworkHTTPClient.h"
#include "network/TransportError.h"
#include "video/ProjectVideoCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A same-user process swapping the cached file for something else between the cache's look at it and
// its opening of it, made exact: the next open() of `path` first renames `replacement` over it.
struct PendingSwap {
    // Guards path and replacement, since open() may be called from any thread of the process while
    // the test arms a swap.
    std::mutex lock;
    QByteArray path;
    QByteArray replacement;
};
// A single pending swap for the whole process; an empty path means none is armed.
PendingSwap pendingSwap;

// Called on every open(). Only an exact byte match of the armed path triggers the rename, and
// clearing the path afterwards makes the swap happen once.
void swapBeforeOpening(const char *path)
{
    const std::lock_guard<std::mutex> guard(pendingSwap.lock);
    if (pendingSwap.path.isEmpty() || pendingSwap.path != path)
        return;
    ::rename(pendingSwap.replacement.constData(), pendingSwap.path.constData());
    pendingSwap.path.clear();
}

template <typename Open> int forwardOpen(const char *name, const char *path, int flags, va_list arguments)
{
    // open() receives a mode argument only when it may create a file; reading one otherwise would
    // read an argument that was never passed.
    mode_t mode = 0;
    // O_TMPFILE shares a bit with O_DIRECTORY, so it is recognised only when all of its bits are
    // set.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        mode = mode_t(va_arg(arguments, int));
    // The swap comes before the real open, exactly in the gap between the cache's look at the file
    // and its opening of it.
    swapBeforeOpening(path);
    // RTLD_NEXT finds the next definition after this executable's, normally the C library's. The
    // static lookup runs on the first call only.
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
    return real(path, flags, mode);
}

} // namespace

// Every open() of the process passes here (the test executable's definitions come first), and so
// does Qt's.
extern "C" int open(const char *path, int flags, ...)
{
    // The variadic arguments go to forwardOpen as a va_list, which must be started and ended in
    // this function.
    va_list arguments;
    va_start(arguments, flags);
    const int descriptor = forwardOpen<int (*)(const char *, int, ...)>("open", path, flags, arguments);
    va_end(arguments);
    return descriptor;
}

// open64 is routed the same way, so callers that use the large-file name also pass through the
// swap.
extern "C" int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int descriptor = forwardOpen<int (*)(const char *, int, ...)>("open64", path, flags, arguments);
    va_end(arguments);
    return descriptor;
}

namespace {

constexpr qint64 MiB = 1024 * 1024;
// Path served by the scripted server; source() turns it into the full address.
constexpr auto videoPath = "/videos/Tessera.mp4";

// `size` bytes that start like an MP4 file ("ftyp" at bytes 4 to 7) when `signature` is set.
QByteArray videoBytes(qint64 size, bool signature = true, char fill = 'v')
{
    QByteArray bytes(size, fill);
    // Example: size 11 gives the eight signature bytes followed by three fill bytes; size 5 gives
    // only the first five signature bytes.
    if (signature)
        bytes.replace(0, qMin<qint64>(size, 8),
                      QByteArray("\0\0\0\x18"
                                 "ftyp",
                                 8)
                          .left(size));
    return bytes;
}

// An empty contentType sends no Content-Type header at all, which the "no media type" row relies
// on.
ScriptedResponse videoResponse(const QByteArray &body, const QByteArray &contentType = "video/mp4")
{
    ScriptedResponse response;
    response.body = body;
    if (!contentType.isEmpty())
        response.headers = {{"Content-Type", contentType}};
    return response;
}

// Writes `content` to `path` (creating its folder) and dates it `modified`. With `sparseSize` the
// file is extended to that size without writing the rest, so large files cost no disk space.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified,
               qint64 sparseSize = -1)
{
    // A failed QVERIFY here returns from this helper only; the test is marked failed, but the
    // caller carries on.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    if (sparseSize >= 0)
        QVERIFY(file.resize(sparseSize));
    QVERIFY(file.flush());
    // The date is set after flush, so no pending write can move the modification time afterwards.
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What one cache call ended with: a file, an exception, or neither, when cachedFile finds no
// usable copy.
struct Outcome {
    bool done = false;
    std::optional<QUrl> file;
    std::exception_ptr error;

    // "file", or the kind of failure, for comparing against a table.
    QString kind() const
    {
        // "running" names a coroutine that is still suspended, so a comparison after a timeout
        // shows the hang instead of a wrong kind.
        if (!done)
            return QStringLiteral("running");
        if (file)
            return QStringLiteral("file");
        if (!error)
            return QStringLiteral("none");
        // The stored exception is rethrown only to learn its type. VideoCacheError is split by its
        // kind, and any type not listed reads "other".
        try {
            std::rethrow_exception(error);
        } catch (const VideoCacheError &e) {
            return e.kind() == VideoCacheError::Kind::invalidResponse ? QStringLiteral("invalidResponse")
                                                                      : QStringLiteral("invalidVideo");
        } catch (const CancellationError &) {
            return QStringLiteral("cancelled");
        } catch (const FileSystemError &) {
            return QStringLiteral("fileSystem");
        } catch (const TransportError &) {
            return QStringLiteral("transport");
        } catch (...) {
            return QStringLiteral("other");
        }
    }
};

// Parameters are taken by value because the coroutine frame outlives the caller's arguments; the
// outcome is shared so the test can still read it after the call returns.
QCoro::Task<void> runPrepare(ProjectVideoCache *cache, QUrl source, bool force, std::stop_token token,
                             std::shared_ptr<Outcome> outcome)
{
    try {
        QUrl file = co_await cache->prepare(source, force, token);
        outcome->file = file;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // done is set last, after file or error, so a test that sees done also sees the result.
    outcome->done = true;
}

struct TemporaryOutcome {
    // done means the coroutine finished, whether or not a recording came.
    bool done = false;
    std::unique_ptr<TemporaryRecording> recording;
    Outcome failure; // its kind() names the failure; "none" when the recording came
};

QCoro::Task<void> runPrepareTemporary(ProjectVideoCache *cache, QUrl source, std::stop_token token,
                                      std::shared_ptr<TemporaryOutcome> outcome)
{
    try {
        // The recording is owned here; the tests expect destroying it to remove its file.
        outcome->recording = co_await cache->prepareTemporary(source, token);
    } catch (...) {
        outcome->failure.error = std::current_exception();
    }
    outcome->failure.done = true;
    outcome->done = true;
}

// The temporary recordings in `folder`.
QStringList temporaryRecordings(const QString &folder)
{
    // The files whose names carry the temporary recordings' prefix; the tests require none to
    // remain after a failure.
    return QDir(folder).entryList({QStringLiteral("duvazuda-video-*")}, QDir::Files | QDir::Hidden);
}

QCoro::Task<void> runCachedFile(ProjectVideoCache *cache, QUrl source, std::shared_ptr<Outcome> outcome)
{
    try {
        // A token that is never stopped, so this lookup cannot be cancelled.
        const std::stop_token never;
        // nullopt means no usable copy, which kind() reports as "none".
        std::optional<QUrl> file = co_await cache->cachedFile(source, never);
        outcome->file = file;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Hands over the head and a first piece of the body, then waits until stop is requested.
class StalledTransport : public HTTPClient {
public:
    // Only this first piece is ever sent, so a download stays open with part of its body written.
    explicit StalledTransport(QByteArray firstPiece) : m_firstPiece(std::move(firstPiece)) {}

    // Only stream() is expected to be used; data() fails at once with a transport error.
    QCoro::Task<HTTPResponse> data(HTTPRequest, std::stop_token) override
    {
        throw TransportError(QNetworkReply::ProtocolFailure, QStringLiteral("not streamed"));
    }

    QCoro::Task<HTTPResponse> stream(HTTPRequest, HTTPBodySink &sink, std::stop_token token) override
    {
        const HTTPResponse head = FakeHTTPClient::response(200, {}, "video/mp4");
        co_await sink.begin(head, token);
        const QByteArray piece = m_firstPiece;
        co_await sink.write(piece, token);
        // Counted after write() returned, so a test that sees 1 knows the cache has taken the
        // piece.
        ++piecesWritten;
        // A signal that nothing fires: only a stop request on the token ends the wait.
        const async::OneShotSignal never;
        co_await never.wait(token);
        // However the wait ends, the download ends as a cancellation.
        throw CancellationError();
    }

    int piecesWritten = 0;

private:
    QByteArray m_firstPiece;
};

// Hands over the head and a first piece of each address's body, then waits until the test lets that
// download end: with the rest of the body, or cut off.
class GatedTransport : public HTTPClient {
public:
    // Per-address control shared between the test and the running stream(). release lets the
    // stream go on, completes picks how it ends, and piecesWritten shows that the first piece
    // arrived.
    struct Gate {
        async::OneShotSignal release;
        bool completes = true;
        int piecesWritten = 0;
    };

    std::shared_ptr<Gate> gate(const QString &path)
    {
        // Created on first use by either side, so the test can set a gate up before the request
        // for that address arrives.
        std::shared_ptr<Gate> &gate = m_gates[path];
        if (!gate)
            gate = std::make_shared<Gate>();
        return gate;
    }

    QCoro::Task<HTTPResponse> data(HTTPRequest, std::stop_token) override
    {
        throw TransportError(QNetworkReply::ProtocolFailure, QStringLiteral("not streamed"));
    }

    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override
    {
        const std::shared_ptr<Gate> gate = this->gate(request.url.path());
        const HTTPResponse head = FakeHTTPClient::response(200, {}, "video/mp4");
        co_await sink.begin(head, token);
        // 1024 bytes starting with the signature, then 1024 more: a completed download is 2048
        // bytes.
        const QByteArray first = videoBytes(1024);
        co_await sink.write(first, token);
        ++gate->piecesWritten;
        const async::OneShotSignal release = gate->release;
        co_await release.wait(token);
        // A stop during the wait ends as a cancellation before anything more is written.
        async::throwIfStopped(token);
        if (!gate->completes)
            throw TransportError(QNetworkReply::RemoteHostClosedError, QStringLiteral("cut off"));
        const QByteArray rest(1024, 'r');
        co_await sink.write(rest, token);
        // The head is returned only after the whole body has gone to the sink.
        co_return head;
    }

private:
    QHash<QString, std::shared_ptr<Gate>> m_gates;
};

} // namespace

class ProjectVideoCacheTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<ScriptedHTTPServer> m_server;
    std::unique_ptr<NetworkHTTPClient> m_client;
    // A settable clock that the cache reads through m_clock.function(); files it writes are dated
    // by this clock, not by the system's.
    TestClock m_clock;
    std::unique_ptr<ProjectVideoCache> m_cache;

    // A subfolder of the temporary folder that does not exist until the cache makes it, so tests
    // can see when it is created and removed.
    QString folder() const { return m_temporary->filePath(QStringLiteral("caches/videos-v1")); }
    QUrl source() const { return m_server->url(QString::fromLatin1(videoPath)); }
    // Where the cache keeps the file for source(), whether or not that file exists.
    QString cachedPath() const { return m_cache->filePath(source()); }

    // Starts the coroutine and returns at once. The download goes on in the event loop that the
    // QTRY macros spin, and the shared outcome outlives both.
    std::shared_ptr<Outcome> prepare(bool force, std::stop_token token = {})
    {
        auto outcome = std::make_shared<Outcome>();
        const QUrl address = source();
        runPrepare(m_cache.get(), address, force, token, outcome);
        return outcome;
    }

    std::shared_ptr<Outcome> cachedFile()
    {
        auto outcome = std::make_shared<Outcome>();
        const QUrl address = source();
        runCachedFile(m_cache.get(), address, outcome);
        return outcome;
    }

private slots:
    void init()
    {
        m_temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temporary->isValid());
        m_server = std::make_unique<ScriptedHTTPServer>();
        QVERIFY(m_server->listen());
        m_client = std::make_unique<NetworkHTTPClient>();
        // A fixed UTC time, so modification times written by the cache compare equal to
        // m_clock.now().
        m_clock.set(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC));
        m_cache = std::make_unique<ProjectVideoCache>(folder(), *m_client, m_clock.function());
    }

    void cleanup()
    {
        // Reverse order of creation: the cache goes before the client it was given, and the server
        // before the temporary folder.
        m_cache.reset();
        m_client.reset();
        m_server.reset();
        m_temporary.reset();
    }

    void fileNames_data()
    {
        QTest::addColumn<QUrl>("source");
        QTest::addColumn<QString>("name");
        // Names are 64 hexadecimal digits plus .mp4. The second row differs only in the case of
        // one letter of the path and must give a different name, so the path's letter case is
        // kept.
        QTest::newRow("demo") << QUrl("https://www.duvazuda.example/videos/Tessera.mp4")
                              << "b448daba04e726a533ead8a82e06d0d663a97d488301a6c83db6923c656a9912.mp4";
        QTest::newRow("differs in letter case only")
            << QUrl("https://www.duvazuda.example/videos/tessera.mp4")
            << "0dd743d7716ffd2961ebcb2adf8f4830892c380aad0d335145a3c55fef216740.mp4";
    }

    void fileNames()
    {
        QFETCH(QUrl, source);
        QFETCH(QString, name);
        QCOMPARE(ProjectVideoCache::fileName(source), name);
        // fileURL is the local-file URL of that name inside the cache folder.
        QCOMPARE(m_cache->fileURL(source), QUrl::fromLocalFile(folder() + "/" + name));
    }

    void defaultFolderIsNotCreatedAtConstruction()
    {
        // Test mode sends writableLocation to a test-only location, so the user's real cache is
        // not touched.
        QStandardPaths::setTestModeEnabled(true);
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                 "/velmora-apple.VelmoraProjectsApplication/videos-v1";
        QCOMPARE(ProjectVideoCache::defaultDirectory(), expected);
        // Removed first, so the check below proves that the constructor did not create the folder.
        QDir(expected).removeRecursively();
        // nullopt selects the default directory.
        ProjectVideoCache cache(std::nullopt, *m_client);
        QCOMPARE(cache.directory(), expected);
        QVERIFY(!QFileInfo::exists(expected));
    }

    // One download, answered in every way the server might answer.
    void downloads_data()
    {
        using Framing = ScriptedResponse::Framing;
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("signature");
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<qint64>("announcedLength");
        QTest::addColumn<QString>("expected");

        // The rows at limit and limit + 1 bytes check that maximumVideoSize itself is accepted and
        // one byte more is not, for both framings that carry a size.
        const qint64 limit = ProjectVideoCache::maximumVideoSize;
        auto row = [](const char *name, int status, const QByteArray &type, qint64 size, bool signature,
                      Framing framing, qint64 announced, const char *expected) {
            QTest::newRow(name) << status << type << size << signature << framing << announced
                                << QString::fromLatin1(expected);
        };
        const auto length = Framing::contentLength;
        // A missing Content-Type is accepted, as are mp4 types in capitals or with parameters and
        // octet-stream. text/html is refused even with a valid signature.
        row("video/mp4", 200, "video/mp4", 1024, true, length, -1, "file");
        row("media type in capitals", 200, "Video/MP4", 1024, true, length, -1, "file");
        row("media type with parameters", 200, "video/mp4; codecs=\"avc1\"", 1024, true, length, -1, "file");
        row("application/mp4", 200, "application/mp4", 1024, true, length, -1, "file");
        row("application/octet-stream", 200, "application/octet-stream", 1024, true, length, -1, "file");
        row("no media type", 200, "", 1024, true, length, -1, "file");
        row("HTML with a valid signature", 200, "text/html", 1024, true, length, -1, "invalidVideo");
        row("no signature", 200, "video/mp4", 1024, false, length, -1, "invalidVideo");
        // Eleven bytes carry the whole eight-byte signature yet fail, because a file needs at
        // least 12 bytes.
        row("11 bytes", 200, "video/mp4", 11, true, length, -1, "invalidVideo");
        row("12 bytes", 200, "video/mp4", 12, true, length, -1, "file");
        // Statuses 304, 206 and 404 are invalid responses, even when the body is a valid video.
        row("304", 304, "video/mp4", 0, false, length, -1, "invalidResponse");
        row("206 with a valid body", 206, "video/mp4", 1024, true, length, -1, "invalidResponse");
        row("404 with a valid body", 404, "video/mp4", 1024, true, length, -1, "invalidResponse");
        row("largest accepted, announced", 200, "video/mp4", limit, true, length, -1, "file");
        row("one byte too large, announced", 200, "video/mp4", limit + 1, true, length, -1, "invalidVideo");
        row("largest accepted, chunked", 200, "video/mp4", limit, true, Framing::chunked, -1, "file");
        row("one byte too large, chunked", 200, "video/mp4", limit + 1, true, Framing::chunked, -1,
            "invalidVideo");
        // No length and not chunked: refused for its framing before its size matters.
        row("one byte too large, no length", 200, "video/mp4", limit + 1, true, Framing::closeDelimited, -1,
            "transport");
        // Content-Length announces limit + 1 while only 1024 bytes are sent, so the announced
        // length alone refuses the download.
        row("too large announced, body never sent", 200, "video/mp4", 1024, true, length, limit + 1,
            "invalidVideo");
        // 4096 bytes announced, 1024 sent: the connection ends early, and the failure is the
        // transport's.
        row("body cut short", 200, "video/mp4", 1024, true, length, 4096, "transport");
        // Megabytes were already written to the temporary file when the connection ended.
        row("body cut short after megabytes", 200, "video/mp4", 6 * MiB, true, length, 12 * MiB, "transport");
    }

    void downloads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(qint64, size);
        QFETCH(bool, signature);
        QFETCH(ScriptedResponse::Framing, framing);
        QFETCH(qint64, announcedLength);
        QFETCH(QString, expected);

        ScriptedResponse response = videoResponse(videoBytes(size, signature), contentType);
        response.status = status;
        response.framing = framing;
        response.announcedLength = announcedLength;
        m_server->setResponse(videoPath, response);

        auto outcome = prepare(false);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 30000);
        QCOMPARE(outcome->kind(), expected);
        // Exactly one request, sent with Accept: video/mp4, whatever the outcome.
        QCOMPARE(m_server->requestCount(videoPath), 1);
        QCOMPARE(m_server->requests().first().header("Accept"), QByteArray("video/mp4"));

        if (expected == "file") {
            QCOMPARE(*outcome->file, m_cache->fileURL(source()));
            QVERIFY(readFile(cachedPath()) == response.body);
            // The new file is dated by the injected clock.
            QCOMPARE(QFileInfo(cachedPath()).lastModified(), m_clock.now());
            // Only the final file remains; no temporary file is left beside it.
            QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{ProjectVideoCache::fileName(source())});
        } else {
            // Nothing is written, and the folder only appears with the first successful download.
            QVERIFY(!QFileInfo::exists(folder()));
        }
    }

    // The body arrives in pieces of any size; the signature is judged on the first 12 bytes
    // however they are split, and nothing is written before it passed.
    void streamedPieces_data()
    {
        QTest::addColumn<qsizetype>("pieceSize");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one byte at a time") << qsizetype(1) << videoBytes(300) << "file";
        QTest::newRow("five bytes at a time") << qsizetype(5) << videoBytes(4096) << "file";
        // Pieces of 5 over 12 bytes arrive as 5, 5 and 2, so the signature check must join three
        // pieces.
        QTest::newRow("exactly 12 bytes in pieces") << qsizetype(5) << videoBytes(12) << "file";
        QTest::newRow("11 bytes in pieces") << qsizetype(5) << videoBytes(11) << "invalidVideo";
        QTest::newRow("no signature, in pieces") << qsizetype(5) << videoBytes(4096, false) << "invalidVideo";
        QTest::newRow("empty body") << qsizetype(5) << QByteArray() << "invalidVideo";
        // One byte over the ceiling, in 4 MiB pieces: refused while streaming, with nothing
        // written.
        QTest::newRow("over the ceiling in pieces")
            << qsizetype(4 * MiB) << videoBytes(ProjectVideoCache::maximumVideoSize + 1) << "invalidVideo";
    }

    void streamedPieces()
    {
        QFETCH(qsizetype, pieceSize);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeHTTPClient fake(
            [body](const HTTPRequest &) { return FakeHTTPClient::response(200, body, "video/mp4"); });
        fake.pieceSize = pieceSize;
        // A cache of its own over the fake client; the server and m_cache play no part here.
        ProjectVideoCache cache(folder(), fake, m_clock.function());
        auto outcome = std::make_shared<Outcome>();
        runPrepare(&cache, source(), false, {}, outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 30000);
        QCOMPARE(outcome->kind(), expected);

        // The request carries the recording's own limits.
        QCOMPARE(fake.requests.size(), 1);
        // The per-request limits: a 30 s timeout, a 10 min deadline and a body capped at
        // maximumVideoSize.
        QCOMPARE(fake.requests.first().timeout, std::chrono::milliseconds(30000));
        QCOMPARE(fake.requests.first().deadline, std::chrono::milliseconds(std::chrono::minutes(10)));
        QCOMPARE(fake.requests.first().maxBodySize, ProjectVideoCache::maximumVideoSize);
        if (expected == QLatin1String("file")) {
            QVERIFY(readFile(cache.filePath(source())) == body);
            QCOMPARE(QFileInfo(cache.filePath(source())).lastModified(), m_clock.now());
        } else {
            QVERIFY(!QFileInfo::exists(folder()));
        }
    }

    // A download stopped half way leaves the folder exactly as it was: no temporary file, the
    // older copy untouched.
    void stoppedDownloadLeavesNoPartialFile_data()
    {
        QTest::addColumn<bool>("olderCopy");
        QTest::newRow("into an empty cache") << false;
        QTest::newRow("over an older copy") << true;
    }

    void stoppedDownloadLeavesNoPartialFile()
    {
        QFETCH(bool, olderCopy);
        // Dated two days back and filled with 'o', so any overwrite would show in its content.
        const QByteArray older = videoBytes(2048, true, 'o');
        if (olderCopy)
            writeFile(cachedPath(), older, m_clock.now().addDays(-2));
        StalledTransport stalled(videoBytes(2 * MiB));
        ProjectVideoCache cache(folder(), stalled, m_clock.function());
        std::stop_source stop;
        auto outcome = std::make_shared<Outcome>();
        runPrepare(&cache, source(), false, stop.get_token(), outcome);
        // Wait until the cache has taken the first piece, so that the stop arrives mid-download.
        QTRY_COMPARE(stalled.piecesWritten, 1);
        // The first piece went to a file being written (the folder was made for it), not over the
        // older copy.
        QTRY_VERIFY(QFileInfo(folder()).isDir());
        QVERIFY(!olderCopy || readFile(cachedPath()) == older);

        stop.request_stop();
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->kind(), QStringLiteral("cancelled"));
        if (olderCopy) {
            // QTRY, because the partial file may be removed after the outcome is already reported.
            QTRY_COMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                         QStringList{ProjectVideoCache::fileName(source())});
            QVERIFY(readFile(cachedPath()) == older);
        } else {
            // In an empty cache, the folder made for this download goes too.
            QTRY_VERIFY(!QFileInfo::exists(folder()));
        }
    }

    // What is already in the folder decides whether it is used; anything else is downloaded anew.
    void cachedCopies_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("valid");

        // The signature plus four fill bytes: the smallest copy that counts as valid.
        const QByteArray signature = videoBytes(12);
        const qint64 limit = ProjectVideoCache::maximumVideoSize;
        QTest::newRow("11 bytes with signature") << signature.left(11) << qint64(11) << false;
        QTest::newRow("12 bytes with signature") << signature << qint64(12) << true;
        QTest::newRow("12 bytes without signature") << videoBytes(12, false) << qint64(12) << false;
        QTest::newRow("empty") << QByteArray() << qint64(0) << false;
        // Written sparse to these sizes, so the limit rows cost no disk space.
        QTest::newRow("largest accepted") << signature << limit << true;
        QTest::newRow("one byte too large") << signature << limit + 1 << false;
        QTest::newRow("foreign text") << QByteArray("<html>not a video</html>") << qint64(24) << false;
        // mid(1) leaves "typftypftypftyp", 15 bytes, whose first "ftyp" starts at byte 3 instead
        // of byte 4.
        QTest::newRow("signature at the wrong offset")
            << QByteArray("ftypftypftypftyp").mid(1) << qint64(15) << false;
    }

    void cachedCopies()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(bool, valid);

        // Filled with 'n', so a replaced copy can be told apart from the one written below.
        const QByteArray download = videoBytes(1024, true, 'n');
        m_server->setResponse(videoPath, videoResponse(download));
        // Dated a minute back, well inside the freshness window, so only the copy's validity
        // decides.
        writeFile(cachedPath(), head, m_clock.now().addSecs(-60), size);

        auto found = cachedFile();
        QTRY_VERIFY(found->done);
        // cachedFile reports an invalid copy as no copy at all, not as an error.
        QCOMPARE(found->kind(), valid ? QStringLiteral("file") : QStringLiteral("none"));

        // A valid fresh copy is used as it is; anything else is replaced by a new download.
        auto prepared = prepare(false);
        QTRY_VERIFY(prepared->done);
        QCOMPARE(prepared->kind(), QStringLiteral("file"));
        QCOMPARE(m_server->requestCount(videoPath), valid ? 0 : 1);
        // A valid copy keeps its size, sparse limit included; an invalid one becomes the 1024-byte
        // download.
        QCOMPARE(QFileInfo(cachedPath()).size(), valid ? size : download.size());
        if (!valid)
            QVERIFY(readFile(cachedPath()) == download);
    }

    // The first download made the folder and fails while a second one writes into it (its file has no
    // name yet): the folder stays for the second. Only when the last of them fails too does it go.
    void failedDownloadKeepsTheFolderOfAnother_data()
    {
        QTest::addColumn<bool>("secondCompletes");
        QTest::newRow("second completes") << true;
        QTest::newRow("second fails too") << false;
    }

    void failedDownloadKeepsTheFolderOfAnother()
    {
        QFETCH(bool, secondCompletes);
        // Both downloads stall after their first piece until the test releases their gates.
        GatedTransport gated;
        ProjectVideoCache cache(folder(), gated, m_clock.function());
        const QUrl first = m_server->url(QStringLiteral("/videos/first.mp4"));
        const QUrl second = m_server->url(QStringLiteral("/videos/second.mp4"));
        // The first download is always cut off; the second completes or fails depending on the
        // row.
        gated.gate(first.path())->completes = false;
        gated.gate(second.path())->completes = secondCompletes;

        auto firstOutcome = std::make_shared<Outcome>();
        runPrepare(&cache, first, false, {}, firstOutcome);
        // The first download must have written a piece, and so made the folder, before the second
        // starts.
        QTRY_COMPARE(gated.gate(first.path())->piecesWritten, 1);
        auto secondOutcome = std::make_shared<Outcome>();
        runPrepare(&cache, second, false, {}, secondOutcome);
        QTRY_COMPARE(gated.gate(second.path())->piecesWritten, 1);
        // Both downloads are now mid-way, with the folder in place.
        QTRY_VERIFY(QFileInfo(folder()).isDir());

        // Releasing the first fails it while the second is still writing into the folder.
        gated.gate(first.path())->release.fire();
        QTRY_VERIFY(firstOutcome->done);
        QCOMPARE(firstOutcome->kind(), QStringLiteral("transport"));

        gated.gate(second.path())->release.fire();
        QTRY_VERIFY(secondOutcome->done);
        QCOMPARE(secondOutcome->kind(),
                 secondCompletes ? QStringLiteral("file") : QStringLiteral("transport"));
        if (secondCompletes) {
            // 1024 + 1024 bytes from GatedTransport.
            QCOMPARE(readFile(cache.filePath(second)).size(), 2048);
            QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{ProjectVideoCache::fileName(second)});
        } else {
            // Only after the last download fails does the folder go.
            QTRY_VERIFY(!QFileInfo::exists(folder()));
        }
    }

    // The cached file is replaced by a FIFO or a link just before it is opened: no copy, at once. A
    // reader left blocked on the FIFO would stop the cache's file thread for good.
    void swappedBeforeOpening_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("link to a valid recording elsewhere") << false;
    }

    void swappedBeforeOpening()
    {
        QFETCH(bool, fifo);
        // A valid, fresh copy that the swap will replace.
        writeFile(cachedPath(), videoBytes(4096), m_clock.now().addSecs(-60));
        const QString replacement = m_temporary->filePath(QStringLiteral("replacement"));
        const QString elsewhere = m_temporary->filePath(QStringLiteral("elsewhere.mp4"));
        if (fifo) {
            // 0600: only this user can open the FIFO.
            QCOMPARE(::mkfifo(QFile::encodeName(replacement).constData(), 0600), 0);
        } else {
            writeFile(elsewhere, videoBytes(4096), m_clock.now());
            // A symbolic link to a valid recording; even a readable one must not be used.
            QVERIFY(QFile::link(elsewhere, replacement));
        }
        {
            // Armed under the lock after all setup, so that writeFile's opens come first and only
            // the cache's open of the path triggers the swap.
            const std::lock_guard<std::mutex> guard(pendingSwap.lock);
            pendingSwap.path = QFile::encodeName(cachedPath());
            pendingSwap.replacement = QFile::encodeName(replacement);
        }

        auto found = cachedFile();
        // 5 s bounds a blocked open, which the test has no other way to interrupt.
        if (!QTest::qWaitFor([&] { return found->done; }, 5000)) {
            // Blocked on the FIFO: a writer that comes and goes lets the reader (and the test) go on.
            const int writer = ::open(QFile::encodeName(cachedPath()).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            QTRY_VERIFY(found->done);
            QFAIL("the lookup blocked on a FIFO put in the cached file's place");
        }
        QVERIFY(!QFileInfo::exists(replacement)); // the swap happened
        QCOMPARE(found->kind(), QStringLiteral("none"));
    }

    void freshness_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("replaced");

        // 86399 s is fresh and 86400 s is stale: a copy counts as fresh only while it is younger
        // than one day.
        QTest::newRow("fresh at 86,399 s")
            << 86399.0 << false << 200 << QByteArray("video/mp4") << 0 << false;
        QTest::newRow("stale at 86,400 s") << 86400.0 << false << 200 << QByteArray("video/mp4") << 1 << true;
        // Age -1.0 dates the copy one second ahead, which counts as stale rather than fresh.
        QTest::newRow("dated in the future") << -1.0 << false << 200 << QByteArray("video/mp4") << 1 << true;
        QTest::newRow("fresh but forced") << 60.0 << true << 200 << QByteArray("video/mp4") << 1 << true;
        // A failed refresh is no error for the caller: the stale or older copy is returned as the
        // file.
        QTest::newRow("stale, server error: stale copy")
            << 86400.0 << false << 500 << QByteArray("video/mp4") << 1 << false;
        QTest::newRow("stale, HTML answer: stale copy")
            << 86400.0 << false << 200 << QByteArray("text/html") << 1 << false;
        QTest::newRow("forced, server error: older copy")
            << 60.0 << true << 503 << QByteArray("video/mp4") << 1 << false;
    }

    void freshness()
    {
        QFETCH(double, age);
        QFETCH(bool, force);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(int, requests);
        QFETCH(bool, replaced);

        const QByteArray old = videoBytes(2048, true, 'o');
        const QByteArray download = videoBytes(1024, true, 'n');
        ScriptedResponse response = videoResponse(download, contentType);
        response.status = status;
        m_server->setResponse(videoPath, response);
        // Age in seconds becomes milliseconds before the clock's time, so 86399.0 gives a copy
        // 86,399,000 ms old.
        writeFile(cachedPath(), old, m_clock.now().addMSecs(-qint64(age * 1000)));

        auto outcome = prepare(force);
        QTRY_VERIFY(outcome->done);
        // Every row ends with a file URL; the rows differ only in whether its content was
        // replaced.
        QCOMPARE(outcome->kind(), QStringLiteral("file"));
        QCOMPARE(*outcome->file, m_cache->fileURL(source()));
        QCOMPARE(m_server->requestCount(videoPath), requests);
        QVERIFY(readFile(cachedPath()) == (replaced ? download : old));
    }

    void concurrentCallersShareOneDownload_data()
    {
        QTest::addColumn<bool>("secondForced");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two callers") << false << 200 << "file";
        QTest::newRow("forced call joins the running download") << true << 200 << "file";
        QTest::newRow("the failure reaches the waiter") << false << 500 << "invalidResponse";
    }

    void concurrentCallersShareOneDownload()
    {
        QFETCH(bool, secondForced);
        QFETCH(int, status);
        QFETCH(QString, expected);

        ScriptedResponse response = videoResponse(videoBytes(1024));
        response.status = status;
        // hold keeps the server's answer back until releaseHeld(), so the second call arrives
        // mid-download.
        response.hold = true;
        m_server->setResponse(videoPath, response);

        auto first = prepare(false);
        // heldCount of 1 means the first request has reached the server.
        QTRY_COMPARE(m_server->heldCount(), 1);
        auto second = prepare(secondForced);
        // The second caller, forced or not, waits for the running download instead of sending a
        // request.
        QTRY_COMPARE(m_cache->waiterCount(source()), 1);
        QVERIFY(!first->done && !second->done);

        m_server->releaseHeld();
        QTRY_VERIFY(first->done && second->done);
        QCOMPARE(first->kind(), expected);
        QCOMPARE(second->kind(), expected);
        // Both callers get the same file URL, or both get none.
        QCOMPARE(first->file, second->file);
        QCOMPARE(m_server->requestCount(videoPath), 1);
        QCOMPARE(m_cache->waiterCount(source()), 0);
    }

    // Caller 0 downloads, the others wait for it; one caller is cancelled while the request is held.
    void cancellation_data()
    {
        QTest::addColumn<int>("waiters");
        QTest::addColumn<int>("cancelled");
        QTest::addColumn<int>("requests");
        // First row: the only waiter takes over and sends the second request. Second row: one
        // waiter takes over and the other joins it, so there are still two requests. Third row: a
        // waiter leaves and the single download goes on.
        QTest::newRow("downloader cancelled: the waiter downloads itself") << 1 << 0 << 2;
        QTest::newRow("downloader cancelled: one waiter downloads, the other joins it") << 2 << 0 << 2;
        QTest::newRow("waiter cancelled: the download goes on") << 2 << 1 << 1;
    }

    void cancellation()
    {
        QFETCH(int, waiters);
        QFETCH(int, cancelled);
        QFETCH(int, requests);

        ScriptedResponse response = videoResponse(videoBytes(1024));
        response.hold = true;
        m_server->setResponse(videoPath, response);

        // One stop source per caller; index 0 is the downloader, and indexes 1 to waiters are the
        // waiters.
        std::vector<std::stop_source> stops(waiters + 1);
        QList<std::shared_ptr<Outcome>> callers{prepare(false, stops[0].get_token())};
        QTRY_COMPARE(m_server->heldCount(), 1);
        for (int i = 1; i <= waiters; ++i)
            callers.append(prepare(false, stops[i].get_token()));
        // All waiters are queued before any caller is cancelled.
        QTRY_COMPARE(m_cache->waiterCount(source()), waiters);

        stops[cancelled].request_stop();
        QTRY_VERIFY(callers[cancelled]->done);
        QCOMPARE(callers[cancelled]->kind(), QStringLiteral("cancelled"));
        // The cancelled caller is dropped, so the remaining checks cover only callers still
        // running.
        callers.removeAt(cancelled);
        // A waiter that takes over sends a request of its own, held like the first; the rest wait.
        QTRY_COMPARE(m_server->requestCount(videoPath), requests);
        // One remaining caller downloads, so one fewer than those left are waiting.
        QTRY_COMPARE(m_cache->waiterCount(source()), int(callers.size()) - 1);
        for (const auto &caller : callers)
            QVERIFY(!caller->done);

        // releaseHeld lets every held answer go, including the request of a waiter that took over.
        m_server->releaseHeld();
        for (const auto &caller : callers) {
            QTRY_VERIFY(caller->done);
            QCOMPARE(caller->kind(), QStringLiteral("file"));
        }
        QCOMPARE(m_server->requestCount(videoPath), requests);
        QCOMPARE(m_cache->waiterCount(source()), 0);
        QVERIFY(readFile(cachedPath()) == response.body);
    }

    void cancelledBeforeStartSendsNothing()
    {
        m_server->setResponse(videoPath, videoResponse(videoBytes(1024)));
        std::stop_source stop;
        stop.request_stop();
        // Even a forced call whose token is already stopped sends no request.
        auto outcome = prepare(true, stop.get_token());
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->kind(), QStringLiteral("cancelled"));
        QCOMPARE(m_server->requestCount(videoPath), 0);
    }

    // After a download the recognised files, oldest first, are removed until the folder is within
    // 64 MiB. The new file (dated oldest here) and every other item stay.
    void trim_data()
    {
        QTest::addColumn<QList<qint64>>("sizes"); // existing cache files, oldest first
        QTest::addColumn<QList<int>>("removed");
        // 20 + 40 + 10 MiB plus the 1 KiB download is 70 MiB and 1 KiB; removing the oldest 20 MiB
        // leaves 50 MiB and 1 KiB.
        QTest::newRow("oldest removed until within budget")
            << QList<qint64>{20 * MiB, 40 * MiB, 10 * MiB} << QList<int>{0};
        // 120 MiB and 1 KiB in all; removing the two oldest 30 MiB files leaves 60 MiB and 1 KiB.
        QTest::newRow("several removed")
            << QList<qint64>{30 * MiB, 30 * MiB, 30 * MiB, 30 * MiB} << QList<int>{0, 1};
        // 32 MiB + (32 MiB − 1024) + the 1024-byte download is exactly 64 MiB, which counts as
        // within the budget.
        QTest::newRow("exactly at the budget") << QList<qint64>{32 * MiB, 32 * MiB - 1024} << QList<int>{};
    }

    void trim()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QList<int>, removed);

        const QByteArray download = videoBytes(1024);
        m_server->setResponse(videoPath, videoResponse(download));
        // The download is dated at start, earlier than every older file written below.
        const QDateTime start = m_clock.now();
        const QByteArray head = videoBytes(12);

        QStringList existing;
        for (int i = 0; i < sizes.size(); ++i) {
            // Names made from other addresses: cache files, but not the file being downloaded.
            QString name = ProjectVideoCache::fileName(QUrl(QStringLiteral("https://old.example/%1").arg(i)));
            if (i == 0)
                name = name.left(64).toUpper() + ".mp4"; // hexadecimal digits of either case
            existing.append(folder() + "/" + name);
            // File i is dated i + 1 hours after start, so index order is age order and every file
            // is newer than the download.
            writeFile(existing.last(), head, start.addSecs(3600 * (i + 1)), sizes[i]);
        }
        // Items that are not cache files, each large enough to matter if it were counted.
        const QString hex(64, QLatin1Char('a'));
        const QString outside = m_temporary->filePath("outside.bin");
        // Near misses of a cache name: the extension in capitals, 63 digits, a non-hexadecimal
        // digit, and an extra suffix.
        const QStringList foreign{
            folder() + "/notes.txt", folder() + "/" + hex + ".MP4", folder() + "/" + hex.left(63) + ".mp4",
            folder() + "/" + hex.left(63) + "g.mp4", folder() + "/" + hex + ".mp4.part"};
        for (const QString &path : foreign)
            writeFile(path, head, start.addYears(-1), 100 * MiB);
        writeFile(outside, head, start.addYears(-1), 100 * MiB);
        // A link and a folder that bear valid cache names must be neither counted nor removed; the
        // link's target lies outside the folder.
        QVERIFY(QFile::link(outside, folder() + "/" + QString(64, QLatin1Char('b')) + ".mp4"));
        QVERIFY(QDir().mkpath(folder() + "/" + QString(64, QLatin1Char('c')) + ".mp4"));

        auto outcome = prepare(false);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->kind(), QStringLiteral("file"));

        QVERIFY(readFile(cachedPath()) == download);
        for (int i = 0; i < existing.size(); ++i)
            QCOMPARE(QFileInfo::exists(existing[i]), !removed.contains(i));
        for (const QString &path : foreign)
            QCOMPARE(QFileInfo(path).size(), 100 * MiB);
        QCOMPARE(QFileInfo(outside).size(), 100 * MiB);
        QVERIFY(QFileInfo(folder() + "/" + QString(64, QLatin1Char('b')) + ".mp4").isSymLink());
        QVERIFY(QFileInfo(folder() + "/" + QString(64, QLatin1Char('c')) + ".mp4").isDir());
    }

    // A copy for one showing when the folder cannot be used: every check of a cached download, into a
    // private file in the system's temporary folder that goes with the recording. The cache folder is
    // never touched, and a refused download leaves no file anywhere.
    void temporaryDownloads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("signature");
        QTest::addColumn<qint64>("announcedLength");
        QTest::addColumn<bool>("redirectElsewhere");
        QTest::addColumn<QString>("expected");

        const qint64 limit = ProjectVideoCache::maximumVideoSize;
        QTest::newRow("valid") << 200 << QByteArray("video/mp4") << qint64(4096) << true << qint64(-1)
                               << false << "none";
        QTest::newRow("largest accepted")
            << 200 << QByteArray("video/mp4") << limit << true << qint64(-1) << false << "none";
        QTest::newRow("one byte too large")
            << 200 << QByteArray("video/mp4") << limit + 1 << true << qint64(-1) << false << "invalidVideo";
        QTest::newRow("404") << 404 << QByteArray("video/mp4") << qint64(4096) << true << qint64(-1) << false
                             << "invalidResponse";
        QTest::newRow("HTML") << 200 << QByteArray("text/html") << qint64(4096) << true << qint64(-1) << false
                              << "invalidVideo";
        QTest::newRow("no signature") << 200 << QByteArray("video/mp4") << qint64(4096) << false << qint64(-1)
                                      << false << "invalidVideo";
        QTest::newRow("body cut short after megabytes")
            << 200 << QByteArray("video/mp4") << 3 * MiB << true << 6 * MiB << false << "transport";
        QTest::newRow("redirect to another origin")
            << 200 << QByteArray("video/mp4") << qint64(4096) << true << qint64(-1) << true << "transport";
    }

    void temporaryDownloads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(qint64, size);
        QFETCH(bool, signature);
        QFETCH(qint64, announcedLength);
        QFETCH(bool, redirectElsewhere);
        QFETCH(QString, expected);

        // The system's temporary folder of this test, and a cache folder that cannot be made (a file
        // stands at its name).
        const QString temporaryFolder = m_temporary->filePath(QStringLiteral("tmp"));
        // TMPDIR points the system's temporary folder at one the test can watch; the scope guard
        // restores it however the test leaves.
        QVERIFY(QDir().mkpath(temporaryFolder));
        const QByteArray previousTemporaryFolder = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", previousTemporaryFolder); });
        // A file stands where the cache folder belongs, so the cache folder cannot be used.
        writeFile(folder(), "not a folder", m_clock.now());

        ScriptedResponse response = videoResponse(videoBytes(size, signature), contentType);
        response.status = status;
        response.announcedLength = announcedLength;
        // A second server to redirect to; it must never receive a request.
        ScriptedHTTPServer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setResponse(videoPath, response);
        if (redirectElsewhere) {
            ScriptedResponse redirect;
            redirect.status = 302;
            // A 302 to another origin is refused rather than followed, and the caller sees a
            // transport error.
            redirect.headers = {{"Location", elsewhere.url(QString::fromLatin1(videoPath)).toEncoded()}};
            m_server->setResponse(videoPath, redirect);
        } else {
            m_server->setResponse(videoPath, response);
        }

        auto outcome = std::make_shared<TemporaryOutcome>();
        runPrepareTemporary(m_cache.get(), source(), {}, outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 30000);
        QCOMPARE(outcome->failure.kind(), expected);
        QCOMPARE(m_server->requestCount(videoPath), 1);
        QCOMPARE(m_server->requests().first().header("Accept"), QByteArray("video/mp4"));
        QCOMPARE(elsewhere.requestCount(videoPath), 0);
        // The file blocking the cache folder is left as it was.
        QCOMPARE(readFile(folder()), QByteArray("not a folder"));

        if (expected != QLatin1String("none")) {
            QVERIFY(!outcome->recording);
            // QTRY, because a refused download's file may go after the outcome is reported.
            QTRY_COMPARE(temporaryRecordings(temporaryFolder), QStringList());
            return;
        }
        const QString path = outcome->recording->path();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(temporaryFolder).absoluteFilePath());
        QCOMPARE(temporaryRecordings(temporaryFolder), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(outcome->recording->fileURL(), QUrl::fromLocalFile(path));
        QVERIFY(readFile(path) == response.body);
        // Neither group nor others may read or write the file.
        QCOMPARE(QFileInfo(path).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        // The file lasts as long as the recording.
        QTest::qWait(20);
        // Still there after a short wait, while the recording lives.
        QVERIFY(QFileInfo::exists(path));
        outcome->recording.reset();
        // Destroying the recording removes its file.
        QTRY_VERIFY(!QFileInfo::exists(path));
    }

    // A temporary download stopped half way, or a recording that outlives its cache: no file stays.
    void temporaryRecordingsLeaveNothing()
    {
        const QString temporaryFolder = m_temporary->filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporaryFolder));
        const QByteArray previousTemporaryFolder = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder));
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", previousTemporaryFolder); });

        {
            StalledTransport stalled(videoBytes(2 * MiB));
            // A cache of its own over the stalled transport, destroyed at the end of this block.
            ProjectVideoCache cache(folder(), stalled, m_clock.function());
            std::stop_source stop;
            auto outcome = std::make_shared<TemporaryOutcome>();
            runPrepareTemporary(&cache, source(), stop.get_token(), outcome);
            QTRY_COMPARE(stalled.piecesWritten, 1);
            stop.request_stop();
            QTRY_VERIFY(outcome->done);
            QCOMPARE(outcome->failure.kind(), QStringLiteral("cancelled"));
            // A temporary download stopped half way leaves no file behind.
            QTRY_COMPARE(temporaryRecordings(temporaryFolder), QStringList());
        }

        m_server->setResponse(videoPath, videoResponse(videoBytes(4096)));
        auto outcome = std::make_shared<TemporaryOutcome>();
        runPrepareTemporary(m_cache.get(), source(), {}, outcome);
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->recording);
        const QString path = outcome->recording->path();
        // The cache is destroyed while the recording still exists; the file must survive it.
        m_cache.reset();
        QVERIFY(QFileInfo::exists(path));
        outcome->recording.reset();
        // The file goes at once when the recording is destroyed, checked here without waiting.
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(folder())); // nothing was ever written to the cache folder
    }

    // A download's file written under a name of its own, left by a process that stopped, goes with the
    // next trim once it is stale; a recent one may belong to a running download and stays, as does
    // everything that is not such a file.
    void trimRemovesStaleTemporaryFiles_data()
    {
        QTest::addColumn<QString>("suffix"); // after a cache file's name
        QTest::addColumn<int>("ageMinutes"); // by the system clock; negative: in the future
        QTest::addColumn<bool>("removed");
        // A dot and exactly six letters or digits mark a download's own file; five or seven
        // characters, a hyphen, or .part do not.
        QTest::newRow("an hour old") << ".AbCdEf" << 60 << true;
        QTest::newRow("a day ahead") << ".Qx9rT2" << -24 * 60 << true;
        // One minute old stays, an hour old goes, and a day in the future counts as stale too.
        QTest::newRow("a minute old: may still be written") << ".AbCdEf" << 1 << false;
        QTest::newRow("five letters") << ".AbCdE" << 60 << false;
        QTest::newRow("seven letters") << ".AbCdEfG" << 60 << false;
        QTest::newRow("not letters") << ".Ab-dEf" << 60 << false;
        QTest::newRow("other extension") << ".part" << 60 << false;
    }

    void trimRemovesStaleTemporaryFiles()
    {
        QFETCH(QString, suffix);
        QFETCH(int, ageMinutes);
        QFETCH(bool, removed);

        const QString name = ProjectVideoCache::fileName(QUrl(QStringLiteral("https://old.example/1")));
        const QString leftOver = folder() + "/" + name + suffix;
        // Dated from the system clock, as the age column says, not from the injected clock.
        const QDateTime date = QDateTime::currentDateTimeUtc().addSecs(-60 * ageMinutes);
        writeFile(leftOver, videoBytes(4096), date);
        // The same names as a folder and as a link are never removed.
        const QString folderItem = folder() + "/" + QString(64, QLatin1Char('d')) + ".mp4" + suffix;
        const QString linkItem = folder() + "/" + QString(64, QLatin1Char('e')) + ".mp4" + suffix;
        QVERIFY(QDir().mkpath(folderItem));
        const QString outside = m_temporary->filePath(QStringLiteral("outside.bin"));
        writeFile(outside, videoBytes(4096), date);
        // The link points outside the folder; removing its target would delete outside.bin.
        QVERIFY(QFile::link(outside, linkItem));

        m_server->setResponse(videoPath, videoResponse(videoBytes(1024)));
        auto outcome = prepare(false);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->kind(), QStringLiteral("file"));
        QCOMPARE(QFileInfo::exists(leftOver), !removed);
        QVERIFY(QFileInfo(folderItem).isDir());
        QVERIFY(QFileInfo(linkItem).isSymLink());
        // The link's target outside the folder is untouched.
        QVERIFY(QFileInfo::exists(outside));
    }

    // When the folder cannot be written the caller learns it is a file-system problem.
    void fileSystemFailures_data()
    {
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("a folder at the file's name") << false;
        QTest::newRow("a file where the cache folder belongs") << true;
    }

    void fileSystemFailures()
    {
        QFETCH(bool, folderIsAFile);
        m_server->setResponse(videoPath, videoResponse(videoBytes(1024)));
        if (folderIsAFile) {
            writeFile(folder(), "not a folder", m_clock.now());
        } else {
            // A folder stands at the cached file's name, and cachedFile reports no copy rather
            // than failing.
            QVERIFY(QDir().mkpath(cachedPath()));
            auto found = cachedFile();
            QTRY_VERIFY(found->done);
            QCOMPARE(found->kind(), QStringLiteral("none"));
        }

        auto outcome = prepare(false);
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->kind(), QStringLiteral("fileSystem"));
        // The download still takes place; only storing its result fails.
        QCOMPARE(m_server->requestCount(videoPath), 1);
        // The obstacle stays in place in both rows.
        QCOMPARE(QFileInfo(folderIsAFile ? folder() : cachedPath()).isDir(), !folderIsAFile);
    }
};

// The cache needs only a core application and its event loop, not a GUI.
QTEST_GUILESS_MAIN(ProjectVideoCacheTest)
#include "tst_project_video_cache.moc"
