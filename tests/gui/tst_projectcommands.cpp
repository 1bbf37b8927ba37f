/*
 * Drives a shown main window through opening, changing, saving and closing projects, and checks
 * which project commands are enabled, what the title and the change panel show, which save
 * question appears and how the recent-files list moves. Each test builds its own window over
 * projects written into the shared temporary folder. init resets the message-box recorder, so a
 * test queues its answers in msgBoxes().answers and afterwards reads what appeared in
 * msgBoxes().shown. Opening waits until the folder window has finished reading before any state is
 * checked.
 */
#include "GuiTestSupport.h"
#include "ProjectTestSupport.h"

#include "common/DateTimeUtils.h"
#include "common/SettingsLocation.h"
#include "shell/gui/EditFilesUnit.h"
#include "projects/ProjectClass.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

using namespace GuiTestSupport;

// The main window's project commands on real widgets: enabling, the save
// question, the recent menu.
class TestProjectCommands : public QObject
{
    Q_OBJECT

private:
    // One temporary folder lives as long as the test object, so the projects made by every test
    // land in it and are removed together at the end.
    QTemporaryDir m_dir;

    QString makeProject(const QString &name) { return makeLocalProject(m_dir, name); }

    // Opens a project and waits until the folder window has read its folder.
    static bool open(TMain &main, const QString &path)
    {
        // The second argument is the quiet flag: false lets a load failure show its message box,
        // as openFailureReportsAndStaysEmpty shows.
        if (!main.OpenProjectFile(path, false))
            return false;
        // The wait is bounded to ten seconds; false means the folder was still being read, and
        // callers turn that into a failed QVERIFY.
        return QTest::qWaitFor([&main]() { return !main.folderWindow()->busy(); }, 10000);
    }

    // project says whether one is open, changed whether it has unsaved changes. New and Open stay
    // enabled in every state, Save needs both flags, and Save As, Close and the folder-window
    // toggle need only an open project.
    static void expectEnabled(TMain &main, bool project, bool changed)
    {
        QVERIFY(main.mnuNewProject->isEnabled());
        QVERIFY(main.mnuOpenProject->isEnabled());
        QCOMPARE(main.mnuSaveProject->isEnabled(), project && changed);
        QCOMPARE(main.mnuSaveProjectAs->isEnabled(), project);
        QCOMPARE(main.mnuCloseProject->isEnabled(), project);
        QCOMPARE(main.mnuFolderWindow->isEnabled(), project);
        // Status panel 1 carries the change marker only when both flags hold, and is empty
        // otherwise.
        QCOMPARE(main.statusPanel(1)->text(), project && changed ? QStringLiteral("ÄND") : QString());
        // The title names the open project and marks its change.
        const QString title = main.windowTitle();
        QCOMPARE(title.startsWith(QStringLiteral("Velmara – ")), project);
        QCOMPARE(title.endsWith(QStringLiteral(" *")), project && changed);
        // With no project the title is the bare program name, with neither the project part nor
        // the change mark.
        if (!project)
            QCOMPARE(title, QStringLiteral("Velmara"));
    }

private Q_SLOTS:
    void init()
    {
        // Runs before every test, so each window starts from the same returning-user settings and
        // an empty message-box script and log.
        settleReturningUser();
        resetMsgBoxes();
    }

    void enablingFollowsTheProject()
    {
        const QString path = makeProject(QStringLiteral("Alpha"));
        // An empty argument list starts the window with no project file to open.
        TMain main({});
        main.show();
        expectEnabled(main, false, false);

        QVERIFY(open(main, path));
        QVERIFY(main.editor());
        QCOMPARE(main.editor()->windowTitle(), QStringLiteral("Alpha"));
        expectEnabled(main, true, false);
        QCOMPARE(main.windowTitle(), QStringLiteral("Velmara – Alpha"));

        // Sets the changed flag directly on the editor, so the same state check can run with
        // changed set and no real editing.
        main.editor()->setProjectChanged(true);
        expectEnabled(main, true, true);

        // A run locks the interface: no menu, no toolbar, and the window does not close.
        main.LockUserInterface(true);
        for (QAction *menu : main.menuBar()->actions())
            QVERIFY(!menu->isEnabled());
        QVERIFY(!main.mainToolBar()->isEnabled());
        QVERIFY(!main.editor()->isEnabled());
        QVERIFY(!main.close());
        // Unlocked again before the project is closed, because while locked the window also
        // refuses to close.
        main.LockUserInterface(false);

        // Closing the project offers Yes and No only; No keeps the file as it was.
        msgBoxes().answers = {mrNo};
        // One answer is queued; CloseProject still returns true, because No discards the changes
        // instead of cancelling.
        QVERIFY(main.CloseProject());
        // Only Yes and No are offered here, with no Cancel button.
        QCOMPARE(msgBoxes().shown.last().buttons, int(mbYesNo));
        QCOMPARE(msgBoxes().shown.last().text,
                 QStringLiteral("Das Projekt %1 wurde geändert. Möchten Sie die Änderungen speichern?").arg(path));
        QVERIFY(!main.editor());
        expectEnabled(main, false, false);
        // After the close, the project's file is back at the head of the recent list.
        QCOMPARE(main.recentFiles().entries().first().FileName, path);
    }

    void recentEntryLeavesWhileOpenAndReturnsOnClose()
    {
        const QString a = makeProject(QStringLiteral("Erster"));
        const QString b = makeProject(QStringLiteral("Zweiter"));
        TMain main({});
        main.show();
        main.AddToRecentFiles(a);
        main.AddToRecentFiles(b);
        QVERIFY(main.OpenProject(a));
        // OpenProject has no built-in wait, so the test polls until the folder read ends.
        QTRY_VERIFY(!main.folderWindow()->busy());
        // Opening a removes its entry, so the two entries become one (b). Closing puts a back in
        // first place, which makes two again.
        QCOMPARE(main.recentFiles().count(), 1);
        QCOMPARE(main.recentFiles().entries().first().FileName, b);
        QVERIFY(main.CloseProject());
        QCOMPARE(main.recentFiles().entries().first().FileName, a);
        QCOMPARE(main.recentFiles().count(), 2);
    }

    void yesWhoseSaveFailsKeepsEverythingOpen()
    {
        const QString path = makeProject(QStringLiteral("Gamma"));
        TMain main({});
        main.show();
        QVERIFY(open(main, path));
        main.editor()->setProjectChanged(true);
        // The project's file now points into a folder that does not exist: the save fails.
        main.folderWindow()->project()->setProjectFilePath(m_dir.filePath(QStringLiteral("gone/Gamma.vlp")));
        msgBoxes().answers = {mrYes};
        // The failed save refuses the close. The window, the editor and the changed flag all
        // survive, and the failure message is the last box shown.
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QVERIFY(main.editor());
        QVERIFY(main.editor()->projectChanged());
        QCOMPARE(msgBoxes().shown.last().text, QStringLiteral("Speicherung fehlgeschlagen!"));

        // Cancel also keeps it open; No closes without saving.
        msgBoxes().answers = {mrCancel};
        QVERIFY(!main.close());
        msgBoxes().answers = {mrNo};
        QVERIFY(main.close());
    }

    // The project is unchanged, so Save is disabled, yet Save As still writes the file under the
    // new name.
    void saveAsOnANeverSavedProjectSaves()
    {
        const QString path = makeProject(QStringLiteral("Delta"));
        TMain main({});
        main.show();
        QVERIFY(open(main, path));
        QVERIFY(!main.mnuSaveProject->isEnabled()); // unchanged: nothing to save
        const QString copy = m_dir.filePath(QStringLiteral("Delta-Kopie.vlp"));
        // Stands in for the file dialog and always returns the copy's path, whatever start folder
        // it is given.
        main.askSaveFileName = [copy](const QString &start) {
            Q_UNUSED(start);
            return copy;
        };
        QVERIFY(main.SaveProjectAs());
        QVERIFY(QFile::exists(copy));
        QCOMPARE(main.folderWindow()->project()->projectFilePath(), copy);
        // The recent list keeps the path the project was opened under, not the copy's.
        QCOMPARE(main.recentFiles().entries().first().FileName, path); // the old name is kept in the menu
        QVERIFY(!main.mnuSaveProject->isEnabled());

        // A cancelled file dialog changes nothing.
        main.editor()->setProjectChanged(true);
        main.askSaveFileName = [](const QString &) { return QString(); };
        // With the file path cleared, SaveProject has to ask for a name. The stub returns an empty
        // name, which counts as cancel, so SaveProject returns false and the changed flag stays
        // set.
        main.folderWindow()->project()->setProjectFilePath(QString());
        QVERIFY(!main.SaveProject());
        QVERIFY(main.editor()->projectChanged());
        msgBoxes().answers = {mrNo};
        QVERIFY(main.close());
    }

    void openFailureReportsAndStaysEmpty()
    {
        TMain main({});
        main.show();
        const QString bad = m_dir.filePath(QStringLiteral("kaputt.vlp"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a project");
        f.close();
        // The file holds plain text that does not load as a project. The non-quiet call reports
        // this in a box and leaves no project open.
        QVERIFY(!main.OpenProjectFile(bad, false));
        QCOMPARE(msgBoxes().shown.last().text, QStringLiteral("Fehler beim Laden des Projektes!"));
        QVERIFY(!main.hasProject());
        const int shown = int(msgBoxes().shown.size());
        // The same failure with the quiet flag adds no box to the log.
        QVERIFY(!main.OpenProjectFile(bad, true)); // quiet: no box
        QCOMPARE(int(msgBoxes().shown.size()), shown);
        expectEnabled(main, false, false);
    }

    void folderWindowCommandKeepsTheSettingInStep()
    {
        const QString path = makeProject(QStringLiteral("Epsilon"));
        TMain main({});
        main.show();
        QVERIFY(open(main, path));
        // The folder window is shown and its menu item checked as soon as a project opens.
        QVERIFY(main.folderWindow()->isVisible()); // "ShowFolderList" defaults to on
        QVERIFY(main.mnuFolderWindow->isChecked());
        main.mnuFolderWindow->trigger();
        QVERIFY(!main.folderWindow()->isVisible());
        // Toggling the item also writes ShowFolderList into the program settings, so the setting
        // always matches what is on screen.
        QVERIFY(!main.Settings->ProgramSettings.ShowFolderList);
        main.mnuFolderWindow->trigger();
        QVERIFY(main.folderWindow()->isVisible());
        QVERIFY(main.Settings->ProgramSettings.ShowFolderList);
        QVERIFY(main.CloseProject());
        // Closing the project hides the folder window even though the setting is still on.
        QVERIFY(!main.folderWindow()->isVisible());
    }
};

VELMARA_GUI_TEST_MAIN(TestProjectCommands)

#include "tst_projectcommands.moc"
