/*
 * Drives the mail retrieval dialog, the password dialog and the error report dialog through real
 * widgets, with a local POP3 or HTTP test server on the other end, or a port that was bound and
 * released again so that the connection fails. Message boxes go through the support library's
 * msgBoxes() record: answers are taken from it and every requested box is kept in shown. init
 * resets that record before each test, and boxTexts reads it back in order. The retrieval tests
 * either build a request by hand or go through a saved project and the main window's fetch
 * command. They then wait on retrievalFinished and check the protocol text, the files written and
 * what is left on the server.
 */
#include "GuiTestSupport.h"
#include "ProjectTestSupport.h"
#include "core/HttpTestServer.h"
#include "core/Pop3TestServer.h"

#include "engines/gui/SubmitResultPage.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "services/gui/EMailClientDlg.h"
#include "services/gui/PasswordDlg.h"
#include "services/gui/SendErrorReportDlg.h"
#include "shell/gui/EditFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include "common/SettingsLocation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QToolButton>
#include <QtTest>

using namespace GuiTestSupport;

// The mail retrieval's dialogs, the error report dialog and their commands
// on real widgets, against local servers.
class TestMail : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Builds a minimal mail with CRLF line ends, where the empty line separates the headers from
    // the one-line body. The stored files are later named after the To address's domain, as the
    // checks for example.com[0].txt show.
    static QByteArray mail(const QByteArray &to, const QByteArray &subject)
    {
        return "From: robot@engine.example\r\nTo: " + to + "\r\nSubject: " + subject
            + "\r\n\r\nBitte bestaetigen.\r\n";
    }

    // Saves only when VELMARA_SCREENSHOT_DIR is set and non-empty, so ordinary runs write no
    // pictures. A failed save fails the test through QVERIFY, which returns from this helper only
    // and not from the caller.
    static void shoot(QWidget &w, const char *name)
    {
        if (const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(w.grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
    }

    // Gives the text of every box requested since the last resetMsgBoxes, in the order they came,
    // so a test can compare the whole sequence at once.
    static QStringList boxTexts()
    {
        QStringList texts;
        for (const TMsgBoxRequest &r : msgBoxes().shown)
            texts << r.text;
        return texts;
    }

    // Points the account at the given local POP3 server; the port goes in as text. deleteMails is
    // set, so after a full run the server must hold no messages, which is checked with
    // messageNames().isEmpty().
    TMailRetrievalRequest request(const Pop3TestServer &server, const QString &folder)
    {
        TMailRetrievalRequest r;
        r.account.host = QStringLiteral("127.0.0.1");
        r.account.port = QString::number(server.port());
        r.account.user = QStringLiteral("user");
        r.account.password = QStringLiteral("secret");
        r.deleteMails = true;
        r.outputFolder = folder;
        return r;
    }

private Q_SLOTS:
    // Runs before every test slot, so each test starts from the returning-user settings and
    // boxTexts sees only its own boxes.
    void init()
    {
        settleReturningUser();
        resetMsgBoxes();
    }

    // The OK button follows the edit's text: it is off while the text is empty, on after typing
    // and off again after clear(). Return in the edit accepts the dialog, and password() still
    // gives the typed text afterwards.
    void passwordDialog()
    {
        TPasswordDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Kennworteingabe"));
        QCOMPARE(dlg.passwordEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(!dlg.okButton()->isEnabled());
        QTest::keyClicks(dlg.passwordEdit(), QStringLiteral("geheim"));
        QVERIFY(dlg.okButton()->isEnabled());
        shoot(dlg, "password-dialog.png");
        QTest::keyClick(dlg.passwordEdit(), Qt::Key_Return);
        // The dialog was shown, not exec'd, so accepting it only sets result(), which is read
        // here.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.password(), QStringLiteral("geheim"));
        dlg.passwordEdit()->clear();
        QVERIFY(!dlg.okButton()->isEnabled());
    }

    // Shows that the retrieval leaves the GUI thread free and cannot be closed while it runs. The
    // server delays each answer by 0.15 s, a 50 ms timer counts meanwhile, and both close() and
    // Escape during the run leave the dialog visible.
    void retrievalKeepsTheWindowAliveAndCannotBeClosed()
    {
        // Every answer is delayed, so the retrieval takes a while.
        Pop3TestServer server({ mail("info@example.com", "eins"), mail("info@example.com", "zwei") },
            { QStringLiteral("--delay"), QStringLiteral("0.15") });
        // The server has to report a listening port before request() builds the account from it.
        QVERIFY(server.port() > 0);
        // This nested folder does not exist yet; the retrieval creates it, since the file checks
        // at the end find the mails there.
        const QString out = m_dir.filePath(QStringLiteral("Report/Projekt/Mail"));
        TEMailClientDlg dlg(request(server, out));
        // The spy is attached before show(), because showing is what starts the retrieval here,
        // while the connection test below calls start() without showing.
        QSignalSpy finished(&dlg, &TEMailClientDlg::retrievalFinished);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Right after showing, the protocol holds only the opening line and the close button is
        // off.
        QCOMPARE(dlg.protocolBox()->toPlainText(), QStringLiteral("Initialisierung..."));
        QVERIFY(!dlg.closeButton()->isEnabled());

        // The GUI thread keeps running: a timer ticks while the mails come in.
        int ticks = 0;
        // ticks >= 10 needs about 500 ms of event processing at one tick per 50 ms. The delayed
        // POP3 dialogue lasts longer than that, while a retrieval that blocked the event loop
        // would leave the count near zero.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        // Waiting for running() makes sure the close attempts below reach the dialog while the
        // retrieval is active.
        QVERIFY(QTest::qWaitFor([&dlg] { return dlg.running(); }, 5000));
        // Both a direct close and Escape, which QDialog would otherwise turn into reject(), must
        // be refused during the run.
        dlg.close();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        // wait() spins the event loop, so the ticker keeps counting until the end signal arrives.
        QVERIFY(finished.wait(30000));
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));

        const QString protocol = dlg.protocolBox()->toPlainText();
        // The protocol counts the marked messages and logs each deletion. It must end with the
        // closing line, so nothing may be appended after the connection is closed.
        QVERIFY(protocol.contains(QStringLiteral("Es wurden 2 Nachrichten für den Empfang markiert.")));
        QVERIFY(protocol.contains(QStringLiteral("Nachricht 1 wurde gelöscht.")));
        QVERIFY(protocol.endsWith(QStringLiteral("Schließe Verbindung zum POP3-Server.")));
        // A successful run raises exactly one box, the end notice.
        QCOMPARE(boxTexts(), QStringList { QStringLiteral("Die Abholung der E-Mail wurde beendet!") });
        // The progress bar ends at the number of retrieved messages, 2 here.
        QCOMPARE(dlg.progressBar()->value(), 2);
        // Names are the recipient's domain with a zero-based index in brackets: the two mails give
        // [0] and [1].
        QVERIFY(QFile::exists(out + QStringLiteral("/example.com[0].txt")));
        QVERIFY(QFile::exists(out + QStringLiteral("/example.com[1].txt")));
        QVERIFY(server.messageNames().isEmpty());
        // The close button works only after the end, and a click on it hides the dialog.
        QVERIFY(dlg.closeButton()->isEnabled());
        shoot(dlg, "mail-client.png");
        QTest::mouseClick(dlg.closeButton(), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
    }

    // The connection must fail, and the error box must come before the end notice; both appear
    // even though the dialog is never shown.
    void connectionErrorBoxComesBeforeTheEnd()
    {
        // Port 0 lets the system pick a free port. Closing the probe again leaves that port
        // without a listener, so connecting to it fails at once.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // Built by hand because there is no test server to pass to request(), so deleteMails keeps
        // its default.
        TMailRetrievalRequest r;
        r.account.host = QStringLiteral("127.0.0.1");
        r.account.port = QString::number(port);
        r.account.user = QStringLiteral("user");
        r.account.password = QStringLiteral("secret");
        r.outputFolder = m_dir.filePath(QStringLiteral("closed"));
        TEMailClientDlg dlg(r);
        QSignalSpy finished(&dlg, &TEMailClientDlg::retrievalFinished);
        // start() runs the retrieval on the hidden dialog.
        dlg.start();
        QVERIFY(finished.wait(30000));
        const QStringList texts = boxTexts();
        QCOMPARE(texts.size(), 2);
        // The text is a fixed lead-in, two CRs and "Fehler: " followed by the socket's own
        // message, which varies, so only the prefix is compared.
        QVERIFY(texts[0].startsWith(QStringLiteral("Fehler beim Herstellen der Verbindung.\r\rFehler: ")));
        QCOMPARE(texts[1], QStringLiteral("Die Abholung der E-Mail wurde beendet!"));
    }

    // Goes the whole way through the main window: a saved project's POP3 account, the fetch
    // command, the password dialog and the retrieval dialog.
    void fetchMailCommand()
    {
        Pop3TestServer server({ mail("info@example.com", "eins") });
        QVERIFY(server.port() > 0);
        const QString path = makeLocalProject(m_dir, QStringLiteral("Postfach"));
        {
            TProjectSettings record;
            record.setProjectFilePath(path);
            QVERIFY(TProject::readProjectFile(record));
            record.POP3.HostName = QStringLiteral("127.0.0.1");
            record.POP3.Port = QString::number(server.port());
            record.POP3.Username = QStringLiteral("user");
            record.POP3.DeleteMails = false;
            QVERIFY(TProject().SaveProject(record));
        }
        // The mails go to the report directory, then the project name, then Mail, as the later
        // check for Berichte/Postfach/Mail shows. sync() writes the value out before TMain is
        // created and reads it.
        QSettings s = SettingsLocation::open();
        s.setValue(
            QStringLiteral("Report Settings/ReportDirectory"), m_dir.filePath(QStringLiteral("Berichte")));
        s.sync();

        TMain main({});
        main.show();
        QVERIFY(main.mnuFetchMail->isVisible());
        // With no project open, the fetch command is visible but disabled.
        QVERIFY(!main.mnuFetchMail->isEnabled());
        QVERIFY(main.OpenProjectFile(path, false));
        // The project folder is read in the background, and the command is enabled only once that
        // has finished.
        QVERIFY(QTest::qWaitFor([&main] { return !main.folderWindow()->busy(); }, 10000));
        QVERIFY(main.mnuFetchMail->isEnabled());

        // Without a password nothing is fetched.
        onNextModal<TPasswordDlg>([](TPasswordDlg *dlg) { dlg->reject(); });
        main.mnuFetchMail->trigger();
        // Rejecting the password dialog gives one notice and no connection at all, so the server
        // log has no CONNECT entry.
        QCOMPARE(boxTexts(),
            QStringList { QStringLiteral("Ohne Kennwort kann Velmara Ihre E-Mails nicht abholen!") });
        QVERIFY(!server.log().contains(QStringLiteral("CONNECT")));

        resetMsgBoxes();
        bool closed = false;
        // The handlers nest: the password handler registers the one for the retrieval dialog,
        // which only opens after OK. The inner handler waits up to 30 s for the end, records
        // whether it came and closes the dialog, which lets trigger() return.
        onNextModal<TPasswordDlg>([&closed](TPasswordDlg *dlg) {
            QTest::keyClicks(dlg->passwordEdit(), QStringLiteral("secret"));
            QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
            onNextModal<TEMailClientDlg>([&closed](TEMailClientDlg *mail) {
                QTest::qWaitFor([mail] { return mail->finished(); }, 30000);
                closed = mail->finished();
                mail->closeButton()->click();
            });
        });
        main.mnuFetchMail->trigger();
        // closed is true only if the retrieval had finished before the close button was clicked.
        QVERIFY(closed);
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("Berichte/Postfach/Mail/example.com[0].txt"))));
        QCOMPARE(server.messageNames().size(), 1); // the project keeps its mails on the server
        // Closing the project leaves the main window without an open project before it is
        // destroyed.
        main.CloseProject();
    }

    // Posts a report to the local HTTP server. While the post runs, the dialog must stay
    // responsive but locked: both buttons off, the status label shown and reject() ignored. After
    // the post two boxes come up, the server's answer is saved as an .htm file and given to
    // openFile, and the dialog closes as accepted.
    void errorReportPostsWithoutFreezing()
    {
        HttpTestServer http;
        QVERIFY(http.ok());
        TInternetSettings settings;
        settings.Timeout = 10;
        // The report server is the test server's base URL, given with an empty path.
        settings.ErrorReportServer = http.url(QString());
        const QString text
            = QStringLiteral("Fehlerreport der Suchmaschineneintragung\r\nSuchmaschine  : Alpha\r\n");
        TSendErrorReportDlg dlg(settings, QStringLiteral("ich@example.com"), text);
        QString opened;
        // openFile receives the path of the saved answer page; this hook records it and reports
        // success by returning true.
        dlg.openFile = [&opened](const QString &path) {
            opened = path;
            return true;
        };
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Fehlerreport verschicken"));
        QCOMPARE(dlg.emailEdit()->text(), QStringLiteral("ich@example.com"));
        // The status label stays hidden until a post starts.
        QVERIFY(!dlg.statusLabel()->isVisible());
        QTest::keyClicks(dlg.textBox(), QStringLiteral("Meine Notiz"));
        shoot(dlg, "error-report.png");

        msgBoxes().answers = { mrYes };
        QSignalSpy done(&dlg, &TSendErrorReportDlg::postFinished);
        QTest::mouseClick(dlg.sendButton(), Qt::LeftButton);
        // mouseClick returns while the post is still running, so posting() is already true:
        // sending does not block.
        QVERIFY(dlg.posting());
        QVERIFY(!dlg.sendButton()->isEnabled() && !dlg.cancelButton()->isEnabled());
        QVERIFY(dlg.statusLabel()->isVisible());
        // A reject during the post is ignored, and the dialog stays visible.
        dlg.reject();
        QVERIFY(dlg.isVisible());
        QVERIFY(done.wait(20000));
        // postFinished carries the success flag as its first argument.
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        const QStringList texts = boxTexts();
        QCOMPARE(texts.size(), 2);
        // Both boxes are compared by prefix, since their text goes on with variable parts such as
        // the file path.
        QVERIFY(texts[0].startsWith(QStringLiteral("Der Fehlerreport wurde abgeschickt.")));
        QVERIFY(texts[1].startsWith(QStringLiteral("Löschen Sie die Datei ")));
        // The answer is a temporary file whose name starts with htm and ends with .htm, and
        // exactly that path went to openFile.
        QCOMPARE(opened, dlg.answerFile());
        QVERIFY(QFileInfo(opened).fileName().startsWith(QStringLiteral("htm")));
        QVERIFY(opened.endsWith(QStringLiteral(".htm")));
        QFile answer(opened);
        QVERIFY(answer.open(QIODevice::ReadOnly));
        const QByteArray page = answer.readAll();
        // The answer page contains the posted form: the email value with its @ as typed, then the
        // text field, which begins with a CRLF. The page is printed if the check fails.
        QVERIFY2(page.contains("&email=ich@example.com&inhalt=\r\n"), page.constData());
        QVERIFY(page.contains("Meine Notiz"));
        QVERIFY(page.contains("Suchmaschine  : Alpha\r\n"));
        // The dialog leaves the answer file on disk, so the test removes it.
        answer.remove();
    }

    // A post to a port without a listener fails. postFinished reports false and the dialog stays
    // open with the edited text unchanged, both buttons on again and the status label hidden. One
    // box explains the failure, and no answer file is made.
    void failedPostKeepsTheText()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        TInternetSettings settings;
        settings.Timeout = 5;
        settings.ErrorReportServer = QStringLiteral("http://127.0.0.1:%1").arg(port);
        TSendErrorReportDlg dlg(settings, QString(), QStringLiteral("Bericht"));
        dlg.show();
        QTest::keyClicks(dlg.textBox(), QStringLiteral(" mit Zusatz"));
        const QString before = dlg.textBox()->toPlainText();
        QSignalSpy done(&dlg, &TSendErrorReportDlg::postFinished);
        // send() starts the post without a click.
        dlg.send();
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().first().toBool(), false);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.textBox()->toPlainText(), before);
        QVERIFY(dlg.sendButton()->isEnabled() && dlg.cancelButton()->isEnabled());
        QVERIFY(!dlg.statusLabel()->isVisible());
        QCOMPARE(boxTexts(),
            QStringList { QStringLiteral("Konnte Fehlerreport nicht abschicken, da die Verbindung zur "
                                         "Velmara-Webseite nicht hergestellt werden konnte!") });
        QVERIFY(dlg.answerFile().isEmpty());
    }

    // The tooltip keeps its line break before the last word.
    void errorReportButtonHint()
    {
        TSubmitResultPage page;
        QCOMPARE(page.errorReportAction()->toolTip(),
            QStringLiteral("Fehlerreport an das Velmara-Team\nschicken"));
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file.
VELMARA_GUI_TEST_MAIN(TestMail)
#include "tst_mail.moc"
