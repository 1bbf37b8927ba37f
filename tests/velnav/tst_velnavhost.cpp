// The program's side of the browser library: the loader, and the page
// "Manuelle Eintragung" of an open project driving the real library.

#include "VelnavTestSupport.h"
#include "gui/EnginePagesSupport.h"
#include "gui/ProjectTestSupport.h"

#include "browser/gui/BrowserDLLUnit.h"
#include "common/DateTimeUtils.h"
#include "engines/Engines.h"
#include "engines/gui/EngineListView.h"
#include "engines/gui/ManualEnginesPage.h"
#include "shell/gui/EditFilesUnit.h"
#include "shell/gui/MainBrowserHost.h"
#include "shell/gui/MainUnit.h"

#include <QFile>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace EnginePagesSupport;
using namespace GuiTestSupport;

namespace {

// Whether a library file of the folder is mapped into this process.
bool mapped(const QString &folder)
{
    // Exercises the program's side of the browser library: TMain opens a project over a database
    // of three manual engines, Alpha, Beta and Gamma, whose page URLs are pointed at the local
    // server, and the tests drive the "Manuelle Eintragung" page and its menus. The first test
    // loads the library only after two failed loads. The tests that follow depend on it being
    // loaded and on the window it opens, so their order matters, and Qt runs them in declaration
    // order. Each check waits for the window title, which names the engine whose page is shown.
    // Library loads are read back from the process's own memory map.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(folder.toLocal8Bit());
}

} // namespace

class TestVelnavHost : public QObject
{
    Q_OBJECT

    VelnavTestSupport::BrowserServer m_server;
    // Holds the engine database.
    QTemporaryDir m_data;
    // Holds the project file. It is also a folder with no library in it, used as the
    // missing-library path.
    QTemporaryDir m_projects;
    std::unique_ptr<TMain> m_main;

    TEditFilesForm *form() const { return m_main->editor(); }
    TManualEnginesPage *page() const { return form()->manualPage(); }
    TEngineListView *list() const { return page()->list(); }
    QAction *velnavButton() const { return page()->button("VelnavBtn")->defaultAction(); }
    QMainWindow *browser() const { return VelnavTestSupport::browserWindow(); }
    void waitForTitle(const QString &title)
    {
        // Waits for the browser first, because it may not exist or be visible yet when a command
        // has only just been given. For Alpha the full title is "Alpha - Velmara Browser".
        QTRY_VERIFY_WITH_TIMEOUT(browser() && browser()->isVisible(), 90000);
        QTRY_COMPARE_WITH_TIMEOUT(browser()->windowTitle(), title + QStringLiteral(" - Velmara Browser"), 90000);
    }
    void selectLine(int row)
    {
        list()->setCurrentItem(list()->line(row));
        // Confirms that the page's selected engine followed the list selection.
        QCOMPARE(page()->selectedEngine(), list()->line(row)->entry());
    }
    void doubleClickLine(int row)
    {
        // The double-click signal is emitted directly instead of clicking with the mouse, which
        // sidesteps the line's position on screen.
        Q_EMIT list()->itemDoubleClicked(list()->line(row), 0);
    }
    void openProject()
    {
        QVERIFY(m_main->OpenProjectFile(makeLocalProject(m_projects, QStringLiteral("Seite")), true));
        QVERIFY(form());
        form()->pages()->setCurrentWidget(page());
        // Three lines, one per engine written in initTestCase.
        QTRY_COMPARE_WITH_TIMEOUT(list()->lineCount(), 3, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.port() > 0);
        QVERIFY(writeDatabase(m_data.path(),
            { { QStringLiteral("Alpha"), 0, 0, 0, {}, true }, { QStringLiteral("Beta"), 0, 0, 0, {}, true },
                { QStringLiteral("Gamma"), 0, 0, 0, {}, true } },
            QStringLiteral("06152008")));
        settleSettings(m_data.path());
        m_main = std::make_unique<TMain>(QStringList());
        QVERIFY(!m_main->loadFailed());
        for (const auto &e : *m_main->Engines->ManualEngineList)
            e->PageUrl = QString::fromLatin1(m_server.url(QStringLiteral("/page/") + e->Name));
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        openProject();
    }

    void missingLibraryGivesTheBoxAndALaterAttemptLoads()
    {
        TBrowserDLL &loader = m_main->browserHost()->loader();
        resetMsgBoxes();
        // No library exists at this path.
        loader.setLibraryPath(m_projects.filePath(QStringLiteral("libvelnav.so")));
        selectLine(0);
        doubleClickLine(0);
        // Exactly one box, so the loader gives up without a second attempt.
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown[0].text, QStringLiteral("Velmara kann Velnav.dll nicht öffnen."));
        QVERIFY(!loader.loaded());
        // A library of that name on LD_LIBRARY_PATH was there to be taken, and was not.
        QVERIFY(qEnvironmentVariable("LD_LIBRARY_PATH").contains(QStringLiteral(VELNAV_DECOY_DIR)));
        QVERIFY(QFile::exists(QStringLiteral(VELNAV_DECOY_DIR "/libvelnav.so")));
        // The decoy on LD_LIBRARY_PATH stays unmapped, so the loader used only the given path and
        // did no library search.
        QVERIFY(!mapped(QStringLiteral(VELNAV_DECOY_DIR)));

        // A library without all five names: the box with the loader's reason, and it is let go.
        resetMsgBoxes();
        // A stub that lacks at least ApplicationMessageHandler, which the box text names.
        loader.setLibraryPath(QStringLiteral(VELNAV_STUB_DIR "/libvelnav_stub_incomplete.so"));
        doubleClickLine(0);
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY2(msgBoxes().shown[0].text.startsWith(QStringLiteral("Velmara kann Velnav.dll nicht öffnen Fehler: ")),
            qPrintable(msgBoxes().shown[0].text));
        QVERIFY2(msgBoxes().shown[0].text.contains(QStringLiteral("ApplicationMessageHandler")),
            qPrintable(msgBoxes().shown[0].text));
        QVERIFY(!loader.loaded());
        // Nothing from the stub folder stays mapped, so the failed library is released.
        QVERIFY(!mapped(QStringLiteral(VELNAV_STUB_DIR)));

        resetMsgBoxes();
        loader.setLibraryPath(TBrowserDLL::defaultLibraryPath());
        doubleClickLine(0);
        // The same double-click now loads and opens Alpha with no box, so a failed load leaves no
        // state that blocks a later one.
        QVERIFY(msgBoxes().shown.isEmpty());
        QVERIFY(loader.loaded());
        waitForTitle(QStringLiteral("Alpha"));
        QVERIFY(!mapped(QStringLiteral(VELNAV_DECOY_DIR)));
    }

    void commandsFollowTheSelection()
    {
        list()->clearSelection();
        list()->setCurrentItem(nullptr);
        // With nothing selected, both menu entries and the page button are disabled.
        QVERIFY(!m_main->mnuVelnav->isEnabled());
        QVERIFY(!m_main->mnuManualSubmit->isEnabled());
        QVERIFY(!velnavButton()->isEnabled());
        selectLine(1);
        QVERIFY(m_main->mnuVelnav->isEnabled());
        QVERIFY(m_main->mnuManualSubmit->isEnabled());
        QVERIFY(velnavButton()->isEnabled());
        m_main->mnuVelnav->trigger();
        waitForTitle(QStringLiteral("Beta"));
    }

    void entryOkDatesTheOpenedEngine()
    {
        selectLine(0);
        doubleClickLine(0);
        waitForTitle(QStringLiteral("Alpha"));
        // Clears the change marks so that projectChanged below reflects only the OK.
        form()->dropChangeMarks();
        // Another line selected meanwhile: the opened engine is dated all the same.
        selectLine(2);
        QTRY_VERIFY_WITH_TIMEOUT(VelnavTestSupport::action("EntryOKBtn")->isEnabled(), 60000);
        VelnavTestSupport::action("EntryOKBtn")->trigger();
        const QString today = DateTimeUtils::formatDateTime(
            QStringLiteral("ddddd"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        // Column 3 holds the date as formatted with "ddddd", at midnight of today.
        QCOMPARE(list()->line(0)->text(3), today);
        // Gamma, selected when OK was pressed, stays undated, so OK dates the engine that was
        // opened, not the current selection.
        QCOMPARE(list()->line(2)->text(3), QStringLiteral("Keine Eintragung erfolgt"));
        QCOMPARE(DateTimeUtils::toQDateTime(list()->line(0)->entry()->LastSubmission),
            QDateTime(QDate::currentDate(), QTime(0, 0)));
        QVERIFY(form()->projectChanged());
        QVERIFY(m_main->mnuSaveProject->isEnabled());
    }

    void nextAndPreviousGoRoundTheEnds()
    {
        selectLine(2);
        m_main->mnuVelnav->trigger();
        waitForTitle(QStringLiteral("Gamma"));
        // Next from Gamma, the last line, wraps to Alpha, and the selection follows; Prev then
        // wraps back to Gamma.
        VelnavTestSupport::action("NextUrlBtn")->trigger();
        waitForTitle(QStringLiteral("Alpha"));
        QCOMPARE(page()->selectedEngine()->Name, QStringLiteral("Alpha"));
        VelnavTestSupport::action("PrevUrlBtn")->trigger();
        waitForTitle(QStringLiteral("Gamma"));
        QCOMPARE(page()->selectedEngine()->Name, QStringLiteral("Gamma"));
        VelnavTestSupport::action("PrevUrlBtn")->trigger();
        waitForTitle(QStringLiteral("Beta"));
    }

    void leavingThePageHidesTheBrowser()
    {
        QVERIFY(browser()->isVisible());
        // Index 0 is another page of the project window.
        form()->pages()->setCurrentIndex(0);
        QVERIFY(!browser()->isVisible());
        QVERIFY(!m_main->mnuVelnav->isEnabled());
        QVERIFY(!velnavButton()->isEnabled());
        form()->pages()->setCurrentWidget(page());
        QVERIFY(m_main->mnuVelnav->isEnabled());
    }

    void closingTheProjectHidesTheBrowser()
    {
        selectLine(0);
        doubleClickLine(0);
        waitForTitle(QStringLiteral("Alpha"));
        resetMsgBoxes();
        // Queues mrNo as the answer to the box that CloseProject raises.
        msgBoxes().answers << mrNo;
        QVERIFY(m_main->CloseProject());
        QVERIFY(!form());
        QVERIFY(!browser()->isVisible());
        // Without a project window the browser's buttons do nothing.
        VelnavTestSupport::action("NextUrlBtn")->trigger();
        // The button stays without effect: the browser remains hidden.
        QVERIFY(!browser()->isVisible());
    }

    // Destroys the main window before the test object goes away.
    void cleanupTestCase() { m_main.reset(); }
};

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    VelnavTestSupport::setUp(home.path());
    // As in the program: no shared GL contexts.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmara"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmara"));
    // Installed before the tests, so the library's boxes are recorded into msgBoxes instead of
    // waiting for a user.
    installMsgBoxRecorder();
    TestVelnavHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_velnavhost.moc"
