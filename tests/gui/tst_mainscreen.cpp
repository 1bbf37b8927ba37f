/*
 * Runs the main window end to end with an open project. A test engine database is written whose
 * submit addresses either point at a local HTTP server or can only be reached through a proxy, and
 * a project with a web folder and URLs is saved. runEngines then selects engines, starts the
 * submission from the result page and waits until the run ends. The first test checks the result
 * page, the panels and the toolbar after a run. The second sends the run through a proxy on a
 * closed port and reads the HTML report in the help viewer. Sounds are silenced through
 * SoundPlayer's hook, and the viewer and browser openers are swapped around the report and put
 * back afterwards.
 */
#include "EnginePagesSupport.h"
#include "core/HttpTestServer.h"

#include "common/gui/HelpWindow.h"
#include "common/gui/WebBrowser.h"
#include "engines/SoundPlayer.h"
#include "engines/SubmitReport.h"
#include "engines/gui/SubmitResultPage.h"
#include "shell/gui/EditFilesUnit.h"
#include "projects/ProjectClass.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include <QDir>
#include <QLabel>
#include <QToolBar>
#include <QLineEdit>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace EnginePagesSupport;

// The main window with an open project after a finished run, all panels up.
// With VELMARA_SCREENSHOT_DIR set it also saves the picture there
// (tests/screenshot.sh runs it under Xvfb).
class TestMainScreen : public QObject
{
    Q_OBJECT

    // Selects the engines on the result page and runs them to the end.
    static void runEngines(TMain &main, std::initializer_list<const char *> names)
    {
        TEditFilesForm *editor = main.editor();
        for (const char *name : names) {
            // If the lookup yields no entry, QVERIFY returns from this helper only, which is why
            // callers check currentTestFailed() afterwards.
            TEngineEntry *e = main.Engines->AutoEntry(main.Engines->IndexOfAuto(QLatin1String(name)));
            QVERIFY(e);
            e->Selected = true;
            // Category 0 is the first in each engine's list.
            e->CategoryIndex = 0;
        }
        // The editor's lists take up the changed selections before the run starts.
        editor->refreshLists();
        editor->pages()->setCurrentWidget(editor->resultPage());
        editor->StartSubmit();
        // Polls for up to 60 s; QTRY keeps the event loop running, and the submission proceeds in
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->runActive(), 60000);
    }

private Q_SLOTS:
    // Four engines are selected: three get status 200 from the local server and the catalogue gets
    // 500, and the run still ends with four result lines. The fifth entry has no address and is
    // never selected.
    void projectAfterARun()
    {
        HttpTestServer server;
        QVERIFY(server.ok());
        QTemporaryDir data;
        const auto url = [&server](const char *path) { return server.url(QLatin1String(path)); };
        QVERIFY(writeDatabase(data.path(),
                              {
                                  {QStringLiteral("IndexNow"), 19, -1, 99, {}, false, QStringLiteral("Meldet neue Seiten sofort."), url("/status/200")},
                                  {QStringLiteral("Bing"), 19, -2, 99, {}, false, QStringLiteral("IndexNow-Endpunkt von Bing."), url("/status/200")},
                                  {QStringLiteral("Katalog"), 0, 0, 0, {QStringLiteral("Computer [c]")}, false, QStringLiteral("Webkatalog."), url("/status/500")},
                                  {QStringLiteral("Yandex"), 19, -3, 99, {}, false, QStringLiteral("IndexNow-Endpunkt von Yandex."), url("/status/200")},
                                  {QStringLiteral("Search Console"), 0, 0, 99, {}, true, QStringLiteral("Sitemap von Hand einreichen.")},
                              },
                              QStringLiteral("12152026")));
        // Points the settings at the data folder with the database; this must happen before TMain
        // is created and reads them.
        settleSettings(data.path());

        const QString site = data.filePath(QStringLiteral("site"));
        // Four pages, one of them in a subfolder and one with .htm, give the web folder something
        // to list.
        QDir().mkpath(site + QStringLiteral("/blog"));
        for (const char *page : {"index.html", "kontakt.html", "impressum.htm", "blog/eintrag.html"}) {
            QFile f(site + QLatin1Char('/') + QLatin1String(page));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><head><title>Seite</title></head><body></body></html>");
        }
        TProjectSettings record;
        // The record is cleared before the fields are set, so no earlier values remain in it.
        TProject::clearRecord(record);
        setFieldText(record.ProjectName, QStringLiteral("Bäckerei Müller"));
        setFieldText(record.WebFolder, site);
        for (const char *u : {"http://baeckerei-mueller.example/", "http://baeckerei-mueller.example/torten.html"}) {
            TProjectURL entry;
            setFieldText(entry.URL, QLatin1String(u));
            entry.StartPageInURL = 1;
            record.URLs.append(entry);
        }
        const QString path = data.filePath(QStringLiteral("Baeckerei.vlp"));
        record.setProjectFilePath(path);
        TProject saver;
        QVERIFY(saver.SaveProject(record));

        // An empty hook keeps the run from playing sounds.
        SoundPlayer::setHook([](const QString &) {});
        TMain main({});
        QVERIFY(!main.loadFailed());
        main.Settings->InternetSettings.Timeout = 20;
        main.resize(1100, 720);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.OpenProjectFile(path, false));
        // The folder is read in the background, and the checks below need it finished.
        QTRY_VERIFY_WITH_TIMEOUT(!main.folderWindow()->busy(), 10000);

        TEditFilesForm *editor = main.editor();
        QVERIFY(editor);
        runEngines(main, { "IndexNow", "Bing", "Katalog", "Yandex" });
        // A failure inside runEngines only returned from the helper, so the test stops here.
        if (QTest::currentTestFailed())
            return;

        // One result line per selected engine, whatever HTTP status each one received.
        QCOMPARE(editor->resultPage()->progressEdit()->text(), QStringLiteral("Eintragung abgeschlossen!"));
        QCOMPARE(editor->resultPage()->resultLineCount(), 4);
        QVERIFY(main.folderWindow()->isVisible());
        QVERIFY(main.folderWindow()->width() > 100);
        // The editor is the central widget, with the folder window beside it at more than 100
        // pixels wide.
        QVERIFY(main.centralWidget() == editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("Bereit."));
        QVERIFY(main.mainToolBar()->isVisible() && main.mainToolBar()->isEnabled());

        const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            // The short wait lets pending paints finish before the grab.
            QTest::qWait(200);
            QVERIFY(main.grab().save(dir + QStringLiteral("/project-after-run.png")));
        }
        // The editor's change marks are dropped before close(), so the window closes with no
        // pending changes.
        editor->dropChangeMarks();
        main.close();
    }

    // A run through a proxy that refuses: the report, shown in the help viewer
    // for want of a browser, gives the German reason beside the status.
    void reportOfARefusingProxy()
    {
        // The probe's scope ends right away, which closes the listener; the port is then free and
        // connections to it are refused. It becomes the proxy port.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        QTemporaryDir data;
        // Both engines submit to hosts that only the proxy could reach, so with the proxy
        // refusing, each submission fails.
        QVERIFY(writeDatabase(data.path(),
                              {
                                  {QStringLiteral("Katalog"), 0, 0, 0, {QStringLiteral("Computer [c]")}, false,
                                   QStringLiteral("Webkatalog."), QStringLiteral("http://katalog.example/add?url=<URL>")},
                                  {QStringLiteral("Spider"), 19, 0, 99, {}, false, QStringLiteral("Suchmaschine."),
                                   QStringLiteral("http://spider.example/add?url=<URL>")},
                              },
                              QStringLiteral("12152026")));
        settleSettings(data.path());
        TProjectSettings record;
        TProject::clearRecord(record);
        setFieldText(record.ProjectName, QStringLiteral("Bäckerei Müller"));
        QDir().mkpath(data.filePath(QStringLiteral("site")));
        setFieldText(record.WebFolder, data.filePath(QStringLiteral("site")));
        TProjectURL entry;
        setFieldText(entry.URL, QStringLiteral("http://baeckerei-mueller.example/"));
        record.URLs.append(entry);
        const QString path = data.filePath(QStringLiteral("Baeckerei.vlp"));
        record.setProjectFilePath(path);
        QVERIFY(TProject().SaveProject(record));

        SoundPlayer::setHook([](const QString &) {});
        // The report viewer opener is set to the local page opener, and the browser opener is made
        // to fail. The previous openers are kept so they can be put back at the end.
        const TViewerOpener previousViewer = setViewerOpener(&WebBrowser::openLocalPage);
        const WebBrowser::TOpener previousBrowser = WebBrowser::setOpener([](const QUrl &) { return false; });
        TMain main({});
        main.Settings->InternetSettings.Timeout = 20;
        // The proxy is switched on at closedPort, where nothing listens.
        main.Settings->InternetSettings.UserProxy = true;
        main.Settings->InternetSettings.ProxyServer = QStringLiteral("127.0.0.1");
        main.Settings->InternetSettings.ProxyPort = closedPort;
        // Reports are written inside the temporary folder.
        main.Settings->ReportSettings.ReportDirectory = data.filePath(QStringLiteral("reports"));
        main.resize(1100, 720);
        main.show();
        QVERIFY(main.OpenProjectFile(path, false));
        QTRY_VERIFY_WITH_TIMEOUT(!main.folderWindow()->busy(), 10000);
        TEditFilesForm *editor = main.editor();
        QVERIFY(editor);
        runEngines(main, { "Katalog", "Spider" });
        if (QTest::currentTestFailed())
            return;

        // The handler must be in place before trigger(), since the question about the report type
        // is modal.
        GuiTestSupport::onNextModal<QDialog>([](QDialog *dlg) { dlg->accept(); }); // the report type: HTML
        main.mnuShowReport->trigger();
        HelpWindow *viewer = HelpWindow::instance();
        QVERIFY(viewer && viewer->isVisible());
        // The report opens in the help viewer as report.htm.
        QCOMPARE(viewer->currentPage(), QStringLiteral("report.htm"));
        const QString shown = viewer->findChild<QTextBrowser *>()->toPlainText();
        // The page is CP1252: the dash between status and reason comes through.
        const QString reason = QStringLiteral("Not Found – Proxy antwortet nicht (127.0.0.1:%1)").arg(closedPort);
        // simplified() joins the wrapped lines and collapses space runs, so the reason is found as
        // one line.
        QVERIFY2(shown.simplified().contains(reason), qPrintable(shown));
        // The engine names on the navy title bars are white, as in a browser.
        QTextCursor name = viewer->findChild<QTextBrowser *>()->document()->find(QStringLiteral("Katalog"));
        QVERIFY(!name.isNull());
        QCOMPARE(name.charFormat().foreground().color(), QColor(Qt::white));
        const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            viewer->resize(900, 640);
            QTest::qWait(200);
            QVERIFY(viewer->grab().save(dir + QStringLiteral("/refusing-proxy-report.png")));
        }
        // The help windows are closed and both openers restored before the main window closes.
        HelpWindow::closeAll();
        WebBrowser::setOpener(previousBrowser);
        setViewerOpener(previousViewer);
        editor->dropChangeMarks();
        main.close();
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file.
VELMARA_GUI_TEST_MAIN(TestMainScreen)

#include "tst_mainscreen.moc"
