/*
 * Tests mail retrieval in two layers: first the pure helpers (output base names, port and URL
 * building, MIME-to-text conversion, header parsing), then whole runs of TEMailRetrieval::run
 * against a Pop3TestServer started with a mailbox and optional fault flags. Each run gets a
 * request from requestFor, pointing at the server's local port and a fresh temporary folder, plus
 * a Recorder that keeps what the retrieval reports. The checks then compare the returned lines,
 * the files in the folder, the server's command log and the messages still on the server. The
 * failure tables pin down that a run uses a single connection and deletes only what was stored.
 * Deletes go from the highest number down, and all of them come before QUIT.
 */
#include "core/Pop3TestServer.h"

#include "services/EMailRetrieval.h"
#include "services/MailMessage.h"
#include "services/Pop3Client.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Keeps every observer callback in arrival order, so tests can look for one given protocol line,
// count error boxes or search the trace for the password.
struct Recorder : TMailRetrievalObserver
{
    // Each callback only appends and nothing is ever cleared, so a second run needs a fresh
    // Recorder; the folder-error part of the login test uses r2 for that reason.
    QStringList protocolLines, boxes, traceLines;
    void protocol(const QString &line) override { protocolLines << line; }
    void errorBox(const QString &text) override { boxes << text; }
    void trace(const QString &line) override { traceLines << line; }
};

// The To value goes into the header exactly as given, which lets the hostile-name test feed paths
// and escape bytes straight into the base-name rule. The default body "Hallo\r\n" is what the
// second stored text is compared with.
QByteArray mail(const QByteArray &to, const QByteArray &subject, const QByteArray &body = "Hallo\r\n")
{
    return "From: Engine <robot@engine.example>\r\nTo: " + to + "\r\nSubject: " + subject
        + "\r\nDate: Tue, 15 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/plain; charset=utf-8\r\n\r\n"
        + body;
}

// A file that cannot be opened reads as an empty array, so a missing file fails the comparison
// rather than the test setup.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and system entries are listed too, so a leftover temporary file or a dot file would
// change the counts the tests expect. Directories are not listed.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The host is always the loopback address with the server's own port. The user "user" with
// password "secret" is the login the successful runs depend on; the login test swaps in "wrong" to
// make it fail. deleteMails defaults to true, so a run removes what it stored unless false is
// passed.
TMailRetrievalRequest requestFor(const Pop3TestServer &server, const QString &folder, bool deleteMails = true)
{
    TMailRetrievalRequest r;
    r.account.host = QStringLiteral("127.0.0.1");
    r.account.port = QString::number(server.port());
    r.account.user = QStringLiteral("user");
    r.account.password = QStringLiteral("secret");
    r.account.timeoutSeconds = 20;
    r.deleteMails = deleteMails;
    r.outputFolder = folder;
    return r;
}

} // namespace

TEST(Mail, BaseNameRule)
{
    const struct
    {
        const char *to;
        const char *base;
    } cases[] = {
        { "info@example.com", "example.com" },
        { "a@x.de, b@y.de", "x.de, b@y.de" },
        { "no-at-sign", "no-at-sign" },
        { "", "" },
        { "x@<a>b\\c/d*e?f:g|h\"i", "abcdefghi" },
        { "x@../../etc/passwd", "etcpasswd" },
        { "x@ .. .hidden", "hidden" },
        { "x@a\x01\x1f\x7f"
          "b",
            "ab" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TEMailRetrieval::baseName(QString::fromUtf8(c.to)), QString::fromUtf8(c.base)) << c.to;
    // A 100-character domain is cut to 60 characters.
    EXPECT_EQ(TEMailRetrieval::baseName(QStringLiteral("x@") + QString(100, QLatin1Char('d'))).size(), 60);
    // A cut never leaves half a surrogate pair.
    QString emoji = QStringLiteral("x@") + QString(59, QLatin1Char('d')) + QString::fromUtf8("😀");
    // 59 'd's plus the emoji make 61 UTF-16 units, and the emoji fills units 60 and 61. A cut at
    // 60 would keep only half of the pair, so the whole emoji goes and 59 characters remain.
    EXPECT_EQ(TEMailRetrieval::baseName(emoji), QString(59, QLatin1Char('d')));
}

// portOf accepts only a plain decimal from 1 to 65535. Anything else, including "11o" with a
// letter o, falls back to 110, or to 995 when the second argument is true.
TEST(Mail, PortsAndAddresses)
{
    EXPECT_EQ(TPop3Client::portOf(QStringLiteral("2110"), false), 2110);
    for (const char *bad : { "abc", "", "0", "65536", "-5", "11o" })
        EXPECT_EQ(TPop3Client::portOf(QString::fromLatin1(bad), false), 110) << bad;
    EXPECT_EQ(TPop3Client::portOf(QStringLiteral("x"), true), 995);

    // Builds an account from only host and port, so every URL below follows from those two fields
    // alone.
    const auto url = [](const char *host, const char *port) {
        TPop3Account a;
        a.host = QString::fromUtf8(host);
        a.port = QString::fromLatin1(port);
        return TPop3Client::baseUrl(a);
    };
    EXPECT_EQ(url("mail.example.com", "abc"), QStringLiteral("pop3://mail.example.com:110/"));
    EXPECT_EQ(url("mail.example.com", "995"), QStringLiteral("pop3s://mail.example.com:995/"));
    EXPECT_EQ(url("pop3s://mail.example.com/", "2995"), QStringLiteral("pop3s://mail.example.com:2995/"));
    EXPECT_EQ(url("pop3s://mail.example.com", ""), QStringLiteral("pop3s://mail.example.com:995/"));
    EXPECT_EQ(url("::1", "110"), QStringLiteral("pop3://[::1]:110/"));
    // Anything that would steer curl elsewhere than to a host is refused.
    for (const char *bad : { "evil.example/x", "user@evil.example", "a b", "host?x", "", "pop3://" })
        EXPECT_TRUE(url(bad, "110").isEmpty()) << bad;
}

TEST(Mail, MimeCases)
{
    const struct
    {
        const char *name;
        QByteArray mail;
        QByteArray text;
        bool needsRaw;
    } cases[] = {
        { "plain utf-8", mail("a@b.de", "s", "Grüße\r\n"), "Grüße\r\n", false },
        { "8-bit without charset is CP1252",
            "To: a@b.de\r\nSubject: s\r\n\r\nGr\xfc\xdf"
            "e \x80\r\n",
            "Grüße €\r\n", false },
        { "quoted-printable latin-1",
            "To: a@b.de\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=FC=DFe, soft=\r\nbreak\r\n",
            "Grüße, softbreak\r\n", false },
        { "base64 utf-8",
            "To: a@b.de\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n"
                + QByteArray("Bestätigen Sie hier\r\n").toBase64() + "\r\n",
            "Bestätigen Sie hier\r\n", false },
        { "alternative: both texts joined",
            "To: a@b.de\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=XX\r\n\r\n"
            "--XX\r\nContent-Type: text/plain\r\n\r\nEins\r\n--XX\r\nContent-Type: "
            "text/html\r\n\r\n<p>Zwei</p>\r\n--XX--\r\n",
            "Eins\r\n<p>Zwei</p>", false },
        { "attachment kept raw",
            "To: a@b.de\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n"
            "--XX\r\nContent-Type: text/plain\r\n\r\nSiehe Anhang\r\n--XX\r\nContent-Type: "
            "application/pdf\r\n"
            "Content-Disposition: attachment; filename=\"../../x.pdf\"\r\nContent-Transfer-Encoding: "
            "base64\r\n\r\n"
            "JVBERi0xLjQK\r\n--XX--\r\n",
            "Siehe Anhang", true },
        { "text attachment kept raw",
            "To: a@b.de\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n"
            "--XX\r\nContent-Type: text/plain\r\n\r\nText\r\n--XX\r\nContent-Type: text/plain\r\n"
            "Content-Disposition: attachment; filename=a.txt\r\n\r\nAnhang\r\n--XX--\r\n",
            "Text", true },
        { "unknown charset",
            "To: a@b.de\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; "
            "charset=x-klingon\r\n\r\nQ\xe4pla\r\n",
            "Qäpla\r\n", true },
        { "no end boundary",
            "To: a@b.de\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n"
            "--XX\r\nContent-Type: text/plain\r\n\r\nAbgeschnitten\r\n",
            "Abgeschnitten\r\n", true },
    };
    // The same three checks run for every case, and the case name is printed with any failure.
    for (const auto &c : cases) {
        MailMessage::TText result;
        // toText returns the readable text and fills result with the parsed header and the
        // needsRaw flag. In the 8-bit case, \x80 becomes '€', which is the CP1252 reading rather
        // than Latin-1. The alternative case joins both parts but drops the line end just before
        // the closing boundary.
        const QByteArray text = MailMessage::toText(c.mail, &result);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(result.needsRaw, c.needsRaw) << c.name;
        EXPECT_EQ(result.header.to, QStringLiteral("a@b.de")) << c.name;
    }
}

// Attachments, an unknown charset and a missing end boundary all set needsRaw, while the text part
// is still extracted.
TEST(Mail, DeepNestingAndHeaders)
{
    // 5000 nested multiparts: no crash, no runaway recursion, the raw mail is kept.
    QByteArray deep = "To: a@b.de\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=B0\r\n\r\n";
    // Part i-1 declares boundary B(i), so the chain runs from B0 to B4999. The innermost text is
    // never closed by a boundary, and only needsRaw is asserted, not the text.
    for (int i = 1; i < 5000; ++i)
        deep += "--B" + QByteArray::number(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=B"
            + QByteArray::number(i) + "\r\n\r\n";
    deep += "--B4999\r\nContent-Type: text/plain\r\n\r\ninnen\r\n";
    MailMessage::TText result;
    MailMessage::toText(deep, &result);
    EXPECT_TRUE(result.needsRaw);

    // Raw 8-bit headers: UTF-8 when valid, else CP1252; encoded words decoded.
    EXPECT_EQ(MailMessage::parseHeader("Subject: Gr\xc3\xbc\xc3\x9f"
                                       "e\r\n\r\n")
                  .subject,
        QStringLiteral("Grüße"));
    // \xfc\xdf is not valid UTF-8, so this raw subject falls back to CP1252 and still gives
    // "Grüße".
    EXPECT_EQ(MailMessage::parseHeader("Subject: Gr\xfc\xdf"
                                       "e\r\n\r\n")
                  .subject,
        QStringLiteral("Grüße"));
    EXPECT_EQ(MailMessage::parseHeader("Subject: =?iso-8859-1?Q?Gr=FC=DFe?=\r\n\r\n").subject,
        QStringLiteral("Grüße"));
    // In To, display names are dropped, and the group "undisclosed: ...;" is opened up, so all
    // three addresses are joined with ", ". From keeps only the address inside the angle brackets.
    const MailMessage::THeader h = MailMessage::parseHeader(
        "From: \"Robot\" <r@e.example>\r\nTo: A <a@x.de>, undisclosed: b@y.de, c@z.de;\r\nSubject: a\tb\r\n"
        "Date: Tue, 15 Dec 2026 10:00:00 +0100\r\n\r\n");
    EXPECT_EQ(h.to, QStringLiteral("a@x.de, b@y.de, c@z.de"));
    EXPECT_EQ(h.from, QStringLiteral("r@e.example"));
    EXPECT_EQ(h.subject, QStringLiteral("a b")); // no tab can split the header list line
    // 10:00 at +0100 is 09:00 UTC, so the date is compared as an instant.
    EXPECT_EQ(
        h.date.toSecsSinceEpoch(), QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC).toSecsSinceEpoch());
}

// Even with no messages the session still ends with QUIT, no RETR is sent, and the closing line is
// the last protocol entry.
TEST(Mail, EmptyMailbox)
{
    Pop3TestServer server({});
    ASSERT_GT(server.port(), 0);
    QTemporaryDir out;
    Recorder r;
    const QList<TMailLine> lines = TEMailRetrieval::run(requestFor(server, out.path()), r);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(r.boxes.isEmpty());
    EXPECT_TRUE(
        r.protocolLines.contains(QStringLiteral("Es wurden 0 Nachrichten für den Empfang markiert.")));
    EXPECT_EQ(r.protocolLines.last(), QStringLiteral("Schließe Verbindung zum POP3-Server."));
    EXPECT_FALSE(server.log().contains(QStringLiteral("RETR 1")));
    EXPECT_TRUE(server.log().contains(QStringLiteral("QUIT")));
}

// The first mail has a line starting with '.', so its stored text shows that POP3 dot-stuffing was
// undone.
TEST(Mail, StoresDeletesFromTheTopAndNeverOverwrites)
{
    const QByteArray attachment
        = "To: Info <info@example.com>\r\nSubject: mit Anhang\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\nContent-Type: text/plain\r\n\r\nText\r\n"
          "--XX\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: "
          "base64\r\n\r\niVBORw0K\r\n--XX--\r\n";
    Pop3TestServer server({ mail("info@example.com", "eins", "Erste\r\n.Punkt\r\n"),
        mail("info@example.com", "zwei"), attachment });
    ASSERT_GT(server.port(), 0);
    QTemporaryDir out;
    // Someone's file of the same name stays as it is.
    QFile mine(out.filePath(QStringLiteral("example.com[0].txt")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("meins");
    mine.close();

    Recorder r;
    const QList<TMailLine> lines = TEMailRetrieval::run(requestFor(server, out.path()), r);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(r.boxes.isEmpty()) << r.boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("example.com[0].txt"))), QByteArray("meins"));
    EXPECT_EQ(
        readFile(out.filePath(QStringLiteral("example.com[1].txt"))), QByteArray("Erste\r\n.Punkt\r\n"));
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("example.com[2].txt"))), QByteArray("Hallo\r\n"));
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("example.com[3].txt"))), QByteArray("Text"));
    // The mail with a PNG part is stored twice, as text and as the unchanged raw .eml under the
    // same index. That makes 5 files with "meins".
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("example.com[3].eml"))), attachment);
    EXPECT_EQ(filesIn(out.path()).size(), 5) << filesIn(out.path()).join(QLatin1Char(' ')).toStdString();
    for (const TMailLine &l : lines) {
        EXPECT_TRUE(l.stored && l.deleted) << l.number;
        // A leading '~' marks a line that was not stored; that mark is checked in the
        // storing-error test.
        EXPECT_FALSE(l.headerListLine().startsWith(QLatin1Char('~')));
    }
    // The header list line is tab-separated: number, To, From, Subject, then further fields.
    EXPECT_EQ(lines[0].headerListLine().section(QLatin1Char('\t'), 0, 3),
        QStringLiteral("1\tinfo@example.com\trobot@engine.example\teins"));
    EXPECT_TRUE(server.messageNames().isEmpty());
    // From the highest number down, all before QUIT, on the one connection.
    const QStringList log = server.log();
    EXPECT_EQ(log.count(QStringLiteral("CONNECT")), 1);
    const qsizetype d3 = log.indexOf(QStringLiteral("DELE 3")), d2 = log.indexOf(QStringLiteral("DELE 2")),
                    d1 = log.indexOf(QStringLiteral("DELE 1")), quit = log.indexOf(QStringLiteral("QUIT"));
    // d3 > 0 requires at least one command before the first DELE, and the chain requires 3, 2, 1
    // and then QUIT.
    EXPECT_TRUE(d3 > 0 && d3 < d2 && d2 < d1 && d1 < quit) << log.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(r.protocolLines.contains(QStringLiteral("Nachricht 1 wurde gelöscht.")));
}

// The results show that deletion waits until every message has been handled. After a RETR failure
// on mail 2, mail 1 is stored but still on the server. A TOP failure leaves nothing stored,
// because all headers are fetched before any body.
TEST(Mail, WhatStaysOnTheServerAfterFailures)
{
    QList<QByteArray> box;
    for (int i = 1; i <= 3; ++i)
        box << mail("x@example.org", "m" + QByteArray::number(i));
    const QStringList all { QStringLiteral("m0001.eml"), QStringLiteral("m0002.eml"),
        QStringLiteral("m0003.eml") };
    const struct
    {
        const char *name;
        QStringList args;
        // Names on the server are "m" plus the four-digit message number and ".eml".
        QStringList left; // on the server afterwards
        int storedCount;
        const char *protocol; // a line that must be there
    } cases[] = {
        { "-ERR on RETR", { QStringLiteral("--err"), QStringLiteral("RETR:2") }, all, 1,
            "Die Verbindung zum POP3-Server ist beendet." },
        { "dropped in RETR", { QStringLiteral("--drop"), QStringLiteral("RETR:2") }, all, 1,
            "Die Verbindung zum POP3-Server ist beendet." },
        { "-ERR on TOP", { QStringLiteral("--err"), QStringLiteral("TOP:2") }, all, 0,
            "Fehler beim Abrufen des Headers der E-Mail 2" },
        { "dropped after LIST", { QStringLiteral("--drop-after-stat") }, all, 0,
            "Fehler beim Abrufen des Headers der E-Mail 1" },
        { "-ERR on DELE", { QStringLiteral("--err"), QStringLiteral("DELE:2") },
            { QStringLiteral("m0001.eml"), QStringLiteral("m0002.eml") }, 3,
            "Nachricht 2 konnte nicht gelöscht werden." },
    };
    for (const auto &c : cases) {
        Pop3TestServer server(box, c.args);
        ASSERT_GT(server.port(), 0);
        QTemporaryDir out;
        Recorder r;
        const QList<TMailLine> lines = TEMailRetrieval::run(requestFor(server, out.path()), r);
        EXPECT_EQ(server.messageNames(), c.left) << c.name;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const TMailLine &l) { return l.stored; }),
            c.storedCount)
            << c.name;
        EXPECT_TRUE(r.protocolLines.contains(QString::fromUtf8(c.protocol)))
            << c.name << ": " << r.protocolLines.join(QLatin1Char('|')).toStdString();
        // Only one session, ever: no second login that could delete by stale numbers.
        EXPECT_EQ(server.log().count(QStringLiteral("CONNECT")), 1) << c.name;
        // Stored files exist exactly for the stored lines; no temporary file is left.
        EXPECT_EQ(filesIn(out.path()).size(), c.storedCount) << c.name;
        // The deleted flag must match absence on the server; for number 2 the name formed is
        // "m0002.eml".
        for (const TMailLine &l : lines)
            EXPECT_EQ(
                l.deleted, !c.left.contains(QStringLiteral("m%1.eml").arg(l.number, 4, 10, QLatin1Char('0'))))
                << c.name << " " << l.number;
    }
}

// A failed login gives one box, made of a fixed first sentence, "\r\r" and the error, and no RETR
// is sent.
TEST(Mail, LoginFailureAndFolderError)
{
    Pop3TestServer server({ mail("a@b.de", "x") });
    ASSERT_GT(server.port(), 0);
    QTemporaryDir out;
    Recorder r;
    TMailRetrievalRequest request = requestFor(server, out.path());
    request.account.password = QStringLiteral("wrong");
    EXPECT_TRUE(TEMailRetrieval::run(request, r).isEmpty());
    ASSERT_EQ(r.boxes.size(), 1);
    EXPECT_TRUE(r.boxes[0].startsWith(QStringLiteral("Fehler beim Herstellen der Verbindung.\r\rFehler: ")));
    EXPECT_FALSE(server.log().join(QLatin1Char(' ')).contains(QStringLiteral("RETR")));

    // The folder cannot be made (a file is in the way): one box, nothing fetched.
    QFile blocker(out.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Recorder r2;
    const int connectsBefore = int(server.log().count(QStringLiteral("CONNECT")));
    EXPECT_TRUE(
        TEMailRetrieval::run(requestFor(server, out.filePath(QStringLiteral("file/Mail"))), r2).isEmpty());
    ASSERT_EQ(r2.boxes.size(), 1);
    EXPECT_TRUE(r2.boxes[0].startsWith(QStringLiteral("Konnte Ausgabe-Ordner ")));
    EXPECT_EQ(server.log().count(QStringLiteral("CONNECT")), connectsBefore);
    EXPECT_EQ(server.messageNames().size(), 1);
}

// RLIMIT_FSIZE caps every file at 100000 bytes, so the 200000-byte body cannot be written.
TEST(Mail, StoringErrorShowsOneBoxAndStops)
{
    // The second mail is larger than the process may write: a full disk, as root too.
    Pop3TestServer server({ mail("a@b.de", "klein"), mail("a@b.de", "gross", QByteArray(200000, 'x')),
        mail("a@b.de", "danach") });
    ASSERT_GT(server.port(), 0);
    QTemporaryDir out;
    Recorder r;
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so that writing past the limit fails with an error instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &limit);
    const QList<TMailLine> lines = TEMailRetrieval::run(requestFor(server, out.path()), r);
    // The limit and the handler are restored straight after the run, before any assertion can
    // return early and leave them set.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(lines.size(), 3) << r.protocolLines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.boxes,
        QStringList { QStringLiteral("Konnte Nachricht nicht speichern, ist der Datenträger voll?") });
    EXPECT_TRUE(lines[0].stored && lines[0].deleted) << r.protocolLines.join(QLatin1Char('|')).toStdString();
    // After the failed store the run stops: mail 3 is never fetched. Mail 1 is still deleted, and
    // the failed mail's line is marked with "~\t".
    EXPECT_FALSE(lines[1].stored || lines[1].deleted || lines[2].stored || lines[2].deleted);
    EXPECT_TRUE(lines[1].headerListLine().startsWith(QStringLiteral("~\t")));
    EXPECT_FALSE(server.log().contains(QStringLiteral("RETR 3")));
    EXPECT_EQ(
        server.messageNames(), (QStringList { QStringLiteral("m0002.eml"), QStringLiteral("m0003.eml") }));
    // No partial file of the large mail remains. Here the folder is empty, so the first index is
    // [0].
    EXPECT_EQ(filesIn(out.path()), QStringList { QStringLiteral("b.de[0].txt") });
}

TEST(Mail, HostileNamesStayInTheFolder)
{
    // Addresses aim at parent directories, absolute paths, a quoted "..", an escape sequence and
    // an empty To. Every one must end up as a file directly in the output folder.
    Pop3TestServer server({ mail("x@../../../../tmp/evil", "a"), mail("x@/etc/cron.d/job", "b"),
        mail("\"..\" <@..>", "c"), mail("x@\x1b[31mred", "d"), mail("", "e") });
    ASSERT_GT(server.port(), 0);
    QTemporaryDir parent;
    // "Mail" does not exist yet, so the run itself must create it. Afterwards the parent holds
    // nothing else.
    const QString out = parent.filePath(QStringLiteral("Mail"));
    Recorder r;
    const QList<TMailLine> lines = TEMailRetrieval::run(requestFor(server, out), r);
    ASSERT_EQ(lines.size(), 5);
    for (const TMailLine &l : lines) {
        EXPECT_TRUE(l.stored) << l.number;
        EXPECT_EQ(QFileInfo(l.textFile).absolutePath(), QDir(out).absolutePath()) << l.textFile.toStdString();
        EXPECT_FALSE(QFileInfo(l.textFile).fileName().startsWith(QLatin1Char('.')))
            << l.textFile.toStdString();
    }
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Mail") });
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil[0].txt")));
}

TEST(Mail, TlsAndSecrets)
{
    QTemporaryDir certDir;
    // The test needs two paths. cert[0] is the CA file the client checks against, and both are
    // passed to the server.
    const QStringList cert = Pop3TestServer::makeCertificate(certDir.path());
    ASSERT_EQ(cert.size(), 2) << "openssl could not make a test certificate";
    // The '€' puts a non-ASCII character in the secret, and the check covers both the plain text
    // and its UTF-8 base64 form.
    const QString password = QStringLiteral("S3cr€t-pa55");
    const QStringList account { QStringLiteral("--password"), password };

    // STLS offered: TLS before the login, the certificate checked against the given CA.
    {
        Pop3TestServer server(
            { mail("a@b.de", "tls") }, QStringList { QStringLiteral("--stls"), cert[0], cert[1] } + account);
        ASSERT_GT(server.port(), 0);
        QTemporaryDir out;
        Recorder r;
        // deleteMails is false here, and tracing is on so that the whole conversation can be
        // searched for the password.
        TMailRetrievalRequest request = requestFor(server, out.path(), false);
        request.account.password = password;
        request.account.caFile = cert[0];
        request.traceOn = true;
        const QList<TMailLine> lines = TEMailRetrieval::run(request, r);
        ASSERT_EQ(lines.size(), 1) << (r.boxes + r.traceLines).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].stored) << r.boxes.join(QLatin1Char('|')).toStdString();
        const QStringList log = server.log();
        const qsizetype stls = log.indexOf(QStringLiteral("STLS")),
                        user = log.indexOf(QStringLiteral("USER user")),
                        pass = log.indexOf(QStringLiteral("PASS ***"));
        EXPECT_TRUE(stls > 0 && stls < user && user < pass) << log.join(QLatin1Char(' ')).toStdString();
        // Logging on: the whole conversation, but never the password.
        EXPECT_TRUE(r.traceLines.contains(QStringLiteral("> PASS ****")));
        const QString everything = r.traceLines.join(QLatin1Char('\n'))
            + r.protocolLines.join(QLatin1Char('\n')) + QString::fromUtf8(readFile(lines[0].textFile));
        EXPECT_FALSE(everything.contains(password));
        EXPECT_FALSE(everything.contains(QString::fromLatin1(password.toUtf8().toBase64())));
    }
    // An untrusted certificate: refused before the login is sent.
    {
        Pop3TestServer server(
            { mail("a@b.de", "tls") }, QStringList { QStringLiteral("--stls"), cert[0], cert[1] } + account);
        QTemporaryDir out;
        Recorder r;
        // No caFile is set, so the self-made certificate is not trusted. The run must stop after
        // STLS with one box, no USER or PASS, and the message still on the server.
        TMailRetrievalRequest request = requestFor(server, out.path());
        request.account.password = password;
        request.traceOn = true;
        EXPECT_TRUE(TEMailRetrieval::run(request, r).isEmpty());
        EXPECT_EQ(r.boxes.size(), 1);
        const QString log = server.log().join(QLatin1Char(' '));
        EXPECT_TRUE(log.contains(QStringLiteral("STLS")));
        EXPECT_FALSE(log.contains(QStringLiteral("USER")) || log.contains(QStringLiteral("PASS")));
        EXPECT_FALSE((r.traceLines + r.boxes + r.protocolLines).join(QLatin1Char('\n')).contains(password));
        EXPECT_EQ(server.messageNames().size(), 1);
    }
    // Implicit TLS for "pop3s://" (and port 995).
    {
        Pop3TestServer server({ mail("a@b.de", "tls") },
            QStringList { QStringLiteral("--implicit-tls"), cert[0], cert[1] } + account);
        QTemporaryDir out;
        Recorder r;
        TMailRetrievalRequest request = requestFor(server, out.path());
        request.account.host = QStringLiteral("pop3s://localhost");
        request.account.password = password;
        request.account.caFile = cert[0];
        const QList<TMailLine> lines = TEMailRetrieval::run(request, r);
        ASSERT_EQ(lines.size(), 1) << r.boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines[0].deleted);
        EXPECT_FALSE(server.log().contains(QStringLiteral("STLS")));
        EXPECT_TRUE(server.messageNames().isEmpty());
    }
}
