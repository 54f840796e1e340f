#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <stop_token>

// Base of every typed failure in the application. message() is the user-facing text.
class AppError : public std::exception {
public:
    virtual QString message() const = 0;
    const char *what() const noexcept override;
    // Whether this failure only reports that the work was cancelled (see isCancellation()).
    virtual bool meansCancellation() const { return false; }

private:
    mutable QByteArray m_what;
};

// The calling task was cancelled.
class CancellationError : public AppError {
public:
    QString message() const override;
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
// CancellationError, or it is a failure that says it means one (a transport error whose code is
// "operation cancelled" and that was not a time-out: the transport reports time-outs as TimeoutError).
bool isCancellation(const std::exception_ptr &failure, const std::stop_token &token);

namespace async {

// Throws CancellationError when stop is requested on `token`.
void throwIfStopped(const std::stop_token &token);

} // namespace async

// The user-facing text of any failure: AppError::message(), else what(), else a generic text.
QString failureMessage(const std::exception_ptr &failure);
