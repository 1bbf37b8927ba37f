/*
 * Drives a real main window with a local project and a one-engine database, opens the manual entry
 * page, and checks the floating entry toolbar from start to end: the failed browser start, where
 * the toolbar sits and which window flags it has, copying project data to the clipboard, the
 * remembered URL choice, and closing when the page or the project goes away. UrlRecorder takes
 * over http opening through QDesktopServices, so no outside program starts. The steps in
 * entryToolbar build on each other: the toolbar pointer, the clipboard contents and the message
 * box count all carry over from one step to the next.
 */
#include "EnginePagesSupport.h"
#include "ProjectTestSupport.h"

#include "browser/gui/HandMadeFormUnit.h"
#include "engines/gui/EngineListView.h"
#include "engines/gui/ManualEnginesPage.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "shell/gui/EditFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace GuiTestSupport;
using namespace EnginePagesSupport;

// Stands in for the system's browser: records what it was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Filled in call order, so comparing it with a one-element list proves that exactly one URL
    // was opened.
    QList<QUrl> opened;

public Q_SLOTS:
    // The slot name has to match the "open" string given to setUrlHandler, which calls it by name.
    void open(const QUrl &url) { opened << url; }
};

// The manual entry toolbar, shown from the page "Manuelle Eintragung" of a real main window.
class TestEntryToolbar : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, because makeLocalProject writes the project into it.
    QTemporaryDir m_dir;

    // Checked actions get a trailing " *", so one list comparison checks both the texts and which
    // entry is remembered.
    static QStringList menuTexts(const QMenu *menu)
    {
        QStringList out;
        for (const QAction *a : menu->actions())
            out << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return out;
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    // With VELMARA_SCREENSHOT_DIR set, a picture of the window for a person to look at.
    static void saveShot(QWidget *w, const QString &name)
    {
        // When the variable is unset or empty, no file is written.
        const QString shots = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        // The short wait lets the window paint before it is grabbed, and the QVERIFY fails the
        // test if the PNG cannot be saved.
        QTest::qWait(200);
        QVERIFY(w->grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void init() { resetMsgBoxes(); }

    void entryToolbar()
    {
        QTemporaryDir data;
        // The single engine named "Handbuch" later shows up as the path of the opened URL.
        QVERIFY(writeDatabase(data.path(), { { QStringLiteral("Handbuch"), 0, 0, 0, {}, true } },
            QStringLiteral("06152008")));
        settleReturningUser(data.path());
        const QString path = makeLocalProject(m_dir, QStringLiteral("Hilfe"));

        // The window has to be active with the focus on the list, so that the test can show the
        // toolbar does not take the focus.
        TMain main({});
        QVERIFY(!main.loadFailed());
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(main.OpenProjectFile(path, false));
        QTRY_VERIFY(!main.folderWindow()->busy());
        TProjectSettings *project = main.folderWindow()->project();
        // The empty middle entry must not reach the URL menu, and the other two set the menu
        // order.
        for (const char *u : { "http://erste.de/", "", "http://zweite.de/" }) {
            TProjectURL entry;
            setFieldText(entry.URL, QString::fromUtf8(u));
            project->URLs << entry;
        }
        setFieldText(project->PageTitle, QStringLiteral("Alter Titel"));
        setFieldText(project->Password, QStringLiteral("geheim"));

        TEditFilesForm *form = main.editor();
        TManualEnginesPage *page = form->manualPage();
        form->pages()->setCurrentWidget(page);
        // Waits until the list shows its one engine line.
        QTRY_COMPARE(page->list()->lineCount(), 1);
        QToolButton *standard = page->findChild<QToolButton *>(QStringLiteral("ManLVUrlExecute"));
        QToolButton *show = page->findChild<QToolButton *>(QStringLiteral("HandMadeFormBtn"));
        QVERIFY(standard && show);
        // Both buttons stay disabled until a line is current.
        QVERIFY(!standard->isEnabled());
        QVERIFY(!show->isEnabled());
        page->list()->setCurrentItem(page->list()->line(0));
        QVERIFY(standard->isEnabled());
        QVERIFY(show->isEnabled());
        // The focus is set and waited for here, so the later check that it has not moved means
        // something.
        page->list()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), page->list());

        // The system's browser cannot be started: the box, and no toolbar.
        QTemporaryDir emptyPath;
        const QByteArray oldPath = qgetenv("PATH");
        // With an empty temporary folder as PATH and no BROWSER there is nothing to launch, which
        // forces the error box. PATH is restored straight after the click.
        qputenv("PATH", emptyPath.path().toUtf8());
        qunsetenv("BROWSER");
        QTest::mouseClick(standard, Qt::LeftButton);
        qputenv("PATH", oldPath);
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown.first().text, QStringLiteral("Konnte Browser nicht öffnen!"));
        QCOMPARE(msgBoxes().shown.first().caption, QStringLiteral("Velmara"));
        // Either no toolbar was created yet, or one exists but is hidden; both pass.
        QVERIFY(!main.entryToolbar() || !main.entryToolbar()->isVisible());

        // It opens: the toolbar comes up at the top right corner, on top, and
        // the focus stays where it was.
        UrlRecorder browser;
        // Unset right after the click, so only this one open goes to the recorder.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        QTest::mouseClick(standard, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(browser.opened, QList<QUrl>{ QUrl(QStringLiteral("http://127.0.0.1:9/Handbuch")) });
        THandMadeForm *bar = main.entryToolbar();
        QVERIFY(bar);
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        QCOMPARE(bar->windowTitle(), QStringLiteral("Manuelle Eintragshilfe"));
        QVERIFY(bar->windowFlags() & Qt::Tool);
        QVERIFY(bar->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!bar->parentWidget());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame's right edge and top match the available screen area, which puts it in the top
        // right corner.
        QCOMPARE(bar->frameGeometry().right(), screen.right());
        QCOMPARE(bar->frameGeometry().top(), screen.top());
        QVERIFY(bar->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(bar->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        // The offscreen platform activates every window it shows; the X11 run checks the focus.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            QCOMPARE(QApplication::activeWindow(), &main);
            QCOMPARE(QApplication::focusWidget(), page->list());
        }
        for (QToolButton *b : bar->findChildren<QToolButton *>())
            QCOMPARE(b->toolTip(), QStringLiteral("In Zwischenablage kopieren."));
        // All 22 buttons carry the same copy tooltip.
        QCOMPARE(bar->findChildren<QToolButton *>().size(), 22);
        saveShot(bar, QStringLiteral("entry-toolbar"));

        // A datum is read when its button is clicked.
        QTest::mouseClick(bar->button(QStringLiteral("Titel der Webseite")), Qt::LeftButton);
        QCOMPARE(clipboardText(), QStringLiteral("Alter Titel"));
        // The title is changed while the toolbar is already shown, and the second click copies the
        // new title.
        setFieldText(project->PageTitle, QStringLiteral("Neuer Titel"));
        QTest::mouseClick(bar->button(QStringLiteral("Titel der Webseite")), Qt::LeftButton);
        QCOMPARE(clipboardText(), QStringLiteral("Neuer Titel"));

        // The password is marked for clipboard managers; nothing else is.
        QTest::mouseClick(bar->button(QStringLiteral("Kennwort")), Qt::LeftButton);
        QCOMPARE(clipboardText(), QStringLiteral("geheim"));
        // Only the copied password carries this format, holding exactly the bytes "secret".
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
            QByteArray("secret"));
        QTest::mouseClick(bar->button(QStringLiteral("Name")), Qt::LeftButton);
        // No name was set, so an empty text is expected, but the hint left by the password copy
        // must still be gone.
        QCOMPARE(clipboardText(), QString());
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));

        // The URLs: the empty entry is left out; the choice is remembered.
        QCOMPARE(menuTexts(bar->urlMenu()), (QStringList{ "http://erste.de/ *", "http://zweite.de/" }));
        QToolButton *url = bar->urlButton();
        // Clicking at x=5 hits the main part of the button, not its menu arrow, so it copies the
        // remembered URL without opening the menu.
        QTest::mouseClick(url, Qt::LeftButton, {}, QPoint(5, url->height() / 2));
        QCOMPARE(clipboardText(), QStringLiteral("http://erste.de/"));
        bar->urlMenu()->actions().at(1)->trigger();
        QCOMPARE(clipboardText(), QStringLiteral("http://zweite.de/"));
        // Overwriting the clipboard means the next click has to write the remembered second URL
        // again.
        QGuiApplication::clipboard()->setText(QStringLiteral("anderes"));
        QTest::mouseClick(url, Qt::LeftButton, {}, QPoint(5, url->height() / 2));
        QCOMPARE(clipboardText(), QStringLiteral("http://zweite.de/"));

        // Leaving the page closes it and empties the menu; the button shows it again.
        form->pages()->setCurrentIndex(0);
        QVERIFY(!bar->isVisible());
        // The menu is emptied here and rebuilt on the next show, and the second URL is still
        // checked after the rebuild.
        QVERIFY(bar->urlMenu()->actions().isEmpty());
        form->pages()->setCurrentWidget(page);
        page->list()->setCurrentItem(page->list()->line(0));
        QTest::mouseClick(show, Qt::LeftButton);
        // The same toolbar object is shown again, not a new one.
        QCOMPARE(main.entryToolbar(), bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(menuTexts(bar->urlMenu()), (QStringList{ "http://erste.de/", "http://zweite.de/ *" }));

        // Without URLs the URL button leaves the clipboard alone.
        project->URLs.clear();
        // With the URL list empty the click writes nothing, so the second URL stays on the
        // clipboard.
        QTest::mouseClick(url, Qt::LeftButton, {}, QPoint(5, url->height() / 2));
        QCOMPARE(clipboardText(), QStringLiteral("http://zweite.de/"));

        // Closing the project closes it too.
        QVERIFY(main.CloseProject());
        QVERIFY(!bar->isVisible());
        // Still only the box from the failed browser start, so closing the project raised none.
        QVERIFY(msgBoxes().shown.size() == 1);
    }
};

VELMARA_GUI_TEST_MAIN(TestEntryToolbar)
#include "tst_entrytoolbar.moc"
