#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole file that must be a regular file of at most limit bytes.
// A device, a folder, a pipe or an oversized file is refused before a byte
// is read, and a file that grows while it is read stops at the limit, so no
// path can make the program allocate beyond it.
namespace BoundedFile {

// Sane sizes of the program's formats.
constexpr qint64 kEngineDatabaseLimit = qint64(256) << 20;
constexpr qint64 kCatalogueLimit = qint64(16) << 20;
constexpr qint64 kJsonSourceLimit = qint64(512) << 20;
constexpr qint64 kHtmlPageLimit = qint64(64) << 20;
constexpr qint64 kIniLimit = qint64(16) << 20;

enum class Status { Ok, Missing, NotAFile, TooLarge, Unreadable };

struct Result
{
    Status status = Status::Ok;
    QByteArray data;
    // Names the file and the reason, in German, for a box or a tool's stderr.
    QString error;
    bool ok() const { return status == Status::Ok; }
};

Result read(const QString &path, qint64 limit);

} // namespace BoundedFile
