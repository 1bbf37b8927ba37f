/*
 * Checks that dialogs and the project window fit small screens and large scale factors. Each
 * everyScreen row writes a one-screen config for the offscreen platform and reruns this same test
 * binary as a child with that config, a scale factor and a marker variable. The child runs
 * dialogsFit and projectWindowFits, while the parent-only tests skip there and the child-only
 * tests skip in the parent. dialogsFit opens each command's dialog through checkCommand, which
 * hands the modal dialog to whatIsCut. whatIsCut and projectWindowFits both use labelsCut for
 * column headers and tool bars, and every finding is collected as text and reported in one failure
 * message.
 */
#include "DialogCommands.h"
#include "GuiTestSupport.h"
#include "ProjectTestSupport.h"

#include "common/gui/DialogSupport.h"
#include "common/gui/ScreenFit.h"
#include "projects/gui/ProjectFilesUnit.h"
#include "shell/gui/EditFilesUnit.h"
#include "shell/gui/MainUnit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QAbstractButton>
#include <QScreen>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

using namespace GuiTestSupport;

// Every dialog fits a small screen and a large scale factor: the dialog lies
// on the screen and its OK / Abbrechen / Schließen are in sight. The checks
// run in a child process started on each screen.
class TestScreenFit : public QObject
{
    Q_OBJECT

private:
    // The marker holds the screen size in device pixels as "WxH". everyScreen sets it only in the
    // child's environment, so each test decides from it whether it belongs to the parent or the
    // child.
    static bool inChild() { return qEnvironmentVariableIsSet("VELMARA_SCREENFIT_CHILD"); }

    // Column headers narrower than their text, and tool bar commands pushed
    // out of sight, in window. On a screen 640 wide a tool window's bar may
    // hand its last commands to its extension button.
    static QStringList labelsCut(QWidget *window)
    {
        // This is the logical width: with QT_SCALE_FACTOR 2 a 1280 pixel screen reports 640, so
        // the tool bar check is dropped there and only the header check runs.
        const bool narrow = QGuiApplication::primaryScreen()->availableGeometry().width() < 800;
        QStringList cut;
        // Only visible horizontal headers count. On a tab widget the caller must make the page
        // current first, or its headers and bars are skipped as invisible.
        for (QHeaderView *header : window->findChildren<QHeaderView *>()) {
            if (!header->isVisible() || header->orientation() != Qt::Horizontal)
                continue;
            for (int i = 0; i < header->count(); ++i) {
                // A stretched last section takes whatever room is left, so its width says nothing
                // about its label. The visual position is compared because it differs from the
                // logical index once columns are moved.
                const bool stretched = header->stretchLastSection() && header->visualIndex(i) == header->count() - 1;
                if (header->isSectionHidden(i) || stretched)
                    continue;
                const QString label = header->model()->headerData(i, Qt::Horizontal).toString();
                // The text and the margins on both sides must fit.
                const int needed = header->fontMetrics().horizontalAdvance(label) + 2 * 4;
                // For example, a label 50 pixels wide needs 58, so a section of 55 is reported.
                if (header->sectionSize(i) < needed)
                    cut << QStringLiteral("column \"%1\" is %2 wide, its text needs %3")
                               .arg(label)
                               .arg(header->sectionSize(i))
                               .arg(needed);
            }
        }
        for (QToolBar *bar : window->findChildren<QToolBar *>()) {
            if (!bar->isVisible() || narrow)
                continue;
            for (QAction *action : bar->actions()) {
                // widgetForAction gives the button the bar made for the action. When the bar is
                // too short that button stays hidden, which counts as cut here. Hidden actions and
                // separators are not checked.
                QWidget *button = bar->widgetForAction(action);
                if (action->isVisible() && !action->isSeparator() && button && !button->isVisible())
                    cut << QStringLiteral("command \"%1\" is hidden behind the tool bar's end").arg(action->text());
            }
        }
        return cut;
    }

    // Empty when the dialog and its closing buttons are wholly visible; else what is not.
    static QString whatIsCut(QDialog *dlg)
    {
        // The whole frame, title bar included, must lie in the usable area ScreenFit reports for
        // the dialog's screen. The message also gives the minimum size hint, which shows whether
        // the layout could have shrunk far enough to fit.
        const QRect avail = ScreenFit::availableGeometry(dlg);
        const QString name = QLatin1String(dlg->metaObject()->className());
        if (!avail.contains(dlg->frameGeometry()))
            return name
                + QStringLiteral(" lies outside the screen: %1,%2 %3x%4 (least %5x%6)")
                      .arg(dlg->frameGeometry().x())
                      .arg(dlg->frameGeometry().y())
                      .arg(dlg->frameGeometry().width())
                      .arg(dlg->frameGeometry().height())
                      .arg(dlg->minimumSizeHint().width())
                      .arg(dlg->minimumSizeHint().height());
        int buttons = 0;
        for (QAbstractButton *b : dlg->findChildren<QAbstractButton *>()) {
            // Mnemonic ampersands are dropped, so "&Abbrechen" matches "Abbrechen". Other buttons
            // and hidden ones are ignored.
            const QString text = b->text().remove(QLatin1Char('&'));
            static const QStringList closing
                = { QStringLiteral("OK"), QStringLiteral("Abbrechen"), QStringLiteral("Schließen") };
            if (!b->isVisible() || !closing.contains(text))
                continue;
            ++buttons;
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            // A button must lie on the screen in global coordinates and must also not be clipped
            // by its parents. Its visible region's bounding rect must equal its full rect, which
            // fails when a scroll area or a parent that is too small covers part of it.
            if (!avail.contains(onScreen) || b->visibleRegion().boundingRect() != b->rect())
                return name + QStringLiteral(": ") + text + QStringLiteral(" is cut");
        }
        // A window without such buttons is closed from its title bar, which lies on the screen.
        Q_UNUSED(buttons);
        // The title, beside the window manager's icon and buttons.
        const int titleWidth = dlg->fontMetrics().horizontalAdvance(dlg->windowTitle()) + 4 * dlg->fontMetrics().height();
        // A window at 90% or more of the screen width is not blamed for a long title, since it
        // cannot grow much further; on a screen 1024 wide that limit is 921.
        if (dlg->width() < titleWidth && dlg->width() < avail.width() * 9 / 10)
            return name + QStringLiteral(": the title needs %1, the window is %2 wide").arg(titleWidth).arg(dlg->width());
        // Header and tool bar findings are joined with semicolons after the class name. An empty
        // string means the dialog passed every check.
        const QStringList labels = labelsCut(dlg);
        return labels.isEmpty() ? QString() : name + QStringLiteral(": ") + labels.join(QStringLiteral("; "));
    }

    // Opens the dialog of a command and notes what is cut.
    static QString checkCommand(QAction *command)
    {
        // The result stays "no dialog" when the command opens no modal QDialog. Since that text is
        // not empty, the caller reports it like any other finding.
        QString result = QStringLiteral("no dialog");
        // The handler is set up before the trigger so that it is waiting when the dialog opens.
        // The short wait lets pending layout and placement events run before measuring, and
        // rejecting closes the dialog without applying anything.
        onNextModal<QDialog>([&result](QDialog *dlg) {
            QTest::qWait(20);
            result = whatIsCut(dlg);
            dlg->reject();
        });
        command->trigger();
        return result;
    }

private Q_SLOTS:
    void init()
    {
        settleReturningUser();
        resetMsgBoxes();
    }

    void everyScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("scale");
        // A plain small screen at scale 1.
        QTest::addRow("1024x768") << 1024 << 768 << "1";
        // 1280x800 device pixels at scale 2 give a logical screen of 640x400, smaller than the
        // first row. projectWindowFits skips this row.
        QTest::addRow("1280x800 at scale 2") << 1280 << 800 << "2";
    }

    void everyScreen()
    {
        if (inChild())
            QSKIP("the parent starts the screens");
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, scale);
        QTemporaryDir dir;
        // One screen at the origin with 96 DPI and a device pixel ratio of 1, so the only scaling
        // comes from QT_SCALE_FACTOR.
        const QJsonObject screen { { QStringLiteral("name"), QStringLiteral("Test") },
            { QStringLiteral("x"), 0 }, { QStringLiteral("y"), 0 }, { QStringLiteral("width"), width },
            { QStringLiteral("height"), height }, { QStringLiteral("logicalDpi"), 96 },
            { QStringLiteral("logicalBaseDpi"), 96 }, { QStringLiteral("dpr"), 1 } };
        QFile config(dir.filePath(QStringLiteral("screen.json")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            QJsonDocument(QJsonObject { { QStringLiteral("screens"), QJsonArray { screen } } }).toJson());
        config.close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform reads its screens from the config file written above. Apart from
        // these three variables, the test's own environment is passed on.
        env.insert(
            QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("VELMARA_SCREENFIT_CHILD"), QStringLiteral("%1x%2").arg(width).arg(height));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same test binary, run with just the two functions that need the
        // configured screen.
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("dialogsFit"), QStringLiteral("projectWindowFits") });
        // The child gets up to 300000 ms, five minutes, to open every dialog.
        QVERIFY(child.waitForFinished(300000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitCode() == 0, output.constData());
        // A zero exit code alone would also follow if dialogsFit skipped, for instance when the
        // marker variable did not reach the child. QtTest prints this PASS line only when the
        // function ran and passed, and the merged output becomes the failure message.
        QVERIFY2(output.contains("PASS   : TestScreenFit::dialogsFit()"), output.constData());
    }

    // A one-line question shows its whole title, an address question room
    // for a whole address, and a window closed while it asks takes it along.
    void questionsShowTheirTitleAndAnswer()
    {
        if (inChild())
            QSKIP("runs once, in the parent");
        // The owner is shown so askText has a visible window to attach to. Its font metrics are
        // used to compute the widths the questions need.
        QWidget owner;
        owner.resize(200, 100);
        owner.show();
        const QString title = QStringLiteral("Automatisches Festlegen der Kategorie");
        const QString address = QStringLiteral("https://www.example.org/produkte/kategorie/unterseite.html");
        int dialogWidth = 0;
        int fieldWidth = 0;
        // Both answer widths get the same title check; only the long one must also fit a whole
        // address in its field.
        for (const auto width : { DialogSupport::TAnswerWidth::Short, DialogSupport::TAnswerWidth::Long }) {
            // The handler records the sizes after a short wait for layout. It then answers with
            // "Antwort", so askText's return value and ok flag can be checked.
            onNextModal<QInputDialog>([&](QInputDialog *input) {
                QTest::qWait(20);
                dialogWidth = input->width();
                fieldWidth = input->findChild<QLineEdit *>()->width();
                // With VELMARA_SCREENSHOT_DIR set: a picture for tests/screenshot.sh.
                const QString dir = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
                // The picture is taken with the address in the field, and the text is replaced
                // before accepting.
                if (!dir.isEmpty() && width == DialogSupport::TAnswerWidth::Long) {
                    input->setTextValue(address);
                    QVERIFY(input->grab().save(dir + QStringLiteral("/address-question.png")));
                }
                input->setTextValue(QStringLiteral("Antwort"));
                input->accept();
            });
            bool ok = false;
            QCOMPARE(DialogSupport::askText(&owner, title, QStringLiteral("Suchbegriff:"), QString(), &ok, width),
                QStringLiteral("Antwort"));
            QVERIFY(ok);
            // This is the same rule as the title check in whatIsCut: the text width plus four font
            // heights for the window manager's icon and buttons.
            QVERIFY2(dialogWidth >= owner.fontMetrics().horizontalAdvance(title) + 4 * owner.fontMetrics().height(),
                qPrintable(QString::number(dialogWidth)));
            if (width == DialogSupport::TAnswerWidth::Long)
                // The address, the field's frame and the cursor.
                QVERIFY2(fieldWidth >= owner.fontMetrics().horizontalAdvance(address) + owner.fontMetrics().height(),
                    qPrintable(QString::number(fieldWidth)));
        }

        // The owner is deleted 50 ms after askText opens its question. askText must then return a
        // null string and clear ok, which starts true so the check proves it was changed.
        auto *doomed = new QWidget;
        doomed->show();
        QTimer::singleShot(50, doomed, [doomed] { doomed->deleteLater(); });
        bool ok = true;
        QVERIFY(DialogSupport::askText(doomed, title, QStringLiteral("Suchbegriff:"), QStringLiteral("x"), &ok).isNull());
        QVERIFY(!ok);
    }

    void dialogsFit()
    {
        if (!inChild())
            QSKIP("runs on the screens the parent starts");
        // ScreenFit is installed first, before the main window and any dialog are created.
        ScreenFit::install();
        // The child marker "WxH" is split at the x into device pixels. At scale 2, 1280x800 must
        // appear as a logical 640x400 primary screen, which shows that the config file and the
        // scale factor took effect.
        const QSize pixels
            = QSize(qEnvironmentVariable("VELMARA_SCREENFIT_CHILD").section(QLatin1Char('x'), 0, 0).toInt(),
                qEnvironmentVariable("VELMARA_SCREENFIT_CHILD").section(QLatin1Char('x'), 1, 1).toInt());
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), (QSizeF(pixels) / scale).toSize());

        QStringList cut;
        QStringList commands;
        for (const TDialogCommand &c : dialogCommands())
            commands << QLatin1String(c.command);
        // Four tool windows opened from the menu are checked along with the listed dialog
        // commands.
        commands << QStringLiteral("mnuScheduler") << QStringLiteral("mnuLinkChecker")
                 << QStringLiteral("mnuShrinker") << QStringLiteral("mnuSourceCodeEditor");
        // A size saved on a larger screen is not restored larger than this one.
        {
            // A saved size of 3000x2000 is larger than either test screen, so the scheduler passes
            // only if restoring keeps it on the screen. The scope ends the QSettings object,
            // writing its values, before the main window is created.
            QSettings s = SettingsLocation::open();
            s.setValue(QStringLiteral("SchedulerWindowPosition/Width"), 3000);
            s.setValue(QStringLiteral("SchedulerWindowPosition/Height"), 2000);
            s.setValue(QStringLiteral("SchedulerWindowPosition/Left"), 0);
            s.setValue(QStringLiteral("SchedulerWindowPosition/Top"), 0);
        }
        TMain main({});
        main.show();
        // The main window itself, in its designed size as far as the screen allows.
        QTRY_VERIFY2(ScreenFit::availableGeometry(&main).contains(main.frameGeometry()),
            qPrintable(QStringLiteral("main window %1x%2").arg(main.width()).arg(main.height())));
        // Each name must be an enabled action of the main window. A missing or disabled one fails
        // at once with its name instead of being passed over.
        for (const QString &name : commands) {
            auto *action = main.findChild<QAction *>(name);
            QVERIFY2(action && action->isEnabled(), qPrintable(name));
            const QString what = checkCommand(action);
            if (!what.isEmpty())
                cut << name + QStringLiteral(": ") + what;
        }

        // The project's dialogs.
        QTemporaryDir dir;
        // The project dialogs need an open project, and the folder window must finish reading it
        // before their commands are checked.
        QVERIFY(main.OpenProjectFile(makeLocalProject(dir, QStringLiteral("Zeta")), false));
        QTRY_VERIFY(!main.folderWindow()->busy());
        const QString settings = checkCommand(main.mnuProjectSettings);
        if (!settings.isEmpty())
            cut << settings;
        // The profiles dialog opens from the editor rather than through an action, so its handler
        // is set up here in the same way checkCommand does it.
        QString profiles = QStringLiteral("no dialog");
        onNextModal<QDialog>([&profiles](QDialog *dlg) {
            QTest::qWait(20);
            profiles = whatIsCut(dlg);
            dlg->reject();
        });
        main.editor()->openProfiles();
        if (!profiles.isEmpty())
            cut << profiles;
        // All findings are reported together, one per line, instead of stopping at the first
        // dialog.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
        main.close();
    }

    void projectWindowFits()
    {
        if (!inChild())
            QSKIP("runs on the screens the parent starts");
        // Only the 1024x768 row runs this check.
        if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("1"))
            QSKIP("the pages' tabs scroll on a screen 640 wide");
        QTemporaryDir dir;
        TMain main({});
        // Maximized, the window takes the whole available screen before the project opens.
        main.showMaximized();
        QVERIFY(main.OpenProjectFile(makeLocalProject(dir, QStringLiteral("Zeta")), false));
        QTRY_VERIFY(!main.folderWindow()->busy());
        // With the folder window beside it, every page's tab shows whole.
        if (!main.folderWindow()->isVisible())
            main.mnuFolderWindow->trigger();
        // The wait lets the layout follow the folder window before the pages are measured.
        QTest::qWait(50);
        // The editor's page tab widget is looked up by its object name "PC"; if it is not found,
        // the test fails here.
        auto *pages = main.editor()->findChild<QTabWidget *>(QStringLiteral("PC"));
        QVERIFY(pages);
        // No page's column headers or tool bars are cut.
        QStringList cut;
        for (int i = 0; i < pages->count(); ++i) {
            // Only the current page is visible, and labelsCut skips hidden headers and bars. Each
            // page is therefore made current and given time to lay out before it is checked.
            pages->setCurrentIndex(i);
            QTest::qWait(20);
            for (const QString &what : labelsCut(pages->widget(i)))
                cut << pages->tabText(i) + QStringLiteral(": ") + what;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QTabBar *bar = pages->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            // Every tab must lie wholly within the bar; when the tabs need more room than the bar
            // has, the last ones reach past its edge. The message gives the bar's size hint beside
            // its width.
            QVERIFY2(bar->rect().contains(bar->tabRect(i)),
                     qPrintable(QStringLiteral("%1: tabs need %2, the bar has %3")
                                    .arg(bar->tabText(i))
                                    .arg(bar->sizeHint().width())
                                    .arg(bar->width())));
        }
        main.close();
    }
};

VELMARA_GUI_TEST_MAIN(TestScreenFit)

#include "tst_screenfit.moc"
