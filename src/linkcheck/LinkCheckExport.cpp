/*
 * Turns chosen link-checker rows into export files. collect copies each row with its occurrences
 * and, when a site folder is given, the local file of the first page that links to it. toCsv and
 * toJson serialise that list, and write picks the format by suffix and saves through QSaveFile, so
 * the target is replaced only on a successful commit. localFileFor maps a page URL below the site
 * URL to a file in the folder and refuses any path that would leave the folder.
 */
#include "linkcheck/LinkCheckExport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

namespace LinkCheckExport {

namespace {

QByteArray csvCell(QString text)
{
    // A cell starting with =, +, - or @ gets a leading apostrophe, so "=SUM(A1)" is written as
    // "'=SUM(A1)".
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    // Quotes are doubled and the cell is wrapped in quotes only when it holds a quote, comma or
    // line break: a"b becomes "a""b".
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text.toUtf8();
}

QByteArray csvLine(const QStringList &cells)
{
    QByteArray line;
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvCell(cells.at(i));
    }
    // Each line ends in CRLF, the last one included.
    return line + "\r\n";
}

// The linking pages, each once, in the order they were first seen.
QStringList pagesOf(const Row &r)
{
    QStringList pages;
    for (const TLinkOccurrence &o : r.occurrences) {
        if (!pages.contains(o.FromUrl))
            pages.append(o.FromUrl);
    }
    return pages;
}

// Keeps everything up to and including the last slash: "/shop/index.html" gives "/shop/", and a
// path without a slash gives "".
QString rowDirectory(QString path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

QList<Row> collect(const LinkChecker &checker, const QList<int> &rowIndexes, const QString &siteUrl,
    const QString &siteFolder)
{
    QList<Row> out;
    for (int index : rowIndexes) {
        // Indexes outside the checker's rows are skipped, so the result can be shorter than
        // rowIndexes.
        if (index < 0 || index >= checker.rows().size())
            continue;
        Row r;
        r.row = checker.rows().at(index);
        r.occurrences = checker.occurrencesOf(r.row);
        // Only the first occurrence's page is mapped, and only when a folder is given.
        if (!siteFolder.isEmpty() && !r.occurrences.isEmpty())
            r.fromFile = localFileFor(r.occurrences.first().FromUrl, siteUrl, siteFolder);
        out.append(r);
    }
    return out;
}

QByteArray toCsv(const QList<Row> &rows, bool withFile)
{
    QStringList header { QStringLiteral("URL"), QStringLiteral("Status"), QStringLiteral("Typ"),
        QStringLiteral("FromUrl"), QStringLiteral("Zeile") };
    if (withFile)
        header.append(QStringLiteral("FromFile"));
    QByteArray csv = csvLine(header);
    for (const Row &r : rows) {
        // The CSV carries only the first occurrence's line; a row without occurrences gets an
        // empty cell.
        const QString line
            = r.occurrences.isEmpty() ? QString() : QString::number(r.occurrences.first().Line);
        // Pages are joined with newlines, which makes csvCell quote the cell.
        QStringList cells { r.row.url, r.row.status, r.row.type, pagesOf(r).join(QLatin1Char('\n')), line };
        if (withFile)
            cells.append(r.fromFile);
        csv += csvLine(cells);
    }
    return csv;
}

QByteArray toJson(const QList<Row> &rows, bool withFile)
{
    QJsonArray array;
    for (const Row &r : rows) {
        QJsonArray links;
        // Unlike the CSV, JSON keeps every occurrence, each with the link as written and its line.
        for (const TLinkOccurrence &o : r.occurrences)
            links.append(QJsonObject { { QStringLiteral("FromUrl"), o.FromUrl },
                { QStringLiteral("Link"), o.Written }, { QStringLiteral("Line"), o.Line } });
        QJsonObject object { { QStringLiteral("URL"), r.row.url }, { QStringLiteral("Status"), r.row.status },
            { QStringLiteral("Typ"), r.row.type },
            { QStringLiteral("FromUrl"), QJsonArray::fromStringList(pagesOf(r)) },
            { QStringLiteral("Links"), links } };
        if (withFile)
            object.insert(QStringLiteral("FromFile"), r.fromFile);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

bool write(const QString &path, const QList<Row> &rows, bool withFile, QString *error)
{
    // The suffix check ignores case, so "links.JSON" also gives JSON.
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    const QByteArray bytes = json ? toJson(rows, withFile) : toCsv(rows, withFile);
    QSaveFile file(path);
    // A short write or a failed commit falls through to the error text. QSaveFile discards the
    // temporary file when it is not committed.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString localFileFor(const QString &pageUrl, const QString &siteUrl, const QString &siteFolder)
{
    const QUrl page(pageUrl);
    // Only the site URL is trimmed; the page URL is used as given.
    const QUrl site(siteUrl.trimmed());
    if (!page.isValid() || !site.isValid() || siteFolder.isEmpty())
        return QString();
    if (page.scheme().compare(site.scheme(), Qt::CaseInsensitive) != 0
        || page.host().compare(site.host(), Qt::CaseInsensitive) != 0
        || page.port(page.scheme() == QLatin1String("https") ? 443 : 80)
            != site.port(site.scheme() == QLatin1String("https") ? 443 : 80))
        return QString();
    const QString base = rowDirectory(
        site.path(QUrl::FullyDecoded).isEmpty() ? QStringLiteral("/") : site.path(QUrl::FullyDecoded));
    QString path = page.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (!path.startsWith(base))
        return QString();
    // For page "/shop/a/b.html" and base "/shop/", rest is "a/b.html".
    const QString rest = path.mid(base.size());
    // Backslashes and NUL characters in rest are refused before any file-system use.
    if (rest.contains(QLatin1Char('\\')) || rest.contains(QChar(0)))
        return QString();

    const QString root = QDir::cleanPath(QDir(siteFolder).absolutePath());
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + rest);
    // cleanPath has resolved "..", so rest "../x" under root "/srv/www" becomes "/srv/x" and is
    // refused; comparing with root plus "/" also keeps "/srv/www2" out.
    if (target != root && !target.startsWith(root + QLatin1Char('/')))
        return QString(); // ".." may not leave the web folder
    const QFileInfo info(target);
    if (info.isFile())
        return target;
    if (!info.isDir())
        return QString();
    // For a folder, the first of these start pages that exists as a file is returned, in this
    // order.
    for (const char *name : { "index.html", "index.htm", "index.php", "default.html", "default.htm" }) {
        const QString candidate = target + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

} // namespace LinkCheckExport
