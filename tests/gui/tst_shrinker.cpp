/*
 * Drives the shrinker window TSZMain through files handed over, folders read, files and folders
 * dropped, a run cancelled from a message box, and the code replacement list dialog. Each test
 * builds its HTML files in a temporary folder. It then reads the file list ShellListView and the
 * result list LV through column, and compares file contents on disk. Message boxes are read back
 * from the test support's record of shown texts and queued answers. Runs and folder reads are
 * awaited through the runFinished and folderRead signals.
 */
#include "GuiTestSupport.h"

#include "common/Folders.h"
#include "metatags/ShrinkerSettings.h"
#include "metatags/gui/HTMLTagDlg.h"
#include "metatags/gui/SZMainUnit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

using namespace GuiTestSupport;

class TestShrinker : public QObject
{
    Q_OBJECT

private:
    // Missing parent folders are created first, so paths such as sub/c.html can be written
    // directly.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, which fails any comparison with real
    // content.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Returns the texts of one column for every top-level row, top to bottom, so a whole list is
    // compared in one step.
    static QStringList column(QTreeWidget *view, int c)
    {
        QStringList out;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            out.append(view->topLevelItem(i)->text(c));
        return out;
    }
    static QTreeWidget *files(TSZMain &w)
    {
        return w.findChild<QTreeWidget *>(QStringLiteral("ShellListView"));
    }
    static QTreeWidget *results(TSZMain &w) { return w.findChild<QTreeWidget *>(QStringLiteral("LV")); }
    // Selects an entry of the OptCB combo box by its index; the tests use index 2.
    static void chooseAction(TSZMain &w, int action)
    {
        w.findChild<QComboBox *>(QStringLiteral("OptCB"))->setCurrentIndex(action);
    }

private slots:
    void init()
    {
        resetMsgBoxes();
        // The shrinker's settings file in the user config folder is deleted, so each test starts
        // without saved settings.
        QFile::remove(Folders::withSlash(Folders::userConfigFolder()) + ShrinkerSettings::defaultIniName());
    }

    void handedOverFilesStayAndRunOnce()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.htm"));
        const QString b = dir.filePath(QStringLiteral("b.html"));
        write(a, "<p>a</p>\r\n<p>  b</p>");
        write(b, "<p>x</p>");
        write(dir.filePath(QStringLiteral("other.htm")), "<p>other</p>\r\n");
        // other.htm lies in the same folder but must not appear, because the list holds only the
        // handed-over files. a.htm, handed over a second time through a "/./" path, is listed
        // once.
        TSZMain w(nullptr, dir.path());
        w.AddFile(a);
        w.AddFile(b);
        w.AddFile(dir.path() + QStringLiteral("/./a.htm")); // the same file once more
        w.show();
        QCOMPARE(column(files(w), 0), (QStringList { "a.htm", "b.html" }));
        QVERIFY(!w.isReading());

        chooseAction(w, 2);
        // The spy is set up before the click, so the signal of a quick run is not missed.
        QSignalSpy done(&w, &TSZMain::runFinished);
        w.findChild<QPushButton *>(QStringLiteral("StartBtn"))->click();
        QVERIFY(done.wait(10000));
        // With action 2, a.htm loses its CRLF and one of its two spaces: 20 bytes become the 17
        // reported in the third column of its result row.
        QCOMPARE(read(a), QByteArray("<p>a</p><p> b</p>"));
        // The results show one row per file, then a sum row and the file count.
        QCOMPARE(column(results(w), 0), (QStringList { "a.htm", "b.html", "Summen", "2 Datei(en)" }));
        QCOMPARE(column(results(w), 2).at(0), QStringLiteral("17 Byte"));
        // The run ends with an information box, and Start is enabled again for another run.
        QCOMPARE(msgBoxes().shown.last().text, QStringLiteral("Aktion abgeschlossen!"));
        QCOMPARE(msgBoxes().shown.last().kind, int(mkInformation));
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("StartBtn"))->isEnabled());
        const QString shots = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            // A short wait lets the result list repaint before the picture is taken.
            QTest::qWait(200);
            QVERIFY(w.grab().save(shots + QStringLiteral("/shrinker.png")));
        }
    }

    void foldersSkipDotsAndLinks()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        write(root + QStringLiteral("/a.htm"), "a");
        write(root + QStringLiteral("/B.HTML"), "b");
        write(root + QStringLiteral("/notes.txt"), "n");
        write(root + QStringLiteral("/sub/c.html"), "c");
        write(root + QStringLiteral("/.hidden/d.htm"), "d");
        // The link back to the root would make a recursive read endless if it were followed. z.htm
        // is a second name for a.htm, and folder.htm is a folder, so neither may be listed.
        QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop"))); // back to the top: would never end
        QVERIFY(QFile::link(root + QStringLiteral("/a.htm"), root + QStringLiteral("/z.htm"))); // a.htm again
        QDir().mkpath(root + QStringLiteral("/folder.htm")); // a folder with an HTML name

        TSZMain w(nullptr, root);
        QSignalSpy read(&w, &TSZMain::folderRead);
        w.show();
        QVERIFY(read.wait(10000));
        // Without subfolders, only a.htm and B.HTML are listed: the extension match ignores case,
        // notes.txt is not HTML, and the link and the folder named like a file are left out. Files
        // read from a folder start unchecked, so Start stays disabled.
        QCOMPARE(column(files(w), 0), (QStringList { "a.htm", "B.HTML" }));
        QCOMPARE(files(w)->topLevelItem(0)->checkState(0), Qt::Unchecked);
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("StartBtn"))->isEnabled());

        w.findChild<QToolButton *>(QStringLiteral("SubFolderBtn"))->setChecked(true);
        QVERIFY(read.wait(10000));
        // With subfolders on, only sub/c.html joins; .hidden/d.htm and the loop through sub/loop
        // stay out. Column 3 holds the file's folder with native separators.
        QCOMPARE(column(files(w), 0), (QStringList { "a.htm", "B.HTML", "c.html" }));
        QCOMPARE(column(files(w), 3).at(2), QDir::toNativeSeparators(root + QStringLiteral("/sub")));
    }

    void cancelAfterTheFileWithAnUnclosedScript()
    {
        QTemporaryDir dir;
        QStringList paths;
        // f2.htm has a script without its end; the other files hold two paragraphs on two lines.
        for (int i = 1; i <= 5; ++i) {
            paths.append(dir.filePath(QStringLiteral("f%1.htm").arg(i)));
            write(paths.last(),
                i == 2 ? QByteArray("<p>x</p>\r\n<script>var a;\r\n") : QByteArray("<p>x</p>\r\n<p>y</p>"));
        }
        TSZMain w(nullptr, dir.path());
        for (const QString &p : paths)
            w.AddFile(p);
        w.show();
        chooseAction(w, 2);

        // The run waits for the box on the GUI thread; "Abbrechen" there stops it after this file.
        bool lockedDuringBox = false;
        QStringList boxes;
        // The presenter replaces the message box display, and the old one is kept so it can be
        // restored after the run. When the script box comes, it records that the run holds the
        // window locked: running, with the file list and Start disabled, and with closing refused
        // so the window stays visible. Clicking Cancel there ends the run after f2.htm, and every
        // box is answered with mrOK.
        const TMsgBoxPresenter before = setMsgBoxPresenter([&](const TMsgBoxRequest &r) {
            boxes.append(r.text);
            if (r.text.contains(QLatin1String("fehlt das Ende des Scripts"))) {
                lockedDuringBox = w.isRunning() && !files(w)->isEnabled()
                    && !w.findChild<QPushButton *>(QStringLiteral("StartBtn"))->isEnabled();
                w.close(); // refused while running
                lockedDuringBox = lockedDuringBox && w.isVisible();
                w.findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
            }
            return int(mrOK);
        });
        // The spy is set up before Start, so the end of the run is caught.
        QSignalSpy done(&w, &TSZMain::runFinished);
        w.Start();
        QVERIFY(done.wait(10000));
        setMsgBoxPresenter(before);

        QVERIFY(lockedDuringBox);
        QCOMPARE(boxes,
            (QStringList { QStringLiteral("In ") + paths.at(1)
                    + QStringLiteral(" fehlt das Ende des Scripts! Bearbeitung abgebrochen!"),
                QStringLiteral("Aktion abgeschlossen!") }));
        // f1.htm was shrunk and f2.htm stays as it was. The run stopped before f3.htm, so the last
        // three files are untouched, the results list only the two files handled, and the closing
        // box still appears.
        QCOMPARE(read(paths.at(0)), QByteArray("<p>x</p><p>y</p>"));
        QCOMPARE(read(paths.at(1)), QByteArray("<p>x</p>\r\n<script>var a;\r\n"));
        for (int i = 2; i < 5; ++i)
            QCOMPARE(read(paths.at(i)), QByteArray("<p>x</p>\r\n<p>y</p>"));
        QCOMPARE(column(results(w), 0), (QStringList { "f1.htm", "f2.htm", "Summen", "2 Datei(en)" }));
        // After the run the file list is enabled again, and the window now closes normally.
        QVERIFY(files(w)->isEnabled());
        w.close();
        QVERIFY(!w.isVisible());
    }

    void droppedFilesAndFolders()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        write(root + QStringLiteral("/a.HTM"), "a");
        write(root + QStringLiteral("/notes.txt"), "n");
        write(root + QStringLiteral("/keep.txt"), "k");
        write(root + QStringLiteral("/drop/x.html"), "x");
        write(root + QStringLiteral("/late.htm"), "l");
        write(root + QStringLiteral("/more/y.html"), "y");
        write(root + QStringLiteral("/more/a.HTM"), "a");
        // The window starts on the drop folder with subfolders turned on below, so x.html is
        // listed before anything is dropped.
        TSZMain w(nullptr, root + QStringLiteral("/drop"));
        QSignalSpy read(&w, &TSZMain::folderRead);
        w.show();
        QVERIFY(read.wait(10000));
        auto *sub = w.findChild<QToolButton *>(QStringLiteral("SubFolderBtn"));
        sub->setChecked(true);
        QVERIFY(read.wait(10000));

        // These answers are queued for the two non-HTML files in drop order: notes.txt is refused
        // and keep.txt is accepted.
        msgBoxes().answers = { mrNo, mrYes };
        // The folder more is the first folder in the drop, so late.htm, which follows it, is not
        // taken. more/a.HTM is listed although the root's a.HTM is listed too, since their paths
        // differ.
        w.dropPaths({ root + QStringLiteral("/a.HTM"), root + QStringLiteral("/notes.txt"),
            root + QStringLiteral("/keep.txt"), root + QStringLiteral("/more"),
            root + QStringLiteral("/late.htm") });
        QVERIFY(read.wait(10000));
        // Dropped files join the list, checked; the folder's files too, each file once;
        // what follows the folder is ignored.
        QCOMPARE(column(files(w), 0), (QStringList { "x.html", "a.HTM", "keep.txt", "a.HTM", "y.html" }));
        QCOMPARE(msgBoxes().shown.size(), 2);
        QCOMPARE(msgBoxes().shown.first().text,
            root + QStringLiteral("/notes.txt ist keine HTML-Datei. Trotzdem verwenden?"));
        // Dropping switches the subfolder button off and disables it. Every dropped file, from
        // index 1 on, is checked; x.html from the folder read is not part of this check.
        QVERIFY(!sub->isEnabled());
        QVERIFY(!sub->isChecked());
        for (int i = 1; i < 5; ++i)
            QCOMPARE(files(w)->topLevelItem(i)->checkState(0), Qt::Checked);
    }

    void codeListDialog()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("list.ini"));
        // The list file starts with one pair, <br> to <br />.
        ShrinkerSettings::saveCodeReplacementList(
            { { QStringLiteral("<br>"), QStringLiteral("<br />") } }, ini);

        // The handler for the list dialog sets up the handler for the entry dialog before clicking
        // Add, so the nested dialog is caught as well.
        onNextModal<THTMLTagDlg>([](THTMLTagDlg *dlg) {
            auto *view = dlg->findChild<QTreeWidget *>(QStringLiteral("CodeLV"));
            QCOMPARE(column(view, 0), QStringList { "<br>" });
            // The saved pair is shown, and Change starts disabled.
            QVERIFY(!dlg->findChild<QPushButton *>(QStringLiteral("ChangeBtn"))->isEnabled());
            onNextModal<THTMLTagEntryEdit>([](THTMLTagEntryEdit *edit) {
                QCOMPARE(edit->windowTitle(), QStringLiteral("HTML Code hinzufügen"));
                auto *ok = edit->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
                // OK stays disabled until the search field has text. Return in the search field
                // moves focus to ReplaceEdit instead of accepting, and the entry is then accepted
                // with an empty replacement.
                QVERIFY(!ok->isEnabled());
                auto *search = edit->findChild<QLineEdit *>(QStringLiteral("SearchEdit"));
                search->setFocus();
                QTest::keyClicks(search, QStringLiteral("<font>"));
                QVERIFY(ok->isEnabled());
                QTest::keyClick(search, Qt::Key_Return); // moves on, closes nothing
                QVERIFY(edit->isVisible());
                QCOMPARE(
                    QApplication::focusWidget(), edit->findChild<QLineEdit *>(QStringLiteral("ReplaceEdit")));
                ok->click();
            });
            dlg->findChild<QPushButton *>(QStringLiteral("AddBtn"))->click();
            // An empty replacement is shown as "(leer)" in the list but is saved as an empty
            // string, as the reload below checks.
            QCOMPARE(column(view, 1), (QStringList { "<br />", "(leer)" }));
            dlg->accept();
        });
        // edit returns true once the list dialog is accepted, and the new pair is written to the
        // file given.
        QVERIFY(THTMLTagDlg::edit(nullptr, ini));
        const TCodeReplacementList list = ShrinkerSettings::loadCodeReplacementList(ini);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).search, QStringLiteral("<font>"));
        QCOMPARE(list.at(1).replacement, QString());
    }
};

VELMARA_GUI_TEST_MAIN(TestShrinker)
#include "tst_shrinker.moc"
