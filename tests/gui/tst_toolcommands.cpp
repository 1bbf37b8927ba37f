/*
 * Checks that each tool command of the main window opens its own dialog. For each data row a fresh
 * TMain is shown, the named QAction is looked up and triggered, and the first modal QDialog is
 * caught by onNextModal. The handler records the dialog's class name and any URLEdit text, then
 * closes the dialog so trigger returns.
 */
#include "GuiTestSupport.h"

#include "shell/gui/MainUnit.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

using namespace GuiTestSupport;

// The commands of "Werkzeuge" open their windows from the main window.
class TestToolCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        settleReturningUser();
        resetMsgBoxes();
    }

    void commandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addRow("source editor") << "mnuSourceCodeEditor"
                                       << "TSourceCodeWnd";
        QTest::addRow("shrinker") << "mnuShrinker"
                                  << "TSZMain";
        QTest::addRow("link checker") << "mnuLinkChecker"
                                      << "TLinkCheckerDlg";
    }

    void commandsOpenTheirWindows()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        // Built with an empty argument list, so no project is opened.
        TMain main({});
        main.show();
        auto *action = main.findChild<QAction *>(command);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        QString seen;
        QString prefilled;
        // The handler must be registered before trigger, because trigger does not return while the
        // modal dialog runs.
        onNextModal<QDialog>([&](QDialog *dlg) {
            seen = QLatin1String(dlg->metaObject()->className());
            if (auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("URLEdit")))
                prefilled = edit->text();
            // Closing here ends the modal loop; without it the test would block.
            dlg->close();
        });
        action->trigger();
        QCOMPARE(seen, window);
        // Without a project the link checker starts at the product's site.
        if (window == QLatin1String("TLinkCheckerDlg"))
            QCOMPARE(prefilled, TMain::productWebSite());
        main.close();
    }
};

VELMARA_GUI_TEST_MAIN(TestToolCommands)
#include "tst_toolcommands.moc"
