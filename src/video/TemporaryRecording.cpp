/*
 * Holds the path of a downloaded temporary file and deletes it on destruction, through the remover
 * or directly.
 */
#include "video/TemporaryRecording.h"

#include <QFile>

#include <utility>

TemporaryRecording::TemporaryRecording(QString path, Remover remove)
    : m_path(std::move(path)), m_remove(std::move(remove))
{
}

TemporaryRecording::~TemporaryRecording()
{
    if (m_remove)
        m_remove(m_path);
    else
        QFile::remove(m_path);
}
