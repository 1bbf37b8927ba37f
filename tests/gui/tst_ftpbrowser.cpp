// The FTP folder browser against pyftpdlib: every button, refused names, a
// hostile listing, a wrong password and a server without passive mode.
#include "FtpTestServer.h"
#include "GuiTestSupport.h"

#include "projects/ProjectSettings.h"
#include "services/gui/FTPBrowserDlgUnit.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace GuiTestSupport;

// Each test starts its own FtpTestServer, and since the dialog talks to the server asynchronously,
// every action is followed by settle before anything is checked.
class TestFtpBrowser : public QObject
{
    Q_OBJECT

private:
    // Password and passive mode default to values that work, so each test changes only what it
    // probes.
    static TFTPSettings settings(
        const FtpTestServer &server, const QString &password = QStringLiteral("secret"), bool passive = true)
    {
        TFTPSettings s;
        s.Server = server.server();
        s.UserName = QStringLiteral("user");
        s.Password = password;
        s.Passive = passive;
        return s;
    }
    // Gives one "name:type" string per top-level row in dialog order, so a single comparison
    // checks both the order and the types.
    static QStringList rows(const TFTPBrowserDlg &dlg)
    {
        QStringList out;
        for (int i = 0; i < dlg.list()->topLevelItemCount(); ++i)
            out << dlg.list()->topLevelItem(i)->text(0) + QLatin1Char(':')
                    + dlg.list()->topLevelItem(i)->text(1);
        return out;
    }
    static void select(TFTPBrowserDlg &dlg, const QString &name)
    {
        // Exact match against the first column's text.
        const QList<QTreeWidgetItem *> items = dlg.list()->findItems(name, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(name));
        dlg.list()->setCurrentItem(items.first());
    }
    // Waits up to ten seconds for the dialog's server work to finish.
    static void settle(TFTPBrowserDlg &dlg) { QTRY_VERIFY_WITH_TIMEOUT(!dlg.busy(), 10000); }

private Q_SLOTS:
    void init() { resetMsgBoxes(); }

    void browsesCreatesAndRemovesFolders()
    {
        FtpTestServer server;
        QVERIFY2(server.start(), "python3-pyftpdlib is needed");
        QVERIFY(QDir().mkpath(server.local(QStringLiteral("/site/sub"))));
        QVERIFY(QDir().mkpath(server.local(QStringLiteral("/site/Alt"))));
        // An empty file, so the listing holds a file next to the folders.
        QFile f(server.local(QStringLiteral("/site/index.html")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        TFTPBrowserDlg dlg(settings(server), QStringLiteral("/site"));
        dlg.show();
        settle(dlg);
        QCOMPARE(dlg.folderEdit()->text(), QStringLiteral("/site"));
        // Folders come before files.
        QCOMPARE(rows(dlg), (QStringList { "Alt:Directory", "sub:Directory", "index.html:File" }));
        if (const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR"); !dir.isEmpty())
            QVERIFY(dlg.grab().save(dir + QStringLiteral("/ftp-browser.png")));
        select(dlg, QStringLiteral("index.html"));
        // With a file selected, the buttons for opening and removing a folder are disabled.
        QVERIFY(!dlg.button("OpenDirBtn")->isEnabled());
        QVERIFY(!dlg.button("RMDirBtn")->isEnabled());

        // Enter opens the selected folder, Backspace goes up.
        select(dlg, QStringLiteral("sub"));
        QVERIFY(dlg.button("OpenDirBtn")->isEnabled());
        QTest::keyClick(dlg.list(), Qt::Key_Return);
        settle(dlg);
        QCOMPARE(dlg.folderEdit()->text(), QStringLiteral("/site/sub"));
        QTest::keyClick(dlg.list(), Qt::Key_Backspace);
        settle(dlg);
        QCOMPARE(dlg.folderEdit()->text(), QStringLiteral("/site"));

        // A new folder loses its blanks; separators and dot names are refused; blanks only make nothing.
        dlg.askFolderName = [](bool *ok) {
            *ok = true;
            return QStringLiteral(" ne u ");
        };
        QTest::mouseClick(dlg.button("NewDirBtn"), Qt::LeftButton);
        settle(dlg);
        QVERIFY(QFileInfo(server.local(QStringLiteral("/site/neu"))).isDir());
        QVERIFY(rows(dlg).contains(QStringLiteral("neu:Directory")));
        // A slash, a dot name and a tab each have to end in the error box.
        for (const QString &bad : { QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("a\tb") }) {
            dlg.askFolderName = [bad](bool *ok) {
                *ok = true;
                return bad;
            };
            dlg.makeFolder();
            settle(dlg);
            QVERIFY(msgBoxes().shown.last().text.startsWith(
                QStringLiteral("Fehler beim Erstellen des FTP-Verzeichnisses: ")));
        }
        // The box count is taken here, so the blanks-only case can show that it adds no box.
        const int boxes = int(msgBoxes().shown.size());
        dlg.askFolderName = [](bool *ok) {
            *ok = true;
            return QStringLiteral("   ");
        };
        dlg.makeFolder();
        QCOMPARE(msgBoxes().shown.size(), boxes);
        // Three folders: Alt, sub and neu, and none from the refused names.
        QCOMPARE(
            QDir(server.local(QStringLiteral("/site"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
            3);

        // "Verzeichnis löschen" asks first; Del does the same.
        select(dlg, QStringLiteral("neu"));
        // The first queued answer is mrNo, so the Del key leaves the folder in place.
        msgBoxes().answers = { mrNo };
        QTest::keyClick(dlg.list(), Qt::Key_Delete);
        QVERIFY(QFileInfo(server.local(QStringLiteral("/site/neu"))).isDir());
        msgBoxes().answers = { mrYes };
        QTest::mouseClick(dlg.button("RMDirBtn"), Qt::LeftButton);
        settle(dlg);
        QVERIFY(!QFileInfo::exists(server.local(QStringLiteral("/site/neu"))));
        QVERIFY(!rows(dlg).contains(QStringLiteral("neu:Directory")));

        QTest::mouseClick(dlg.button("CloseBtn"), Qt::LeftButton);
        // Closing returns the folder shown at that moment.
        QCOMPARE(dlg.chosenFolder(), QStringLiteral("/site"));
    }

    void hostileListingShowsOnlyAcceptableNames()
    {
        QTemporaryDir dir;
        const QString listing = dir.filePath(QStringLiteral("listing.txt"));
        QFile f(listing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A parent entry, a name with a slash, a name with a control byte, a link, a plain folder
        // and an unparseable line. Only the plain folder and the link survive, and the folder
        // comes first.
        f.write("drwxr-xr-x 2 u g 4096 Jan 01 10:00 ..\r\n"
                "drwxr-xr-x 2 u g 4096 Jan 01 10:00 a/b\r\n"
                "-rw-r--r-- 1 u g 10 Jan 01 10:00 bad\x01name\r\n"
                "lrwxrwxrwx 1 u g 10 Jan 01 10:00 link -> /etc\r\n"
                "drwxr-xr-x 2 u g 4096 Jan 01 10:00 ok\r\n"
                "garbage line\r\n");
        f.close();
        FtpTestServer server;
        // The server is started with this file as its folder listing.
        QVERIFY(server.start({ QStringLiteral("--listing"), listing }));
        TFTPBrowserDlg dlg(settings(server), QString());
        dlg.show();
        settle(dlg);
        QCOMPARE(rows(dlg), (QStringList { "ok:Directory", "link:Symbolic link" }));
    }

    void wrongPasswordKeepsTheStartFolder()
    {
        FtpTestServer server;
        QVERIFY(server.start());
        TFTPBrowserDlg dlg(settings(server, QStringLiteral("falsch")), QStringLiteral("/start"));
        dlg.show();
        settle(dlg);
        QVERIFY(msgBoxes().shown.last().text.startsWith(QStringLiteral("Fehler beim FTP-Zugriff: ")));
        // After the login fails, the folder field shows "ERROR" and the list and the new-folder
        // button are disabled, yet closing still returns the start folder.
        QCOMPARE(dlg.folderEdit()->text(), QStringLiteral("ERROR"));
        QVERIFY(!dlg.list()->isEnabled());
        QVERIFY(!dlg.button("NewDirBtn")->isEnabled());
        QTest::mouseClick(dlg.button("CloseBtn"), Qt::LeftButton);
        QCOMPARE(dlg.chosenFolder(), QStringLiteral("/start"));
    }

    void serverWithoutPassiveModeNeedsActive()
    {
        FtpTestServer server;
        QVERIFY(server.start({ QStringLiteral("--no-pasv") }));
        {
            // Passive mode against a server that refuses it fails. The inner scope destroys this
            // dialog before the second one is made.
            TFTPBrowserDlg dlg(settings(server, QStringLiteral("secret"), true), QString());
            dlg.show();
            settle(dlg);
            QCOMPARE(dlg.folderEdit()->text(), QStringLiteral("ERROR"));
        }
        TFTPBrowserDlg dlg(settings(server, QStringLiteral("secret"), false), QString());
        dlg.show();
        settle(dlg);
        // Active mode gets through and, with no start folder, lands on "/".
        QCOMPARE(dlg.folderEdit()->text(), QStringLiteral("/"));
    }

    void closingWhileBusyLeavesNoHangingWork()
    {
        FtpTestServer server;
        QVERIFY(server.start());
        auto *dlg = new TFTPBrowserDlg(settings(server), QString());
        dlg->show();
        // Deleted right after showing, while still busy. The wait gives any leftover work the time
        // to crash or hang the run.
        QVERIFY(dlg->busy());
        delete dlg; // the worker ends on its own
        QTest::qWait(500);
    }
};

VELMARA_GUI_TEST_MAIN(TestFtpBrowser)
#include "tst_ftpbrowser.moc"
