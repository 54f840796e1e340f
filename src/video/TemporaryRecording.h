#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// A recording downloaded for one showing only, into a private file outside the cache folder (the
// video cache makes one when its own folder cannot be used). Whoever holds it keeps the file: it is
// removed when this object goes. Main thread only.
class TemporaryRecording {
public:
    // Removes the file at the path; called once, when the object goes.
    using Remover = std::function<void(const QString &path)>;

    // `remove` empty: the file is removed on the spot when the object goes.
    explicit TemporaryRecording(QString path, Remover remove = {});
    ~TemporaryRecording();
    TemporaryRecording(const TemporaryRecording &) = delete;
    TemporaryRecording &operator=(const TemporaryRecording &) = delete;

    QString path() const { return m_path; }
    QUrl fileURL() const { return QUrl::fromLocalFile(m_path); }

private:
    QString m_path;
    Remover m_remove;
};
