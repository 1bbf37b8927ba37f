/*
 * Exercises the project files dock on its own, in one main window shared by all tests, against
 * temporary local folders and a local FTP test server. Each test opens a project through
 * m_project.OpenNewProject into the dock's tree. It then starts a read with scrollToFirst or a
 * mouse click and waits on htmlFilesChosen, which carries the HTML files of the folder just read.
 * A folder's child nodes appear only once that folder has been read. initTestCase builds the
 * window, dock and server once, init clears the per-test overrides, and cleanup waits out any
 * read, then closes the project and the FTP connection before the next test.
 */
#include "FtpTestServer.h"
#include "GuiTestSupport.h"

#include "common/DateTimeUtils.h"
#include "common/SettingsLocation.h"
#include "projects/ProjectClass.h"
#include "projects/WebFolderModel.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace GuiTestSupport;

namespace {

// QVERIFY2 inside a void helper returns only from the helper, so a failed write names the path and
// the calling test carries on.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly) && f.write("<html></html>") > 0, qPrintable(path));
}

QStringList childTexts(const QAbstractItemModel *model, const QModelIndex &parent)
{
    // Column-0 texts of parent's direct children in model order; the list is empty when none are
    // loaded.
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r)
        out << model->index(r, 0, parent).data().toString();
    return out;
}

// Every node text of the tree, depth first.
void allTexts(const QAbstractItemModel *model, const QModelIndex &parent, QStringList &out)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        out << i.data().toString();
        allTexts(model, i, out);
    }
}

} // namespace

// m_project is the project whose OpenNewProject and CloseProject calls fill and empty the dock's
// tree. The window, the dock and the server are shared across all tests.
class TestProjectFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TMain> m_main;
    // Added as a dock of m_main, so it lives as long as m_main and is never deleted here.
    TProjectFilesForm *m_form = nullptr;
    TProject m_project;
    // Null when the server failed to start; both FTP tests then skip.
    std::unique_ptr<FtpTestServer> m_ftp;

    // Builds a fresh settings record for a local folder and hands ownership of it to
    // OpenNewProject, which fills the dock's tree. Returns false when opening fails.
    bool openLocal(const QString &folder, const QString &name = QStringLiteral("Testseite"))
    {
        auto record = std::make_unique<TProjectSettings>();
        setFieldText(record->ProjectName, name);
        setFieldText(record->WebFolder, folder);
        record->FolderLocation = flLocal;
        return m_project.OpenNewProject(std::move(record), m_form->tree(), m_form);
    }
    // The same for an FTP project on the test server in passive mode. It dereferences m_ftp, so it
    // is called only after the skip check. The password parameter lets ftpWrongPassword force a
    // failed login.
    bool openFtp(const QString &webFolder, const QString &password = QStringLiteral("secret"))
    {
        auto record = std::make_unique<TProjectSettings>();
        setFieldText(record->ProjectName, QStringLiteral("FTP-Seite"));
        setFieldText(record->WebFolder, webFolder);
        record->FolderLocation = flFtp;
        record->FTP.Server = m_ftp->server();
        record->FTP.UserName = QStringLiteral("reader");
        record->FTP.Password = password;
        record->FTP.Passive = true;
        return m_project.OpenNewProject(std::move(record), m_form->tree(), m_form);
    }
    // The status message is read from the tooltip of status panel 0.
    QString statusText() const { return m_main->statusPanel(0)->toolTip(); }
    // Clicks a node as the user does.
    void click(const QModelIndex &index)
    {
        QTreeView *view = m_form->treeView();
        // Scrolling first gives visualRect an on-screen rectangle; an item outside the viewport
        // would give an invalid one, and the click would miss.
        view->scrollTo(index);
        const QRect rect = view->visualRect(index);
        QVERIFY(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    // Waits for the folder being read and returns what the window handed on.
    QStringList waitForFiles(QSignalSpy &spy)
    {
        // An emission already queued is taken without waiting; otherwise the wait lasts up to ten
        // seconds. On timeout it returns a marker that no real file list equals, so the caller's
        // QCOMPARE fails with a readable value. takeFirst uses up the emission, so spy.size()
        // later counts only new ones.
        if (spy.isEmpty() && !spy.wait(10000))
            return { QStringLiteral("<no files chosen>") };
        return spy.takeFirst().at(0).toStringList();
    }

private Q_SLOTS:
    void initTestCase()
    {
        settleReturningUser();
        m_main = std::make_unique<TMain>(QStringList());
        QVERIFY(!m_main->loadFailed());
        m_form = new TProjectFilesForm(m_main.get(), m_main->Settings.get());
        // Through these two signals the dock asks the main window to lock its interface and to
        // show status text while a folder is read.
        connect(m_form, &TProjectFilesForm::lockRequested, m_main.get(), &TMain::LockUserInterface);
        connect(m_form, &TProjectFilesForm::statusTextRequested, m_main.get(), &TMain::SetStatusText);
        m_main->addDockWidget(Qt::LeftDockWidgetArea, m_form);
        m_main->resize(900, 600);
        m_main->show();
        m_form->show();
        // Clicks need a mapped, exposed window to land on.
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));

        m_ftp = std::make_unique<FtpTestServer>();
        // A server that did not start is dropped, so the FTP tests can tell and skip.
        if (!m_ftp->start())
            m_ftp.reset();
    }
    void cleanupTestCase()
    {
        // The project is closed while m_form still exists, because the tree it empties belongs to
        // the dock, which goes away with m_main.
        m_project.CloseProject(m_form->tree());
        m_main.reset();
        m_ftp.reset();
    }
    void init()
    {
        resetMsgBoxes();
        // An empty check lets the tree leave the shown folder freely. Re-enabling and showing undo
        // the disabled tree and the hidden dock that localFolderTreeAndFiles leaves behind.
        m_form->setLeaveFolderCheck({});
        m_form->setTreeEnabled(true);
        m_form->show();
    }
    void cleanup()
    {
        // Waits until any read has ended, so the close and the next test never start while the
        // dock is busy.
        QTRY_VERIFY(!m_form->busy());
        m_project.CloseProject(m_form->tree());
        m_form->DisconnectFtp();
    }

    void localFolderTreeAndFiles()
    {
        QTemporaryDir dir;
        const QString d = dir.path() + QLatin1Char('/');
        // Two HTML files whose extensions differ in case, a text file, and folders sub/deeper,
        // images and a hidden .git. The expected results show that extensions match in any case,
        // .txt is left out and .git never becomes a node.
        touch(d + "index.htm");
        touch(d + "about.HTML");
        touch(d + "notes.txt");
        QVERIFY(QDir().mkpath(d + "sub/deeper"));
        QVERIFY(QDir().mkpath(d + "images"));
        QVERIFY(QDir().mkpath(d + ".git"));
        touch(d + "sub/inner.htm");

        QVERIFY(openLocal(dir.path()));
        QVERIFY(m_form->project());
        QCOMPARE(m_form->ProjectName(), QStringLiteral("Testseite"));
        const WebFolderModel *model = m_form->model();
        QCOMPARE(model->rootIndex().data().toString(), QStringLiteral("Testseite"));
        QCOMPARE(model->folderIndex().data().toString(), d);
        // The folder node starts empty; its children are listed only when it is chosen.
        QCOMPARE(model->rowCount(model->folderIndex()), 0); // read when chosen

        QSignalSpy chosen(m_form, &TProjectFilesForm::htmlFilesChosen);
        QString statusWhileReading;
        Qt::CursorShape cursorWhileReading = Qt::ArrowCursor;
        // Captures the status and cursor at the moment the files are handed on, while the read
        // still holds the lock.
        auto watch = connect(m_form, &TProjectFilesForm::htmlFilesChosen, this, [&]() {
            statusWhileReading = statusText();
            if (QApplication::overrideCursor())
                cursorWhileReading = QApplication::overrideCursor()->shape();
        });
        m_form->scrollToFirst();
        // The folder is read off the GUI thread: the call returns at once with the tree locked.
        QVERIFY(m_form->busy());
        QVERIFY(!m_form->treeView()->isEnabled());
        // Only the two HTML files come, in name order.
        QCOMPARE(waitForFiles(chosen), (QStringList { d + "about.HTML", d + "index.htm" }));
        disconnect(watch);
        // The count is 6 because it takes in every entry of the folder: index.htm, about.HTML,
        // notes.txt, sub, images and .git.
        QCOMPARE(statusWhileReading, QStringLiteral("Lese Ordner %1 ... 6 Einträge").arg(d));
        QCOMPARE(cursorWhileReading, Qt::WaitCursor);
        QTRY_VERIFY(!m_form->busy());
        QVERIFY(m_form->treeView()->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(statusText(), QStringLiteral("Bereit."));
        // .git is counted in the status but does not appear as a child, which leaves images and
        // sub.
        QCOMPARE(childTexts(model, model->folderIndex()), (QStringList { "images", "sub" }));
        QCOMPARE(m_form->shownRelativePath(), QString());
        QCOMPARE(m_form->treeView()->currentIndex(), model->folderIndex());

        // Files in a subfolder come with that subfolder only.
        const QModelIndex sub = model->indexForPath({ "sub" });
        // Choosing sub hands on only its own file, not the root's.
        click(sub);
        QCOMPARE(waitForFiles(chosen), QStringList { d + "sub/inner.htm" });
        QCOMPARE(m_form->shownRelativePath(), QStringLiteral("sub"));
        QCOMPARE(m_form->shownFolder(), d + "sub");
        QCOMPARE(childTexts(model, sub), QStringList { "deeper" });

        // Choosing it again lists its subfolders only once.
        click(model->folderIndex());
        // Back at the root, its two files come again.
        QCOMPARE(waitForFiles(chosen).size(), 2);
        QTRY_VERIFY(!m_form->busy());
        click(model->indexForPath({ "sub" }));
        QCOMPARE(waitForFiles(chosen), QStringList { d + "sub/inner.htm" });
        // A second read of sub must not add a second "deeper" node.
        QCOMPARE(childTexts(model, model->indexForPath({ "sub" })), QStringList { "deeper" });
        QTRY_VERIFY(!m_form->busy());

        // The root shows nothing.
        click(model->rootIndex());
        QTest::qWait(50);
        QVERIFY(!m_form->busy());
        QCOMPARE(chosen.size(), 0);

        // The project window may keep the folder shown (its files not given up).
        m_form->setLeaveFolderCheck([] { return false; });
        click(model->indexForPath({ "images" }));
        QTest::qWait(50);
        QVERIFY(!m_form->busy());
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(m_form->treeView()->currentIndex(), model->indexForPath({ "sub" }));
        QCOMPARE(m_form->shownRelativePath(), QStringLiteral("sub"));

        // A disabled tree (another page of the project window) chooses nothing.
        m_form->setLeaveFolderCheck({});
        // The base colour is recorded so the tests can check that the disabled look is applied and
        // later removed.
        const QColor enabledBase = m_form->treeView()->palette().color(QPalette::Base);
        m_form->setTreeEnabled(false);
        QVERIFY(!m_form->treeEnabled());
        QVERIFY(!m_form->treeView()->isEnabled());
        QVERIFY(m_form->treeView()->palette().color(QPalette::Base) != enabledBase);
        // Choosing a node directly on the disabled tree starts no read.
        m_form->chooseNode(model->indexForPath({ "images" }));
        QVERIFY(!m_form->busy());

        m_form->collapseAll();
        QVERIFY(!m_form->treeView()->isExpanded(model->rootIndex()));
        m_form->expandAll();
        QVERIFY(m_form->treeView()->isExpanded(model->indexForPath({ "sub" })));

        // Closing empties the tree without choosing anything on the way.
        m_project.CloseProject(m_form->tree());
        QVERIFY(!m_form->project());
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(chosen.size(), 0);
        // resetAfterClose re-enables the tree, restores the normal colour and hides the dock.
        m_form->resetAfterClose();
        QVERIFY(m_form->treeEnabled());
        QVERIFY(m_form->treeView()->isEnabled());
        QCOMPARE(m_form->treeView()->palette().color(QPalette::Base), enabledBase);
        QVERIFY(!m_form->isVisible());
        QVERIFY(msgBoxes().shown.isEmpty());
    }

    // Closing the project while its folder is read frees the window at once;
    // the reading's late answer then changes nothing.
    void closingWhileReadingEndsTheWait()
    {
        // Local folder with one file; the read starts locked, with a wait cursor and the first
        // menu disabled.
        QTemporaryDir dir;
        touch(dir.path() + QStringLiteral("/index.htm"));
        QVERIFY(openLocal(dir.path()));
        m_form->scrollToFirst();
        QVERIFY(m_form->busy());
        QVERIFY(QApplication::overrideCursor());
        QVERIFY(!m_main->menuBar()->actions().first()->isEnabled());

        // The close runs with no event loop in between, yet it releases the lock, the cursor and
        // the menus at once.
        m_project.CloseProject(m_form->tree()); // no event loop in between
        QVERIFY(!m_form->busy());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(m_main->menuBar()->actions().first()->isEnabled());

        // 300 ms lets the background read end and deliver its result, and nothing is locked again
        // afterwards.
        QTest::qWait(300);
        QVERIFY(!m_form->busy());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(m_main->menuBar()->actions().first()->isEnabled());
    }

    void changesOnDiskShowUp()
    {
        QTemporaryDir dir;
        const QString d = dir.path() + QLatin1Char('/');
        touch(d + "index.htm");
        QVERIFY(QDir().mkpath(d + "images"));
        QVERIFY(QDir().mkpath(d + "sub"));
        QVERIFY(openLocal(dir.path()));
        const WebFolderModel *model = m_form->model();
        // The first read must finish, which also starts the disk watching, before the folder is
        // changed.
        QSignalSpy chosen(m_form, &TProjectFilesForm::htmlFilesChosen);
        m_form->scrollToFirst();
        QCOMPARE(waitForFiles(chosen), QStringList { d + "index.htm" });
        QTRY_VERIFY(!m_form->busy());

        QSignalSpy changed(m_form, &TProjectFilesForm::htmlFilesChanged);
        QVERIFY(QDir().mkpath(d + "neu"));
        QVERIFY(QDir(d + "images").removeRecursively());
        // QTRY polls until the tree follows the disk: the removed images is gone, neu is added,
        // and the order stays by name.
        QTRY_COMPARE(childTexts(model, model->folderIndex()), (QStringList { "neu", "sub" }));

        touch(d + "neu.html");
        touch(d + "readme.txt");
        // The new .html file joins the current files and readme.txt stays out. htmlFilesChanged
        // carries the same new list.
        QTRY_COMPARE(m_form->currentFiles(), (QStringList { d + "index.htm", d + "neu.html" }));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toStringList(), (QStringList { d + "index.htm", d + "neu.html" }));

        // A folder read once follows the disk too.
        click(model->indexForPath({ "sub" }));
        // sub holds no HTML files, so an empty list is handed on.
        QCOMPARE(waitForFiles(chosen), QStringList());
        QTRY_VERIFY(!m_form->busy());
        QVERIFY(QDir().mkpath(d + "sub/a"));
        QTRY_COMPARE(childTexts(model, model->indexForPath({ "sub" })), QStringList { "a" });
        // A change inside an already-read folder updates the tree only and does not emit
        // htmlFilesChosen again.
        QCOMPARE(chosen.size(), 0); // the project window is not made to read its files again
    }

    void missingFolderIsAskedFor()
    {
        QTemporaryDir dir;
        const QString chosenFolder = dir.path() + QStringLiteral("/site");
        QVERIFY(QDir().mkpath(chosenFolder));
        // Every dialog that comes up is answered, so a second one fails the
        // test instead of hanging it (the folder is asked for until one is given).
        int dialogs = 0;
        QString title;
        QString startedAt;
        // Polls every 20 ms, because the dialog runs its own event loop inside openLocal and
        // cannot be answered from the test's own code.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&]() {
            // Ticks before the file dialog is the visible modal widget do nothing.
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            // The title and the start folder are recorded from the first dialog only; later
            // dialogs are still answered and counted.
            if (++dialogs == 1) {
                title = dlg->windowTitle();
                startedAt = dlg->directory().path();
            }
            dlg->setDirectory(chosenFolder);
            QMetaObject::invokeMethod(dlg, "accept");
        });
        answer.start(20);
        // The folder "gone" does not exist, so opening reports it as invalid, asks for a folder
        // and takes the one the timer picks.
        QVERIFY(openLocal(dir.path() + QStringLiteral("/gone")));
        answer.stop();
        QCOMPARE(dialogs, 1);
        // The dialog starts in the parent of the missing folder.
        QCOMPARE(startedAt, dir.path());
        QCOMPARE(title, QStringLiteral("Ordner mit Webseite wählen"));
        // The stored web folder is the chosen one with a trailing slash added.
        QCOMPARE(fieldText(m_form->project()->WebFolder), chosenFolder + QLatin1Char('/'));
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.at(0).text,
            QStringLiteral("Der Ordner mit den Dateien Ihrer Webseite ist ungültig!"));
    }

    void ftpFolderTreeAndFiles()
    {
        // Without the server there is nothing to list against.
        if (!m_ftp)
            QSKIP("the FTP test server (python3-pyftpdlib) did not start");
        const QString r = m_ftp->root();
        QVERIFY(QDir().mkpath(r + "/htdocs/images"));
        QVERIFY(QDir().mkpath(r + "/htdocs/Blog"));
        touch(r + "/htdocs/index.htm");
        touch(r + "/htdocs/about.HTML");
        touch(r + "/htdocs/readme.txt");
        touch(r + "/htdocs/images/logo.htm");
        // Names the server sends as they are; none may reach the tree or the files.
        touch(r + "/htdocs/tab\tname.htm");
        touch(r + "/htdocs/back\\slash.htm");
        touch(r + "/htdocs/x\n-rw-r--r--   1 web web 1 Jan  3 12:00 ..");
        touch(r + "/htdocs/y\ndrwxr-xr-x   2 web web 4096 Jan  3 12:00 ..");
        // The literal is split so that the \x01 escape ends there; written as one literal, the
        // following d would be read as another hex digit of the escape.
        QVERIFY(QDir().mkpath(r
            + "/htdocs/bad\x01"
              "dir"));

        QVERIFY(openFtp(QStringLiteral("/htdocs")));
        const WebFolderModel *model = m_form->model();
        // The FTP folder node shows the server path with a trailing slash.
        QCOMPARE(model->folderIndex().data().toString(), QStringLiteral("/htdocs/"));
        QSignalSpy chosen(m_form, &TProjectFilesForm::htmlFilesChosen);
        m_form->scrollToFirst();
        QVERIFY(m_form->busy());
        // Files are server paths, not local ones.
        QCOMPARE(waitForFiles(chosen), (QStringList { "/htdocs/about.HTML", "/htdocs/index.htm" }));
        QTRY_VERIFY(!m_form->busy());
        QVERIFY(msgBoxes().shown.isEmpty());
        QVERIFY(m_form->ftp().isConnected());
        QCOMPARE(childTexts(model, model->folderIndex()), (QStringList { "Blog", "images" }));
        QStringList texts;
        // Every node of the whole tree is walked, so a forged ".." or a name with a tab, a
        // backslash or a control character anywhere fails the test.
        allTexts(model, QModelIndex(), texts);
        for (const QString &t : texts) {
            QVERIFY2(t != QLatin1String("..") && !t.contains(QLatin1Char('\t'))
                    && !t.contains(QLatin1Char('\\')) && !t.contains(QChar(1)),
                qPrintable(t));
        }

        click(model->indexForPath({ "images" }));
        QCOMPARE(waitForFiles(chosen), QStringList { "/htdocs/images/logo.htm" });
        QTRY_VERIFY(!m_form->busy());
        QCOMPARE(m_form->shownFolder(), QStringLiteral("/htdocs/images/"));

        // A folder gone from the server: the error, and tree and files stay as they were.
        QVERIFY(QDir(r + "/htdocs/Blog").removeRecursively());
        click(model->indexForPath({ "Blog" }));
        QTRY_VERIFY(!m_form->busy());
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY2(msgBoxes().shown.at(0).text.startsWith(
                     QStringLiteral("Fehler beim Wechsel des FTP-Verzeichnisses: 550")),
            qPrintable(msgBoxes().shown.at(0).text));
        // One error box, then no files handed on; the current files, the selection and the Blog
        // node all stay as they were.
        QCOMPARE(msgBoxes().shown.at(0).kind, int(mkError));
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(m_form->currentFiles(), QStringList { "/htdocs/images/logo.htm" });
        QCOMPARE(m_form->treeView()->currentIndex(), model->indexForPath({ "images" }));
        QVERIFY(model->indexForPath({ "Blog" }).isValid());

        // Disconnecting and connecting again works on the same settings.
        m_form->DisconnectFtp();
        QVERIFY(!m_form->ftp().isConnected());
        QVERIFY(m_form->ConnectFtp());
        QVERIFY(m_form->ftp().isConnected());
    }

    void ftpWrongPassword()
    {
        if (!m_ftp)
            QSKIP("the FTP test server (python3-pyftpdlib) did not start");
        QVERIFY(QDir().mkpath(m_ftp->root() + "/htdocs/images"));
        QVERIFY(openFtp(QStringLiteral("/htdocs"), QStringLiteral("wrong")));
        const WebFolderModel *model = m_form->model();
        QSignalSpy chosen(m_form, &TProjectFilesForm::htmlFilesChosen);
        m_form->scrollToFirst();
        // The longer timeout allows for the server's handling of a failed login.
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->busy(), 15000);
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(msgBoxes().shown.size(), 1);
        const QString text = msgBoxes().shown.at(0).text;
        QVERIFY2(text.startsWith(QStringLiteral("Fehler beim Verbinden mit dem FTP-Server. \n\nFehler: 530")),
            qPrintable(text));
        // The web-folder node stays without children.
        QCOMPARE(model->rowCount(model->folderIndex()), 0);
        // The web-folder node has no children and is not marked as loaded.
        QVERIFY(!model->childrenLoaded(model->folderIndex()));
        QVERIFY(!m_form->ftp().isConnected());

        // Connecting again fails once more and shows the same message as a second box.
        QVERIFY(!m_form->ConnectFtp());
        QCOMPARE(msgBoxes().shown.size(), 2);
        QCOMPARE(msgBoxes().shown.at(1).text, text);
    }
};

VELMARA_GUI_TEST_MAIN(TestProjectFiles)

#include "tst_projectfiles.moc"
