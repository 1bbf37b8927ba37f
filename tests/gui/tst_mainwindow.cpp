/*
 * Tests the main window's start and its window behaviour. It covers the welcome notice and the
 * start assistant on empty settings, the online update question after 30 days, refusing to close
 * while the interface is locked, the recent projects list, help topics, the diagnostic
 * command-line switch and minimising without a tray. init clears every stored setting before each
 * test: tests that need a settled start call settleSettings first, and the others start as if for
 * the first time. Modal windows and message boxes are answered through onNextModal and the
 * msgBoxes() record, and stored reads results back from the settings.
 */
#include "GuiTestSupport.h"

#include "common/DateTimeUtils.h"
#include "common/Diagnostics.h"
#include "common/SettingsLocation.h"
#include "common/gui/HelpWindow.h"
#include "shell/gui/MainUnit.h"
#include "shell/gui/WelcomeDlg.h"
#include "shell/gui/WelcomeWnd.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

using namespace GuiTestSupport;

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Named for what the tests need: the settled state of a returning user, applied after init has
    // cleared everything.
    static void settleSettings() { settleReturningUser(); }
    // Opens the settings anew for every read; a missing key gives an empty string.
    static QString stored(const QString &key)
    {
        QSettings s = SettingsLocation::open();
        return s.value(key).toString();
    }

private Q_SLOTS:
    void init()
    {
        QSettings s = SettingsLocation::open();
        // clear() and sync() remove every stored value, so a test without settleSettings sees a
        // first start.
        s.clear();
        s.sync();
        resetMsgBoxes();
    }

    // Declining the notice closes the main window, and FirstHelp is left unwritten, so the notice
    // is shown again at the next start.
    void declinedNoticeEndsProgramAndReturns()
    {
        TMain main({});
        QVERIFY(!main.loadFailed());
        bool noticeShown = false;
        // The handler is set before show(), because the notice comes up as a modal dialog during
        // the start.
        onNextModal<TWelcomeDlg>([&](TWelcomeDlg *dlg) {
            noticeShown = true;
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Willkommen beim Velmara!"));
            dlg->declineButton()->click();
        });
        main.show();
        QTRY_VERIFY(noticeShown);
        QTRY_VERIFY(!main.isVisible());
        QCOMPARE(stored(QStringLiteral("Options/FirstHelp")), QString()); // still due next time
    }

    // Accepting the notice stores FirstHelp as 0, and the start assistant then opens as the next
    // modal window.
    void acceptedNoticeThenAssistant()
    {
        TMain main({});
        onNextModal<TWelcomeDlg>([](TWelcomeDlg *dlg) { dlg->acceptButton()->click(); });
        main.show();
        QTRY_COMPARE(stored(QStringLiteral("Options/FirstHelp")), QStringLiteral("0"));

        bool assistantShown = false;
        onNextModal<TWelcomeWnd>([&](TWelcomeWnd *wnd) {
            assistantShown = true;
            QCOMPARE(wnd->windowTitle(), QStringLiteral("Velmara"));
            QVERIFY(wnd->showAtStartBox()->isChecked());
            // Entries follow their commands: one without a command to run is disabled.
            QCOMPARE(wnd->entry(0)->isEnabled(), main.mnuNewProject->isEnabled());
            QCOMPARE(wnd->entry(5)->isEnabled(), main.mnuOnlineUpdate->isEnabled());
            // Unchecking the box and accepting stores FirstAssistentVisible as 0.
            wnd->showAtStartBox()->setChecked(false);
            wnd->accept();
        });
        QTRY_VERIFY(assistantShown);
        QTRY_COMPARE(stored(QStringLiteral("Options/FirstAssistentVisible")), QStringLiteral("0"));
        QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("Bereit."));
        // After the start, status panel 0 reads Bereit. and panel 2 holds some text.
        QVERIFY(!main.statusPanel(2)->text().trimmed().isEmpty());
    }

    // LastUpdate is stored as a day count with five decimals, and 31.5 days back is past the
    // 30-day limit. Answering No still stores the current time, so a second start asks nothing.
    void updateQuestionAfterThirtyDays()
    {
        settleSettings();
        QSettings s = SettingsLocation::open();
        s.setValue(QStringLiteral("Options/LastUpdate"), QString::number(DateTimeUtils::now() - 31.5, 'f', 5));
        s.sync();
        {
            TMain main({});
            msgBoxes().answers = {mrNo};
            main.show();
            QTRY_COMPARE(msgBoxes().shown.size(), 1);
            const TMsgBoxRequest box = msgBoxes().shown.first();
            QCOMPARE(box.text, QStringLiteral("Die letzte Ausführung des Online-Updates liegt mehr als 30 Tage zurück.\r\r"
                                              "Möchten Sie jetzt nachschauen ob neue Updates verfügbar sind?"));
            QCOMPARE(box.buttons, int(mbYesNo));
            // 0.01 of a day is about 14 minutes, far more than the test takes.
            QTRY_VERIFY(qAbs(stored(QStringLiteral("Options/LastUpdate")).toDouble() - DateTimeUtils::now()) < 0.01);
            main.close();
        }
        resetMsgBoxes();
        TMain again({});
        again.show();
        // The short wait gives a question time to appear, but none must come.
        QTest::qWait(100);
        QVERIFY(msgBoxes().shown.isEmpty());
    }

    // close() returns false when the close is refused. Locking refuses it, and unlocking allows it
    // again.
    void closeRefusedWhileLocked()
    {
        settleSettings();
        TMain main({});
        main.show();
        main.LockUserInterface(true);
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        main.LockUserInterface(false);
        QVERIFY(main.close());
    }

    // Adds 26 paths to a list capped at 25. The newest comes first, so Projekt25 leads, Projekt1
    // is last and Projekt0 has dropped out. Adding the last path again in upper case adds nothing,
    // so paths are compared without regard to case.
    void recentProjects()
    {
        settleSettings();
        QTemporaryDir dir;
        QStringList paths;
        {
            TMain main({});
            main.show();
            for (int i = 0; i < 26; ++i) {
                paths << dir.filePath(QStringLiteral("Projekt%1.vlp").arg(i));
                main.AddToRecentFiles(paths.last());
            }
            QCOMPARE(main.recentFiles().count(), 25);
            QCOMPARE(main.recentFiles().entries().first().Caption, QStringLiteral("Projekt25"));
            QCOMPARE(main.recentFiles().entries().last().Caption, QStringLiteral("Projekt1"));
            main.AddToRecentFiles(paths.last().toUpper()); // already there: no second entry
            QCOMPARE(main.recentFiles().count(), 25);
            main.close();
        }
        // Only Projekt25 and Projekt3 are created on disk; none of the other paths exists.
        QFile(paths.at(25)).open(QIODevice::WriteOnly);
        QFile(paths.at(3)).open(QIODevice::WriteOnly);
        TMain main({});
        main.show();
        QCOMPARE(main.recentFiles().count(), 25);
        QCOMPARE(main.recentFiles().entries().first().FileName, paths.at(25));
        // Index 11 counted from the newest, Projekt25, is Projekt14, so the order survived the
        // restart.
        QCOMPARE(main.recentFiles().entries().at(11).FileName, paths.at(14));
        QVERIFY(main.recentMenu()->isEnabled());
        // "Überprüfen" keeps existing files and web addresses, drops the rest.
        main.AddToRecentFiles(QStringLiteral("HTTP://example.org/projekt.vlp"));
        main.mnuCheckRecent->trigger();
        QCOMPARE(main.recentFiles().count(), 3);
        QCOMPARE(msgBoxes().shown.last().text, QStringLiteral("Einige Dateien wurden gelöscht."));
        main.mnuCheckRecent->trigger();
        QCOMPARE(msgBoxes().shown.last().text, QStringLiteral("Alle Dateiangaben sind in Ordnung."));
        main.close();
    }

    void helpOpensItsTopic()
    {
        settleSettings();
        TMain main({});
        main.show();
        // The topic number chosen here leads to projekt.html, and the contents command then leads
        // to index.html.
        main.ShowHelp(96);
        QVERIFY(HelpWindow::instance());
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("projekt.html"));
        QCOMPARE(HelpWindow::instance()->currentTitle(), QStringLiteral("Projekte"));
        main.mnuHelpContents->trigger();
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("index.html"));
        QCOMPARE(HelpWindow::instance()->currentTitle(), QStringLiteral("Velmara Hilfe"));
        main.close();
        // Closing the main window also removes the help window, but only after further events,
        // hence QTRY.
        QTRY_VERIFY(!HelpWindow::instance());
    }

    // The switch is read from the argument list given to TMain, and only the exact spelling /Spion
    // turns diagnostics on. The flag is global, so it is switched off again for the tests that
    // follow.
    void diagnosticSwitchIsCaseSensitive()
    {
        settleSettings();
        {
            TMain main({QStringLiteral("velmara"), QStringLiteral("x"), QStringLiteral("/spion")});
            QVERIFY(!Diagnostics::enabled());
        }
        TMain main({QStringLiteral("velmara"), QStringLiteral("x"), QStringLiteral("/Spion")});
        QVERIFY(Diagnostics::enabled());
        Diagnostics::setEnabled(false);
    }

    void minimizeWithoutTrayStaysMinimized()
    {
        settleSettings();
        TMain main({});
        main.show();
        // A tray icon exists exactly when the system offers a tray.
        QCOMPARE(main.trayIcon() != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
        main.showMinimized();
        QTest::qWait(50);
        // Without a tray, minimising keeps the window visible; in both cases restoreFromTray
        // brings it back, not minimised.
        if (!main.trayIcon())
            QVERIFY(main.isVisible());
        main.restoreFromTray();
        QVERIFY(main.isVisible());
        QVERIFY(!main.isMinimized());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file.
VELMARA_GUI_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
