// The C interface of the built browser library, used as the program uses it.

#include "VelnavTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace VelnavTestSupport;

namespace {

// Records every command the library passes to the callback, in order, across all tests;
// buttonsReachTheCallback clears it first.
std::vector<TBrowserCommand> g_commands;
// What the callback does on bcNextEngine: opens another page from inside it.
Library *g_reenter = nullptr;
// Kept as a QByteArray so its constData stays valid while the callback runs.
QByteArray g_reenterUrl;

// When g_reenter is set, bcNextEngine makes the callback call SetData and Navigate on the library
// from inside its own callback.
void testCallback(TBrowserCommand command)
{
    g_commands.push_back(command);
    if (command == bcNextEngine && g_reenter) {
        // Eight bytes hold the longest value, "n21", plus its terminating NUL.
        char fields[22][8];
        const char *p[22];
        for (int i = 0; i < 22; ++i) {
            std::snprintf(fields[i], sizeof fields[i], "n%d", i);
            p[i] = fields[i];
        }
        g_reenter->SetData(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13],
            p[14], p[15], p[16], p[17], p[18], p[19], p[20], p[21]);
        g_reenter->Navigate(g_reenterUrl.constData(), "");
    }
}

QStringList projectFields()
{
    QStringList fields;
    // Calls the window's invokable method by name through the meta-object. If the call fails, the
    // list stays empty.
    QMetaObject::invokeMethod(browserWindow(), "projectFields", Q_RETURN_ARG(QStringList, fields));
    return fields;
}

} // namespace

// The slots run in declaration order on one library and one server. From Init onward, each test
// relies on the window state the previous ones left.
class TestVelnavAbi : public QObject
{
    Q_OBJECT

    BrowserServer m_server;
    Library m_lib;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.port() > 0);
        QVERIFY2(m_lib.load(), qPrintable(m_lib.lib.errorString()));
    }

    void exportsOnlyTheCInterface()
    {
        QProcess nm;
        // nm -D --defined-only lists the library's defined dynamic symbols. Lines with three
        // fields (address, type, name) give the exported names.
        nm.start(QStringLiteral("nm"), { QStringLiteral("-D"), QStringLiteral("--defined-only"), libraryPath() });
        QVERIFY(nm.waitForFinished(30000));
        QStringList names;
        for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() == 3)
                names << QString::fromLatin1(parts[2]);
        }
        names.sort();
        // The five of the program, and the tool export of velmara-cli formfill.
        QCOMPARE(names, (QStringList { "ApplicationMessageHandler", "CloseBrowserWindow", "Init", "Navigate",
                             "SetData", "VelnavFormFill" }));
    }

    void initWithoutWidgetApplicationFails()
    {
        QProcess child;
        // Reruns this binary in --core-init mode, where only a QCoreApplication exists. Output
        // "Init=0" means Init refused; exit code 1 would mean the library could not be loaded.
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--core-init") });
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("Init=0"));
        QCOMPARE(child.exitCode(), 0);
    }

    void exportsBeforeInitDoNothing()
    {
        m_lib.Navigate(m_server.url(QStringLiteral("/page/Vorher")).constData(), "");
        m_lib.CloseBrowserWindow();
        // The sentinel 7 shows that the handler left the flag untouched before Init.
        uint8_t handled = 7;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        m_lib.ApplicationMessageHandler(&key, &handled);
        QCOMPARE(handled, uint8_t(7));
        QVERIFY(!browserWindow());
    }

    void initCopiesDataAndOpensPages()
    {
        // Init creates the browser window but keeps it hidden until a page is opened.
        QCOMPARE(m_lib.Init(1, 2, &testCallback, 0), uint8_t(1));
        QVERIFY(browserWindow());
        QVERIFY(!browserWindow()->isVisible());

        // CP1252 bytes: umlauts, and an empty URL between two.
        char buffers[22][64];
        const char *p[22];
        // Field 0 holds two URLs with two 0xFF bytes between them; the check below expects each of
        // those bytes as a newline, i.e. an empty URL in the middle.
        std::snprintf(buffers[0], 64, "http://a.example/\xFF\xFFhttp://b.example/");
        for (int i = 1; i < 22; ++i) {
            std::snprintf(buffers[i], 64, "F\xE4ld %d \xDF", i);
            p[i] = buffers[i];
        }
        p[0] = buffers[0];
        std::snprintf(buffers[8], 64, "M\xFCller"); // lastName
        std::snprintf(buffers[9], 64, "J\xF6rg");  // firstName
        std::snprintf(buffers[16], 64, "089");     // areaCode
        std::snprintf(buffers[17], 64, "123");     // phone
        m_lib.SetData(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14],
            p[15], p[16], p[17], p[18], p[19], p[20], p[21]);
        // Overwriting the buffers after SetData shows whether the library kept its own copies
        // rather than the passed pointers.
        std::memset(buffers, 'X', sizeof buffers);
        for (auto &b : buffers)
            b[63] = 0;

        const QStringList fields = projectFields();
        // 22 given fields plus 2 derived ones. Field 22 is firstName then lastName ("Jörg
        // Müller"), and field 23 is areaCode then phone ("089" + "123" = "089123").
        QCOMPARE(fields.size(), 24);
        QCOMPARE(fields[0], QStringLiteral("http://a.example/\n\nhttp://b.example/"));
        QCOMPARE(fields[1], QStringLiteral("Fäld 1 ß"));
        QCOMPARE(fields[7], QStringLiteral("Fäld 7 ß"));
        QCOMPARE(fields[8], QStringLiteral("Müller"));
        QCOMPARE(fields[9], QStringLiteral("Jörg"));
        QCOMPARE(fields[21], QStringLiteral("Fäld 21 ß"));
        QCOMPARE(fields[22], QStringLiteral("Jörg Müller"));
        QCOMPARE(fields[23], QStringLiteral("089123"));

        // An engine comment in CP1252 reaches the pop-up.
        m_lib.Navigate(m_server.url(QStringLiteral("/page/Eins")).constData(), "Gr\xFC\xDF" "e & mehr");
        QTRY_VERIFY_WITH_TIMEOUT(browserWindow()->isVisible(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(browserWindow()->windowTitle(), QStringLiteral("Eins - Velmara Browser"), 60000);
        QCOMPARE(infoWindow()->findChild<QLabel *>(QStringLiteral("InfoLabel"))->text(),
            QStringLiteral("Grüße & mehr"));
    }

    void buttonsReachTheCallback()
    {
        g_commands.clear();
        // The buttons are only enabled once the page has loaded, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(action("EntryOKBtn")->isEnabled(), 60000);
        for (const char *name : { "EntryOKBtn", "NextUrlBtn", "PrevUrlBtn", "Info1" })
            action(name)->trigger();
        // The four actions, in trigger order, give commands 1, 5, 6 and 255.
        QCOMPARE(g_commands, (std::vector<TBrowserCommand> { 1, 5, 6, 255 }));
    }

    void callbackMayOpenTheNextPage()
    {
        g_reenter = &m_lib;
        g_reenterUrl = m_server.url(QStringLiteral("/page/Zwei"));
        // Next URL sends bcNextEngine, so the callback re-enters SetData and Navigate before
        // trigger returns.
        action("NextUrlBtn")->trigger();
        // Reset so that later Next URL clicks do not re-enter.
        g_reenter = nullptr;
        QTRY_COMPARE_WITH_TIMEOUT(browserWindow()->windowTitle(), QStringLiteral("Zwei - Velmara Browser"), 60000);
        QCOMPARE(projectFields().value(5), QStringLiteral("n5"));
        // Field 22 comes from field 9 then field 8, here "n9" and "n8".
        QCOMPARE(projectFields().value(22), QStringLiteral("n9 n8"));
    }

    void closeHidesAndNavigateShowsAgain()
    {
        m_lib.CloseBrowserWindow();
        // Closing only hides the window; browserWindow() still finds it.
        QVERIFY(!browserWindow()->isVisible());
        // Hidden: closing again changes nothing.
        m_lib.CloseBrowserWindow();
        QVERIFY(!browserWindow()->isVisible());
        m_lib.Navigate(m_server.url(QStringLiteral("/page/Drei")).constData(), "");
        // Navigate shows the window at once; the title follows only when the page loads.
        QVERIFY(browserWindow()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(browserWindow()->windowTitle(), QStringLiteral("Drei - Velmara Browser"), 60000);
    }

    void messageHandlerKeepsShiftAndNeverClaims()
    {
        uint8_t handled = 0;
        QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        // A Shift press sets the window's ShiftDown property, and the handled flag stays 0
        // throughout.
        m_lib.ApplicationMessageHandler(&shift, &handled);
        QCOMPARE(handled, uint8_t(0));
        QVERIFY(browserWindow()->property("ShiftDown").toBool());
        // A letter typed with Shift held keeps it down; letting Shift go clears it.
        QKeyEvent upper(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier);
        m_lib.ApplicationMessageHandler(&upper, &handled);
        QVERIFY(browserWindow()->property("ShiftDown").toBool());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
        m_lib.ApplicationMessageHandler(&release, &handled);
        QVERIFY(!browserWindow()->property("ShiftDown").toBool());
        QCOMPARE(handled, uint8_t(0));
    }
};

int main(int argc, char *argv[])
{
    // The temporary home outlives the application, and setUp runs before any application object so
    // its variables take effect.
    QTemporaryDir home;
    setUp(home.path());
    if (argc > 1 && std::strcmp(argv[1], "--core-init") == 0) {
        QCoreApplication app(argc, argv);
        Library lib;
        if (!lib.load())
            return 1;
        std::printf("Init=%d\n", int(lib.Init(0, 0, nullptr, 0)));
        return 0;
    }
    // Qt WebEngine needs shared OpenGL contexts, and this attribute must be set before the
    // QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestVelnavAbi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_velnavabi.moc"
