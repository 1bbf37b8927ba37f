/*
 * Tests the link checker dialog against a fixture site that LinkSite copies into a temporary
 * folder and serves. Off-site links point at a second server that must receive no request. Widgets
 * are found by their object names. Each scan is started with Return or the start button and
 * awaited through checker()->isBusy(). Row helpers translate between the checker's own row order
 * and the order the grid shows. init() clears the stored settings before every test, so options
 * that one test leaves remembered (anchors, page limit) cannot leak into the next.
 */
#include "GuiTestSupport.h"
#include "core/SiteServer.h"

#include "linkcheck/LinkChecker.h"
#include "linkcheck/gui/LinkCheckerDlgUnit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

using namespace GuiTestSupport;

namespace {

// The fixture site of tests/fixtures/linksite, served with its faults, its
// off-site links pointing at a second server that must see no request.
struct LinkSite
{
    // Member order matters: the off-site server is built before the constructor body, which writes
    // its URL into the copied files. The site server is created last, once every file is in place,
    // and is destroyed first.
    QTemporaryDir offRoot;
    SiteServer offSite { { QStringLiteral("--root"), offRoot.path() } };
    QTemporaryDir dir;
    std::unique_ptr<SiteServer> site;

    LinkSite()
    {
        const QString from = QStringLiteral(VELMARA_SOURCE_DIR "/tests/fixtures/linksite");
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The path relative to the fixture root is kept, e.g. "<fixture>/x/a.html" becomes
            // "<temp>/site/x/a.html".
            const QString target = folder() + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile in(file);
            in.open(QIODevice::ReadOnly);
            QByteArray bytes = in.readAll();
            // Every "@OFFSITE@" in a fixture file becomes the off-site server's base URL, so those
            // links lead to a host that logs any request.
            bytes.replace("@OFFSITE@", offSite.url(QString()).toUtf8());
            QFile out(target);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }
        QFile argsFile(folder() + QStringLiteral("/server_args"));
        argsFile.open(QIODevice::ReadOnly);
        QStringList args { QStringLiteral("--root"), folder() };
        // The fixture's server_args file holds extra server options as whitespace-separated words;
        // they follow "--root <folder>" on the command line.
        args += QString::fromUtf8(argsFile.readAll())
                    .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        site = std::make_unique<SiteServer>(args);
    }
    QString folder() const { return dir.path() + QStringLiteral("/site"); }
    QString url(const QString &path) const { return site->url(path); }
};

// RFC 4180 as a spreadsheet reads it.
QList<QStringList> parseCsv(const QString &text)
{
    // Handles quoted cells the spreadsheet way: a doubled quote inside quotes gives one quote, and
    // commas and line breaks inside quotes stay in the cell. '\r' outside quotes is dropped. A row
    // is stored only when its '\n' is read, e.g. "\"a\"\"b\",c\n" gives one row {a"b, c}.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                cell += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row.append(cell), cell.clear();
        } else if (c == QLatin1Char('\r')) {
        } else if (c == QLatin1Char('\n')) {
            row.append(cell), cell.clear();
            rows.append(row), row.clear();
        } else {
            cell += c;
        }
    }
    return rows;
}

// Stands in for the browser: registered as the handler for http, its open slot records each URL
// instead of launching anything.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class TestLinkChecker : public QObject
{
    Q_OBJECT

private:
    // Looks up a child widget by its object name; it returns null if no child of type T has that
    // name.
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QLatin1String(name));
    }

    // Returns the first index into the checker's own rows whose URL matches and, if status is
    // given, whose status matches too; it returns -1 when nothing matches. An empty status matches
    // any.
    static int rowOf(TLinkCheckerDlg &dlg, const QString &url, const QString &status = QString())
    {
        const auto &rows = dlg.checker()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).url == url && (status.isEmpty() || rows.at(i).status == status))
                return i;
        }
        return -1;
    }

    // shownRows() maps grid rows to checker rows, so the grid row is the position of sourceRow in
    // that list; a row hidden by the filter gives -1.
    static void selectRow(TLinkCheckerDlg &dlg, int sourceRow)
    {
        auto *grid = child<QTableView>(&dlg, "URLsGrid");
        const QList<int> shown = dlg.shownRows();
        grid->selectRow(int(shown.indexOf(sourceRow)));
    }

    // Return in the URL field must start the scan at once; the helper then waits up to 30 s for it
    // to end.
    static void scan(TLinkCheckerDlg &dlg, const QString &url)
    {
        auto *edit = child<QLineEdit>(&dlg, "URLEdit");
        edit->setText(url);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dlg.checker()->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.checker()->isBusy(), 30000);
    }

private slots:
    // Runs before each test function: the stored settings are wiped and the record of message
    // boxes is reset.
    void init()
    {
        QSettings s = SettingsLocation::open();
        s.clear();
        resetMsgBoxes();
    }

    void startFollowsTheUrlRule()
    {
        TLinkCheckerDlg dlg(nullptr, QStringLiteral("http://"));
        dlg.show();
        auto *start = child<QToolButton>(&dlg, "StartBtn");
        QVERIFY(!start->isEnabled());
        QVERIFY(!child<QToolButton>(&dlg, "StopBtn")->isEnabled());
        QTest::keyClick(child<QLineEdit>(&dlg, "URLEdit"), Qt::Key_X);
        QVERIFY(start->isEnabled());
        // Return with a too short URL starts nothing and closes nothing.
        child<QLineEdit>(&dlg, "URLEdit")->setText(QStringLiteral(" http:// "));
        QTest::keyClick(child<QLineEdit>(&dlg, "URLEdit"), Qt::Key_Return);
        QVERIFY(!dlg.checker()->isBusy());
        QVERIFY(dlg.isVisible());
    }

    void faultsFilterExportAndEditor()
    {
        LinkSite site;
        QVERIFY(site.site->port() > 0);
        TLinkCheckerDlg dlg(nullptr, QString(), site.url(QStringLiteral("/")), site.folder());
        // A 1 s timeout with no retries makes the slow page fail quickly, which is why
        // "/langsam.html" is among the expected errors.
        dlg.checker()->setTimeOut(1);
        dlg.checker()->setRetries(0);
        dlg.show();
        auto *edit = child<QLineEdit>(&dlg, "URLEdit");
        edit->setText(site.url(QStringLiteral("/")));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dlg.checker()->isBusy());
        // Neither the close button, the close box nor Esc closes a busy window.
        QVERIFY(!child<QPushButton>(&dlg, "CloseBtn")->isEnabled());
        // Both the close request and Esc are ignored while the scan runs.
        dlg.close();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QVERIFY(!edit->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.checker()->isBusy(), 30000);
        QVERIFY(child<QPushButton>(&dlg, "CloseBtn")->isEnabled());

        const auto &rows = dlg.checker()->rows();
        QStringList errors;
        for (const TLinkCheckRow &r : rows) {
            if (r.isError())
                errors.append(QUrl(r.url).path());
        }
        errors.sort();
        QCOMPARE(errors,
            (QStringList { "/belegt.html", "/fehlt.png", "/kaputt.html", "/langsam.html", "/schleife.html",
                "/umleitung404.html", "/weg.html" }));
        // The off-site server saw no request, so off-site links were not fetched.
        QVERIFY(site.offSite.requests().isEmpty());

        const QString shots = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            // Row 3 is selected only so that the picture shows a selection.
            child<QTableView>(&dlg, "URLsGrid")->selectRow(3);
            QTest::qWait(200);
            QVERIFY(dlg.grab().save(shots + QStringLiteral("/linkchecker.png")));
        }

        // "Nur Fehler anzeigen" shows the error rows alone.
        auto *grid = child<QTableView>(&dlg, "URLsGrid");
        QVERIFY(grid->model()->rowCount() > errors.size());
        child<QCheckBox>(&dlg, "ErrorsOnlyCB")->setChecked(true);
        // With the filter on, the grid holds the error rows alone, and each of them shows "Error"
        // in column 1.
        QCOMPARE(grid->model()->rowCount(), int(errors.size()));
        for (int i = 0; i < grid->model()->rowCount(); ++i)
            QCOMPARE(grid->model()->index(i, 1).data().toString(), QStringLiteral("Error"));

        // The tool tip says where the link is written.
        const int image = rowOf(dlg, site.url(QStringLiteral("/fehlt.png")), QStringLiteral("Error"));
        QVERIFY(image >= 0);
        selectRow(dlg, image);
        const QString tip = grid->currentIndex().siblingAtColumn(0).data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QStringLiteral("(Zeile 17): fehlt.png")), qPrintable(tip));

        // "Im Editor öffnen": the local file of the page with the link, at its line.
        QSignalSpy editor(&dlg, &TLinkCheckerDlg::openInEditor);
        auto *editorBtn = child<QPushButton>(&dlg, "EditorBtn");
        QVERIFY(editorBtn->isEnabled());
        editorBtn->click();
        QCOMPARE(editor.size(), 1);
        QCOMPARE(
            editor.first().at(0).toString(), QDir::cleanPath(site.folder() + QStringLiteral("/index.html")));
        QCOMPARE(editor.first().at(1).toInt(), 17);

        // Both exports hold the rows shown and read back.
        QTemporaryDir out;
        for (const QString name : { QStringLiteral("links.json"), QStringLiteral("links.csv") }) {
            const QString path = out.filePath(name);
            // The file dialog is replaced by a lambda returning the path; the export format
            // follows the file name's extension. The error filter is still on, so each export
            // holds only error rows.
            dlg.chooseExportFile = [path](QWidget *) { return path; };
            child<QPushButton>(&dlg, "ExportBtn")->click();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QStringList urls;
            if (name.endsWith(QLatin1String(".json"))) {
                const QJsonArray array = QJsonDocument::fromJson(bytes).array();
                for (const QJsonValue &v : array) {
                    QCOMPARE(v[QLatin1String("Status")].toString(), QStringLiteral("Error"));
                    urls.append(QUrl(v[QLatin1String("URL")].toString()).path());
                    QVERIFY(!v[QLatin1String("FromUrl")].toArray().isEmpty());
                }
                // The JSON entries follow the shown order, so the image row's position in
                // shownRows() picks its entry, whose FromFile must match the editor path.
                const QJsonObject img = array.at(int(dlg.shownRows().indexOf(image))).toObject();
                QCOMPARE(img[QLatin1String("FromFile")].toString(), editor.first().at(0).toString());
            } else {
                const QList<QStringList> table = parseCsv(QString::fromUtf8(bytes));
                QCOMPARE(
                    table.first(), (QStringList { "URL", "Status", "Typ", "FromUrl", "Zeile", "FromFile" }));
                // The header row is skipped; column 0 of each remaining row is the URL.
                for (const QStringList &r : table.mid(1))
                    urls.append(QUrl(r.at(0)).path());
            }
            urls.sort();
            QCOMPARE(urls, errors);
        }

        // A double click opens web addresses in the browser.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        // With the filter off, grid row 0 is the start URL itself.
        child<QCheckBox>(&dlg, "ErrorsOnlyCB")->setChecked(false);
        const QModelIndex first = grid->model()->index(0, 0);
        grid->scrollTo(first);
        const QPoint at = grid->visualRect(first).center();
        // A single click first selects the cell; the double click at the same point then asks
        // QDesktopServices to open the URL.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        // The handler is removed at once, so nothing after this point reaches the catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(catcher.urls, QList<QUrl> { QUrl(site.url(QStringLiteral("/"))) });
    }

    void anchorsOnAndOffAndRemembered()
    {
        LinkSite site;
        QStringList anchorsOff;
        // The same site is scanned twice, with anchors off and then on. The checkbox state is
        // stored, so a fresh dialog after the second run shows it checked.
        for (bool anchors : { false, true }) {
            TLinkCheckerDlg dlg(nullptr, QString());
            dlg.checker()->setTimeOut(1);
            dlg.checker()->setRetries(0);
            child<QCheckBox>(&dlg, "AnchorsCB")->setChecked(anchors);
            dlg.show();
            scan(dlg, site.url(QStringLiteral("/")));
            QStringList anchorRows;
            for (const TLinkCheckRow &r : dlg.checker()->rows()) {
                if (r.type.startsWith(QLatin1String("Anker nicht gefunden")))
                    anchorRows.append(
                        QUrl(r.url).toDisplayString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
            }
            anchorRows.sort();
            if (!anchors) {
                QVERIFY(anchorRows.isEmpty());
                continue;
            }
            // Case-sensitive; redirects end on their target; "#top", "#", text
            // fragments, <a name>, umlauts and a failed page never add one.
            QCOMPARE(anchorRows,
                (QStringList { "/seite.html#TEIL", "/seite.html#fehlt", "/umleitung.html#nirgends" }));
            TLinkCheckerDlg again(nullptr, QString());
            QVERIFY(child<QCheckBox>(&again, "AnchorsCB")->isChecked());
        }
    }

    void recheckUpdatesTheRow()
    {
        LinkSite site;
        TLinkCheckerDlg dlg(nullptr, QString());
        dlg.checker()->setTimeOut(1);
        dlg.checker()->setRetries(0);
        dlg.show();
        scan(dlg, site.url(QStringLiteral("/")));
        // The error row for weg.html is recorded along with the totals, so the recheck can be
        // shown to change this one row in place.
        const int row = rowOf(dlg, site.url(QStringLiteral("/weg.html")), QStringLiteral("Error"));
        QVERIFY(row >= 0);
        const int count = int(dlg.checker()->rows().size());
        const int errors = dlg.checker()->errorCount();

        // Rewriting the file makes the page exist, so the recheck of that row should now succeed.
        QFile fixed(site.folder() + QStringLiteral("/weg.html"));
        QVERIFY(fixed.open(QIODevice::WriteOnly));
        fixed.write("<p>wieder da</p>");
        fixed.close();
        selectRow(dlg, row);
        auto *recheck = child<QPushButton>(&dlg, "RecheckBtn");
        QVERIFY(recheck->isEnabled());
        recheck->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.checker()->isBusy(), 10000);
        // The same row index now holds "OK", the row count is unchanged and the error count drops
        // by exactly one.
        QCOMPARE(dlg.checker()->rows().at(row).status, QStringLiteral("OK"));
        QCOMPARE(int(dlg.checker()->rows().size()), count);
        QCOMPARE(dlg.checker()->errorCount(), errors - 1);
        auto *grid = child<QTableView>(&dlg, "URLsGrid");
        QCOMPARE(grid->model()->index(int(dlg.shownRows().indexOf(row)), 1).data().toString(),
            QStringLiteral("OK"));
    }

    void stopEndsTheScan()
    {
        LinkSite site;
        TLinkCheckerDlg dlg(nullptr, QString());
        dlg.show();
        child<QLineEdit>(&dlg, "URLEdit")->setText(site.url(QStringLiteral("/langsam.html")));
        child<QToolButton>(&dlg, "StartBtn")->click();
        // The wait ends once the server has logged the GET, so Stop meets a fetch that is under
        // way.
        QTRY_VERIFY_WITH_TIMEOUT(site.site->count(QStringLiteral("GET /langsam.html")) == 1, 5000);
        auto *stop = child<QToolButton>(&dlg, "StopBtn");
        QVERIFY(stop->isEnabled());
        stop->click();
        // Stop must end the scan within 2 s, well before the slow page would answer.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.checker()->isBusy(), 2000);
        QVERIFY(child<QToolButton>(&dlg, "StartBtn")->isEnabled());
        dlg.close();
        QVERIFY(!dlg.isVisible());
    }

    void limitsComeFromTheWindowAndAreRemembered()
    {
        LinkSite site;
        {
            TLinkCheckerDlg dlg(nullptr, QString());
            dlg.show();
            auto *pages = child<QSpinBox>(&dlg, "MaxPagesEdit");
            // The defaults are 10000 pages and depth 99, and the time field shows "unbegrenzt"
            // instead of a number.
            QCOMPARE(pages->value(), 10000);
            QCOMPARE(child<QSpinBox>(&dlg, "MaxDepthEdit")->value(), 99);
            QCOMPARE(child<QSpinBox>(&dlg, "MaxTimeEdit")->text(), QStringLiteral("unbegrenzt"));
            // A limit of 1 stops the scan after the start page; the reason shows in the checker,
            // the counts label and the log.
            pages->setValue(1);
            scan(dlg, site.url(QStringLiteral("/")));
            QCOMPARE(dlg.checker()->pageCount(), 1);
            QVERIFY(
                dlg.checker()->limitReached().startsWith(QStringLiteral("Seitenlimit erreicht (1 Seiten)")));
            QVERIFY(
                child<QLabel>(&dlg, "CountsLbl")->text().contains(QStringLiteral("Seitenlimit erreicht")));
            QVERIFY(child<QPlainTextEdit>(&dlg, "Memo1")
                        ->toPlainText()
                        .contains(QStringLiteral("Seitenlimit erreicht")));
            // The limit field is usable again once the scan ends.
            QVERIFY(pages->isEnabled());
        }
        // A new dialog reads the stored limit back, so it shows 1.
        TLinkCheckerDlg again(nullptr, QString());
        QCOMPARE(child<QSpinBox>(&again, "MaxPagesEdit")->value(), 1);
    }

    void umlautPrefix()
    {
        LinkSite site;
        TLinkCheckerDlg dlg(nullptr, QString());
        dlg.show();
        // The start URL's path holds an umlaut; the pages below it must be found with no errors.
        scan(dlg, site.url(QStringLiteral("/bücher/")));
        auto *grid = child<QTableView>(&dlg, "URLsGrid");
        QStringList shown;
        for (int i = 0; i < grid->model()->rowCount(); ++i)
            shown.append(grid->model()->index(i, 0).data().toString() + QLatin1Char(' ')
                + grid->model()->index(i, 1).data().toString());
        // The expected text is built through site.url so that the URL part is written exactly as
        // the server's URLs are.
        QVERIFY2(shown.contains(site.url(QStringLiteral("/bücher/kapitel.html OK"))),
            qPrintable(shown.join('\n')));
        QVERIFY2(shown.contains(site.url(QStringLiteral("/bücher/kapitel.html 127.0.0.1"))),
            qPrintable(shown.join('\n')));
        QCOMPARE(dlg.checker()->errorCount(), 0);
    }
};

VELMARA_GUI_TEST_MAIN(TestLinkChecker)
#include "tst_linkchecker.moc"
