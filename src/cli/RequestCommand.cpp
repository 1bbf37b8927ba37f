// velmara-cli request: the request texts a run would send, one JSON object
// per engine and project URL: {"engine": name, "url": projectUrl, "request": text}.
// Without --engine: every engine of the automatic list that the project
// selects with a category, as a run takes them.

#include "cli/CliCommand.h"

#include "common/Cp1252.h"
#include "engines/Engines.h"
#include "engines/RequestBuilder.h"
#include "engines/ProjectEngineState.h"
#include "projects/ProjectClass.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// Prints, one JSON line per chosen engine and non-empty project URL, the request text BuildRequest
// makes from the engine's template. runRequest parses the options, loads the engine database,
// resets both engine states, reads the project and applies its engine selection, then picks
// engines either from the automatic list or by name. Engines whose template needs an IndexNow key
// get one generated in memory first. Lines are assembled by hand with jsonString so the keys keep
// the order engine, url, request.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Serialising a one-element array escapes the text as JSON requires; a"b comes out as
    // ["a\"b"], and the slice keeps the quoted string.
    return array.mid(1, array.size() - 2); // without the brackets
}

void printRequest(const QString &engine, const QString &url, const QByteArray &request)
{
    // Request bytes are Windows-1252 and are decoded before escaping.
    QByteArray line = "{\"engine\":" + jsonString(engine) + ",\"url\":" + jsonString(url)
        + ",\"request\":" + jsonString(Cp1252::toUnicode(request)) + "}\n";
    cliOutRaw(line);
}

int usage()
{
    cliErr(QStringLiteral("usage: velmara-cli request --db FILE.vlr --project FILE.vlp [--engine NAME]..."));
    return cliBadInput;
}

int runRequest(const QStringList &args)
{
    QString dbPath;
    QString projectPath;
    QStringList names;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Every option takes a value, so a last token with nothing after it is a usage error; a
        // repeated --db or --project keeps its last value.
        if (i + 1 >= args.size())
            return usage();
        if (a == QLatin1String("--db"))
            dbPath = args.at(++i);
        else if (a == QLatin1String("--project"))
            projectPath = args.at(++i);
        else if (a == QLatin1String("--engine"))
            names << args.at(++i);
        else
            return usage();
    }
    if (dbPath.isEmpty() || projectPath.isEmpty())
        return usage();

    TEnginesClass engines;
    if (!engines.LoadDatabase(dbPath))
        return cliBadInput;
    // Both states are reset before the project's selection is applied to them.
    engines.ResetAutoState();
    engines.ResetManualState();

    TProjectSettings project;
    project.setProjectFilePath(projectPath);
    if (!TProject::readProjectFile(project)) {
        cliErr(projectPath + QStringLiteral(": ") + TProject::loadFailedText());
        return cliBadInput;
    }
    ProjectEngineState::applyToEngines(project, engines);

    QList<const TEngineEntry *> chosen;
    bool missing = false;
    if (names.isEmpty()) {
        // Without names, only selected automatic engines with a category set are taken.
        for (const auto &e : *engines.AutoEngineList) {
            if (e->Selected && e->CategoryIndex != -1)
                chosen << e.get();
        }
    } else {
        for (const QString &name : names) {
            const int a = engines.IndexOfAuto(name);
            // The automatic list is searched first; a manual engine is looked up only when no
            // automatic one has that name.
            const int m = a < 0 ? engines.IndexOfManual(name) : -1;
            const TEngineEntry *e = a >= 0 ? engines.AutoEntry(a) : m >= 0 ? engines.ManualEntry(m) : nullptr;
            // An unknown name is reported and skipped; the other engines still print, and the exit
            // code becomes cliFailed.
            if (!e) {
                cliErr(QStringLiteral("velmara-cli request: no engine \"%1\" in %2").arg(name, dbPath));
                missing = true;
                continue;
            }
            chosen << e;
        }
    }

    for (const TEngineEntry *e : chosen) {
        // After the first generated key the project has one, so this message appears at most once.
        if (e->RequestTemplate.contains(QLatin1String("<INDEXNOWKEY>")) && project.indexNowKey().isEmpty()) {
            TProject::ensureIndexNowKey(project);
            cliErr(projectPath + QStringLiteral(": the project has no IndexNow key; a new one is used and not saved"));
        }
    }

    for (const TEngineEntry *e : chosen) {
        // The category value stays empty unless the index points into the engine's categories; -1
        // gives empty.
        const bool hasCategory = e->hasCategories() && e->CategoryIndex >= 0 && e->CategoryIndex < e->Categories.size();
        const QString categoryValue = hasCategory ? TEnginesClass::CategoryValue(e->Categories.at(e->CategoryIndex))
                                                  : QString();
        const TRequestLimits limits = TRequestLimits::of(*e);
        for (const TProjectURL &url : project.URLs) {
            const QString urlText = fieldText(url.URL);
            // URL entries with empty text produce no line.
            if (urlText.isEmpty())
                continue;
            printRequest(e->Name, urlText,
                         BuildRequest(e->RequestTemplate, url, project, limits, e->CategoryIndex, categoryValue));
        }
    }
    return missing ? cliFailed : cliOk;
}

const CliRegistrar registrar(CliCommand{
    QStringLiteral("request"),
    QStringLiteral("request --db FILE.vlr --project FILE.vlp [--engine NAME]..."),
    runRequest,
});

} // namespace
