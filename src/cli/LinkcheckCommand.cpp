#include "cli/CliCommand.h"

#include "linkcheck/LinkChecker.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

int runLinkcheck(const QStringList &args)
{
    QString url;
    bool json = false;
    bool showLog = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--log")) {
            showLog = true;
        } else if (a.startsWith(QLatin1String("--")) || !url.isEmpty()) {
            cliErr(QStringLiteral("linkcheck: unexpected argument ") + a);
            return cliBadInput;
        } else {
            url = a;
        }
    }
    if (!LinkChecker::canStart(url)) {
        cliErr(QStringLiteral("usage: velmara-cli linkcheck URL [--json] [--log]"));
        return cliBadInput;
    }

    LinkChecker checker;
    int errors = 0;
    QObject::connect(&checker, &LinkChecker::rowAdded, [&](const TLinkCheckRow &row) {
        if (row.status == QLatin1String("Error"))
            ++errors;
        if (json) {
            const QJsonObject o{{QStringLiteral("URL"), row.url}, {QStringLiteral("Status"), row.status},
                                {QStringLiteral("Typ"), row.type}};
            cliOutRaw(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        } else {
            cliOut(row.url + QLatin1Char('\t') + row.status + QLatin1Char('\t') + row.type);
        }
    });
    if (showLog)
        QObject::connect(&checker, &LinkChecker::logLine, [](const QString &line) { cliErr(line); });
    QObject::connect(&checker, &LinkChecker::busyChanged, [](bool busy) {
        if (!busy)
            QCoreApplication::quit();
    });
    if (!checker.start(url))
        return cliBadInput;
    QCoreApplication::exec();

    const int rows = int(checker.rows().size());
    if (json) {
        const QJsonObject summary{{QStringLiteral("rows"), rows}, {QStringLiteral("errors"), errors}};
        cliOutRaw(QJsonDocument(summary).toJson(QJsonDocument::Compact) + '\n');
    } else {
        cliOut(QStringLiteral("%1 Zeile(n), %2 Fehler").arg(rows).arg(errors));
    }
    return errors > 0 ? cliFailed : cliOk;
}

const CliRegistrar registrar({
    QStringLiteral("linkcheck"),
    QStringLiteral("linkcheck URL [--json] [--log]   crawl a site and list its links (URL, Status, Typ)"),
    runLinkcheck,
});

} // namespace
