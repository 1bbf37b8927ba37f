/*
 * Fetches a POP3 mailbox into a folder. run lists the message numbers and reads every header with
 * TOP. It then streams each message to a temporary .eml in the output folder, and store writes its
 * texts to a temporary .txt before moving both to the first free base[n] names. Each TMailLine
 * records whether its message was fetched, stored and deleted, and run returns the lines in list
 * order. TempGuard removes temporary files that were not moved. Deletion comes last and covers
 * only stored messages, and every return of run passes through finish.
 */
#include "services/EMailRetrieval.h"

#include "common/DateTimeUtils.h"
#include "engines/SubmitReport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

// Highest n tried for base[n]; beyond it store gives up.
constexpr int kMaxNameIndex = 1000000;
// Cap on the length of baseName's result, in UTF-16 units.
constexpr int kMaxBaseLength = 60;

// Removes a temporary file unless it was moved to its final name.
struct TempGuard
{
    QString path;
    // An early return leaves path set, so the file is removed; clearing path keeps it.
    ~TempGuard()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// Creates a uniquely named file inside folder that stays after f closes; an empty result means it
// could not be created. Because baseName strips leading dots, these names cannot collide with
// stored ones.
QString tempIn(const QString &folder, const char *suffix)
{
    QTemporaryFile f(folder + QStringLiteral(".velmara-mail-XXXXXX") + QLatin1String(suffix));
    f.setAutoRemove(false);
    if (!f.open())
        return QString();
    return f.fileName();
}

// A tab inside a field would split the tab-separated header line, so it becomes a space.
QString field(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

} // namespace

QString TMailLine::headerListLine() const
{
    // An invalid date leaves the last column empty; a valid one is shown in local time.
    const QString date = header.date.isValid()
        ? DateTimeUtils::formatDateTime(QStringLiteral("ddddd tt"), header.date.toLocalTime())
        : QString();
    const QString line = QString::number(number) + QLatin1Char('\t') + field(header.to) + QLatin1Char('\t')
        + field(header.from) + QLatin1Char('\t') + field(header.subject) + QLatin1Char('\t') + date;
    return stored ? line : QStringLiteral("~\t") + line;
}

QString TEMailRetrieval::outputFolder(
    const TBusinessServiceReportSettings &reportSettings, const QString &projectName)
{
    return ReportFolder(reportSettings, projectName) + QStringLiteral("Mail/");
}

QString TEMailRetrieval::baseName(const QString &recipients)
{
    QString base = recipients;
    const int at = base.indexOf(QLatin1Char('@'));
    if (at >= 0)
        base = base.mid(at + 1);
    static const QString removed = QStringLiteral("<>\\/*?:|\"");
    QString out;
    for (const QChar c : std::as_const(base)) {
        if (removed.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f
            || c.category() == QChar::Other_Control)
            continue;
        out += c;
    }
    int lead = 0;
    // Leading dots and blanks are stripped after the filtering, so "@ ..x" gives "x".
    while (lead < out.size() && (out.at(lead) == QLatin1Char('.') || out.at(lead).isSpace()))
        ++lead;
    out = out.mid(lead);
    if (out.size() > kMaxBaseLength) {
        out.truncate(kMaxBaseLength);
        // Cutting at 60 can split a surrogate pair; a lone high surrogate at the end is dropped,
        // leaving 59 units.
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

bool TEMailRetrieval::store(const QString &folder, const QString &rawTemp, TMailLine *line)
{
    // writeText writes through the file's handle; the header is copied into line even when parsing
    // fails.
    const QString textTemp = tempIn(folder, ".txt");
    if (textTemp.isEmpty())
        return false;
    TempGuard textGuard { textTemp };
    QFile text(textTemp);
    if (!text.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const MailMessage::TText parsed = MailMessage::writeText(rawTemp, text.handle());
    line->header = parsed.header;
    if (!parsed.ok || !text.flush())
        return false;
    text.close();

    const QString base = folder + baseName(parsed.header.to);
    // n counts up from 0: with base "example.org" the first try is example.org[0].txt, then [1],
    // and so on.
    for (int n = 0; n <= kMaxNameIndex; ++n) {
        const QString stem = base + QLatin1Char('[') + QString::number(n) + QLatin1Char(']');
        // rename never replaces an existing file: a taken name is skipped.
        if (!QFile::rename(textTemp, stem + QStringLiteral(".txt"))) {
            // Any other rename failure ends the search.
            if (QFile::exists(stem + QStringLiteral(".txt")))
                continue;
            return false;
        }
        // When the raw mail is kept too, both files must share the same n.
        if (parsed.needsRaw && !QFile::rename(rawTemp, stem + QStringLiteral(".eml"))) {
            // Take the text back and look further.
            QFile::rename(stem + QStringLiteral(".txt"), textTemp);
            // A taken .eml name sends both files on to the next n.
            if (QFile::exists(stem + QStringLiteral(".eml")))
                continue;
            return false;
        }
        // Clearing the guard keeps the renamed text file.
        textGuard.path.clear();
        line->textFile = stem + QStringLiteral(".txt");
        if (parsed.needsRaw)
            line->rawFile = stem + QStringLiteral(".eml");
        return true;
    }
    return false;
}

QList<TMailLine> TEMailRetrieval::run(const TMailRetrievalRequest &request, TMailRetrievalObserver &observer)
{
    QList<TMailLine> lines;
    // cleanPath drops a trailing slash, so exactly one is put back for the names built from
    // folder.
    const QString folder = QDir::cleanPath(request.outputFolder) + QLatin1Char('/');
    // Every exit of run goes through here, so the protocol always ends with the closing line; QUIT
    // goes out only when a client exists.
    const auto finish = [&observer](TPop3Client *client) {
        observer.protocol(QStringLiteral("Schließe Verbindung zum POP3-Server."));
        if (client)
            client->quit();
        return;
    };

    if (!QDir().mkpath(folder)) {
        // Nothing could be stored: fetching would only fill the protocol.
        observer.errorBox(
            QStringLiteral("Konnte Ausgabe-Ordner %1 nicht anlegen!").arg(QDir::toNativeSeparators(folder)));
        finish(nullptr);
        return lines;
    }

    TPop3Client::Trace trace;
    if (request.traceOn)
        trace = [&observer](const QString &line) { observer.trace(line); };
    TPop3Client client(request.account, trace);

    // Header pass.
    observer.protocol(QStringLiteral("Verbinde mit Server..."));
    QList<int> numbers;
    if (!client.list(&numbers)) {
        observer.protocol(
            QStringLiteral("Verbindungsaufbau fehlgeschlagen, Fehler %1").arg(client.errorText()));
        observer.errorBox(
            QStringLiteral("Fehler beim Herstellen der Verbindung.\r\rFehler: ") + client.errorText());
        finish(&client);
        return lines;
    }
    observer.protocol(QStringLiteral("Verbindung hergestellt."));
    observer.protocol(QStringLiteral("Bestimme Nachrichtenanzahl..."));
    // An empty mailbox counts as not all headers, so run ends after the count line without
    // fetching.
    bool allHeaders = !numbers.isEmpty();
    if (!numbers.isEmpty()) {
        observer.protocol(QStringLiteral("Übertrage Nachrichtenköpfe..."));
        for (const int n : std::as_const(numbers)) {
            observer.protocol(QStringLiteral("Nachrichtenkopf %1 abrufen...").arg(n));
            QByteArray header;
            // A failed TOP ends the header pass, and the lines read so far are returned without
            // fetching any message.
            if (!client.top(n, &header)) {
                observer.protocol(QStringLiteral("Fehler beim Abrufen des Headers der E-Mail %1").arg(n));
                allHeaders = false;
                break;
            }
            TMailLine line;
            line.number = n;
            line.header = MailMessage::parseHeader(header);
            lines.append(line);
        }
    }
    observer.protocol(QStringLiteral("Es wurden %1 Nachrichten für den Empfang markiert.").arg(lines.size()));
    if (!allHeaders) {
        finish(&client);
        return lines;
    }

    // Messages.
    const int total = int(lines.size());
    observer.progress(0, total);
    for (int i = 0; i < total; ++i) {
        TMailLine &line = lines[i];
        observer.protocol(QStringLiteral("Rufe Nachricht %1 ab...").arg(line.number));
        // The temporary .eml is made in folder, which store expects of rawTemp.
        const QString rawTemp = tempIn(folder, ".eml");
        TempGuard rawGuard { rawTemp };
        bool stored = false;
        if (!rawTemp.isEmpty()) {
            QFile raw(rawTemp);
            if (raw.open(QIODevice::WriteOnly)) {
                // A write that fails reads the rest of the mail into nothing:
                // the session, and the deletion of the mails already stored, live on.
                bool writeFailed = false;
                const TPop3Client::Sink sink = [&raw, &writeFailed](const char *data, size_t size) {
                    writeFailed = writeFailed || raw.write(data, qint64(size)) != qint64(size);
                    return true;
                };
                // A message counts as received only when both RETR and the NOOP after it succeed.
                const bool received = client.retrieve(line.number, sink) && client.noop();
                writeFailed = !raw.flush() || writeFailed;
                raw.close();
                // fetched needs the whole mail received and written to disk.
                line.fetched = received && !writeFailed;
                if (line.fetched) {
                    observer.protocol(QStringLiteral("Speichere Nachricht %1...").arg(line.number));
                    stored = store(folder, rawTemp, &line);
                } else if (!received) {
                    observer.protocol(QStringLiteral("Fehler beim Abrufen der Nachricht %1: %2")
                                          .arg(line.number)
                                          .arg(client.errorText()));
                    if (client.connectionLost()) {
                        // curl ends the session with any failure; another
                        // session must not see this one's numbers.
                        observer.protocol(QStringLiteral("Die Verbindung zum POP3-Server ist beendet."));
                        break;
                    }
                    continue;
                }
            }
        }
        line.stored = stored;
        // Also reached when the temporary file could not be created or opened.
        if (!stored) {
            observer.errorBox(QStringLiteral("Konnte Nachricht nicht speichern, ist der Datenträger voll?"));
            break; // one box: what is left stays on the server
        }
        observer.progress(i + 1, total);
    }

    // Skipped when the connection is already lost; only stored lines are deleted, in reverse list
    // order.
    if (request.deleteMails && !client.connectionLost()) {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (!it->stored)
                continue;
            observer.protocol(QStringLiteral("Lösche Nachricht %1...").arg(it->number));
            it->deleted = client.remove(it->number);
            observer.protocol(it->deleted
                    ? QStringLiteral("Nachricht %1 wurde gelöscht.").arg(it->number)
                    : QStringLiteral("Nachricht %1 konnte nicht gelöscht werden.").arg(it->number));
            if (!it->deleted && client.connectionLost()) {
                // After -ERR curl still ends with QUIT; a broken connection
                // ends without, and the server forgets every mark.
                if (!client.serverRefused())
                    for (TMailLine &l : lines)
                        l.deleted = false;
                break;
            }
        }
    }
    finish(&client);
    return lines;
}
