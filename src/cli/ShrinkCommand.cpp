#include "cli/CliCommand.h"

#include "metatags/ShrinkerRun.h"
#include "metatags/ShrinkerSettings.h"

namespace {

QString rowLine(const QStringList &cells)
{
    return cells.join(QLatin1Char('\t'));
}

int runShrink(const QStringList &args)
{
    ShrinkerRun run;
    bool haveAction = false;
    QString listPath;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--action") && i + 1 < args.size()) {
            bool ok = false;
            run.action = args.at(++i).toInt(&ok);
            if (!ok || run.action < 0 || run.action >= kShrinkActionCount) {
                cliErr(QStringLiteral("shrink: --action takes 0..6"));
                return cliBadInput;
            }
            haveAction = true;
        } else if (a == QLatin1String("--ignore-meta")) {
            run.ignoreMetaTags = true;
        } else if (a == QLatin1String("--bak")) {
            run.createBak = true;
        } else if (a == QLatin1String("--replace-list") && i + 1 < args.size()) {
            listPath = args.at(++i);
        } else if (a.startsWith(QLatin1String("--"))) {
            cliErr(QStringLiteral("shrink: unknown option ") + a);
            return cliBadInput;
        } else {
            files.append(a);
        }
    }
    if (!haveAction || files.isEmpty()) {
        cliErr(QStringLiteral("usage: velmara-cli shrink --action 0..6 [--ignore-meta] [--bak] [--replace-list FILE.ini] FILE..."));
        return cliBadInput;
    }
    if (shrinkSteps(run.action).replaceCode)
        run.codeList = ShrinkerSettings::loadCodeReplacementList(listPath);

    const QLocale locale;
    cliOut(rowLine({QStringLiteral("Dateiname"), QStringLiteral("Größe"), QStringLiteral("Neue Größe"),
                    QStringLiteral("Einsparung %"), QStringLiteral("Dizerareichen"), QStringLiteral("HTML-Code")}));
    QList<TShrinkRow> rows;
    bool failed = false;
    for (const QString &file : files) {
        const TShrinkRow row = run.processFile(file);
        failed |= !row.error.isEmpty();
        rows.append(row);
        cliOut(rowLine({row.fileName, formatShrinkSize(row.oldSize, locale), formatShrinkSize(row.newSize, locale),
                        QString::number(row.saving), QString::number(row.specialChars),
                        QString::number(row.htmlCode)}));
    }
    const TShrinkTotals t = shrinkTotals(rows);
    cliOut(QStringLiteral("Summen"));
    cliOut(rowLine({QString::number(t.files) + QStringLiteral(" Datei(en)"), formatShrinkSize(t.oldSize, locale),
                    formatShrinkSize(t.newSize, locale), QString::number(t.saving), QString::number(t.specialChars),
                    QString::number(t.htmlCode)}));
    return failed ? cliFailed : cliOk;
}

const CliRegistrar registrar({
    QStringLiteral("shrink"),
    QStringLiteral("shrink --action 0..6 [--ignore-meta] [--bak] [--replace-list FILE.ini] FILE...   "
                   "replace code, convert special characters, compress HTML files in place"),
    runShrink,
});

} // namespace
