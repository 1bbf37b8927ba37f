// velmara-cli mail: fetches a project's mailbox as "E-Mail abholen..." does.
#include "cli/CliCommand.h"

#include "common/RegistrySettingsUnit.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectSettings.h"
#include "services/EMailRetrieval.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Printed in full by usage(). The second and third lines describe where the password comes from
// and what output to expect.
const char *const kUsage
    = "mail fetch --project P.vlp [--out DIR] [--delete|--keep] [--cacert PEM] [--verbose]\n"
      "  the password comes from VELMARA_POP3_PASSWORD; one JSON line per message,\n"
      "  the protocol (with --verbose also the server conversation) on stderr";

int usage()
{
    cliErr(QStringLiteral("usage: velmara-cli ") + QString::fromLatin1(kUsage));
    return cliBadInput;
}

// Sends the retrieval's protocol and trace lines to stderr. errorBox records that a failure
// occurred and replaces carriage returns with spaces, so the message stays on one stderr line.
class StderrObserver : public TMailRetrievalObserver
{
public:
    void protocol(const QString &line) override { cliErr(line); }
    void errorBox(const QString &text) override
    {
        failed = true;
        cliErr(QStringLiteral("Fehler: ") + QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    }
    void trace(const QString &line) override { cliErr(line); }
    bool failed = false;
};

int fetch(const QStringList &args)
{
    QString project, out, cacert;
    int deleteChoice = -1; // -1: as the project says
    bool verbose = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // A value flag at the end of the list falls to the final branch and prints usage.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--project") && hasValue)
            project = args.at(++i);
        else if (a == QLatin1String("--out") && hasValue)
            out = args.at(++i);
        else if (a == QLatin1String("--cacert") && hasValue)
            cacert = args.at(++i);
        else if (a == QLatin1String("--delete"))
            deleteChoice = 1;
        else if (a == QLatin1String("--keep"))
            deleteChoice = 0;
        else if (a == QLatin1String("--verbose"))
            verbose = true;
        else
            return usage();
    }
    // The project file is required, and everything about the server comes from it.
    if (project.isEmpty())
        return usage();

    TProjectSettings record;
    record.setProjectFilePath(project);
    if (!TProject::readProjectFile(record)) {
        cliErr(project + QStringLiteral(": ") + TProject::loadFailedText());
        return cliBadInput;
    }
    const TPOP3Settings &pop3 = record.POP3;
    // Host and port must be non-blank after trimming, and the user name must be non-empty.
    // Otherwise the command exits 2 before any connection.
    if (pop3.HostName.trimmed().isEmpty() || pop3.Port.trimmed().isEmpty() || pop3.Username.isEmpty()) {
        cliErr(project + QStringLiteral(": the project names no POP3 server, port or user name"));
        return cliBadInput;
    }
    // The password is read only from this environment variable. An unset or empty variable exits
    // 2.
    const QByteArray password = qgetenv("VELMARA_POP3_PASSWORD");
    if (password.isEmpty()) {
        cliErr(
            QStringLiteral("Ohne Kennwort kann Velmara Ihre E-Mails nicht abholen! (VELMARA_POP3_PASSWORD)"));
        return cliBadInput;
    }

    TMailRetrievalRequest request;
    request.account.host = pop3.HostName;
    request.account.port = pop3.Port;
    request.account.user = pop3.Username;
    request.account.password = QString::fromUtf8(password);
    request.account.caFile = cacert;
    // Without --delete or --keep, the project's DeleteMails setting decides. When both are given,
    // the later one wins.
    request.deleteMails = deleteChoice < 0 ? pop3.DeleteMails : deleteChoice == 1;
    request.traceOn = verbose;
    // Without --out, the folder is derived from the report settings and the project name. A given
    // folder is made absolute against the current directory.
    if (out.isEmpty()) {
        TRegistrySettings settings;
        request.outputFolder
            = TEMailRetrieval::outputFolder(settings.ReportSettings, fieldText(record.ProjectName));
    } else {
        request.outputFolder = QDir(out).absolutePath();
    }

    StderrObserver observer;
    // Each returned message becomes one JSON line, in the order run returns them.
    const QList<TMailLine> lines = TEMailRetrieval::run(request, observer);
    bool allStored = true;
    for (const TMailLine &l : lines) {
        QJsonObject o;
        o.insert(QStringLiteral("n"), l.number);
        o.insert(QStringLiteral("to"), l.header.to);
        o.insert(QStringLiteral("from"), l.header.from);
        o.insert(QStringLiteral("subject"), l.header.subject);
        o.insert(QStringLiteral("file"), l.textFile);
        o.insert(QStringLiteral("raw"), l.rawFile);
        o.insert(QStringLiteral("stored"), l.stored);
        o.insert(QStringLiteral("deleted"), l.deleted);
        cliOutRaw(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        allStored = allStored && l.stored;
    }
    // Exit 1 when the observer saw an error or any message was not stored. No messages and no
    // error gives 0.
    return observer.failed || !allStored ? cliFailed : cliOk;
}

// "fetch" is the only subcommand. Anything else prints usage and exits 2.
int run(const QStringList &args)
{
    if (!args.isEmpty() && args.first() == QLatin1String("fetch"))
        return fetch(args.mid(1));
    return usage();
}

const CliRegistrar registrar(CliCommand { QStringLiteral("mail"), QString::fromLatin1(kUsage), run });

} // namespace
