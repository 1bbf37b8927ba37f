/*
 * Reads a file into memory through POSIX calls. It opens the path without blocking and checks the
 * descriptor, not the name, for a regular file no larger than limit before allocating. It then
 * reads in a loop that retries on EINTR and follows a file that grew after fstat up to one byte
 * past limit. The result is either the bytes or a Result whose status and German text, built by
 * failure(), name the problem.
 */
#include "common/BoundedFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile {

namespace {

Result failure(Status status, const QString &text)
{
    Result r;
    r.status = status;
    r.error = text;
    return r;
}

} // namespace

Result read(const QString &path, qint64 limit)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Opened without blocking, so that a FIFO cannot hold the open; the
    // type is then checked on what was opened, not on the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // ENOENT becomes Missing; every other open error becomes Unreadable with the system's message.
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return failure(Status::Missing, QStringLiteral("Die Datei %1 existiert nicht.").arg(shown));
        return failure(Status::Unreadable, QStringLiteral("Kann %1 nicht lesen: %2")
                                               .arg(shown, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat st = {};
    // Folders, FIFOs and devices all fail S_ISREG and come back as NotAFile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failure(Status::NotAFile, QStringLiteral("%1 ist keine Datei.").arg(shown));
    }
    // Checked before resizing, so an oversized file never causes an allocation.
    if (st.st_size > limit) {
        ::close(fd);
        return failure(Status::TooLarge, QStringLiteral("%1 ist zu groß (%2 Bytes; höchstens %3).")
                                             .arg(shown, QLocale().toString(qint64(st.st_size)),
                                                  QLocale().toString(limit)));
    }
    Result r;
    r.data.resize(qsizetype(st.st_size));
    qsizetype have = 0;
    for (;;) {
        // Example with limit 100 and 80 bytes at fstat: after 80 bytes the buffer grows to
        // min(101, 80+65536) = 101. If the file grew, reading stops at 101, have > limit holds,
        // and TooLarge follows; otherwise read returns 0.
        if (have == r.data.size()) {
            // Grown since fstat: read on, but never past the limit.
            if (have > limit)
                break;
            r.data.resize(qMin<qint64>(limit + 1, qint64(have) + 64 * 1024));
            if (have == r.data.size())
                break;
        }
        const ssize_t n = ::read(fd, r.data.data() + have, size_t(r.data.size() - have));
        // A signal that interrupts the read restarts it without losing what has been read.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return failure(Status::Unreadable, QStringLiteral("Kann %1 nicht lesen: %2")
                                                   .arg(shown, QString::fromLocal8Bit(std::strerror(error))));
        }
        if (n == 0)
            break;
        have += n;
    }
    ::close(fd);
    // Shrinks the buffer when the file got shorter after fstat.
    r.data.truncate(have);
    if (have > limit)
        return failure(Status::TooLarge, QStringLiteral("%1 ist zu groß (höchstens %2 Bytes).")
                                             .arg(shown, QLocale().toString(limit)));
    return r;
}

} // namespace BoundedFile
