/*
 * Examines and opens paths with lstat, open and fstat on Unix descriptors, turning unexpected
 * errno values into FileSystemError with the path and the system's message. open checks the item
 * before and after opening, and a RegularFile owns the descriptor at once, so later returns and
 * throws close it; moves hand the descriptor over and leave -1 behind.
 */
#include "platform/RegularFile.h"

#include "async/Failure.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QDateTime modificationDate(const struct stat &status)
{
#ifdef Q_OS_MACOS
    const timespec &time = status.st_mtimespec;
#else
    const timespec &time = status.st_mtim;
#endif
    // Nanoseconds are cut down to whole milliseconds: 5 s and 999999999 ns give 5999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

} // namespace

FileItem fileItemAt(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        const int error = errno;
        // ENOTDIR: a component of the path is not a folder, so nothing can lie there either.
        if (error == ENOENT || error == ENOTDIR)
            return FileItem::none;
        throw FileSystemError(path, qt_error_string(error));
    }
    if (S_ISREG(status.st_mode))
        return FileItem::regularFile;
    return S_ISDIR(status.st_mode) ? FileItem::folder : FileItem::other;
}

std::optional<RegularFile> RegularFile::open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        throw FileSystemError(path, qt_error_string(errno));
    if (!S_ISREG(status.st_mode))
        return std::nullopt;

    // O_NOFOLLOW makes open fail with ELOOP when the last component is a link; O_NONBLOCK keeps a
    // FIFO from waiting for a writer.
    const int descriptor =
        ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ELOOP) // a link was put in the file's place
            return std::nullopt;
        throw FileSystemError(path, qt_error_string(error));
    }
    // Wrapped before fstat, so the descriptor is closed when fstat throws or the item is no longer
    // a regular file.
    RegularFile file(path, descriptor, 0, {});
    if (::fstat(descriptor, &status) != 0)
        throw FileSystemError(path, qt_error_string(errno));
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    file.m_size = qint64(status.st_size);
    file.m_modified = modificationDate(status);
    return file;
}

RegularFile::RegularFile(QString path, int descriptor, qint64 size, QDateTime modified)
    : m_path(std::move(path)), m_descriptor(descriptor), m_size(size), m_modified(std::move(modified))
{
}

RegularFile::~RegularFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_size(other.m_size), m_modified(std::move(other.m_modified))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_path = std::move(other.m_path);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_size = other.m_size;
        m_modified = std::move(other.m_modified);
    }
    return *this;
}

qint64 RegularFile::read(char *data, qint64 count)
{
    qint64 filled = 0;
    // A read may return fewer bytes than asked: asked for 100, reads of 60 and then 40 fill the
    // buffer. An interrupted read is retried.
    while (filled < count) {
        const ssize_t got = ::read(m_descriptor, data + filled, size_t(count - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemError(m_path, qt_error_string(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    return filled;
}
