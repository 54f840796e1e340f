/*
 * Turns each entry into one compact JSON line, writes it to the append-mode log file when that
 * file opened and to stderr when asked, and flushes each target at once.
 */
#include "RequestLog.h"

#include <QJsonDocument>

#include <cstdio>

RequestLog::RequestLog(const QString &filePath, bool toStderr) : m_filePath(filePath), m_toStderr(toStderr)
{
    if (!m_filePath.isEmpty()) {
        m_file.setFileName(m_filePath);
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }
}

void RequestLog::write(const QJsonObject &entry)
{
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    if (m_file.isOpen()) {
        m_file.write(line);
        m_file.flush();
    }
    if (m_toStderr) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
}
