/*
 * Drives the source-code editor window TSourceCodeWnd through its actions, status panels and the
 * QScintilla widget it hosts, and checks the bytes it writes to disk. Every test builds its own
 * window, and files go into one temporary directory through write and come back byte for byte
 * through read. Open and save dialogs are replaced by assigning lambdas to chooseOpenFile and
 * chooseSaveFile. Message boxes are recorded and answered through msgBoxes(), which init resets
 * before each test. The missing-control test must run first, because once the control's plug-in
 * has loaded it stays loaded.
 */
#include "GuiTestSupport.h"

#include "common/Folders.h"
#include "metatags/gui/FindDlg.h"
#include "metatags/gui/SourceCodeWndUnit.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

using namespace GuiTestSupport;

class TestSourceCode : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole test object, so a name reused across data rows (file.htm) points
    // at the same file each time.
    QTemporaryDir m_dir;

    // WriteOnly truncates an existing file, so each data row starts from exactly the bytes it
    // gives.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Panels are found by the object name StatusPanel<i>. The tests below show what each one
    // holds: 0 the file path, 2 the line after gotoLine, 3 "ÄND" while changed and empty after
    // saving, and 4 the encoding label.
    static QString panel(TSourceCodeWnd &wnd, int i)
    {
        return wnd.findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i))->text();
    }
    // The plug-in's control is QScintilla's.
    static QsciScintilla *scintilla(TSourceCodeWnd &wnd)
    {
        return qobject_cast<QsciScintilla *>(wnd.editor()->widget());
    }
    static QAction *action(TSourceCodeWnd &wnd, const char *name)
    {
        return wnd.findChild<QAction *>(QLatin1String(name));
    }
    // Typing, also characters beyond Latin-1 (the key helpers take ASCII only).
    static void type(QWidget *w, const QString &text)
    {
        // Each character goes out as a press/release pair with key code 0 and the character as
        // event text, so the editor takes it as typed input. A newline instead goes through
        // Key_Return, so the editor inserts the file's own line ending, which is why "\n" is
        // written as "\r\n" or "\r" in the data rows.
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(w, Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
    // Saving goes to the path given, through the save dialog's stand-in.
    static void saveTo(TSourceCodeWnd &wnd, const QString &path)
    {
        // Every later save prompt writes to this path without a dialog, whether it comes from the
        // Save button or from answering Yes on close or open.
        wnd.chooseSaveFile = [path](QWidget *, const QString &, int *filter) {
            *filter = 1;
            return path;
        };
    }

private slots:
    // The size, first() and last() checks below assume the record of shown boxes starts empty in
    // each test.
    void init() { resetMsgBoxes(); }

    // First: once loaded, the control's plug-in stays.
    void saysSoWhenTheControlIsMissing()
    {
        QTemporaryDir empty;
        // With an empty program folder the plug-in cannot be found, so both execute and editFile
        // report the load failure, giving the two boxes counted below.
        Folders::setProgramFolderOverride(empty.path());
        TSourceCodeWnd::execute(nullptr);
        QVERIFY(!TSourceCodeWnd::editFile(nullptr, write(QStringLiteral("a.htm"), "<p>a</p>")));
        // Clearing the override before building the last window lets it find the plug-in in the
        // normal folder.
        Folders::setProgramFolderOverride(QString());
        QCOMPARE(msgBoxes().shown.size(), 2);
        for (const TMsgBoxRequest &box : std::as_const(msgBoxes().shown))
            QVERIFY2(box.text.startsWith(QStringLiteral("Der Editor konnte nicht geladen werden: ")), qPrintable(box.text));
        TSourceCodeWnd wnd;
        QVERIFY(wnd.isUsable());
    }

    void opensAPageAtALine()
    {
        const QString page = QStringLiteral(VELMARA_SOURCE_DIR "/tests/fixtures/linksite/index.html");
        TSourceCodeWnd wnd;
        // The highlighter is taken from the path before loading; the .html extension yields the
        // HTML lexer checked below.
        wnd.setHighlighter(TSourceCodeWnd::highlighterForPath(page));
        QVERIFY(wnd.loadFile(page));
        wnd.gotoLine(17);
        wnd.show();
        QVERIFY(qobject_cast<QsciLexerHTML *>(scintilla(wnd)->lexer()));
        QCOMPARE(panel(wnd, 0), page);
        QCOMPARE(panel(wnd, 2), QStringLiteral("17"));
        QCOMPARE(panel(wnd, 1), QStringLiteral("1"));
        QCOMPARE(panel(wnd, 4), QStringLiteral("UTF-8"));
        QVERIFY(!wnd.changed());
        QVERIFY(!action(wnd, "UndoBtn")->isEnabled());
        QVERIFY(!action(wnd, "CutBtn")->isEnabled());
        // Selecting four characters enables Cut, which was disabled while nothing was selected.
        wnd.editor()->setSelection(16, 0, 16, 4);
        QVERIFY(action(wnd, "CutBtn")->isEnabled());
        const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            // The short wait lets the window paint before it is grabbed, and this only happens
            // when the screenshot directory is set.
            QTest::qWait(200);
            QVERIFY(wnd.grab().save(dir + QStringLiteral("/source-editor.png")));
        }
    }

    void openTypeSaveKeepsEveryOtherByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");
        // Each row's typed text lands at the start of the file. For example, in the old-mac row a
        // typed newline becomes "\r", and in the last row ŝ is written as a numeric character
        // reference in the CP1252 file.
        QTest::addColumn<QByteArray>("written"); // what the typed text becomes, with the file's line ending
        QTest::addRow("cp1252 with crlf and 0x80 0x81 0x9d")
            << QByteArray("<p>\x80\x81\x9D \xE4</p>\r\n<p>zwei</p>\r\n") << "CP1252" << QStringLiteral("ö\n")
            << QByteArray("\xF6\r\n");
        QTest::addRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF<p>Grüße €</p>\n") << "UTF-8 (BOM)"
                                        << QStringLiteral("ö\n") << QByteArray("ö\n");
        // The label stays CP1252 despite the meta charset, so € typed here is saved as the single
        // byte 0x80.
        QTest::addRow("declared utf-8, stray 0xe4")
            << QByteArray("<meta charset=\"utf-8\"><p>M\xE4rz</p>\r\n") << "CP1252" << QStringLiteral("€\n")
            << QByteArray("\x80\r\n");
        QTest::addRow("old mac line ends")
            << QByteArray("<p>a</p>\r<p>b</p>\r") << "CP1252" << QStringLiteral("\n") << QByteArray("\r");
        QTest::addRow("ŝ in a cp1252 file")
            << QByteArray("<p>\xE4</p>\n") << "CP1252" << QStringLiteral("ŝ") << QByteArray("&#349;");
    }

    void openTypeSaveKeepsEveryOtherByte()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QByteArray, written);
        const QString path = write(QStringLiteral("file.htm"), bytes);
        TSourceCodeWnd wnd;
        QVERIFY(wnd.loadFile(path));
        wnd.show();
        QCOMPARE(panel(wnd, 4), label);
        QCOMPARE(panel(wnd, 0), path);
        // Save stays disabled until the text changes.
        QVERIFY(!action(wnd, "SaveBtn")->isEnabled());
        // Typed at the very start (after a byte-order mark, which is no text).
        type(wnd.editor()->widget(), typed);
        QVERIFY(wnd.changed());
        QCOMPARE(panel(wnd, 3), QStringLiteral("ÄND"));
        QVERIFY(action(wnd, "SaveBtn")->isEnabled());
        saveTo(wnd, path);
        action(wnd, "SaveBtn")->trigger();
        QVERIFY(msgBoxes().shown.isEmpty());
        QVERIFY(!wnd.changed());
        QCOMPARE(panel(wnd, 3), QString());
        // A byte-order mark is kept ahead of the typed text. The expected file is mark + written +
        // the rest of the original bytes, e.g. "\xEF\xBB\xBF" + "ö\n" + "<p>Grüße €</p>\n".
        const QByteArray bom = bytes.startsWith("\xEF\xBB\xBF") ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        QCOMPARE(read(path), bom + written + bytes.mid(bom.size()));
    }

    void zeroByteAndUnwritablePathAreRefused()
    {
        const QString good = write(QStringLiteral("good.html"), "<p>gut</p>\n");
        // The explicit length keeps the NUL byte and the bytes after it; from the pointer alone
        // the array would end at the NUL.
        const QString zero = write(QStringLiteral("zero.html"), QByteArray("<p>a\0b</p>", 10));
        TSourceCodeWnd wnd;
        QVERIFY(wnd.loadFile(good));
        // Typing makes the window changed, so the checks below show that the refused load kept the
        // dirty state.
        QTest::keyClicks(wnd.editor()->widget(), QStringLiteral("x"));
        QVERIFY(!wnd.loadFile(zero));
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY(msgBoxes().shown.first().text.contains(zero));
        // Nothing else changed: text, path and the changed flag stay.
        QCOMPARE(wnd.editor()->text(), QStringLiteral("x<p>gut</p>\n"));
        QCOMPARE(wnd.filePath(), good);
        QVERIFY(wnd.changed());

        // The folder does not exist, so saveFile fails. The second box names the path, and the
        // window keeps its old path, its changed flag and the unchanged file on disk.
        const QString nowhere = m_dir.filePath(QStringLiteral("no/such/folder/x.html"));
        QVERIFY(!wnd.saveFile(nowhere));
        QCOMPARE(msgBoxes().shown.size(), 2);
        QVERIFY(msgBoxes().shown.last().text.contains(nowhere));
        QCOMPARE(wnd.filePath(), good);
        QVERIFY(wnd.changed());
        QCOMPARE(read(good), QByteArray("<p>gut</p>\n"));
    }

    void openDialogFilterChoosesTheHighlighter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("highlighter");
        // Under filter 5 the highlighter comes from the extension, so a .php file gets Html there
        // but Php under filter 2.
        QTest::addRow("php under Alle Dateien is html") << "seite.php" << 5 << int(THighlighter::Html);
        QTest::addRow("php filter") << "seite.php" << 2 << int(THighlighter::Php);
        QTest::addRow("css under Alle Dateien") << "stil.css" << 5 << int(THighlighter::Css);
        QTest::addRow("js under Alle Dateien") << "code.js" << 5 << int(THighlighter::JavaScript);
        QTest::addRow("perl") << "form.cgi" << 3 << int(THighlighter::Perl);
        QTest::addRow("xml") << "daten.xml" << 4 << int(THighlighter::Xml);
        QTest::addRow("javascript filter") << "code.js" << 7 << int(THighlighter::JavaScript);
    }

    void openDialogFilterChoosesTheHighlighter()
    {
        QFETCH(QString, name);
        QFETCH(int, filter);
        QFETCH(int, highlighter);
        // Every file gets the same content, so only the name and the chosen filter differ between
        // rows.
        const QString path = write(name, "<?php echo 1; ?>\n");
        TSourceCodeWnd wnd;
        wnd.chooseOpenFile = [&](QWidget *, int *chosen) {
            *chosen = filter;
            return path;
        };
        // Nothing is changed yet, so the open command asks nothing and goes straight to
        // chooseOpenFile.
        action(wnd, "openFileBtn")->trigger();
        QCOMPARE(int(wnd.highlighter()), highlighter);
        QCOMPARE(wnd.filePath(), path);
        QVERIFY(!wnd.changed());
        if (highlighter == int(THighlighter::Html))
            QVERIFY(qobject_cast<QsciLexerHTML *>(scintilla(wnd)->lexer()));
        if (highlighter == int(THighlighter::Css))
            QVERIFY(qobject_cast<QsciLexerCSS *>(scintilla(wnd)->lexer()));
    }

    void yesOnOpenSavesAndOpensNothing()
    {
        const QString path = write(QStringLiteral("a.html"), "a\n");
        const QString other = write(QStringLiteral("b.html"), "b\n");
        TSourceCodeWnd wnd;
        QVERIFY(wnd.loadFile(path));
        // The typed "x" goes in at the start, hence "xa\n" on disk after saving.
        QTest::keyClicks(wnd.editor()->widget(), QStringLiteral("x"));
        saveTo(wnd, path);
        bool asked = false;
        wnd.chooseOpenFile = [&](QWidget *, int *) {
            asked = true;
            return other;
        };
        // Yes saves to the path and ends the command, so the open dialog is never asked.
        msgBoxes().answers = { mrYes };
        action(wnd, "openFileBtn")->trigger();
        QCOMPARE(msgBoxes().shown.first().text, QStringLiteral("Möchten Sie die Änderungen speichern?"));
        QCOMPARE(msgBoxes().shown.first().buttons, int(mbYesNoCancel));
        QVERIFY(!asked);
        QCOMPARE(read(path), QByteArray("xa\n"));
        QCOMPARE(wnd.filePath(), path);

        // Cancel ends the command; No opens the other file without saving.
        QTest::keyClicks(wnd.editor()->widget(), QStringLiteral("y"));
        msgBoxes().answers = { mrCancel };
        action(wnd, "openFileBtn")->trigger();
        QVERIFY(!asked);
        msgBoxes().answers = { mrNo };
        action(wnd, "openFileBtn")->trigger();
        QVERIFY(asked);
        QCOMPARE(wnd.filePath(), other);
        QCOMPARE(read(path), QByteArray("xa\n"));
    }

    void closingAsksAndCancelledSaveKeepsTheWindow()
    {
        TSourceCodeWnd wnd;
        wnd.show();
        QTest::keyClicks(wnd.editor()->widget(), QStringLiteral("neu"));
        // An empty string from the save chooser counts as a cancelled save, so answering Yes still
        // keeps the window open.
        wnd.chooseSaveFile = [](QWidget *, const QString &, int *) { return QString(); };
        msgBoxes().answers = { mrYes };
        action(wnd, "CancelBtn")->trigger();
        QVERIFY(wnd.isVisible());
        msgBoxes().answers = { mrCancel };
        // Escape asks the same question as Cancel; the two prompts make two boxes.
        QTest::keyClick(wnd.editor()->widget(), Qt::Key_Escape);
        QCOMPARE(msgBoxes().shown.size(), 2);
        QVERIFY(wnd.isVisible());
        // Saved under a new name: a new text is UTF-8.
        const QString path = m_dir.filePath(QStringLiteral("neu.html"));
        saveTo(wnd, path);
        type(wnd.editor()->widget(), QStringLiteral("ü"));
        msgBoxes().answers = { mrYes };
        wnd.close();
        QVERIFY(!wnd.isVisible());
        // The bytes of "neuü" as written in this UTF-8 source file, with no line ending added.
        QCOMPARE(read(path), QByteArray("neuü"));
    }

    void findAndReplace()
    {
        const QString path = write(QStringLiteral("f.html"), "foo bar foo\nFoo food\n");
        TSourceCodeWnd wnd;
        QVERIFY(wnd.loadFile(path));
        wnd.show();
        // A text that does not occur: the message names it and the dialog closes.
        action(wnd, "FindBtn")->trigger();
        auto *findDlg = wnd.findChild<TFindDlg *>(QStringLiteral("FindDlg"));
        QVERIFY(findDlg && findDlg->isVisible());
        findDlg->findChild<QLineEdit *>(QStringLiteral("FindEdit"))->setText(QStringLiteral("nirgends"));
        findDlg->findChild<QPushButton *>(QStringLiteral("FindNextBtn"))->click();
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().text,
            QStringLiteral("Der gesuchte Text \"nirgends\" wurde nicht gefunden."));
        QVERIFY(!findDlg->isVisible());

        // Whole word and case: only the two lower-case "foo" words.
        TSourceCodeWnd::SearchOptions o;
        o.text = QStringLiteral("foo");
        o.matchCase = true;
        o.wholeWord = true;
        QVERIFY(wnd.find(o));
        // Forward from the first match lands on column 8.
        QVERIFY(wnd.findNext(true));
        int line = -1, col = -1, lineTo = -1, colTo = -1;
        wnd.editor()->selection(&line, &col, &lineTo, &colTo);
        QCOMPARE(line, 0);
        QCOMPARE(col, 8);
        QVERIFY(wnd.findNext(false)); // Shift+F3 goes back to the first
        wnd.editor()->selection(&line, &col, &lineTo, &colTo);
        QCOMPARE(col, 0);
        QCOMPARE(colTo, 3);

        // foo -> foofoo ends, once through the text, and is one undo step.
        o.replacement = QStringLiteral("foofoo");
        o.wholeWord = false;
        o.matchCase = false;
        // Case-insensitive and not whole-word gives four matches: two "foo", "Foo" and the "foo"
        // inside "food". Each is replaced once, even though "foofoo" contains the search text
        // again.
        QCOMPARE(wnd.replaceAll(o), 4);
        QCOMPARE(wnd.editor()->text(), QStringLiteral("foofoo bar foofoo\nfoofoo foofood\n"));
        // A single undo restores the whole replace-all.
        wnd.editor()->undo();
        QCOMPARE(wnd.editor()->text(), QStringLiteral("foo bar foo\nFoo food\n"));

        // Replace: the selection, then on to the next match.
        wnd.editor()->setCursorPosition(0, 0);
        o.replacement = QStringLiteral("X");
        o.matchCase = true;
        QVERIFY(wnd.replace(o)); // nothing selected: finds and replaces the first
        QCOMPARE(wnd.editor()->text().left(5), QStringLiteral("X bar"));
        QVERIFY(wnd.replace(o)); // a match selected meanwhile? no: replaces the next one found
        // The second call replaced the "foo" at column 8, giving "X bar X".
        QVERIFY(wnd.editor()->text().startsWith(QStringLiteral("X bar X")));
    }
};

VELMARA_GUI_TEST_MAIN(TestSourceCode)
#include "tst_sourcecode.moc"
