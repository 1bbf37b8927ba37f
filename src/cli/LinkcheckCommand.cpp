/*
 * Crawls a site from one URL with a LinkChecker and prints every link it found. The Qt event loop
 * runs until the checker reports it is no longer busy. Rows then go through
 * LinkCheckExport::collect, which supplies the pages each link appears on and, with --site-folder,
 * the local file that holds it. Output is either tab-separated text or one JSON object per row,
 * optionally also written to a CSV or JSON file, and ends with a count line. Exit is 2 on bad
 * arguments, 1 when the export fails or any link error was counted, else 0.
 */
#include "cli/CliCommand.h"

#include "linkcheck/LinkCheckExport.h"
#include "linkcheck/LinkChecker.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Printed after a rejected argument. The registrar below carries its own help text.
const char *const kUsage
    = "usage: velmara-cli linkcheck URL [--json] [--log] [--anchors] [--timeout S] [--retries N] "
      "[--max-pages N] [--max-depth N] [--max-time S] [--export FILE.csv|FILE.json] "
      "[--site-folder DIR]";

// Takes the next argument as an integer and moves i past it. It fails when there is no next
// argument, when it is not a number, or when it is below minimum. Example: "--timeout 0" fails
// (minimum 1), while "--retries 0" passes.
bool takeNumber(const QStringList &args, int &i, int minimum, int &value)
{
    if (i + 1 >= args.size())
        return false;
    bool ok = false;
    value = args.at(++i).toInt(&ok);
    return ok && value >= minimum;
}

int runLinkcheck(const QStringList &args)
{
    QString url;
    QString exportPath;
    QString siteFolder;
    bool json = false;
    bool showLog = false;
    bool anchors = false;
    // Each limit starts from the checker's default, so omitted options leave its usual behaviour.
    int timeout = LinkChecker::kDefaultTimeout;
    int retries = LinkChecker::kDefaultRetries;
    int maxPages = LinkChecker::kDefaultMaxPages;
    int maxDepth = LinkChecker::kDefaultMaxDepth;
    int maxTime = LinkChecker::kDefaultMaxTime;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool ok = true;
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--log")) {
            showLog = true;
        } else if (a == QLatin1String("--anchors")) {
            anchors = true;
        } else if (a == QLatin1String("--timeout")) {
            ok = takeNumber(args, i, 1, timeout);
        } else if (a == QLatin1String("--retries")) {
            ok = takeNumber(args, i, 0, retries);
        } else if (a == QLatin1String("--max-pages")) {
            ok = takeNumber(args, i, 0, maxPages);
        } else if (a == QLatin1String("--max-depth")) {
            ok = takeNumber(args, i, 0, maxDepth);
        } else if (a == QLatin1String("--max-time")) {
            ok = takeNumber(args, i, 0, maxTime);
        } else if (a == QLatin1String("--export") && i + 1 < args.size()) {
            exportPath = args.at(++i);
        } else if (a == QLatin1String("--site-folder") && i + 1 < args.size()) {
            siteFolder = args.at(++i);
            // The folder must already exist as a directory. Otherwise the argument is reported as
            // bad.
            ok = QFileInfo(siteFolder).isDir();
        } else if (a.startsWith(QLatin1String("--")) || !url.isEmpty()) {
            ok = false;
        } else {
            url = a;
        }
        if (!ok) {
            cliErr(QStringLiteral("linkcheck: bad argument ") + a);
            cliErr(QString::fromLatin1(kUsage));
            return cliBadInput;
        }
    }
    // canStart also sees an empty string when no URL was given, which leads to the usage text and
    // exit 2.
    if (!LinkChecker::canStart(url)) {
        cliErr(QString::fromLatin1(kUsage));
        return cliBadInput;
    }

    LinkChecker checker;
    checker.setCheckAnchors(anchors);
    checker.setTimeOut(timeout);
    checker.setRetries(retries);
    checker.setMaxPages(maxPages);
    checker.setMaxDepth(maxDepth);
    checker.setMaxTime(maxTime);
    if (showLog)
        QObject::connect(&checker, &LinkChecker::logLine, [](const QString &line) { cliErr(line); });
    // Connected before start so the end of the scan quits the event loop. exec() below then
    // returns and printing begins.
    QObject::connect(&checker, &LinkChecker::busyChanged, [](bool busy) {
        if (!busy)
            QCoreApplication::quit();
    });
    // When the checker refuses to start, the event loop is never entered and the exit is 2.
    if (!checker.start(url))
        return cliBadInput;
    QCoreApplication::exec();

    // Rows are printed once the scan is over: only then is known where each link is written.
    QList<int> all;
    // Every row index is passed, so collect covers the whole result.
    for (int i = 0; i < checker.rows().size(); ++i)
        all.append(i);
    const bool withFile = !siteFolder.isEmpty();
    const QList<LinkCheckExport::Row> rows = LinkCheckExport::collect(checker, all, url, siteFolder);
    for (const LinkCheckExport::Row &r : rows) {
        if (json) {
            QJsonObject o{{QStringLiteral("URL"), r.row.url},
                          {QStringLiteral("Status"), r.row.status},
                          {QStringLiteral("Typ"), r.row.type}};
            QStringList pages;
            for (const TLinkOccurrence &occ : r.occurrences) {
                // Pages are listed once each, in the order of their first occurrence.
                if (!pages.contains(occ.FromUrl))
                    pages.append(occ.FromUrl);
            }
            o.insert(QStringLiteral("FromUrl"), QJsonArray::fromStringList(pages));
            if (withFile)
                o.insert(QStringLiteral("FromFile"), r.fromFile);
            cliOutRaw(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        } else {
            cliOut(r.row.url + QLatin1Char('\t') + r.row.status + QLatin1Char('\t') + r.row.type);
        }
    }
    // The export happens after all rows are printed. A write failure exits 1 and skips the
    // summary.
    if (!exportPath.isEmpty()) {
        QString error;
        if (!LinkCheckExport::write(exportPath, rows, withFile, &error)) {
            cliErr(QStringLiteral("linkcheck: cannot write ") + exportPath + QStringLiteral(": ") + error);
            return cliFailed;
        }
    }

    const int count = int(checker.rows().size());
    const int errors = checker.errorCount();
    const QString limit = checker.limitReached();
    // A reached limit is only reported on stderr and in the JSON summary. It does not change the
    // exit code.
    if (!limit.isEmpty())
        cliErr(QStringLiteral("linkcheck: ") + limit);
    if (json) {
        QJsonObject summary { { QStringLiteral("rows"), count }, { QStringLiteral("errors"), errors } };
        if (!limit.isEmpty())
            summary.insert(QStringLiteral("limit"), limit);
        cliOutRaw(QJsonDocument(summary).toJson(QJsonDocument::Compact) + '\n');
    } else {
        cliOut(QStringLiteral("%1 Zeile(n), %2 Fehler").arg(count).arg(errors));
    }
    // Exit 1 as soon as the checker counted any error, even though every row was printed.
    return errors > 0 ? cliFailed : cliOk;
}

// The help text here adds a description column, and the registrar shows it instead of kUsage.
const CliRegistrar registrar({
    QStringLiteral("linkcheck"),
    QStringLiteral(
        "linkcheck URL [--json] [--log] [--anchors] [--timeout S] [--retries N]\n"
        "          [--max-pages N] [--max-depth N] [--max-time S]\n"
        "          [--export FILE.csv|FILE.json] [--site-folder DIR]\n"
        "                                  crawl a site and list its links (URL, Status, Typ, FromUrl)"),
    runLinkcheck,
});

} // namespace
