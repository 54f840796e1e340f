#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// What the fault switches ask for on one request path. Unset members leave the normal answer alone.
struct PathFault {
    std::optional<int> status;
    std::optional<QByteArray> retryAfter;
    std::optional<int> delayMs;
    std::optional<qint64> truncateTo;    // body bytes actually sent; Content-Length stays the full size
    std::optional<qint64> oversizeBytes; // body replaced by this many bytes (the normal body repeated)
    bool oversizeChunked = false;        // ... sent with chunked framing and no Content-Length
    std::optional<QByteArray> mediaType; // empty: no Content-Type header at all
    std::optional<QString> bodyFile;
    std::optional<QByteArray> redirectTo; // Location, placeholders not yet replaced
    std::optional<int> dripMs;            // one body byte every dripMs milliseconds
    enum class Encoding { gzip, gzipTruncated };
    std::optional<Encoding> encoding;    // body sent gzip-compressed
    std::optional<qint64> gzipBombBytes; // body: gzip of this many zero bytes
    enum class Framing { none, lengthWithLetter, conflictingLengths, repeatedLength };
    std::optional<Framing> framing; // the body's length announced against the rules, or not at all
};

struct SiteOptions {
    QString contentDirectory;
    QHostAddress address{QHostAddress::LocalHost};
    quint16 apiPort = 0;
    quint16 sitePort = 0;
    int rateLimitPerMinute = 30;
    QString logFile;
    bool logToStderr = true;
    int idleTimeoutMs = 10000;
    int answerTimeoutMs = 10000; // a whole answer, dripped bodies get their drip time on top
    qint64 maxRequestBodyBytes = 64 * 1024;
    QHash<QString, PathFault> faults; // keyed by decoded request path, e.g. "/projects"
};

// Result of reading the command line: options, or a message and an exit code (0 after --help).
struct SiteOptionsParse {
    std::optional<SiteOptions> options;
    QString message;
    int exitCode = 0;
};

SiteOptionsParse parseSiteOptions(const QStringList &arguments);
