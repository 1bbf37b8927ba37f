#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// A candidate file of the shrinker's file list.
struct TShrinkerFile
{
    QString path;
    QString name;
    QString folder; // without a trailing separator
    QDateTime modified;
    qint64 size = 0;
};

// The HTML files of a folder for the shrinker: "*.htm" and "*.html" in any
// case, directories skipped; with subfolders, the folder and every folder
// below it (names starting with '.' skipped, symbolic links to folders never
// followed, so a link to a parent cannot loop), sorted by path without regard
// to case. Each file once, even when reached under two names.
namespace ShrinkerFolder {

bool isHtmlName(const QString &name);

TShrinkerFile describe(const QString &path);

// onFolder is told each folder found while collecting subfolders; cancel,
// when set from another thread, ends the listing early.
QList<TShrinkerFile> list(const QString &folder, bool subfolders,
    const std::function<void(const QString &)> &onFolder = {}, const std::atomic_bool *cancel = nullptr);

} // namespace ShrinkerFolder
