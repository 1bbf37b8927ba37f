/*
 * Tests that TRePosApp saves a widget's position, size, show state and screen, then restores them,
 * under Qt's offscreen platform with one configured 1280x800 screen. Each test builds a plain
 * QWidget and attaches a keeper through keeperOf. It then calls Save or Restore, sometimes seeding
 * raw values first with storeRaw and reading results back with stored. main gives each run its own
 * temporary config folder and a screen JSON file before QApplication exists. The vanished-screen
 * test relaunches this executable with --two-screens, so a child with two screens writes a
 * placement that the one-screen parent must then restore.
 */
#include "common/SettingsLocation.h"
#include "common/TheIniFile.h"
#include "shell/gui/RePosApp.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Default name passed to setInifileName by keeperOf; only the ini rows of storesAndRestores pass a
// different one.
const QString kArea = QStringLiteral("Software\\Velmara\\1.0");
// Primary screen geometry; its centre and available area are what the centring and edge tests
// compare against.
const QRect kPrimary(0, 0, 1280, 800);
// Starts at x 1280, directly right of the primary, so any window placed at x 1280 or more lies on
// this screen.
const QRect kSecondary(1280, 0, 1024, 768);

// Builds one screen entry for the offscreen configuration at 96 DPI and device pixel ratio 1, so
// logical and device pixels agree and the pixel comparisons stay exact.
QJsonObject screenJson(const QString &name, const QRect &r)
{
    return QJsonObject{{"name", name}, {"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()},
                       {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}};
}

// An offscreen platform configuration with the given screens, the first one primary.
QString writeScreens(const QString &path, const QList<QRect> &screens)
{
    // Screens are named Screen0, Screen1 and so on, in list order.
    QJsonArray list;
    for (int i = 0; i < screens.size(); ++i)
        list.append(screenJson(QStringLiteral("Screen%1").arg(i), screens.at(i)));
    QFile file(path);
    // If the file cannot be opened, an empty path is returned and nothing is written.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QJsonDocument(QJsonObject{{"screens", list}}).toJson());
    return path;
}

// Reads one raw value from the store that SettingsLocation opens. An absent key gives an invalid
// QVariant, which minimizedWindowStoresNothing checks for.
QVariant stored(const QString &section, const QString &name)
{
    QSettings s = SettingsLocation::open();
    return s.value(section + QLatin1Char('/') + name);
}

// Replaces a whole section with the given string values, so keys from an earlier row cannot leak
// into the next.
void storeRaw(const QString &section, const QMap<QString, QString> &values)
{
    QSettings s = SettingsLocation::open();
    // Without this removal, the "height missing" row could still see a Height written by an
    // earlier row and would no longer test an incomplete placement.
    s.remove(section);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        s.setValue(section + QLatin1Char('/') + it.key(), it.value());
    // Flushes the values before a keeper opens its own settings object and reads them.
    s.sync();
}

// The caller owns the returned widget; each test resizes it again, or moves it, before use.
std::unique_ptr<QWidget> newWindow(QSize size = QSize(400, 300))
{
    auto w = std::make_unique<QWidget>();
    w->resize(size);
    return w;
}

// Creates a new keeper bound to the widget, with the storage name and section it reads and writes.
// Two calls give two separate keepers over the same section.
TRePosApp *keeperOf(QWidget *w, const QString &section, const QString &file = kArea)
{
    auto *keeper = new TRePosApp(w);
    keeper->setInifileName(file);
    keeper->setSectionName(section);
    return keeper;
}

// Checks both corners. QRect::bottomRight is x + width - 1, so a frame that exactly fills outer
// still counts as inside.
bool inside(const QRect &outer, const QRect &inner)
{
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

} // namespace

class TestRePosApp : public QObject
{
    Q_OBJECT

private slots:
    void storesAndRestores_data();
    void storesAndRestores();
    void centresWithoutACompletePlacement_data();
    void centresWithoutACompletePlacement();
    void maximizedMainWindowKeepsItsNormalPlacement();
    void maximizedWindowThatMayOpenMaximized();
    void minimizedWindowStoresNothing();
    void keepsWindowsOnTheScreen_data();
    void keepsWindowsOnTheScreen();
    void storedSecondaryScreenThatIsGone();
};

// The two registry rows differ only in when Restore runs. An empty file name makes the keeper use
// the program name, which storesAndRestores rebuilds to find the file.
void TestRePosApp::storesAndRestores_data()
{
    QTest::addColumn<bool>("useIniFile");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("restoreBeforeShow");
    QTest::addRow("registry, restored when shown") << false << kArea << false;
    QTest::addRow("registry, restored when created") << false << kArea << true;
    QTest::addRow("ini file") << true << QStringLiteral("DizeraR.ini") << true;
    QTest::addRow("ini file named after the program") << true << QString() << true;
}

// Saves a shown 500x300 window at 100,120 and checks all six keys in the chosen backend. It then
// restores into a fresh 400x300 window at 10,10 and expects the saved geometry, a normal state and
// the primary monitor. The inner block destroys the first window before the second one exists.
void TestRePosApp::storesAndRestores()
{
    QFETCH(bool, useIniFile);
    QFETCH(QString, file);
    QFETCH(bool, restoreBeforeShow);
    const QString section = QStringLiteral("StoreWindowPosition");
    {
        auto w = newWindow(QSize(500, 300));
        w->move(100, 120);
        w->show();
        // Waits for exposure so Save reads the geometry the window actually received.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        TRePosApp *keeper = keeperOf(w.get(), section, file);
        // Left and Width are read back from the keeper itself, so Save also fills the keeper's own
        // fields.
        keeper->Save(useIniFile);
        QCOMPARE(keeper->Left(), 100);
        QCOMPARE(keeper->Width(), 500);
    }
    if (useIniFile) {
        // For an executable named tst_reposapp, the name becomes tst_reposapp.ini;
        // completeBaseName drops only the last suffix.
        const QString name = file.isEmpty()
            ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini")
            : file;
        TTheIniFile ini;
        ini.setIniFileName(name);
        ini.setSection(section);
        ini.setOpen(true);
        QVERIFY(QFileInfo::exists(ini.path()));
        // -9 matches no stored value, so a missing key fails the compare instead of passing by
        // chance.
        QCOMPARE(ini.ReadInteger("Left", -9), 100);
        QCOMPARE(ini.ReadInteger("Top", -9), 120);
        QCOMPARE(ini.ReadInteger("Width", -9), 500);
        QCOMPARE(ini.ReadInteger("Height", -9), 300);
        QCOMPARE(ini.ReadInteger("ShowCmd", -9), 0);
        QCOMPARE(ini.ReadInteger("Monitor", -9), 0);
    } else {
        QCOMPARE(stored(section, "Left").toString(), QStringLiteral("100"));
        QCOMPARE(stored(section, "Top").toString(), QStringLiteral("120"));
        QCOMPARE(stored(section, "Width").toString(), QStringLiteral("500"));
        QCOMPARE(stored(section, "Height").toString(), QStringLiteral("300"));
        QCOMPARE(stored(section, "ShowCmd").toString(), QStringLiteral("0"));
        QCOMPARE(stored(section, "Monitor").toString(), QStringLiteral("0"));
    }

    auto w = newWindow();
    w->move(10, 10);
    TRePosApp *keeper = keeperOf(w.get(), section, file);
    // Restoring before show covers a keeper that places a window which has no visible frame yet.
    if (restoreBeforeShow)
        keeper->Restore(useIniFile);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    if (!restoreBeforeShow)
        keeper->Restore(useIniFile);
    // QTRY_COMPARE polls because the window system may apply the move after Restore returns.
    QTRY_COMPARE(w->pos(), QPoint(100, 120));
    QCOMPARE(w->size(), QSize(500, 300));
    QVERIFY(!w->isMaximized());
    QCOMPARE(keeper->Monitor(), rposPrimary);
    QCOMPARE(keeper->Top(), 120);
}

// Each row lacks a usable placement: nothing stored, Left of -1 (with Monitor 1 pointing at the
// secondary screen), or no Height.
void TestRePosApp::centresWithoutACompletePlacement_data()
{
    QTest::addColumn<QStringList>("values"); // name=value pairs
    QTest::addRow("nothing stored") << QStringList();
    QTest::addRow("left -1") << QStringList{"Left=-1", "Top=50", "Width=300", "Height=200", "Monitor=1"};
    QTest::addRow("height missing") << QStringList{"Left=50", "Top=50", "Width=300"};
}

// In every case the keeper keeps the window's own 400x300 size and centres its frame on the
// primary screen. It also sets Monitor back to primary.
void TestRePosApp::centresWithoutACompletePlacement()
{
    QFETCH(QStringList, values);
    QMap<QString, QString> map;
    for (const QString &pair : values)
        map.insert(pair.section('=', 0, 0), pair.section('=', 1));
    storeRaw("CentreWindowPosition", map);

    auto w = newWindow(QSize(400, 300));
    w->move(5, 5);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TRePosApp *keeper = keeperOf(w.get(), "CentreWindowPosition");
    // Presetting the secondary screen shows that Restore replaces Monitor instead of leaving the
    // preset in place.
    keeper->setMonitor(rposSecondary);
    keeper->Restore(false);
    QCOMPARE(w->size(), QSize(400, 300));
    const QPoint centre = w->frameGeometry().center();
    // QRect::center rounds down, so kPrimary.center() is 639,399; the one-pixel tolerance absorbs
    // that rounding on either rectangle.
    QVERIFY2(qAbs(centre.x() - kPrimary.center().x()) <= 1 && qAbs(centre.y() - kPrimary.center().y()) <= 1,
             qPrintable(QStringLiteral("centre %1,%2").arg(centre.x()).arg(centre.y())));
    QCOMPARE(keeper->Monitor(), rposPrimary);
}

// Without setAllowMaximized, the maximized Save writes nothing, so the normal placement from the
// first Save stays. A ShowCmd of 1 written by hand is ignored on Restore.
void TestRePosApp::maximizedMainWindowKeepsItsNormalPlacement()
{
    const QString section = "MainWindowPosition";
    {
        auto w = newWindow(QSize(500, 300));
        w->move(100, 120);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Each keeperOf call makes a fresh keeper, so the two saves share only the section.
        keeperOf(w.get(), section)->Save(false);
        w->showMaximized();
        QTRY_VERIFY(w->isMaximized());
        keeperOf(w.get(), section)->Save(false); // not allowed to open maximized: nothing is stored
    }
    QCOMPARE(stored(section, "ShowCmd").toString(), QStringLiteral("0"));
    QCOMPARE(stored(section, "Width").toString(), QStringLiteral("500"));

    // Even a stored maximized state opens normal when the window may not open maximized.
    {
        QSettings s = SettingsLocation::open();
        // Writes a maximized show state directly, so the only thing under test is whether Restore
        // honours it.
        s.setValue(section + "/ShowCmd", "1");
        s.sync();
    }
    auto w = newWindow();
    keeperOf(w.get(), section)->Restore(false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(!w->isMaximized());
    QTRY_COMPARE(w->pos(), QPoint(100, 120));
    QCOMPARE(w->size(), QSize(500, 300));
}

// With maximizing allowed, the maximized Save stores ShowCmd 1 and keeps the normal 200,150
// 450x250 placement. Restore then opens maximized, and showNormal returns to that placement.
void TestRePosApp::maximizedWindowThatMayOpenMaximized()
{
    const QString section = "SchedulerWindowPosition";
    {
        auto w = newWindow(QSize(450, 250));
        w->move(200, 150);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        TRePosApp *keeper = keeperOf(w.get(), section);
        keeper->setAllowMaximized(true);
        keeper->Save(false);
        w->showMaximized();
        QTRY_VERIFY(w->isMaximized());
        keeper->Save(false);
    }
    QCOMPARE(stored(section, "ShowCmd").toString(), QStringLiteral("1"));
    QCOMPARE(stored(section, "Left").toString(), QStringLiteral("200")); // the normal placement stays
    QCOMPARE(stored(section, "Width").toString(), QStringLiteral("450"));

    auto w = newWindow();
    TRePosApp *keeper = keeperOf(w.get(), section);
    keeper->setAllowMaximized(true);
    keeper->Restore(false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QTRY_VERIFY(w->isMaximized());
    // Leaving the maximized state shows that Restore also set the normal geometry behind it.
    w->showNormal();
    QTRY_VERIFY(!w->isMaximized());
    QTRY_COMPARE(w->pos(), QPoint(200, 150));
    QCOMPARE(w->size(), QSize(450, 250));
}

void TestRePosApp::minimizedWindowStoresNothing()
{
    const QString section = "MinimizedWindowPosition";
    // An empty map clears the section, so any value found afterwards must come from this Save.
    storeRaw(section, {});
    auto w = newWindow();
    w->move(30, 40);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->setWindowState(Qt::WindowMinimized);
    QVERIFY(w->isMinimized());
    TRePosApp *keeper = keeperOf(w.get(), section);
    keeper->setAllowMaximized(true);
    // Even with maximizing allowed, a minimized window makes Save write no key at all.
    keeper->Save(false);
    QVERIFY(!stored(section, "ShowCmd").isValid());
    QVERIFY(!stored(section, "Left").isValid());
}

void TestRePosApp::keepsWindowsOnTheScreen_data()
{
    QTest::addColumn<QRect>("storedRect");
    QTest::addColumn<bool>("fixedSize");
    QTest::addColumn<QSize>("expectedSize");
    // The window's right edge would be 1799 and its bottom edge 1099, past 1280x800, so it must
    // move back and keep 600x400.
    QTest::addRow("beyond the right and bottom edges") << QRect(1200, 700, 600, 400) << false << QSize(600, 400);
    // The size cannot fit the screen, so no size is expected; an invalid QSize skips the size
    // compare.
    QTest::addRow("wider and taller than the screen") << QRect(10, 10, 3000, 2000) << false << QSize();
    // The window lies to the left of x 0 and must be moved right at its stored 500x300.
    QTest::addRow("left of the primary screen") << QRect(-300, 100, 500, 300) << false << QSize(500, 300);
    // A fixed 400x300 window keeps its own size and ignores the stored 900x900.
    QTest::addRow("fixed size beyond the edge") << QRect(1100, 600, 900, 900) << true << QSize(400, 300);
}

void TestRePosApp::keepsWindowsOnTheScreen()
{
    QFETCH(QRect, storedRect);
    QFETCH(bool, fixedSize);
    QFETCH(QSize, expectedSize);
    // Only the four geometry keys are written; Monitor and ShowCmd stay absent.
    storeRaw("EdgeWindowPosition", {{"Left", QString::number(storedRect.x())},
                                    {"Top", QString::number(storedRect.y())},
                                    {"Width", QString::number(storedRect.width())},
                                    {"Height", QString::number(storedRect.height())}});
    auto w = newWindow(QSize(400, 300));
    if (fixedSize)
        w->setFixedSize(400, 300);
    w->move(20, 20);
    // Restored once shown, as the main window does, when the frame is known.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    keeperOf(w.get(), "EdgeWindowPosition")->Restore(false);
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(inside(avail, w->frameGeometry()),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                            .arg(w->frameGeometry().x())
                            .arg(w->frameGeometry().y())
                            .arg(w->frameGeometry().width())
                            .arg(w->frameGeometry().height())));
    if (expectedSize.isValid())
        QCOMPARE(w->size(), expectedSize);
    // The x is checked only when the stored rectangle already lay horizontally inside the
    // available area, where the keeper has no reason to move it.
    if (storedRect.x() >= 0 && storedRect.right() < avail.right())
        QCOMPARE(w->pos().x(), storedRect.x());
}

// A window left on a second screen that has since gone (stored by a process
// that had two screens) opens inside the only screen, at its stored size.
void TestRePosApp::storedSecondaryScreenThatIsGone()
{
    // The child writes its settings into the same config folder, because it inherits this
    // process's environment.
    QTemporaryDir dir;
    const QString config = writeScreens(dir.filePath("two.json"), {kPrimary, kSecondary});
    QProcess child;
    // Merges both output channels, so the child's printed failures appear in the QVERIFY2 message.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--two-screens", config});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());

    // Monitor 1 and a Left of at least 1280 show that the child stored a placement on the second
    // screen.
    QCOMPARE(stored("GoneWindowPosition", "Monitor").toString(), QStringLiteral("1"));
    QVERIFY(stored("GoneWindowPosition", "Left").toInt() >= kSecondary.x());

    // This process was started with the one-screen configuration, so the stored secondary screen
    // no longer exists here.
    QCOMPARE(QGuiApplication::screens().size(), 1);
    auto w = newWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TRePosApp *keeper = keeperOf(w.get(), "GoneWindowPosition");
    keeper->Restore(false);
    QCOMPARE(keeper->Monitor(), rposPrimary);
    // 600x400 is the size the child saved, so the size survives the change of screen.
    QCOMPARE(w->size(), QSize(600, 400));
    QVERIFY(inside(QGuiApplication::primaryScreen()->availableGeometry(), w->frameGeometry()));
}

// Runs in a child process with two screens: stores a window that lies on the
// second screen and checks that it comes back there.
static int twoScreensChild()
{
    // The child does not run under QTest::qExec, so failures are printed and counted instead of
    // using QTest macros. Any failure gives exit code 1, which the parent checks.
    int failures = 0;
    const auto check = [&failures](bool ok, const char *what) {
        if (!ok) {
            std::printf("two screens: %s\n", what);
            ++failures;
        }
    };
    check(QGuiApplication::screens().size() == 2, "two screens expected");
    {
        auto w = newWindow(QSize(600, 400));
        // x is 1280 + 150 = 1430, which lies within the secondary screen's 1280..2303 range.
        w->move(kSecondary.x() + 150, 100);
        w->show();
        check(QTest::qWaitForWindowExposed(w.get()), "window exposed");
        TRePosApp *keeper = keeperOf(w.get(), "GoneWindowPosition");
        keeper->Save(false);
        check(keeper->Monitor() == rposSecondary, "window on the second screen saves Monitor 1");
    }
    auto w = newWindow();
    TRePosApp *keeper = keeperOf(w.get(), "GoneWindowPosition");
    // Restore runs before show here, and the window is expected back at 1430,100 on the second
    // screen.
    keeper->Restore(false);
    w->show();
    check(QTest::qWaitForWindowExposed(w.get()), "restored window exposed");
    check(keeper->Monitor() == rposSecondary, "restored on the second screen");
    check(w->pos() == QPoint(kSecondary.x() + 150, 100), "restored at the stored position");
    check(w->size() == QSize(600, 400), "restored at the stored size");
    return failures == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    // argc > 2 guarantees that argv[2], the configuration path, exists.
    const bool child = argc > 2 && qstrcmp(argv[1], "--two-screens") == 0;
    // Holds the temporary folder for the whole run, since the settings and the screen file live
    // inside it.
    std::unique_ptr<QTemporaryDir> home;
    QString screens;
    if (child) {
        screens = QString::fromLocal8Bit(argv[2]);
    } else {
        // Every run gets its own empty settings store and config folder; the
        // child process inherits them.
        home = std::make_unique<QTemporaryDir>();
        // Must be set before QApplication is constructed, so every settings access in this run and
        // in the child lands in the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath("config")));
        screens = writeScreens(home->filePath("one.json"), {kPrimary});
    }
    // Must be set before QApplication is constructed, because the platform plugin and its screens
    // are chosen then. The child reads its own two-screen file from argv.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    QApplication app(argc, argv);
    // The child skips the test object and returns its own failure count as the exit code.
    if (child)
        return twoScreensChild();
    TestRePosApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reposapp.moc"
