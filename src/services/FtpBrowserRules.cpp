/*
 * Helpers for the FTP browser: type names, listing order, checking a new folder name, and building
 * parent and child paths with '/' separators.
 */
#include "services/FtpBrowserRules.h"

#include "common/Tools.h"

#include <algorithm>

namespace FtpBrowserRules {

QString typeText(FtpEntry::Type type)
{
    switch (type) {
    case FtpEntry::Type::Directory:
        return QStringLiteral("Directory");
    case FtpEntry::Type::File:
        return QStringLiteral("File");
    case FtpEntry::Type::SymbolicLink:
        return QStringLiteral("Symbolic link");
    case FtpEntry::Type::Unknown:
        break;
    }
    return QStringLiteral("Unknown file");
}

void sortEntries(QList<FtpEntry> &entries)
{
    // Orders by type value, then by name ignoring case, with a case-sensitive tie-break so "a" and
    // "A" always keep one order.
    std::stable_sort(entries.begin(), entries.end(), [](const FtpEntry &a, const FtpEntry &b) {
        if (a.type != b.type)
            return int(a.type) < int(b.type);
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
}

QString newFolderName(const QString &answer, bool *refused)
{
    QString name = answer;
    // Spaces are removed everywhere, not trimmed; an empty result comes back with refused false.
    name.remove(QLatin1Char(' '));
    *refused = !name.isEmpty() && !Tools::isAcceptableRemoteName(name);
    return *refused ? QString() : name;
}

QString parentFolder(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    const qsizetype slash = f.lastIndexOf(QLatin1Char('/'));
    // Trailing slashes go first: "/a/b/" gives "/a", while "/a" and "a" give "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return f.left(slash);
}

QString childFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace FtpBrowserRules
