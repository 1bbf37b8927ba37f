// The META page on real widgets: a project driven by keys from its folder to
// saved files, the save question, the value dialog per edit type, find and
// replace, copy and paste, the font size.
#include "GuiTestSupport.h"

#include "metatags/MetaEditModel.h"
#include "metatags/MetaTagsClassUnit.h"
#include "shell/gui/EditFilesUnit.h"
#include "metatags/gui/MetaEditPage.h"
#include "metatags/gui/MetaFindDialog.h"
#include "metatags/gui/MetaTagOptionEditors.h"
#include "metatags/gui/MetaTagsDlg.h"
#include "metatags/gui/MetaTagsMultiEditDlg.h"
#include "projects/ProjectClass.h"
#include "projects/WebFolderModel.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace GuiTestSupport;

namespace {

// Plain ASCII with CRLF line ends and one description tag. Saved files are compared byte for byte
// against this, so its exact bytes matter.
QByteArray page(const QByteArray &description)
{
    return "<html><head><title>T</title>\r\n<meta name=\"description\" content=\"" + description
        + "\">\r\n</head><body></body></html>";
}

// Gives an empty array for a missing or unreadable file, so checks on absent files compare against
// empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY here returns from this helper only; the calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
}

// Makes a shown entry with a comma separator and a description built from its name. What Options
// holds depends on the edit type: free text, list items each ending in CRLF, or a date mask, as
// initTestCase shows.
TMetaTagEntry entry(const char *name, TMetaTagEditType type, const char *options = "")
{
    TMetaTagEntry e;
    e.Name = QString::fromLatin1(name);
    e.Shown = true;
    e.EditType = type;
    e.Options = QString::fromLatin1(options);
    e.Separator = QStringLiteral(",");
    e.Description = QStringLiteral("Beschreibung von ") + e.Name;
    return e;
}

// With VELMARA_SCREENSHOT_DIR set, the window is also saved as a picture there.
void shoot(QWidget *w, const char *name)
{
    // The .png extension is appended to the given name.
    const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
}

// Starts at column 1 because column 0 holds the file, not a tag. Returns -1 when no column has the
// name, which callers test with > 0.
int columnOf(const TMetaEditModel *model, const QString &name)
{
    for (int c = 1; c < model->columnCount(); ++c) {
        if (model->columnName(c) == name)
            return c;
    }
    return -1;
}

} // namespace

class TestMetaPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Eight entries, one per edit type, filled once in initTestCase and shared by all tests; their
    // order gives the tag columns 1 to 8.
    TMetaTagsClass m_cat { QString() };
    // Holds the standalone page of openStandalonePage; cleanup destroys it after each test.
    std::unique_ptr<TMetaEditPage> m_page;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // qFatal ends the whole run, because QVERIFY cannot be used in a function that returns a
    // value.
    QString makeProject(const QString &site)
    {
        TProjectSettings record;
        TProject::clearRecord(record);
        setFieldText(record.ProjectName, QStringLiteral("Meta"));
        setFieldText(record.WebFolder, site);
        record.FolderLocation = flLocal;
        const QString file = path(QStringLiteral("meta.vlp"));
        record.setProjectFilePath(file);
        TProject project;
        if (!project.SaveProject(record))
            qFatal("cannot write the test project");
        return file;
    }

    // A page of its own over one file with a value of every edit type.
    void openStandalonePage(const QByteArray &bytes)
    {
        writeAll(path(QStringLiteral("all.html")), bytes);
        // A new page replaces any earlier one, and it has to be the active window so that key
        // clicks reach it.
        m_page = std::make_unique<TMetaEditPage>(m_cat);
        m_page->resize(900, 400);
        m_page->show();
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        QVERIFY(m_page->showFiles({ path(QStringLiteral("all.html")) }, nullptr));
    }

    // Enter on the grid with the given block selected; action runs in the open value dialog.
    void editWithKeys(
        int top, int bottom, int left, int right, std::function<void(TMetaTagsMultiEditDlg *)> action)
    {
        QTableView *grid = m_page->grid();
        // ClearAndSelect sets exactly this block. The current index then moves to its top-left
        // cell with NoUpdate, so the selection stays as set.
        grid->selectionModel()->select(
            QItemSelection(grid->model()->index(top, left), grid->model()->index(bottom, right)),
            QItemSelectionModel::ClearAndSelect);
        grid->selectionModel()->setCurrentIndex(
            grid->model()->index(top, left), QItemSelectionModel::NoUpdate);
        // ran shows that Enter really opened the dialog, since the handler only runs inside its
        // modal loop.
        bool ran = false;
        onNextModal<TMetaTagsMultiEditDlg>([&](TMetaTagsMultiEditDlg *dlg) {
            ran = true;
            action(dlg);
        });
        // The grid needs the focus for the key to reach it.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(ran);
    }

private Q_SLOTS:
    // The catalogue order gives the columns: single 1, multi 2, pick 3, choice 4, fixed 5, refresh
    // 6, date 7, keys 8.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_cat.Add(entry("single", etSingleLine, "vorgabe"));
        m_cat.Add(entry("multi", etMultiLine));
        m_cat.Add(entry("pick", etPickList, "p1\r\np2\r\n"));
        m_cat.Add(entry("choice", etMultiSelectList, "a\r\nb\r\nc\r\n"));
        m_cat.Add(entry("fixed", etFixedPickList, "f1\r\nf2\r\n"));
        m_cat.Add(entry("refresh", etRefresh));
        m_cat.Add(entry("date", etDateTime, "dddd, dd mmm yyyy"));
        m_cat.Add(entry("keys", etKeywords));
    }
    void init()
    {
        settleReturningUser();
        resetMsgBoxes();
    }
    // Destroys the standalone page after each test, before the next one builds its own.
    void cleanup() { m_page.reset(); }

    // Opens a project on a folder of three pages and edits a.html's description with keys in the
    // value dialog. It then saves with Ctrl+S and checks the save question both when leaving the
    // page and when choosing the folder again.
    void localProjectByKeysFromFolderToSavedFiles()
    {
        const QString site = path(QStringLiteral("site"));
        QVERIFY(QDir().mkpath(site));
        writeAll(site + QStringLiteral("/a.html"), page("Alt"));
        writeAll(site + QStringLiteral("/b.html"), page("Bleibt"));
        // A UTF-8 page beside the CP1252 ones.
        writeAll(site + QStringLiteral("/u.html"),
            "<html><head><meta charset=\"utf-8\"><meta name=\"keywords\" content=\"K\xC3\xA4se, "
            "Br\xC3\xB6tchen\">"
            "<meta name=\"robots\" content=\"index, follow\"></head></html>");
        // b.html's time is taken before anything runs, to show later that saving left the
        // unchanged file alone.
        const QDateTime bTime = QFileInfo(site + QStringLiteral("/b.html")).lastModified();
        const QString project = makeProject(site);

        TMain main({});
        main.resize(1100, 700);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(main.OpenProjectFile(project, false));
        TMetaEditPage *meta = main.editor()->metaEditPage();
        // The folder window shows the web folder; the page reads it and takes the focus.
        QTRY_COMPARE_WITH_TIMEOUT(meta->model()->fileCount(), 3, 10000);
        QTRY_VERIFY(!main.folderWindow()->busy());
        QTRY_VERIFY(meta->grid()->hasFocus());
        const int description = columnOf(meta->model(), QStringLiteral("description"));
        QVERIFY(description > 0);
        QCOMPARE(meta->model()->value(0, description), QStringLiteral("Alt"));

        // To the description of a.html with the arrow keys, then Enter.
        QTableView *grid = meta->grid();
        // Starting at column 1, Right is pressed description minus 1 times, which lands the
        // current cell on the description column.
        grid->setCurrentIndex(meta->model()->index(0, 1));
        for (int c = 1; c < description; ++c)
            QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentIndex().column(), description);
        // The property line shows the catalogue description of the tag in the current column.
        QCOMPARE(meta->propertyEdit()->text(),
            main.MetaTags->FindByName(QStringLiteral("description"))->Description);
        bool edited = false;
        onNextModal<TMetaTagsMultiEditDlg>([&](TMetaTagsMultiEditDlg *dlg) {
            // The first control gets the focus. Ctrl+A selects the old value, the typed text
            // replaces it and Ctrl+Return accepts the dialog.
            QTRY_COMPARE(QApplication::focusWidget(), dlg->firstControl());
            QTest::keyClick(dlg->firstControl(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dlg->firstControl(), QStringLiteral("Neu \"zitiert\""));
            QTest::keyClick(dlg->firstControl(), Qt::Key_Return, Qt::ControlModifier);
            edited = true;
        });
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(edited);
        QCOMPARE(meta->model()->value(0, description), QStringLiteral("Neu \"zitiert\""));
        // The edit marks the HTML as changed, enables the save command and flags row 0 through
        // ChangedRole on its file cell.
        QVERIFY(main.editor()->htmlChanged());
        QVERIFY(main.mnuSaveHtmlFiles->isEnabled());
        QVERIFY(meta->model()->index(0, 0).data(TMetaEditModel::ChangedRole).toBool());
        // Row 2, u.html, is read by its UTF-8 charset, so the umlauts come through intact.
        QCOMPARE(meta->model()->value(2, columnOf(meta->model(), QStringLiteral("keywords"))),
            QStringLiteral("K\u00E4se, Br\u00F6tchen"));
        shoot(&main, "meta-page");

        // Ctrl+S saves the project and the changed file, and only that one.
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!main.editor()->htmlChanged());
        // Quotes are written as &quot; inside the attribute, and the old bytes go to a.bak.
        QVERIFY(readAll(site + QStringLiteral("/a.html")).contains("content=\"Neu &quot;zitiert&quot;\""));
        QCOMPARE(readAll(site + QStringLiteral("/a.bak")), page("Alt"));
        // b.html keeps its bytes and its time and gets no .bak, so only the changed file was
        // written.
        QCOMPARE(readAll(site + QStringLiteral("/b.html")), page("Bleibt"));
        QCOMPARE(QFileInfo(site + QStringLiteral("/b.html")).lastModified(), bTime);
        QVERIFY(!QFileInfo::exists(site + QStringLiteral("/b.bak")));
        QVERIFY(!meta->model()->index(0, 0).data(TMetaEditModel::ChangedRole).toBool());
        QVERIFY(!main.mnuSaveHtmlFiles->isEnabled());
        // Saving raised no box; if one came up, the first one's text is printed.
        QVERIFY2(msgBoxes().shown.isEmpty(), qPrintable(msgBoxes().shown.value(0).text));

        // The save question on leaving the page: Abbrechen stays, Nein restores the values read.
        meta->model()->setValue(1, description, QStringLiteral("anders"));
        QTabWidget *pages = main.editor()->pages();
        msgBoxes().answers = { mrCancel };
        pages->setCurrentIndex(1);
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(msgBoxes().shown.last().text,
            QStringLiteral("HTML-Dateien wurden geändert. Möchten Sie die Änderungen speichern?"));
        QVERIFY(meta->isModified());
        // No lets the tab change and puts back b.html's value as it was read from disk.
        msgBoxes().answers = { mrNo };
        pages->setCurrentIndex(1);
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(!meta->isModified());
        QCOMPARE(meta->model()->value(1, description), QStringLiteral("Bleibt"));
        pages->setCurrentIndex(0);

        // Ja on choosing the folder again writes before the folder is read anew.
        meta->model()->setValue(1, description, QStringLiteral("Ja"));
        msgBoxes().answers = { mrYes };
        main.folderWindow()->chooseNode(main.folderWindow()->model()->folderIndex());
        QTRY_VERIFY(!main.folderWindow()->busy());
        QVERIFY(readAll(site + QStringLiteral("/b.html")).contains("content=\"Ja\""));
        QTRY_COMPARE(meta->model()->value(1, description), QStringLiteral("Ja"));
        QVERIFY(!meta->isModified());
        // The change marks are dropped before the main window is destroyed.
        main.editor()->dropChangeMarks();
    }

    // Opens the value dialog over all eight tag cells of row 0 and accepts it untouched, then
    // opens it again and changes every control.
    void valueDialogLeavesUntouchedControlsAsTheirCells()
    {
        // choice holds a value that is no item, fixed one that is no item: neither may be lost.
        openStandalonePage("<head><meta name=\"single\" content=\"s\"><meta name=\"pick\" content=\"frei\">"
                           "<meta name=\"choice\" content=\"a,x,c\"><meta name=\"fixed\" content=\"zz\">"
                           "<meta name=\"refresh\" content=\"5\"><meta name=\"date\" content=\"d\">"
                           "<meta name=\"keys\" content=\"k\"></head>");
        TMetaEditModel *model = m_page->model();
        // Eight tag columns, one per catalogue entry, because the page was built on m_cat.
        QCOMPARE(model->tagColumnCount(), 8);
        // Row 0 from column 1 to 8 gives one control per tag, in catalogue order.
        editWithKeys(0, 0, 1, 8, [](TMetaTagsMultiEditDlg *dlg) {
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            QCOMPARE(dlg->controlCount(), 8);
            QVERIFY(qobject_cast<QLineEdit *>(dlg->control(0)));
            QCOMPARE(qobject_cast<QLineEdit *>(dlg->control(0))->text(), QStringLiteral("s"));
            QVERIFY(qobject_cast<QPlainTextEdit *>(dlg->control(1)));
            QVERIFY(qobject_cast<QComboBox *>(dlg->control(2))->isEditable());
            QCOMPARE(qobject_cast<QComboBox *>(dlg->control(2))->currentText(), QStringLiteral("frei"));
            auto *choice = qobject_cast<QListWidget *>(dlg->control(3));
            // Of a, x and c, only a and c are items, so two are selected.
            QCOMPARE(choice->selectedItems().size(), 2);
            auto *fixed = qobject_cast<QComboBox *>(dlg->control(4));
            QVERIFY(!fixed->isEditable());
            // zz is neither f1 nor f2, so no index is current.
            QCOMPARE(fixed->currentIndex(), -1);
            // The date control is found by its button's object name, whose number is the date's
            // control index.
            QVERIFY(dlg->findChild<QToolButton *>(QStringLiteral("DateBtn6")));
            QVERIFY(qobject_cast<QPlainTextEdit *>(dlg->control(7)));
            shoot(dlg, "meta-value-dialog");
            // Enter moves on from a one-line control.
            QTRY_COMPARE(QApplication::focusWidget(), dlg->control(0));
            QTest::keyClick(dlg->control(0), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), dlg->control(1));
            // Accepting untouched controls leaves the model unmodified and keeps the values that
            // matched no item, as the three checks below show.
            dlg->accept();
        });
        QVERIFY(!model->isModified());
        QCOMPARE(model->value(0, 4), QStringLiteral("a,x,c"));
        QCOMPARE(model->value(0, 5), QStringLiteral("zz"));
        QCOMPARE(model->value(0, 1), QStringLiteral("s"));

        // Touched controls give their own values.
        editWithKeys(0, 0, 1, 8, [](TMetaTagsMultiEditDlg *dlg) {
            // now is fixed so that the date button gives a known value, formatted with the date
            // entry's mask.
            dlg->now = [] { return QDateTime(QDate(2008, 6, 5), QTime(12, 0)); };
            auto *single = qobject_cast<QLineEdit *>(dlg->control(0));
            single->selectAll();
            QTest::keyClicks(single, QStringLiteral("neu"));
            auto *multi = qobject_cast<QPlainTextEdit *>(dlg->control(1));
            multi->setFocus();
            QTest::keyClicks(multi, QStringLiteral("eins"));
            QTest::keyClick(multi, Qt::Key_Return); // a new line in the multi-line memo
            QTest::keyClicks(multi, QStringLiteral("zwei"));
            qobject_cast<QComboBox *>(dlg->control(2))->setCurrentIndex(1);
            auto *choice = qobject_cast<QListWidget *>(dlg->control(3));
            choice->item(1)->setSelected(true);
            qobject_cast<QComboBox *>(dlg->control(4))->setCurrentIndex(0);
            QTest::mouseClick(dlg->findChild<QToolButton *>(QStringLiteral("DateBtn6")), Qt::LeftButton);
            auto *keys = qobject_cast<QPlainTextEdit *>(dlg->control(7));
            keys->setFocus();
            keys->moveCursor(QTextCursor::End);
            QTest::keyClicks(keys, QStringLiteral("x"));
            QTest::keyClick(keys, Qt::Key_Return); // no new line here: the focus moves on
            QVERIFY(!keys->toPlainText().contains(QLatin1Char('\n')));
            // Ctrl+Return accepts the dialog from any control.
            QTest::keyClick(single, Qt::Key_Return, Qt::ControlModifier);
        });
        QCOMPARE(model->value(0, 1), QStringLiteral("neu"));
        // The memo's line break is stored as CRLF.
        QCOMPARE(model->value(0, 2), QStringLiteral("eins\r\nzwei"));
        // Index 1 of pick's items is p2.
        QCOMPARE(model->value(0, 3), QStringLiteral("p2"));
        // Selecting b adds it, while x, matching no item, is gone once the list was touched.
        QCOMPARE(model->value(0, 4), QStringLiteral("a,b,c"));
        QCOMPARE(model->value(0, 5), QStringLiteral("f1"));
        // refresh was not touched and keeps 5.
        QCOMPARE(model->value(0, 6), QStringLiteral("5"));
        QCOMPARE(model->value(0, 7), QStringLiteral("Thursday, 05 Jun 2008"));
        // x was appended to k, and Return added no line.
        QCOMPARE(model->value(0, 8), QStringLiteral("kx"));
        QVERIFY(model->isModified());
    }

    void findReplaceCopyPasteAndFont()
    {
        openStandalonePage(
            "<head><meta name=\"single\" content=\"abc\"><meta name=\"keys\" content=\"ABC abc\"></head>");
        writeAll(path(QStringLiteral("two.html")), "<head><meta name=\"refresh\" content=\"xabc\"></head>");
        // Two rows now: all.html as row 0 and two.html as row 1, whose refresh holds xabc.
        QVERIFY(m_page->showFiles(
            { path(QStringLiteral("all.html")), path(QStringLiteral("two.html")) }, nullptr));
        TMetaEditModel *model = m_page->model();
        QTableView *grid = m_page->grid();

        // Ctrl+F, then F3 from cell to cell in reading order.
        grid->setCurrentIndex(model->index(0, 1));
        QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(m_page->findDialog());
        m_page->findDialog()->setFindText(QStringLiteral("abc"));
        // The search starts after the current cell (0,1), although that cell holds abc itself. The
        // first hit is therefore keys at (0,8), holding ABC abc, and F3 goes on to refresh at
        // (1,6), holding xabc.
        QTest::mouseClick(
            m_page->findDialog()->findChild<QPushButton *>(QStringLiteral("FindNextBtn")), Qt::LeftButton);
        QCOMPARE(grid->currentIndex(), model->index(0, 8));
        QTest::keyClick(grid, Qt::Key_F3);
        QCOMPARE(grid->currentIndex(), model->index(1, 6));
        QTest::keyClick(grid, Qt::Key_F3);
        // Past the last hit a box says nothing was found, and the find dialog is gone or hidden.
        QCOMPARE(msgBoxes().shown.last().text, QStringLiteral("Suchbegriff wurde nicht gefunden!"));
        QVERIFY(!m_page->findDialog() || !m_page->findDialog()->isVisible());

        // Ctrl+H, "Alle ersetzen" replaces every occurrence and says how many.
        QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier);
        m_page->findDialog()->setFindText(QStringLiteral("abc"));
        m_page->findDialog()
            ->findChild<QLineEdit *>(QStringLiteral("ReplaceEdit"))
            ->setText(QStringLiteral("-"));
        QTest::mouseClick(
            m_page->findDialog()->findChild<QPushButton *>(QStringLiteral("ReplaceAllBtn")), Qt::LeftButton);
        // The count of 4 is abc in single, ABC and abc in keys, and xabc in refresh. The
        // upper-case hit shows that matching ignores case.
        QCOMPARE(msgBoxes().shown.last().text, QStringLiteral("4 Vorkommen ersetzt."));
        QCOMPARE(model->value(0, 8), QStringLiteral("- -"));
        QCOMPARE(model->value(1, 6), QStringLiteral("x-"));
        m_page->findDialog()->close();

        // Ctrl+C on a whole row, Ctrl+V into the other.
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(model->index(0, 0)).center());
        QCOMPARE(m_page->propertyEdit()->text(), QStringLiteral("1 Datei(en) ausgewählt."));
        QVERIFY(m_page->action("CopyToClipboardBtn")->isEnabled());
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(model->index(1, 0)).center());
        QVERIFY(m_page->action("PasteFromClipboadBtn")->isEnabled());
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        // Pasting row 0 into row 1 gives single its value of -.
        QCOMPARE(model->value(1, 1), QStringLiteral("-"));
        // The empty last field of the copied row was dropped: refresh keeps its value.
        QCOMPARE(model->value(1, 8), QStringLiteral("- -"));

        // Font size between 8 and 25 points.
        QCOMPARE(m_page->gridFontSize(), 8);
        QTest::keyClick(grid, Qt::Key_Minus, Qt::ControlModifier);
        // Ctrl+Minus at 8 changes nothing, and twenty steps up from 8 stop at 25.
        QCOMPARE(m_page->gridFontSize(), 8);
        for (int i = 0; i < 20; ++i)
            m_page->action("FontBiggerBtn")->trigger();
        QCOMPARE(m_page->gridFontSize(), 25);
    }

    void catalogueDialogRefusesWhatCannotBeStored()
    {
        TMetaTagsDlg dlg;
        for (const TMetaTagEntry &e : m_cat.Entries())
            dlg.addEntry(e);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTableWidget *grid = dlg.grid();
        QCOMPARE(grid->rowCount(), 8);
        // The pick list row shows a summary word in Options instead of its items, and the keywords
        // row shows a fixed text.
        QCOMPARE(grid->item(2, TMetaTagsDlg::OptionsCol)->text(), QStringLiteral("festgelegt"));
        QCOMPARE(grid->item(7, TMetaTagsDlg::OptionsCol)->text(), QStringLiteral("Velmara"));
        QVERIFY(dlg.okButton()->isEnabled());
        shoot(&dlg, "meta-catalogue-dialog");

        // A duplicate name, regardless of case, says why and keeps OK off.
        grid->item(1, TMetaTagsDlg::NameCol)->setText(QStringLiteral("SINGLE"));
        QVERIFY(!dlg.okButton()->isEnabled());
        QVERIFY(dlg.problemLabel()->text().contains(QStringLiteral("gibt es schon")));
        // The name cell's tooltip gives the reason as well.
        QVERIFY(!grid->item(1, TMetaTagsDlg::NameCol)->toolTip().isEmpty());
        // A name holding < is refused too.
        grid->item(1, TMetaTagsDlg::NameCol)->setText(QStringLiteral("a<b"));
        QVERIFY(!dlg.okButton()->isEnabled());
        grid->item(1, TMetaTagsDlg::NameCol)->setText(QStringLiteral("multi"));
        QVERIFY(dlg.okButton()->isEnabled());

        // Nothing shown: no OK; "Standard" shows the default names.
        for (int r = 0; r < grid->rowCount(); ++r)
            grid->item(r, TMetaTagsDlg::ShownCol)->setText(QStringLiteral("NEIN"));
        QVERIFY(!dlg.okButton()->isEnabled());
        // Row 6 is renamed robots. The default button then shows only rows with default names, so
        // row 6 turns JA while row 0 stays NEIN.
        grid->item(6, TMetaTagsDlg::NameCol)->setText(QStringLiteral("robots"));
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("DefaultBtn")), Qt::LeftButton);
        QCOMPARE(grid->item(6, TMetaTagsDlg::ShownCol)->text(), QStringLiteral("JA"));
        QCOMPARE(grid->item(0, TMetaTagsDlg::ShownCol)->text(), QStringLiteral("NEIN"));
        QVERIFY(dlg.okButton()->isEnabled());
        QVERIFY(dlg.needsReread()); // a name was edited

        // Single line with abc to date: abc is the mask; to keywords: cleared, "Velmara".
        grid->item(0, TMetaTagsDlg::TypeCol)->setText(QStringLiteral("Datum/Uhrzeit"));
        QCOMPARE(grid->item(0, TMetaTagsDlg::OptionsCol)->text(), QStringLiteral("vorgabe"));
        grid->item(0, TMetaTagsDlg::TypeCol)->setText(QStringLiteral("Keywords"));
        QCOMPARE(grid->item(0, TMetaTagsDlg::OptionsCol)->text(), QStringLiteral("Velmara"));
        // The cell shows a placeholder, but the entry's stored Options is empty.
        QCOMPARE(dlg.entries().first().Options, QString());

        // The date mask editor tries the mask.
        grid->item(0, TMetaTagsDlg::TypeCol)->setText(QStringLiteral("Datum/Uhrzeit"));
        // The mask editor is a QInputDialog, and the handler enters a mask with an unclosed quote.
        // The dialog warns, yet the entered text still lands in the cell.
        onNextModal<QInputDialog>([](QInputDialog *box) {
            box->setTextValue(QStringLiteral("dd 'x"));
            box->accept();
        });
        dlg.editOptions(0);
        QCOMPARE(msgBoxes().shown.last().text, QStringLiteral("Die Maske ist ungültig!"));
        QCOMPARE(grid->item(0, TMetaTagsDlg::OptionsCol)->text(), QStringLiteral("dd 'x"));

        // The list editor of a multiple-choice row refuses an item holding the separator.
        onNextModal<TMetaTagDlgListItemsEditDlg>([](TMetaTagDlgListItemsEditDlg *list) {
            QVERIFY(list->findChild<QLineEdit *>(QStringLiteral("ListSepEdit"))->isEnabled());
            QCOMPARE(list->windowTitle(), QStringLiteral("Mehrfachauswahlliste bearbeiten"));
            // d,e holds the comma separator, and A matches the existing a regardless of case, so
            // both are refused. d is appended with its CRLF ending.
            QVERIFY(!list->addItem(QStringLiteral("d,e")));
            QVERIFY(!list->addItem(QStringLiteral("A")));
            QVERIFY(list->addItem(QStringLiteral("d")));
            list->accept();
        });
        dlg.editOptions(3);
        QCOMPARE(dlg.entries().at(3).Options, QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));

        // Deleting all but one keeps that one's values; deleting it leaves an empty row.
        grid->selectRow(0);
        for (int r = 0; r < 7; ++r)
            grid->selectionModel()->select(
                grid->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("DeleteBtn")), Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, TMetaTagsDlg::NameCol)->text(), QStringLiteral("keys"));
        QCOMPARE(grid->item(0, TMetaTagsDlg::NumberCol)->text(), QStringLiteral("1"));
        grid->selectRow(0);
        // Deleting the last row leaves one empty row with the options placeholder, and OK is off.
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("DeleteBtn")), Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, TMetaTagsDlg::OptionsCol)->text(), QStringLiteral("keine Angabe"));
        QVERIFY(!dlg.okButton()->isEnabled());
    }

    // Applies changed catalogues to a page that holds a typed but unsaved value.
    void changedCatalogueKeepsTypedValues()
    {
        // A copy of m_cat, so the changes here do not reach the catalogue of the other tests.
        TMetaTagsClass cat { QString() };
        for (const TMetaTagEntry &e : m_cat.Entries())
            cat.Add(e);
        writeAll(path(QStringLiteral("c.html")), "<head><meta name=\"single\" content=\"s\"></head>");
        TMetaEditPage meta(cat);
        QVERIFY(meta.showFiles({ path(QStringLiteral("c.html")) }, nullptr));
        // Column 2 is multi.
        meta.model()->setValue(0, 2, QStringLiteral("getippt"));
        QList<TMetaTagEntry> entries = cat.Entries();
        entries[0].Shown = false;
        // single is hidden, leaving 7 columns, and the typed value is found again by its tag's
        // name, whatever column that tag now has.
        QVERIFY(meta.applyCatalogue(entries, false));
        QCOMPARE(meta.model()->tagColumnCount(), 7);
        QCOMPARE(meta.model()->columnName(1), QStringLiteral("choice"));
        QCOMPARE(meta.model()->value(0, columnOf(meta.model(), QStringLiteral("multi"))),
            QStringLiteral("getippt"));
        QVERIFY(meta.isModified());
        // Applying the catalogue writes the user catalogue file.
        QVERIFY(QFileInfo::exists(TMetaTagsClass::UserCatalogueFileName()));
        // A rename reads the files again, after the question: Abbrechen changes nothing.
        entries[1].Name = QStringLiteral("mehr");
        msgBoxes().answers = { mrCancel };
        QVERIFY(!meta.applyCatalogue(entries, true));
        QCOMPARE(cat.FindByName(QStringLiteral("multi"))->Name, QStringLiteral("multi"));
        // No drops the typed value, reads the files again under the new name and leaves the page
        // unmodified.
        msgBoxes().answers = { mrNo };
        QVERIFY(meta.applyCatalogue(entries, true));
        QVERIFY(columnOf(meta.model(), QStringLiteral("mehr")) > 0);
        QVERIFY(!meta.isModified());
    }

    // With no files shown, every command that needs a cell is disabled, while help stays enabled.
    void emptyFolderDisablesTheButtons()
    {
        openStandalonePage("<head></head>");
        QVERIFY(m_page->showFiles({}, nullptr));
        for (const char *n : { "EditBtn", "CopyToClipboardBtn", "PasteFromClipboadBtn", "FontBiggerBtn",
                 "FontLowerBtn", "FindBtn", "FindAndReplaceBtn", "SortAscBtn", "SortDescBtn" })
            QVERIFY2(!m_page->action(n)->isEnabled(), n);
        QVERIFY(m_page->action("Help1Btn")->isEnabled());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file.
VELMARA_GUI_TEST_MAIN(TestMetaPage)
#include "tst_metapage.moc"
