#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

// The request log: one compact JSON object per line, to a file and/or stderr, flushed per line so
// that a reader sees an entry before the answer it describes reaches the client.
class RequestLog {
public:
    RequestLog(const QString &filePath, bool toStderr);

    bool isOpen() const { return m_filePath.isEmpty() || m_file.isOpen(); }
    QString errorString() const { return m_file.errorString(); }

    void write(const QJsonObject &entry);

private:
    QString m_filePath;
    QFile m_file;
    bool m_toStderr;
};
