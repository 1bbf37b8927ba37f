/*
 * Applies one shrink action to a set of HTML files in place and reports each file's sizes and
 * counts. Options are parsed into a ShrinkerRun. Files come from the plain arguments and, with
 * --folder, from a folder listing. The merged list is cut by withoutRepeats, and the code
 * replacement list is loaded only when the action's steps need it. Each file then goes through
 * ShrinkerRun::processFile, and the output is either one compact JSON object per file plus a
 * totals object, or a tab-separated table with German headers and a totals row. A bad argument
 * gives cliBadInput; an unreadable list or any row carrying an error gives cliFailed.
 */
#include "cli/CliCommand.h"

#include "metatags/ShrinkerFolder.h"
#include "metatags/ShrinkerRun.h"
#include "metatags/ShrinkerSettings.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Printed when no --action was given, when neither files nor a folder were named, or when
// --subfolders comes without --folder.
const char *const kUsage = "usage: velmara-cli shrink --action 0..6 [--ignore-meta] [--bak] [--replace-list FILE.ini] "
                           "[--json] [--folder DIR [--subfolders]] [FILE...]";

// The "error" key appears only for a failed file, so a reader of the JSON can test for its
// presence.
QJsonObject rowJson(const TShrinkRow &row)
{
    QJsonObject o{{QStringLiteral("fileName"), row.fileName},   {QStringLiteral("path"), row.path},
                  {QStringLiteral("oldSize"), row.oldSize},      {QStringLiteral("newSize"), row.newSize},
                  {QStringLiteral("saving"), row.saving},        {QStringLiteral("specialChars"), row.specialChars},
                  {QStringLiteral("htmlCode"), row.htmlCode}};
    if (!row.error.isEmpty())
        o.insert(QStringLiteral("error"), row.error);
    return o;
}

QString rowLine(const QStringList &cells)
{
    return cells.join(QLatin1Char('\t'));
}

int runShrink(const QStringList &args)
{
    ShrinkerRun run;
    bool haveAction = false;
    QString listPath;
    QString folder;
    bool subfolders = false;
    bool json = false;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // An option that needs a value but is the last argument fails this test and falls through
        // to the unknown-option branch.
        if (a == QLatin1String("--action") && i + 1 < args.size()) {
            bool ok = false;
            run.action = args.at(++i).toInt(&ok);
            // The upper bound comes from kShrinkActionCount, while the message names 0..6 as fixed
            // text.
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
        } else if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = args.at(++i);
        } else if (a == QLatin1String("--subfolders")) {
            subfolders = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            cliErr(QStringLiteral("shrink: unknown option ") + a);
            return cliBadInput;
        } else {
            // Any argument not starting with "--" is taken as a file, whatever its position among
            // the options.
            files.append(a);
        }
    }
    if (!folder.isEmpty()) {
        if (!QFileInfo(folder).isDir()) {
            cliErr(QStringLiteral("shrink: no folder ") + folder);
            return cliBadInput;
        }
        // Listed files are appended after the explicit ones, so explicit files are processed
        // first.
        for (const TShrinkerFile &f : ShrinkerFolder::list(folder, subfolders))
            files.append(f.path);
    }
    // A folder that exists but lists no files passes this check: the run prints only the header
    // and a totals row of 0 files.
    if (!haveAction || (files.isEmpty() && folder.isEmpty()) || (subfolders && folder.isEmpty())) {
        cliErr(QString::fromLatin1(kUsage));
        return cliBadInput;
    }
    // Explicit files and the folder listing are merged before this call, so it sees repeats across
    // both sources.
    files = ShrinkerRun::withoutRepeats(files);
    // A list whose halves do not pair up would replace the wrong codes: no file is touched.
    QString listError;
    // With an action whose steps lack replaceCode, --replace-list is parsed but never read;
    // otherwise an empty listPath is handed on as it stands.
    if (shrinkSteps(run.action).replaceCode
        && !ShrinkerSettings::readCodeReplacementList(listPath, &run.codeList, &listError)) {
        cliErr(QStringLiteral("shrink: ") + listError);
        return cliFailed;
    }

    // Used only by formatShrinkSize in the text table; JSON carries the raw numbers.
    const QLocale locale;
    if (json) {
        // The run's box goes to stderr; stdout stays JSON.
        run.showMessage = [](const QString &text, int) { cliErr(text); };
        QList<TShrinkRow> rows;
        bool failed = false;
        for (const QString &file : files) {
            rows.append(run.processFile(file));
            // A failed file does not stop the loop; it only makes the exit code cliFailed.
            failed |= !rows.last().error.isEmpty();
            // Each object is written as its file finishes, so a reader can consume the lines while
            // the run continues.
            cliOutRaw(QJsonDocument(rowJson(rows.last())).toJson(QJsonDocument::Compact) + '\n');
        }
        const TShrinkTotals t = shrinkTotals(rows);
        const QJsonObject totals{{QStringLiteral("files"), t.files},
                                 {QStringLiteral("oldSize"), t.oldSize},
                                 {QStringLiteral("newSize"), t.newSize},
                                 {QStringLiteral("saving"), t.saving},
                                 {QStringLiteral("specialChars"), t.specialChars},
                                 {QStringLiteral("htmlCode"), t.htmlCode}};
        // The last line is {"totals":{...}}, which sets it apart from the per-file lines.
        cliOutRaw(QJsonDocument(QJsonObject{{QStringLiteral("totals"), totals}}).toJson(QJsonDocument::Compact) + '\n');
        return failed ? cliFailed : cliOk;
    }
    // Column order matches the row cells below: name, old size, new size, saving, special
    // characters, HTML code.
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
    // The first cell holds the file count in place of a name, e.g. "3 Datei(en)".
    cliOut(rowLine({QString::number(t.files) + QStringLiteral(" Datei(en)"), formatShrinkSize(t.oldSize, locale),
                    formatShrinkSize(t.newSize, locale), QString::number(t.saving), QString::number(t.specialChars),
                    QString::number(t.htmlCode)}));
    return failed ? cliFailed : cliOk;
}

// Registers the command under "shrink" when the program starts, with the help text shown by the
// command list.
const CliRegistrar registrar({
    QStringLiteral("shrink"),
    QStringLiteral("shrink --action 0..6 [--ignore-meta] [--bak] [--replace-list FILE.ini] [--json]\n"
                   "       [--folder DIR [--subfolders]] [FILE...]\n"
                   "                                  replace code, convert special characters, compress HTML files in place"),
    runShrink,
});

} // namespace
