/*
 * Opens every dialog from its menu command or its start-assistant entry, presses the dialog's
 * "Hilfe" button, and records the dialog class and the help page shown. answerNext arms a one-shot
 * handler, and run arms it and then triggers a command. Because exec blocks, the record is filled
 * in by the time trigger returns. The table-driven rows come from dialogCommands(), the project
 * dialogs are reached after saving and opening a project, and the assistant test arms answerNext
 * again inside the welcome window's own callback.
 */
#include "DialogCommands.h"
#include "GuiTestSupport.h"

#include "common/DateTimeUtils.h"
#include "common/SettingsLocation.h"
#include "shell/gui/ReportSettingsDlg.h"
#include "shell/gui/EditFilesUnit.h"
#include "projects/ProjectClass.h"
#include "projects/gui/NewProjectUnit.h"
#include "engines/gui/ProfilesDlg.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "common/gui/HelpWindow.h"
#include "shell/gui/InternetOptionsDlg.h"
#include "shell/gui/MainUnit.h"
#include "shell/gui/ProgramOptionsDlg.h"
#include "shell/gui/WelcomeWnd.h"

#include <QCommandLinkButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace GuiTestSupport;

// Every dialog of the main window and the start assistant opens from its
// command, and its "Hilfe" opens the help window at the dialog's topic.
class TestDialogReach : public QObject
{
    Q_OBJECT

private:
    // Both strings stay empty when no dialog appeared within the timeout or no help window opened,
    // so the comparisons fail on empty values.
    struct Seen
    {
        QString dialogClass;
        QString helpPage;
    };

    // Answers the next modal dialog: presses its "Hilfe", notes the help page, closes it.
    static void answerNext(Seen &seen)
    {
        onNextModal<QDialog>([&seen](QDialog *dlg) {
            seen.dialogClass = QLatin1String(dlg->metaObject()->className());
            for (QPushButton *b : dlg->findChildren<QPushButton *>()) {
                // Removing '&' lets "&Hilfe" match; only the first matching button is pressed.
                if (b->text().remove(QLatin1Char('&')) == QLatin1String("Hilfe")) {
                    b->click();
                    break;
                }
            }
            // The page is read right after the click. Without a help window, helpPage stays empty.
            if (HelpWindow::instance())
                seen.helpPage = HelpWindow::instance()->currentPage();
            dlg->reject();
        });
    }

    static Seen run(QAction *command)
    {
        Seen seen;
        // Closing earlier help windows and processing events keeps a leftover window from
        // supplying the page.
        HelpWindow::closeAll();
        QCoreApplication::processEvents();
        answerNext(seen);
        command->trigger();
        return seen;
    }

private Q_SLOTS:
    void init()
    {
        settleReturningUser();
        resetMsgBoxes();
    }

    void commandsOpenTheirDialogs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("helpPage");
        for (const TDialogCommand &c : dialogCommands())
            QTest::addRow("%s", c.row) << QString::fromLatin1(c.command) << QString::fromLatin1(c.dialog)
                                       << QString::fromLatin1(c.helpPage);
    }

    void commandsOpenTheirDialogs()
    {
        QFETCH(QString, command);
        QFETCH(QString, dialog);
        QFETCH(QString, helpPage);
        TMain main({});
        main.show();
        auto *action = main.findChild<QAction *>(command);
        QVERIFY(action);
        // These commands must work without any project open.
        QVERIFY(action->isEnabled());
        const Seen seen = run(action);
        QCOMPARE(seen.dialogClass, dialog);
        QCOMPARE(seen.helpPage, helpPage);
        QVERIFY(!main.hasProject()); // cancelled: nothing changed
        main.close();
    }

    void projectDialogsOpenWithAProject()
    {
        QTemporaryDir dir;
        TProjectSettings record;
        TProject::clearRecord(record);
        setFieldText(record.ProjectName, QStringLiteral("Zeta"));
        setFieldText(record.WebFolder, dir.path());
        record.setProjectFilePath(dir.filePath(QStringLiteral("Zeta.vlp")));
        QVERIFY(TProject().SaveProject(record));

        TMain main({});
        main.show();
        QVERIFY(main.OpenProjectFile(record.projectFilePath(), false));
        QTRY_VERIFY(!main.folderWindow()->busy());
        // The project settings open the same dialog class and help page as a new project.
        Seen seen = run(main.mnuProjectSettings);
        QCOMPARE(seen.dialogClass, QStringLiteral("TNewProjectDlg"));
        QCOMPARE(seen.helpPage, QStringLiteral("projekt.html"));

        // Cleared again so that the profiles check cannot pass on values from the settings dialog.
        seen = Seen();
        HelpWindow::closeAll();
        answerNext(seen);
        main.editor()->openProfiles();
        QCOMPARE(seen.dialogClass, QStringLiteral("TProfilesDlg"));
        QCOMPARE(seen.helpPage, QStringLiteral("profile.html"));
        main.close();
    }

    void assistantEntriesRunTheirCommands()
    {
        TMain main({});
        main.show();
        QStringList opened;
        onNextModal<TWelcomeWnd>([&opened](TWelcomeWnd *wnd) {
            // Entry 1 is not exercised; the order of 0, 2, 3, 4 must match the expected list
            // below.
            for (int entry : {0, 2, 3, 4}) {
                QVERIFY(wnd->entry(entry)->isEnabled());
                Seen seen;
                // Armed inside the welcome window's callback, so the nested dialog is answered
                // while the assistant is still modal.
                answerNext(seen);
                wnd->entry(entry)->click();
                opened << seen.dialogClass;
            }
            // Closing the assistant ends the modal loop, and trigger then returns.
            wnd->accept();
        });
        main.mnuShowAssistant->trigger();
        QCOMPARE(opened, (QStringList{QStringLiteral("TNewProjectDlg"), QStringLiteral("TProgramOptionsDlg"),
                                      QStringLiteral("TInternetOptionsDlg"), QStringLiteral("TReportSettingsDlg")}));
        main.close();
    }
};

VELMARA_GUI_TEST_MAIN(TestDialogReach)

#include "tst_dialogreach.moc"
