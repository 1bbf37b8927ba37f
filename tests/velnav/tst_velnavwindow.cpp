// The browser window of the library against pages of a local server: the
// history and its file, captions, the pop-up, new windows, refused
// addresses, and pages that try to hold the window.

#include "VelnavTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>

using namespace VelnavTestSupport;

namespace {

QString configFolder() { return QDir::homePath() + QStringLiteral("/config/Velmara"); }
QString iniFile() { return configFolder() + QStringLiteral("/Velnav.ini"); }

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QWidget *> newWindows()
{
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("VelnavNewWindow") && w->isVisible())
            out << w;
    }
    return out;
}

// A second process: Init, open the given addresses, print the history, quit.
int runChild(const QStringList &urls)
{
    Library lib;
    if (!lib.load() || !lib.Init(0, 0, nullptr, 0))
        return 1;
    for (const QString &url : urls)
        lib.Navigate(url.toLatin1().constData(), "");
    std::printf("HISTORY %s\n", qPrintable(historyItems().join(QLatin1Char('|'))));
    std::printf("NEWWINDOWS %d\n", int(action("mnuOpenNewWindows")->isChecked()));
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return qApp->exec();
}

} // namespace

class TestVelnavWindow : public QObject
{
    Q_OBJECT

    BrowserServer m_server;
    Library m_lib;

    QByteArray url(const QString &path) const { return m_server.url(path); }
    void open(const QString &path, const char *info = "") { m_lib.Navigate(url(path).constData(), info); }
    void waitForTitle(const QString &title)
    {
        QTRY_COMPARE_WITH_TIMEOUT(browserWindow()->windowTitle(), title + QStringLiteral(" - Velmara Browser"), 90000);
    }
    QString child(const QStringList &urls)
    {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), QStringList { QStringLiteral("--child") } + urls);
        if (!p.waitForFinished(180000))
            return QStringLiteral("<timeout>");
        return QString::fromLatin1(p.readAllStandardOutput());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.port() > 0);
        QVERIFY(m_lib.load());
        QCOMPARE(m_lib.Init(0, 0, nullptr, 0), uint8_t(1));
    }

    void historyKeepsFiftyDistinctAddresses()
    {
        // The window starts on about:blank, which never enters the history.
        QVERIFY(historyItems().isEmpty());
        for (int i = 1; i <= 51; ++i)
            open(QStringLiteral("/page/H%1").arg(i));
        QStringList items = historyItems();
        QCOMPARE(items.size(), 50);
        QCOMPARE(items.first(), QString::fromLatin1(url(QStringLiteral("/page/H51"))));
        QCOMPARE(items.last(), QString::fromLatin1(url(QStringLiteral("/page/H2"))));
        // A repeat and a case variant keep the old place.
        open(QStringLiteral("/page/H10"));
        open(QStringLiteral("/PAGE/H20"));
        m_lib.Navigate("about:blank", "");
        QCOMPARE(historyItems(), items);
        // Typed into the address box: no scheme means http.
        urlEdit()->setEditText(QStringLiteral("127.0.0.1:%1/page/Getippt").arg(m_server.port()));
        QTest::keyClick(urlEdit()->lineEdit(), Qt::Key_Return);
        waitForTitle(QStringLiteral("Getippt"));
        QCOMPARE(historyItems().first(), QStringLiteral("127.0.0.1:%1/page/Getippt").arg(m_server.port()));
        QCOMPARE(historyItems().size(), 50);
    }

    void untitledPageAndFocusedField()
    {
        open(QStringLiteral("/untitled"));
        QTRY_COMPARE_WITH_TIMEOUT(browserWindow()->windowTitle(), QStringLiteral(" - Velmara Browser"), 90000);
        open(QStringLiteral("/page/Feld"));
        waitForTitle(QStringLiteral("Feld"));
        QLabel *panel1 = browserWindow()->findChild<QLabel *>(QStringLiteral("StatusPanel1"));
        view()->page()->runJavaScript(QStringLiteral("document.getElementsByName('firma')[0].focus()"));
        QTRY_COMPARE_WITH_TIMEOUT(panel1->text(), QStringLiteral("firma (40)"), 30000);
        view()->page()->runJavaScript(QStringLiteral("document.getElementsByName('text')[0].focus()"));
        QTRY_COMPARE_WITH_TIMEOUT(panel1->text(), QStringLiteral("text"), 30000);
    }

    void informationPopUp()
    {
        QWidget *pop = infoWindow();
        open(QStringLiteral("/page/Info"), "Nur mit <b>Anmeldung</b> & Geduld");
        QVERIFY(pop->isVisible());
        QCOMPARE(pop->findChild<QLabel *>(QStringLiteral("InfoLabel"))->text(),
            QStringLiteral("Nur mit <b>Anmeldung</b> & Geduld"));
        QCOMPARE(pop->size(), QSize(399, 98));
        if (!qEnvironmentVariableIsEmpty("VELMARA_SCREENSHOT_DIR")) {
            waitForTitle(QStringLiteral("Info"));
            open(QStringLiteral("/page/Info"), "Nur mit <b>Anmeldung</b> & Geduld");
            screenshot("velnav-popup");
        }
        // It closes by itself after 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(!pop->isVisible(), 20000);
        // A click closes it at once.
        open(QStringLiteral("/page/Info2"), "Kommentar");
        QVERIFY(pop->isVisible());
        QTest::mouseClick(pop, Qt::LeftButton);
        QVERIFY(!pop->isVisible());
        // An empty comment shows none.
        open(QStringLiteral("/page/Info3"), "");
        QVERIFY(!pop->isVisible());
        waitForTitle(QStringLiteral("Info3"));
    }

    void navigateRestoresAMinimizedWindow()
    {
        browserWindow()->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(browserWindow()->isMinimized(), 10000);
        open(QStringLiteral("/page/Wieder"));
        QTRY_VERIFY_WITH_TIMEOUT(!browserWindow()->isMinimized(), 10000);
        QVERIFY(browserWindow()->isVisible());
        waitForTitle(QStringLiteral("Wieder"));
    }

    void newWindowsFollowTheOption()
    {
        QAction *option = action("mnuOpenNewWindows");
        QVERIFY(option->isChecked());
        open(QStringLiteral("/page/Neu"));
        waitForTitle(QStringLiteral("Neu"));
        view()->page()->runJavaScript(QStringLiteral("window.open('/page/Popup')"));
        QTRY_COMPARE_WITH_TIMEOUT(newWindows().size(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(newWindows().first()->windowTitle(), QStringLiteral("Popup"), 60000);
        newWindows().first()->close();
        QTRY_VERIFY_WITH_TIMEOUT(newWindows().isEmpty(), 10000);

        option->trigger();
        QVERIFY(!option->isChecked());
        QVERIFY(readFile(iniFile()).contains("OpenNewWindows=0"));
        view()->page()->runJavaScript(QStringLiteral("window.open('/page/Popup2'); document.title = 'versucht';"));
        waitForTitle(QStringLiteral("versucht"));
        QTest::qWait(1500);
        QVERIFY(newWindows().isEmpty());
    }

    void refusedSchemes()
    {
        m_lib.Navigate("file:///etc/passwd", "");
        QVERIFY(infoPanel()->text().contains(QStringLiteral("nicht geöffnet")));
        open(QStringLiteral("/schemes"));
        waitForTitle(QStringLiteral("Schemata"));
        infoPanel()->clear();
        view()->page()->runJavaScript(QStringLiteral("document.getElementById('mail').click()"));
        view()->page()->runJavaScript(QStringLiteral("document.getElementById('file').click()"));
        // Neither is followed.
        QTest::qWait(1500);
        QCOMPARE(view()->url().path(), QStringLiteral("/schemes"));
        // The typed address box takes no other scheme either.
        urlEdit()->setEditText(QStringLiteral("ftp://127.0.0.1/"));
        QTest::keyClick(urlEdit()->lineEdit(), Qt::Key_Return);
        QVERIFY(infoPanel()->text().contains(QStringLiteral("ftp:")));
        QCOMPARE(view()->url().path(), QStringLiteral("/schemes"));
    }

    void hostilePagesDoNotHoldTheWindow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expect");
        QTest::addRow("never finishing") << "/hang" << "loading";
        QTest::addRow("alert loop") << "/alerts" << "dialog";
        QTest::addRow("endless script") << "/endless" << "title";
        QTest::addRow("download") << "/download" << "download";
        QTest::addRow("location request") << "/geo" << "refused";
        QTest::addRow("leave question") << "/leave" << "title";
    }

    void hostilePagesDoNotHoldTheWindow()
    {
        QFETCH(QString, path);
        QFETCH(QString, expect);
        const QString next = QStringLiteral("Danach") + path.mid(1);
        if (expect == QLatin1String("dialog")) {
            // The page's dialog runs its own loop: the next engine is opened from
            // within it, as a click in the program would.
            auto *poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this, poll, next] {
                if (!qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    return;
                poll->deleteLater();
                poll->stop();
                open(QStringLiteral("/page/") + next);
            });
            poll->start(100);
        }
        open(path);
        if (expect == QLatin1String("loading")) {
            QTRY_VERIFY_WITH_TIMEOUT(browserWindow()->windowTitle().startsWith(QStringLiteral("Haengt")), 90000);
            QVERIFY(action("StopBtn")->isEnabled());
        } else if (expect == QLatin1String("dialog")) {
            waitForTitle(next);
        } else if (expect == QLatin1String("download")) {
            QTRY_VERIFY_WITH_TIMEOUT(infoPanel()->text().startsWith(QStringLiteral("Download abgelehnt")), 90000);
            QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/Downloads/datei.bin")));
        } else if (expect == QLatin1String("refused")) {
            waitForTitle(QStringLiteral("verweigert"));
        } else {
            waitForTitle(path == QLatin1String("/leave") ? QStringLiteral("Verlassen") : QStringLiteral("Endlos"));
            // The page's script has had time to start.
            QTest::qWait(1000);
        }
        if (path == QLatin1String("/leave")) {
            // Typing into the page gives the leave question a reason to be asked.
            view()->setFocus();
            view()->page()->runJavaScript(QStringLiteral("document.getElementsByName('a')[0].focus()"));
            QTest::keyClicks(view()->focusProxy(), QStringLiteral("abc"));
        }
        // The next engine opens, and the window still answers.
        open(QStringLiteral("/page/") + next);
        waitForTitle(next);
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY_WITH_TIMEOUT(action("EntryOKBtn")->isEnabled(), 30000);
    }

    void crashedPageStartsAfresh()
    {
        open(QStringLiteral("/page/Vorher"));
        waitForTitle(QStringLiteral("Vorher"));
        const qint64 pid = view()->page()->renderProcessPid();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(infoPanel()->text().contains(QStringLiteral("abgestürzt")), 60000);
        open(QStringLiteral("/page/Nachher"));
        waitForTitle(QStringLiteral("Nachher"));
    }

    void diagnosticModeShowsSubmitString()
    {
        QVERIFY(!action("SubmitStrBtn")->isVisible());
        // Takes effect the next time the window is shown.
        QCOMPARE(m_lib.Init(0, 0, nullptr, 1), uint8_t(1));
        m_lib.CloseBrowserWindow();
        open(QStringLiteral("/page/Diagnose"));
        waitForTitle(QStringLiteral("Diagnose"));
        QVERIFY(action("SubmitStrBtn")->isVisible());
        screenshot("velnav-diagnostic");
        QCOMPARE(m_lib.Init(0, 0, nullptr, 0), uint8_t(1));
        m_lib.CloseBrowserWindow();
        open(QStringLiteral("/page/Normal"));
        QVERIFY(!action("SubmitStrBtn")->isVisible());
    }

    void historyAndOptionSurviveARestart()
    {
        // The library saves at the program's end: a child process plays the program.
        QFile::remove(iniFile());
        const QString first = child({ QString::fromLatin1(url(QStringLiteral("/page/A"))),
            QString::fromLatin1(url(QStringLiteral("/page/B"))) });
        QVERIFY2(first.contains(QStringLiteral("NEWWINDOWS 1")), qPrintable(first));
        const QByteArray ini = readFile(iniFile());
        QVERIFY2(ini.contains("[LASTURLS]\r\n0=" + url(QStringLiteral("/page/B")) + "\r\n1="
                     + url(QStringLiteral("/page/A"))),
            ini.constData());
        QVERIFY(ini.contains("[VelnavWindowPosition]"));

        QFile f(iniFile());
        QVERIFY(f.open(QIODevice::Append));
        f.write("[OPTIONS]\r\nOpenNewWindows=0\r\n");
        f.close();
        const QString second = child({});
        QVERIFY2(second.contains(QStringLiteral("HISTORY %1|%2")
                                     .arg(QString::fromLatin1(url(QStringLiteral("/page/B"))),
                                         QString::fromLatin1(url(QStringLiteral("/page/A"))))),
            qPrintable(second));
        QVERIFY2(second.contains(QStringLiteral("NEWWINDOWS 0")), qPrintable(second));

        // Without its folder the history starts empty and is written anew at the end.
        QVERIFY(QDir(configFolder()).removeRecursively());
        const QString third = child({ QString::fromLatin1(url(QStringLiteral("/page/C"))) });
        QVERIFY2(third.contains(QStringLiteral("HISTORY %1\n").arg(QString::fromLatin1(url(QStringLiteral("/page/C"))))),
            qPrintable(third));
        QVERIFY(third.contains(QStringLiteral("NEWWINDOWS 1")));
        QVERIFY(readFile(iniFile()).contains("0=" + url(QStringLiteral("/page/C"))));
    }
};

int main(int argc, char *argv[])
{
    const bool child = argc > 1 && std::strcmp(argv[1], "--child") == 0;
    // The child shares the parent's home; the parent makes a fresh one.
    QTemporaryDir home;
    if (!child)
        setUp(home.path());
    // As in the program: no shared GL contexts.
    QApplication app(argc, argv);
    if (child) {
        QStringList urls = QCoreApplication::arguments().mid(2);
        return runChild(urls);
    }
    TestVelnavWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_velnavwindow.moc"
