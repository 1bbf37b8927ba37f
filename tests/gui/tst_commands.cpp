/*
 * Checks the main window's menus and commands: unique access keys, standard shortcuts, keys that
 * reach their commands, enabled state with tips that explain why a command is off, toolbar style
 * by window width, web commands with no browser, and help opened from a modal dialog. Each test
 * builds its own TMain. init resets the settings, the recorded message boxes and the help windows
 * before every test function, so no test sees another's state. mnemonic, entries and allEntries
 * flatten the menu bar into its visible actions, submenus included.
 */
#include "GuiTestSupport.h"
#include "ProjectTestSupport.h"

#include "common/gui/HelpWindow.h"
#include "common/gui/WebBrowser.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "shell/gui/CommandAction.h"
#include "shell/gui/EditFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace GuiTestSupport;

// Every menu of the main window: keys, and commands that either work or say
// why they are off.
class TestCommands : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and holds the recent-file paths and the project that the
    // tests write.
    QTemporaryDir m_dir;

    // The key letter of a menu text: the character after a single '&'; null if none.
    static QChar mnemonic(const QString &text)
    {
        // Stops one character before the end, so a trailing '&' has no key. For "&&Save &As" the
        // "&&" is skipped by ++i, and the '&' before 'A' yields 'a'.
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('&'))
                continue;
            if (text.at(i + 1) != QLatin1Char('&'))
                return text.at(i + 1).toLower();
            ++i;
        }
        return {};
    }

    // The visible entries of a menu and of the menus below it.
    static QList<QAction *> entries(QMenu *menu)
    {
        // Depth first: a submenu's own action comes before its entries. A hidden entry's submenu
        // is skipped along with it.
        QList<QAction *> out;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            out << a;
            if (a->menu())
                out << entries(a->menu());
        }
        return out;
    }

    static QList<QAction *> allEntries(TMain &main)
    {
        QList<QAction *> out;
        for (QAction *top : main.menuBar()->actions())
            out << entries(top->menu());
        return out;
    }

    // Enabled: something carries it out. Disabled: the tips say why.
    static void expectWorksOrSaysWhy(TMain &main)
    {
        for (QAction *a : allEntries(main)) {
            // Used only to label failure messages.
            const QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
            // Submenu entries open a menu rather than run a command, so they are not judged.
            if (a->menu())
                continue;
            if (a->isEnabled()) {
                // An enabled action that is not a TCommandAction passes without any check.
                if (auto *command = qobject_cast<TCommandAction *>(a))
                    QVERIFY2(command->hasHandler(), qPrintable(name));
            } else {
                // A disabled entry must give its reason in the status tip, and the tooltip must
                // say the same. Because Qt derives a default tooltip from the text, a tooltip
                // equal to the icon text means no reason was set.
                QVERIFY2(!a->statusTip().isEmpty(), qPrintable(name));
                QVERIFY2(a->toolTip() == a->statusTip(), qPrintable(name));
                QVERIFY2(a->toolTip() != a->iconText(), qPrintable(name));
            }
        }
    }

private Q_SLOTS:
    void init()
    {
        settleReturningUser();
        resetMsgBoxes();
        HelpWindow::closeAll();
    }

    void everyMenuHasUniqueKeys()
    {
        TMain main({});
        main.show();
        // A few recent projects fill the list menu.
        for (int i = 0; i < 12; ++i)
            main.AddToRecentFiles(m_dir.filePath(QStringLiteral("P%1.vlp").arg(i)));
        // Top-level keys must be unique across the menu bar. Below that, keys are checked per
        // menu, so the same key may appear in different menus.
        QSet<QChar> topKeys;
        const QList<QMenu *> menus = main.menuBar()->findChildren<QMenu *>();
        // findChildren searches recursively, so submenus and the recent-files menu count toward
        // the ten.
        QVERIFY(menus.size() >= 10);
        for (QAction *top : main.menuBar()->actions()) {
            const QChar key = mnemonic(top->text());
            QVERIFY2(!key.isNull(), qPrintable(top->text()));
            QVERIFY2(!topKeys.contains(key), qPrintable(top->text()));
            topKeys << key;
        }
        for (QMenu *menu : menus) {
            QSet<QChar> keys;
            int checked = 0;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                const QChar key = mnemonic(a->text());
                QVERIFY2(!key.isNull(), qPrintable(menu->title() + QStringLiteral(": ") + a->text()));
                QVERIFY2(!keys.contains(key), qPrintable(menu->title() + QStringLiteral(": ") + a->text()));
                keys << key;
                ++checked;
            }
            // Every menu, filled recent-files list included, must show at least one visible entry.
            QVERIFY2(checked > 0, qPrintable(menu->title()));
        }
        main.close();
    }

    void standardShortcuts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QKeySequence>("keys");
        // Each row gives the command's object name and the exact key sequence it must carry.
        QTest::addRow("new") << "mnuNewProject" << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::addRow("open") << "mnuOpenProject" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::addRow("save") << "mnuSaveProject" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::addRow("close") << "mnuCloseProject" << QKeySequence(Qt::CTRL | Qt::Key_W);
        QTest::addRow("quit") << "mnuExit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::addRow("help") << "mnuHelpContents" << QKeySequence(Qt::Key_F1);
        QTest::addRow("run") << "mnuStartSubmit" << QKeySequence(Qt::Key_F5);
    }

    void standardShortcuts()
    {
        QFETCH(QString, command);
        QFETCH(QKeySequence, keys);
        TMain main({});
        auto *action = main.findChild<QAction *>(command);
        QVERIFY(action);
        QCOMPARE(action->shortcut(), keys);
        // No other entry takes the same keys.
        for (QAction *a : allEntries(main))
            QVERIFY2(a == action || a->shortcut() != keys, qPrintable(a->objectName()));
    }

    void keysReachTheirCommands()
    {
        TMain main({});
        main.show();
        main.activateWindow();
        // Key clicks are dispatched to the active window, so the test waits for activation before
        // pressing keys.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(&main, Qt::Key_F1);
        QTRY_VERIFY(HelpWindow::instance() && HelpWindow::instance()->isVisible());
        HelpWindow::closeAll();

        // Ctrl+N asks for the new project; the wizard is cancelled.
        bool asked = false;
        // Must be armed before the key click, because the dialog's exec blocks until the dialog
        // closes; the timer callback runs inside that modal loop.
        onNextModal<QDialog>([&asked](QDialog *dlg) {
            asked = true;
            dlg->reject();
        });
        QTest::keyClick(&main, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(asked);
        // The wizard was rejected, so no project may have been created.
        QVERIFY(!main.hasProject());
        main.close();
    }

    void commandsWorkOrSayWhy()
    {
        // Saved before the window exists so that OpenProjectFile can load it later in the test.
        const QString path = makeLocalProject(m_dir, QStringLiteral("Gamma"));
        TMain main({});
        main.show();
        expectWorksOrSaysWhy(main);
        // Without a project the project commands wait for one.
        for (QAction *a : { main.mnuConfigureMetaTags, main.mnuProjectSettings, main.mnuStartSubmit,
                 main.mnuManualSubmit, main.mnuVelnav, main.mnuSaveProject, main.mnuCloseProject }) {
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
            // The reason text must match exactly, for every one of these commands.
            QCOMPARE(a->toolTip(), QStringLiteral("Erst ein Projekt öffnen"));
        }

        QVERIFY(main.OpenProjectFile(path, false));
        // Waits until the folder window has finished loading before the command states are
        // checked.
        QTRY_VERIFY(!main.folderWindow()->busy());
        expectWorksOrSaysWhy(main);
        for (QAction *a : { main.mnuConfigureMetaTags, main.mnuProjectSettings, main.mnuStartSubmit })
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QCOMPARE(main.mnuStartSubmit->toolTip(), QStringLiteral("Automatische Eintragung durchführen"));
        // The browser commands work when something opens the browser, and say so otherwise.
        const bool browser = main.editor()->browserConnected();
        QCOMPARE(main.mnuManualSubmit->isEnabled(), browser);
        QCOMPARE(main.mnuVelnav->isEnabled(), browser);
        if (!browser)
            QCOMPARE(main.mnuVelnav->toolTip(), QStringLiteral("Noch nicht verfügbar"));
        // A freshly opened project has no changes, so Save is off and says so.
        QCOMPARE(main.mnuSaveProject->toolTip(), QStringLiteral("Keine ungespeicherten Änderungen"));

        // After closing, the rules must again switch off the project commands, the running and
        // cancelling of submission included.
        QVERIFY(main.CloseProject());
        expectWorksOrSaysWhy(main);
        QVERIFY(!main.mnuStartSubmit->isEnabled());
        QVERIFY(!main.mnuCancelSubmit->isEnabled());
        main.close();
    }

    void ruleFollowsHandlersAndProject()
    {
        TMain main({});
        main.show();
        // Added after the window is built, so it gets a state only when applyCommandRules runs
        // again.
        auto *later = new TCommandAction(QStringLiteral("&Später"), &main);
        main.applyCommandRules();
        QVERIFY(!later->isEnabled());
        QCOMPARE(later->toolTip(), QStringLiteral("Noch nicht verfügbar"));
        QCOMPARE(later->statusTip(), QStringLiteral("Noch nicht verfügbar"));
        // A unit that wires the command later gets it enabled.
        connect(later, &QAction::triggered, &main, [] {});
        main.applyCommandRules();
        QVERIFY(later->isEnabled());
        QCOMPARE(later->toolTip(), QStringLiteral("Später"));
        QCOMPARE(later->statusTip(), QString());

        // Needing a project outweighs having a handler: with no project open, the command goes off
        // again with the project reason.
        later->setNeedsProject(true);
        main.applyCommandRules();
        QVERIFY(!later->isEnabled());
        QCOMPARE(later->toolTip(), QStringLiteral("Erst ein Projekt öffnen"));
        main.close();
    }

    void toolBarFollowsTheWidth()
    {
        TMain main({});
        main.show();
        // A wide window puts text beside the icons, and a narrow one shows icons only. QTRY is
        // needed because the style may change only after the resize event has been handled.
        main.resize(1600, 700);
        QToolBar *bar = main.mainToolBar();
        QTRY_COMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(main.mnuNewProject));
        QVERIFY(button && !button->icon().isNull());
        // The font size from the wide layout is the reference that every style in mnuStyles must
        // keep.
        const qreal points = button->font().pointSizeF();
        main.resize(480, 700);
        QTRY_COMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        main.resize(1600, 700);
        QTRY_COMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // Changing the style never grows the bar's font.
        for (QAction *style : main.mnuStyles) {
            style->trigger();
            QCOMPARE(button->font().pointSizeF(), points);
        }
        main.close();
    }

    void webCommandsWithoutBrowser()
    {
        // The opener now always reports failure, which simulates a machine without a browser. The
        // previous opener is restored at the end of the test.
        const WebBrowser::TOpener previous = WebBrowser::setOpener([](const QUrl &) { return false; });
        TMain main({});
        main.show();
        main.mnuWebsite->trigger();
        // The message-box recorder installed by the test main caught exactly one box, and it names
        // the product website.
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY(msgBoxes().shown.first().text.startsWith(QStringLiteral("Kein Web-Browser installiert")));
        QVERIFY(msgBoxes().shown.first().text.contains(TMain::productWebSite()));

        // A report opens in the help viewer instead.
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("report.htm"));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A small page whose body text "Alpha" the help viewer must show as plain text.
        file.write("<html><head><title>Report</title></head><body><b>Alpha</b> OK</body></html>");
        file.close();
        QVERIFY(WebBrowser::openLocalPage(page));
        QVERIFY(HelpWindow::instance() && HelpWindow::instance()->isVisible());
        // The viewer reports only the file name of the local page.
        QCOMPARE(HelpWindow::instance()->currentPage(), QStringLiteral("report.htm"));
        QVERIFY(HelpWindow::instance()->findChild<QTextBrowser *>()->toPlainText().contains(
            QStringLiteral("Alpha")));
        // Nothing shows a Word file without the desktop.
        QVERIFY(!WebBrowser::openLocalPage(dir.filePath(QStringLiteral("missing.docx"))));
        WebBrowser::setOpener(previous);
        main.close();
    }

    void helpFromModalDialogIsUsable()
    {
        TMain main({});
        main.show();
        QPointer<HelpWindow> help;
        bool blocked = true;
        // blocked starts true, so the test also fails when the callback never runs. Inside the
        // dialog, the help window must be parented to it and visible in order to be usable.
        onNextModal<QDialog>([&](QDialog *dlg) {
            help = HelpWindow::showTopic(0);
            // A window of the modal dialog is not blocked by it.
            blocked = help->parentWidget() != dlg || !help->isVisible();
            dlg->reject();
        });
        QDialog dialog(&main);
        // Blocks until the callback rejects the dialog.
        dialog.exec();
        QVERIFY(!blocked);
        // Without a modal dialog the help stands on its own.
        HelpWindow *free = HelpWindow::showTopic(0);
        // With no modal dialog up, the help window has no parent.
        QVERIFY(free->parentWidget() == nullptr);
        // QPointer becomes null once the window shown under the dialog has been deleted; QTRY
        // waits for that to happen.
        QTRY_VERIFY(!help);
        main.close();
    }
};

// Expands to a main() that sets up a temporary home, the application and the message-box recorder,
// and then runs the tests.
VELMARA_GUI_TEST_MAIN(TestCommands)

#include "tst_commands.moc"
