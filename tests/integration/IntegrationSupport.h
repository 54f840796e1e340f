#pragma once

#include "support/TaskOutcome.h"

// Helpers for the tests that drive the production clients against duvazuda-site: task outcomes,
// a recording wrapper around a real transport, a short name for every kind of failure, and a
// byte-exact picture of a folder for before/after comparisons.

#include "async/Failure.h"
#include "network/HTTPClient.h"
#include "network/TransportError.h"
#include "projects/ProjectFetching.h"
#include "updates/AppRelease.h"
#include "updates/AppUpdateService.h"
#include "video/ProjectVideoCache.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace integration {

// A short, comparable name for a failure: "ok", "unexpectedStatus(503)", "rateLimited",
// "invalidResponse", "invalidVideo", "responseTooLarge", "invalidRelease", "DecodingError",
// "CancellationError", "TransportError(<Qt error name>)", "FileSystemError" or "other".
inline QString describe(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("ok");
    try {
        std::rethrow_exception(failure);
    } catch (const ProjectServiceError &error) {
        switch (error.kind()) {
        case ProjectServiceError::Kind::unexpectedStatus:
            return QStringLiteral("unexpectedStatus(%1)").arg(error.statusCode());
        case ProjectServiceError::Kind::rateLimited:
            return QStringLiteral("rateLimited");
        case ProjectServiceError::Kind::invalidResponse:
            return QStringLiteral("invalidResponse");
        }
    } catch (const AppUpdateServiceError &error) {
        switch (error.kind()) {
        case AppUpdateServiceError::Kind::unexpectedStatus:
            return QStringLiteral("unexpectedStatus(%1)").arg(error.statusCode());
        case AppUpdateServiceError::Kind::invalidResponse:
            return QStringLiteral("invalidResponse");
        case AppUpdateServiceError::Kind::responseTooLarge:
            return QStringLiteral("responseTooLarge");
        case AppUpdateServiceError::Kind::invalidRelease:
            return QStringLiteral("invalidRelease");
        }
    } catch (const VideoCacheError &error) {
        return error.kind() == VideoCacheError::Kind::invalidResponse ? QStringLiteral("invalidResponse")
                                                                      : QStringLiteral("invalidVideo");
    } catch (const DecodingError &) {
        return QStringLiteral("DecodingError");
    } catch (const CancellationError &) {
        return QStringLiteral("CancellationError");
    } catch (const TransportError &error) {
        const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error.code());
        return QStringLiteral("TransportError(%1)").arg(QLatin1String(name ? name : "?"));
    } catch (const FileSystemError &) {
        return QStringLiteral("FileSystemError");
    } catch (...) {
    }
    return QStringLiteral("other");
}

// Forwards to a real transport and records what the clients asked for and what came back. With
// `timeoutCap` or `deadlineCap` set, the request goes out with at most that time-out or deadline
// (the recorded request keeps the client's own values), so a test can see a time-out end a
// transfer without waiting for the real one.
class RecordingHTTPClient : public HTTPClient {
public:
    explicit RecordingHTTPClient(HTTPClient &inner) : m_inner(inner) {}

    struct Exchange {
        HTTPRequest request;
        std::optional<HTTPResponse> response;
        std::exception_ptr failure;
        bool streamed = false;
    };

    QList<HTTPRequest> requests() const
    {
        QList<HTTPRequest> list;
        for (const auto &exchange : *m_exchanges)
            list.append(exchange->request);
        return list;
    }
    std::shared_ptr<Exchange> lastExchange() const
    {
        return m_exchanges->isEmpty() ? nullptr : m_exchanges->constLast();
    }

    std::optional<std::chrono::milliseconds> timeoutCap;
    std::optional<std::chrono::milliseconds> deadlineCap;

    QCoro::Task<HTTPResponse> data(HTTPRequest request, std::stop_token token) override
    {
        auto exchange = record(request);
        HTTPClient &inner = m_inner;
        try {
            HTTPRequest sent = capped(std::move(request));
            HTTPResponse response = co_await inner.data(std::move(sent), token);
            exchange->response = response;
            co_return response;
        } catch (...) {
            exchange->failure = std::current_exception();
            throw;
        }
    }

    QCoro::Task<HTTPResponse> stream(HTTPRequest request, HTTPBodySink &sink, std::stop_token token) override
    {
        auto exchange = record(request);
        exchange->streamed = true;
        HTTPClient &inner = m_inner;
        try {
            HTTPRequest sent = capped(std::move(request));
            HTTPResponse response = co_await inner.stream(std::move(sent), sink, token);
            exchange->response = response;
            co_return response;
        } catch (...) {
            exchange->failure = std::current_exception();
            throw;
        }
    }

private:
    std::shared_ptr<Exchange> record(const HTTPRequest &request)
    {
        auto exchange = std::make_shared<Exchange>();
        exchange->request = request;
        m_exchanges->append(exchange);
        return exchange;
    }
    HTTPRequest capped(HTTPRequest request) const
    {
        if (timeoutCap && request.timeout > *timeoutCap)
            request.timeout = *timeoutCap;
        if (deadlineCap && request.deadline > *deadlineCap)
            request.deadline = *deadlineCap;
        return request;
    }

    HTTPClient &m_inner;
    std::shared_ptr<QList<std::shared_ptr<Exchange>>> m_exchanges =
        std::make_shared<QList<std::shared_ptr<Exchange>>>();
};

// Forwards loadProjects and remembers how the last call ended, so a test that drives the view
// model can still see which failure the client raised.
class RecordingProjectFetching : public ProjectFetching {
public:
    explicit RecordingProjectFetching(std::shared_ptr<ProjectFetching> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<QList<Project>> loadProjects(std::stop_token token) override
    {
        ++calls;
        auto inner = m_inner;
        auto last = m_last;
        try {
            QList<Project> projects = co_await inner->loadProjects(token);
            *last = nullptr;
            co_return projects;
        } catch (...) {
            *last = std::current_exception();
            throw;
        }
    }

    int calls = 0;
    std::exception_ptr lastFailure() const { return *m_last; }

private:
    std::shared_ptr<ProjectFetching> m_inner;
    std::shared_ptr<std::exception_ptr> m_last = std::make_shared<std::exception_ptr>();
};

// Forwards latestRelease and remembers how the last call ended (see RecordingProjectFetching).
class RecordingUpdateFetching : public AppUpdateFetching {
public:
    explicit RecordingUpdateFetching(std::shared_ptr<AppUpdateFetching> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<AppRelease> latestRelease(std::stop_token token) override
    {
        ++calls;
        auto inner = m_inner;
        auto last = m_last;
        try {
            AppRelease release = co_await inner->latestRelease(token);
            *last = nullptr;
            co_return release;
        } catch (...) {
            *last = std::current_exception();
            throw;
        }
    }

    int calls = 0;
    std::exception_ptr lastFailure() const { return *m_last; }

private:
    std::shared_ptr<AppUpdateFetching> m_inner;
    std::shared_ptr<std::exception_ptr> m_last = std::make_shared<std::exception_ptr>();
};

// Every file below `root` (relative path → SHA-256 of its bytes); folders are listed with an
// empty digest, a symbolic link with its target and any other item (a FIFO) by its kind, never
// opened. Two equal pictures mean nothing was added, removed, lost or half-written.
inline QMap<QString, QByteArray> folderPicture(const QString &root)
{
    QMap<QString, QByteArray> picture;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        if (it.fileInfo().isSymLink()) {
            picture.insert(relative, "link to " + it.fileInfo().symLinkTarget().toUtf8());
            continue;
        }
        if (it.fileInfo().isDir()) {
            picture.insert(relative + QLatin1Char('/'), {});
            continue;
        }
        if (!it.fileInfo().isFile()) {
            picture.insert(relative, "special");
            continue;
        }
        QFile file(path);
        QByteArray digest = "unreadable";
        if (file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        picture.insert(relative, digest);
    }
    return picture;
}

// A loopback port on which nothing listens: bound once to learn a free number, then released.
inline quint16 closedLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// `size` bytes that start like an MP4 file ("ftyp" at bytes 4 to 7).
inline QByteArray mp4Bytes(qint64 size, char fill)
{
    QByteArray bytes(size, fill);
    bytes.replace(0, qMin<qint64>(size, 8),
                  QByteArray("\0\0\0\x18"
                             "ftyp",
                             8)
                      .left(size));
    return bytes;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace integration
