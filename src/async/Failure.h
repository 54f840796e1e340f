#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <exception>
#include <stop_token>

// Base of every typed failure in the application. message() is the user-facing text.
class AppError : public std::exception {
public:
    virtual QString message() const = 0;
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// The calling task was cancelled.
class CancellationError : public AppError {
public:
    QString message() const override;
};

// The transport failed: no connection, time-out, aborted transfer and so on.
class TransportError : public AppError {
public:
    TransportError(QNetworkReply::NetworkError code, QString text) : m_code(code), m_text(std::move(text)) {}
    QNetworkReply::NetworkError code() const { return m_code; }
    QString message() const override { return m_text; }

private:
    QNetworkReply::NetworkError m_code;
    QString m_text;
};

// The response body was larger than the request allowed; the transfer was aborted.
class BodyTooLargeError : public TransportError {
public:
    explicit BodyTooLargeError(qint64 limit);
    qint64 limit() const { return m_limit; }

private:
    qint64 m_limit;
};

// Data did not have the expected JSON shape.
class DecodingError : public AppError {
public:
    explicit DecodingError(QString detail) : m_detail(std::move(detail)) {}
    QString detail() const { return m_detail; }
    QString message() const override;

private:
    QString m_detail;
};

// A file or folder operation failed.
class FileSystemError : public AppError {
public:
    FileSystemError(QString path, QString text) : m_path(std::move(path)), m_text(std::move(text)) {}
    QString path() const { return m_path; }
    QString message() const override { return m_text; }

private:
    QString m_path;
    QString m_text;
};

// The one rule for "this failure is a cancellation": the task is stopped, the failure is a
// CancellationError, or it is a transport error whose code is "operation cancelled" and that was
// not a time-out (the transport reports time-outs as TimeoutError).
bool isCancellation(const std::exception_ptr &failure, const std::stop_token &token);

namespace async {

// Throws CancellationError when stop is requested on `token`.
void throwIfStopped(const std::stop_token &token);

} // namespace async

// The user-facing text of any failure: AppError::message(), else what(), else a generic text.
QString failureMessage(const std::exception_ptr &failure);
