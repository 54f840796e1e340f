#pragma once

#include "async/Failure.h"

#include <QNetworkReply>
#include <QString>

// The transport failed: no connection, time-out, aborted transfer and so on.
class TransportError : public AppError {
public:
    TransportError(QNetworkReply::NetworkError code, QString text) : m_code(code), m_text(std::move(text)) {}
    QNetworkReply::NetworkError code() const { return m_code; }
    QString message() const override { return m_text; }
    bool meansCancellation() const override { return m_code == QNetworkReply::OperationCanceledError; }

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
