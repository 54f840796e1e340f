#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What lies at a path; a symbolic link there is itself the item, never what it points to.
enum class FileItem { none, regularFile, folder, other };

// Throws FileSystemError when the path cannot be examined (other than by being missing).
FileItem fileItemAt(const QString &path);

// A regular file opened for reading that lies at its path itself, closed when this goes. Files the
// application keeps (the project cache, the video cache) are read only through it, so that nothing
// else put at their names is ever opened or followed: the type is checked before opening; the file is
// opened without following a link and without waiting for a writer, so a FIFO or a device never
// blocks the reading thread; and what was opened is checked again, in case the item was replaced
// meanwhile. Unix file descriptors underneath. Any thread; one thread at a time per object.
class RegularFile {
public:
    // The file at `path`; none when the item there is not a regular file (a link, a folder, a FIFO, a
    // device...), before or after opening. Throws FileSystemError when it is missing or cannot be
    // examined or opened.
    static std::optional<RegularFile> open(const QString &path);

    ~RegularFile();
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    // Size and modification date of the opened file when it was opened.
    qint64 size() const { return m_size; }
    QDateTime modified() const { return m_modified; }

    // Reads up to `count` bytes into `data`, fewer only at the end of the file; 0 at its end. Throws
    // FileSystemError when reading fails.
    qint64 read(char *data, qint64 count);

private:
    RegularFile(QString path, int descriptor, qint64 size, QDateTime modified);

    QString m_path;
    int m_descriptor = -1;
    qint64 m_size = 0;
    QDateTime m_modified;
};
