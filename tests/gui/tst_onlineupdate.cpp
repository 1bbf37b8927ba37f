// The installation dialog of the online update, and the main window's
// command: an unsaved project stops it, a saved one is closed first.

#include "GuiTestSupport.h"
#include "ProjectTestSupport.h"

#include "engines/Engines.h"
#include "engines/gui/SearchEngineUpdateInstDlg.h"
#include "shell/gui/EditFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>

using namespace GuiTestSupport;

class TestOnlineUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks the dialog's fixed texts, its 0 to 100 progress range and its image, then shows that
    // closing is blocked only while the installing flag is set.
    void dialogRefusesToCloseWhileInstalling()
    {
        TSearchEngineUpdateInstDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Installation der Suchmaschinenupdates..."));
        QCOMPARE(dlg.InstallLabel->text(), QStringLiteral("Update wird abgeschlossen..."));
        QCOMPARE(dlg.InstProgressBar->minimum(), 0);
        QCOMPARE(dlg.InstProgressBar->maximum(), 100);
        QVERIFY(dlg.findChild<QLabel *>(QStringLiteral("Image"))->pixmap().width() > 0);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        dlg.setInstalling(true);
        // Binds the dialog as a TUpdateInstallProgress, so the label, progress and hide calls are
        // checked through that type rather than through the dialog's own members.
        TUpdateInstallProgress &progress = dlg;
        progress.setInstallLabel(QStringLiteral("Installiere Suchmaschinen-Update..."));
        progress.setProgress(50);
        QCOMPARE(dlg.InstallLabel->text(), QStringLiteral("Installiere Suchmaschinen-Update..."));
        QCOMPARE(dlg.InstProgressBar->value(), 50);
        // A screenshot is taken only when this variable names a folder; the short wait lets the
        // shown dialog paint before it is grabbed.
        const QString shots = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(dlg.grab().save(shots + QStringLiteral("/update-installation.png")));
        }
        // While installing, neither close() nor Escape may hide the dialog.
        dlg.close();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        // Hiding the progress bar leaves the dialog itself open.
        progress.hideProgress();
        QVERIFY(!dlg.InstProgressBar->isVisible());

        // Once the flag is cleared, close() works again.
        dlg.setInstalling(false);
        dlg.close();
        QVERIFY(!dlg.isVisible());
    }

    void unsavedProjectStopsTheUpdateAndASavedOneIsClosed()
    {
        // Builds a data folder with an engine file of one entry and an empty ini file; the
        // settings key for it is removed again at the end.
        QTemporaryDir data;
        TEngineList list;
        auto e = std::make_unique<TEngineEntry>();
        e->Name = QStringLiteral("Alpha");
        list.push_back(std::move(e));
        TEnginesClass writer;
        QVERIFY(writer.WriteEngineFile(
            list, data.filePath(QStringLiteral("Velmara.vlr")), QStringLiteral("06152008")));
        QFile ini(data.filePath(QStringLiteral("Velmara.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.close();
        settleReturningUser(data.path());

        TMain main({});
        QVERIFY(!main.loadFailed());
        QVERIFY(main.mnuOnlineUpdate->isEnabled());
        QTemporaryDir projects;
        QVERIFY(main.OpenProjectFile(makeLocalProject(projects, QStringLiteral("Demo")), false));
        QVERIFY(main.editor());
        // A changed project must make the update command refuse to run.
        main.editor()->setProjectChanged(true);
        // Clears recorded message boxes so only those from the trigger below are counted.
        resetMsgBoxes();

        main.mnuOnlineUpdate->trigger();
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown[0].kind, int(mkInformation));
        QCOMPARE(msgBoxes().shown[0].text,
            QStringLiteral(
                "Sie müssen Ihr Projekt zuerst speichern und anschließend schließen, bevor Sie das "
                "Online Update ausführen können!"));
        // After the refusal the project stays open.
        QVERIFY(main.hasProject());

        // Saved: the project is closed and the updater started; this program
        // folder holds none, which is reported, and the window is usable again.
        main.editor()->dropChangeMarks();
        resetMsgBoxes();
        main.mnuOnlineUpdate->trigger();
        QVERIFY(!main.hasProject());
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY(msgBoxes().shown[0].text.startsWith(QStringLiteral("Fehler beim Ausführen: ")));
        // Even though the updater failed to start, the window, its first menu and the cursor are
        // restored.
        QVERIFY(main.isEnabled());
        QVERIFY(main.menuBar()->actions().first()->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        // Drops the stored data path, which points into a temporary folder deleted when this test
        // ends.
        QSettings s = SettingsLocation::open();
        s.remove(QStringLiteral("Options/DataPath"));
    }
};

// The moc include is needed because the Q_OBJECT class lives in this .cpp file.
VELMARA_GUI_TEST_MAIN(TestOnlineUpdate)
#include "tst_onlineupdate.moc"
