#pragma once

#include "linkcheck/LinkChecker.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The link checker's rows as CSV or JSON, and the way from a page of the
// site to its file in the local web folder.
namespace LinkCheckExport {

// One exported row: the grid's columns and where the link is written.
struct Row
{
    TLinkCheckRow row;
    QList<TLinkOccurrence> occurrences;
    QString fromFile; // the local file of the first page linking here; empty when unknown
};

QList<Row> collect(const LinkChecker &checker, const QList<int> &rowIndexes,
    const QString &siteUrl = QString(), const QString &siteFolder = QString());

// RFC 4180, UTF-8, CRLF; a cell a spreadsheet would take for a formula is
// prefixed with an apostrophe. withFile adds the column "FromFile".
QByteArray toCsv(const QList<Row> &rows, bool withFile);
// An array of objects: URL, Status, Typ, FromUrl (list), Links (page, link as written, line), FromFile.
QByteArray toJson(const QList<Row> &rows, bool withFile);
// By the file name's suffix: ".json" gives JSON, everything else CSV.
bool write(const QString &path, const QList<Row> &rows, bool withFile, QString *error = nullptr);

// The file in siteFolder behind pageUrl, when pageUrl lies below siteUrl: the
// rest of its path taken as a relative path that may not leave the folder;
// a folder URL gives its start page. Empty when there is no such file.
QString localFileFor(const QString &pageUrl, const QString &siteUrl, const QString &siteFolder);

} // namespace LinkCheckExport
