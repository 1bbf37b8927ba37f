/*
 * Collects the HTML pages a shrinker run works on, with a file record for each. With subfolders,
 * list first walks the tree breadth first, recording each folder once by its canonical path, and
 * then sorts the folders by path ignoring case. It then lists each folder's .htm and .html files
 * by name and keeps each file once by its canonical path. The cancel flag is checked between
 * folders in both phases; a cancelled listing returns the files found so far.
 */
#include "metatags/ShrinkerFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QQueue>
#include <QSet>

#include <algorithm>

namespace ShrinkerFolder {

bool isHtmlName(const QString &name)
{
    return name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
}

TShrinkerFile describe(const QString &path)
{
    const QFileInfo info(path);
    TShrinkerFile f;
    f.path = info.absoluteFilePath();
    f.name = info.fileName();
    f.folder = QDir::toNativeSeparators(info.absolutePath());
    f.modified = info.lastModified();
    // A path that no longer exists reports size 0.
    f.size = info.exists() ? info.size() : 0;
    return f;
}

QList<TShrinkerFile> list(const QString &folder, bool subfolders,
    const std::function<void(const QString &)> &onFolder, const std::atomic_bool *cancel)
{
    const auto stopped = [cancel] { return cancel && cancel->load(); };
    QStringList folders { QFileInfo(folder).absoluteFilePath() };
    if (subfolders) {
        QQueue<QString> queue;
        queue.enqueue(folders.first());
        QSet<QString> seen { QFileInfo(folder).canonicalFilePath() };
        while (!queue.isEmpty() && !stopped()) {
            const QDir dir(queue.dequeue());
            // QDir::Hidden also lists folders hidden by attribute. Of those, only names starting
            // with '.' and links are dropped below.
            const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QFileInfo &entry : entries) {
                if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isSymLink())
                    continue;
                if (seen.contains(entry.canonicalFilePath()))
                    continue; // reached twice (a bind mount)
                seen.insert(entry.canonicalFilePath());
                if (onFolder)
                    onFolder(entry.absoluteFilePath());
                folders.append(entry.absoluteFilePath());
                queue.enqueue(entry.absoluteFilePath());
            }
        }
        // The root path is a prefix of every other path, so it stays first after sorting.
        std::sort(folders.begin(), folders.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }

    QList<TShrinkerFile> files;
    QSet<QString> seenFiles;
    for (const QString &path : folders) {
        if (stopped())
            break;
        const QFileInfoList entries
            = QDir(path).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &entry : entries) {
            if (!isHtmlName(entry.fileName()))
                continue;
            // A file without a canonical path is keyed by its absolute path instead.
            const QString key
                = entry.canonicalFilePath().isEmpty() ? entry.absoluteFilePath() : entry.canonicalFilePath();
            if (seenFiles.contains(key))
                continue;
            seenFiles.insert(key);
            files.append(describe(entry.absoluteFilePath()));
        }
    }
    return files;
}

} // namespace ShrinkerFolder
