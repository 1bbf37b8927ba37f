// velmara-cli indexnow: the IndexNow key file and bulk submissions.
//
// "indexnow keyfile --project P.vlp [--write] [--check] [--replace]" writes or
// uploads the key file (neither flag: both) and checks it on every host of the
// project's URLs: one JSON line per host. "indexnow submit --project P.vlp
// [--sitemap URL|FILE]... [--all] [--dry-run] [--endpoint URL]..." sends what
// changed since the last run: one JSON line per URL, then a summary. Both run
// unattended: a host without its key file gets nothing sent. Exit 0 when all
// went through, 1 when something was refused or failed, 2 on bad input.

#include "cli/CliCommand.h"

#include "projects/ProjectClass.h"
#include "services/IndexNowCheck.h"
#include "services/IndexNowKeyFile.h"
#include "services/IndexNowRun.h"
#include "services/IndexNowSubmit.h"
#include "common/RegistrySettingsUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Two lines, one per subcommand. usage() turns the line break into a continuation that starts
// again with the program name, and the registrar shows the same text as the command's help.
const QString kUsage = QStringLiteral("indexnow keyfile --project FILE.vlp [--write] [--check] [--replace]\n"
                                      "indexnow submit --project FILE.vlp [--sitemap URL|FILE]... [--all] "
                                      "[--dry-run] [--no-pages] [--endpoint URL]...");

// The first line gets the "usage: velmara-cli " prefix, and each later line gets an indent plus
// "velmara-cli ", so every subcommand reads as a full command line. It returns cliBadInput so that
// callers can end with exit 2 in a single statement.
int usage()
{
    cliErr(QStringLiteral("usage: velmara-cli ")
        + QString(kUsage).replace(QLatin1Char('\n'), QStringLiteral("\n       velmara-cli ")));
    return cliBadInput;
}

// Writes one compact JSON object per stdout line. Both subcommands print all their results in this
// format.
void printJson(const QJsonObject &o) { cliOutRaw(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'); }

// Holds the flags of both subcommands. parse accepts only the flags of the subcommand picked by
// its submit argument, so the others keep their defaults.
struct Options
{
    QString project;
    bool write = false;
    bool check = false;
    bool replace = false;
    QStringList sitemaps;
    bool all = false;
    bool dryRun = false;
    bool noPages = false;
    QStringList endpoints;
};

// Walks the arguments once and fails on an unknown flag, a flag of the other subcommand, or a
// value flag without a usable value. It also fails unless --project was given. Example: "--project
// a.vlp --write" with submit true fails, because --write belongs to keyfile.
bool parse(const QStringList &args, bool submit, Options &o)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Moves the outer index past the value it takes. It fails at the end of the list and on an
        // empty value, so an empty --project counts as absent.
        auto value = [&](QString &target) {
            if (i + 1 >= args.size())
                return false;
            target = args.at(++i);
            return !target.isEmpty();
        };
        QString v;
        if (a == QLatin1String("--project")) {
            if (!value(o.project))
                return false;
        } else if (!submit && a == QLatin1String("--write")) {
            o.write = true;
        } else if (!submit && a == QLatin1String("--check")) {
            o.check = true;
        } else if (!submit && a == QLatin1String("--replace")) {
            o.replace = true;
        } else if (submit && a == QLatin1String("--sitemap")) {
            if (!value(v))
                return false;
            o.sitemaps << v;
        } else if (submit && a == QLatin1String("--endpoint")) {
            if (!value(v)
                || !(v.startsWith(QLatin1String("http://")) || v.startsWith(QLatin1String("https://"))))
                return false;
            // A bare address gets the protocol's path.
            if (QUrl(v).path().isEmpty() || QUrl(v).path() == QLatin1String("/"))
                v = IndexNowSubmit::endpointOf(v);
            o.endpoints << v;
        } else if (submit && a == QLatin1String("--all")) {
            o.all = true;
        } else if (submit && a == QLatin1String("--dry-run")) {
            o.dryRun = true;
        } else if (submit && a == QLatin1String("--no-pages")) {
            o.noPages = true;
        } else {
            return false;
        }
    }
    return !o.project.isEmpty();
}

// Both subcommands need the project's IndexNow key, so a project without one is refused like an
// unreadable file. Each message starts with the project path.
bool loadProject(const QString &path, TProjectSettings &project)
{
    project.setProjectFilePath(path);
    if (!TProject::readProjectFile(project)) {
        cliErr(path + QStringLiteral(": ") + TProject::loadFailedText());
        return false;
    }
    if (project.indexNowKey().isEmpty()) {
        cliErr(path + QStringLiteral(": das Projekt hat keinen IndexNow-Schlüssel"));
        return false;
    }
    return true;
}

// "host" is the origin's authority, i.e. host plus port when one is given. "detail" appears only
// when it is non-empty. The same shape serves the keyfile lines and the summary's hosts array.
QJsonObject checkJson(const IndexNowCheck::THostCheck &c)
{
    QJsonObject o { { QStringLiteral("host"), QUrl(c.origin).authority() }, { QStringLiteral("url"), c.url },
        { QStringLiteral("state"), IndexNowCheck::stateName(c.state) } };
    if (!c.detail.isEmpty())
        o.insert(QStringLiteral("detail"), c.detail);
    return o;
}

int runKeyfile(const QStringList &args)
{
    Options o;
    if (!parse(args, false, o))
        return usage();
    // Neither --write nor --check means both. So "--replace" alone also writes and then checks.
    if (!o.write && !o.check)
        o.write = o.check = true;
    TProjectSettings project;
    if (!loadProject(o.project, project))
        return cliBadInput;
    TRegistrySettings settings;
    bool ok = true;
    if (o.write) {
        const IndexNowKeyFile::TWriteResult w = IndexNowKeyFile::write(project, o.replace);
        // The outcome's integer value indexes this table, so the order of these names has to
        // follow the enumerator values of TWriteOutcome.
        static const char *names[] = { "written", "unchanged", "conflict", "failed" };
        QJsonObject line { { QStringLiteral("file"), w.target },
            { QStringLiteral("outcome"), QLatin1String(names[int(w.outcome)]) } };
        if (!w.error.isEmpty())
            line.insert(QStringLiteral("error"), w.error);
        printJson(line);
        // A conflict or a failed write sets exit 1, but the check below still runs when requested.
        if (w.outcome == IndexNowKeyFile::TWriteOutcome::Conflict
            || w.outcome == IndexNowKeyFile::TWriteOutcome::Failed) {
            cliErr(IndexNowKeyFile::outcomeText(w));
            ok = false;
        }
    }
    if (o.check) {
        // Hosts come from the project's URLs. With none, the command exits 2 even if a write line
        // was already printed.
        const QStringList origins = IndexNowCheck::origins(TIndexNowRun::projectUrls(project));
        if (origins.isEmpty()) {
            cliErr(o.project + QStringLiteral(": das Projekt hat keine URL"));
            return cliBadInput;
        }
        const QString sitePath = IndexNowKeyFile::sitePath(project);
        for (const QString &origin : origins) {
            const IndexNowCheck::THostCheck c
                = IndexNowCheck::check(origin, sitePath, project.indexNowKey(), settings.InternetSettings);
            printJson(checkJson(c));
            // Every host must report Found, and any other state makes the exit 1. All hosts are
            // still checked and printed.
            ok = ok && c.state == IndexNowCheck::TKeyFileState::Found;
        }
    }
    return ok ? cliOk : cliFailed;
}

int runSubmitUrls(const QStringList &args)
{
    Options o;
    if (!parse(args, true, o))
        return usage();
    TProjectSettings project;
    if (!loadProject(o.project, project))
        return cliBadInput;
    if (TIndexNowRun::projectUrls(project).isEmpty()) {
        cliErr(o.project + QStringLiteral(": das Projekt hat keine URL"));
        return cliBadInput;
    }
    TRegistrySettings settings;
    TIndexNowRunOptions options;
    options.settings = settings.InternetSettings;
    options.sitemaps = o.sitemaps;
    options.sendAll = o.all;
    options.dryRun = o.dryRun;
    options.readPages = !o.noPages;
    options.endpoints = o.endpoints;
    // The run steps are called in this fixed sequence. If the ledger cannot be loaded, nothing is
    // gathered or sent, and the exit is 2.
    TIndexNowRun run(project, options);
    QString error;
    if (!run.loadLedger(&error)) {
        cliErr(error);
        return cliBadInput;
    }
    run.gather();
    run.checkKeys();
    run.send();

    for (const QString &e : run.errors())
        cliErr(e);
    // Request bodies are printed only in a dry run, before the per-URL lines. Otherwise the loop
    // skips every request.
    for (const TIndexNowRequest &r : run.requests()) {
        if (!o.dryRun)
            continue;
        printJson(QJsonObject { { QStringLiteral("endpoint"), r.endpoint },
            { QStringLiteral("body"), QJsonDocument::fromJson(r.batch.body).object() } });
    }
    // "sent" counts URLs marked sent, and "accepted" counts those whose status is also 200 or 202.
    // Example: three sent with statuses 200, 202 and 422 give sent 3, accepted 2.
    int sent = 0;
    int accepted = 0;
    for (const TIndexNowUrl &u : run.urls()) {
        QJsonObject line { { QStringLiteral("url"), u.url },
            { QStringLiteral("reason"), TIndexNowLedger::reasonName(u.reason) },
            { QStringLiteral("sent"), u.sent }, { QStringLiteral("status"), int(u.status) } };
        if (!u.note.isEmpty())
            line.insert(QStringLiteral("note"), u.note);
        printJson(line);
        sent += u.sent ? 1 : 0;
        accepted += u.sent && (u.status == 200 || u.status == 202) ? 1 : 0;
    }
    QJsonArray hosts;
    for (const IndexNowCheck::THostCheck &c : run.checks())
        hosts.append(checkJson(c));
    QJsonArray answers;
    for (const TIndexNowRequest &r : run.requests()) {
        answers.append(QJsonObject { { QStringLiteral("endpoint"), r.endpoint },
            { QStringLiteral("host"), r.batch.host }, { QStringLiteral("urls"), int(r.batch.urls.size()) },
            { QStringLiteral("status"), int(r.answer.status) },
            { QStringLiteral("answer"), r.answer.text } });
    }
    // The summary is always the last stdout line. It repeats the host checks, the answer of each
    // request and the error texts already written to stderr.
    printJson(QJsonObject { { QStringLiteral("summary"),
        QJsonObject { { QStringLiteral("urls"), int(run.urls().size()) },
            { QStringLiteral("new"), run.count(TSendReason::New) },
            { QStringLiteral("changed"), run.count(TSendReason::Changed) },
            { QStringLiteral("removed"), run.count(TSendReason::Removed) },
            { QStringLiteral("unchanged"), run.count(TSendReason::Unchanged) },
            { QStringLiteral("selected"), run.selectedCount() }, { QStringLiteral("sent"), sent },
            { QStringLiteral("accepted"), accepted }, { QStringLiteral("dryRun"), o.dryRun },
            { QStringLiteral("hosts"), hosts }, { QStringLiteral("requests"), answers },
            { QStringLiteral("errors"), QJsonArray::fromStringList(run.errors()) } } } });
    // A dry run sends nothing, so only collected errors decide its exit code. A real run needs
    // every request accepted.
    if (o.dryRun)
        return run.errors().isEmpty() ? cliOk : cliFailed;
    return run.allAccepted() ? cliOk : cliFailed;
}

// The first argument picks the subcommand, and the remaining arguments are passed on. An empty or
// unknown subcommand prints usage and exits 2.
int runIndexNow(const QStringList &args)
{
    if (args.isEmpty())
        return usage();
    const QStringList rest = args.mid(1);
    if (args.first() == QLatin1String("keyfile"))
        return runKeyfile(rest);
    if (args.first() == QLatin1String("submit"))
        return runSubmitUrls(rest);
    return usage();
}

// A namespace-scope object, so the command is registered during static initialisation under the
// name "indexnow".
const CliRegistrar registrar(CliCommand { QStringLiteral("indexnow"), kUsage, &runIndexNow });

} // namespace
