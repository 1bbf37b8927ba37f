#include "GuiTestSupport.h"
#include "ProjectTestSupport.h"

#include "common/DateTimeUtils.h"
#include "projects/ProjectClass.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "shell/SingleInstance.h"
#include "shell/gui/EditFilesUnit.h"
#include "shell/gui/MainUnit.h"
#include "shell/gui/ProjectHandOff.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QtTest>

using namespace GuiTestSupport;

// A project file handed to the running program (a later start's, a double
// click in the file manager) opens in its window, but never under a dialog or
// a locked interface, and never at the cost of unsaved changes.
class TestProjectHandOff : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString makeProject(const QString &name) { return makeLocalProject(m_dir, name); }

    static QString openProjectName(TMain &main)
    {
        return main.editor() ? main.editor()->windowTitle() : QString();
    }

private Q_SLOTS:
    void init()
    {
        settleReturningUser();
        resetMsgBoxes();
    }

    void laterStartOpensItsFileInTheFirst()
    {
        const QString path = makeProject(QStringLiteral("Übergabe"));
        TMain main({});
        main.show();
        main.hide(); // as when it lives in the notification area
        SingleInstance first(QStringLiteral("VelmaraHandOffTest"));
        QVERIFY(first.tryBecomePrimary());
        ProjectHandOff::connectInstance(first, &main);

        SingleInstance second(QStringLiteral("VelmaraHandOffTest"));
        QVERIFY(!second.tryBecomePrimary());
        QVERIFY(second.notifyPrimary(2000, path));
        QTRY_COMPARE_WITH_TIMEOUT(openProjectName(main), QStringLiteral("Übergabe"), 10000);
        QVERIFY(main.isVisible());
        QCOMPARE(main.folderWindow()->project()->projectFilePath(), path);
        QVERIFY(msgBoxes().shown.isEmpty());
    }

    void waitsForDialogsAndLockedInterface()
    {
        const QString path = makeProject(QStringLiteral("Geduld"));
        TMain main({});
        main.show();

        QDialog dialog(&main);
        dialog.setModal(true);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        ProjectHandOff::openWhenIdle(&main, path);
        QTest::qWait(1200);
        QVERIFY(!main.hasProject());
        dialog.close();
        QTRY_COMPARE_WITH_TIMEOUT(openProjectName(main), QStringLiteral("Geduld"), 5000);
        // The folder window unlocks the interface when its reading ends: let it end first.
        QTRY_VERIFY_WITH_TIMEOUT(!main.folderWindow()->busy(), 10000);
        QVERIFY(main.CloseProject());

        main.LockUserInterface(true);
        ProjectHandOff::openWhenIdle(&main, path);
        QTest::qWait(1200);
        QVERIFY(!main.hasProject());
        main.LockUserInterface(false);
        QTRY_COMPARE_WITH_TIMEOUT(openProjectName(main), QStringLiteral("Geduld"), 5000);
    }

    void unsavedChangesAreAskedFirst()
    {
        const QString kept = makeProject(QStringLiteral("Offen"));
        const QString other = makeProject(QStringLiteral("Neu"));
        TMain main({});
        main.show();
        QVERIFY(main.OpenProjectFile(kept, false));
        QTRY_VERIFY(!main.folderWindow()->busy());
        main.editor()->setProjectChanged(true);

        // Cancel keeps the changed project open.
        msgBoxes().answers = {mrCancel};
        ProjectHandOff::openWhenIdle(&main, other);
        QTRY_COMPARE(msgBoxes().shown.size(), qsizetype(1));
        QTest::qWait(100);
        QCOMPARE(openProjectName(main), QStringLiteral("Offen"));
        QVERIFY(main.editor()->projectChanged());

        // No drops the changes and opens the handed-over file.
        msgBoxes().answers = {mrNo};
        ProjectHandOff::openWhenIdle(&main, other);
        QTRY_COMPARE_WITH_TIMEOUT(openProjectName(main), QStringLiteral("Neu"), 5000);
    }

    void missingFileSaysSo()
    {
        TMain main({});
        main.show();
        ProjectHandOff::openWhenIdle(&main, m_dir.filePath(QStringLiteral("gibt-es-nicht.vlp")));
        QTRY_COMPARE(msgBoxes().shown.size(), qsizetype(1));
        QCOMPARE(msgBoxes().shown.last().text, TProject::loadFailedText());
        QVERIFY(!main.hasProject());
    }
};

VELMARA_GUI_TEST_MAIN(TestProjectHandOff)

#include "tst_projecthandoff.moc"
