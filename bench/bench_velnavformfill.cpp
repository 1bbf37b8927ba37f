// The browser library filling a page of 3,000 text fields and a list of
// 20,000 options, beside a bare script that only reads every field and
// option of the same page. Prints the median of several runs of each and
// their ratio (goal: the fill within 3 times the bare read).
//
// Run: build/bin/bench_velnavformfill [fields] [options]   (needs python3; root: QTWEBENGINE_DISABLE_SANDBOX=1)

#include "browser/VelnavApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Seven runs, so the median is the fourth value after sorting.
constexpr int kRuns = 7;

// Sorts a copy and takes the middle element. For 7 values that is index 3; for an even count it is
// the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Finds the top-level widget named "MainBrowser" among the application's windows, or nullptr if
// none.
QMainWindow *browserWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("MainBrowser"))
            return qobject_cast<QMainWindow *>(w);
    }
    return nullptr;
}

// Waits for one emission of signal, at most a minute; the milliseconds it took after start.
double timeSignal(QObject *sender, const char *signal, const std::function<void()> &start)
{
    QEventLoop loop;
    // Old-style string connect, so any signal named in the SIGNAL() text can end the wait.
    QObject::connect(sender, signal, &loop, SLOT(quit()));
    QElapsedTimer timer;
    timer.start();
    // The start runs from inside loop.exec(), after the connection is made and the timer started,
    // so even a signal emitted during start still quits the running loop.
    QTimer::singleShot(0, &loop, start);
    // After 60 s the loop ends anyway, and the result is then about 60000 ms rather than an error.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    // All home and XDG folders point into a temporary folder, so the library's settings and caches
    // are thrown away afterwards.
    QTemporaryDir home;
    for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(name, home.path().toUtf8());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    // Offscreen is chosen only when neither a display nor a platform is set.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int fields = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int options = argc > 2 ? std::atoi(argv[2]) : 20000;

    QProcess server;
    server.start(QStringLiteral("python3"), { QStringLiteral(VELMARA_SOURCE_DIR "/tests/servers/form_server.py") });
    if (!server.waitForReadyRead(10000))
        return 1;
    // The port follows a five-character prefix on the server's first output line.
    const int port = server.readLine().mid(5).trimmed().toInt();

    QLibrary lib(QStringLiteral(VELMARA_BIN_DIR "/libvelnav.so"));
    const auto init = reinterpret_cast<TVelnavInit>(lib.resolve("Init"));
    const auto setData = reinterpret_cast<TVelnavSetData>(lib.resolve("SetData"));
    const auto navigate = reinterpret_cast<TVelnavNavigate>(lib.resolve("Navigate"));
    // Init returning false counts as a failure, just like a missing entry point.
    if (!init || !setData || !navigate || !init(0, 0, nullptr, 0)) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(lib.fileName()));
        return 1;
    }
    // The data the filler writes into the form fields.
    setData("http://www.site.de/", "Titel", "a, b", "kurz", "lang", "info@site.de", "Firma GmbH", "Herr", "Name",
        "Vorname", "Str. 1", "50667", "Köln", "NRW", "Deutschland", "+49", "0221", "123", "456", "user", "pw",
        "Deutsch");
    QObject *filler = browserWindow()->findChild<QObject *>(QStringLiteral("FormFiller"));
    QWebEnginePage *page = browserWindow()->findChild<QWebEngineView *>(QStringLiteral("WebBrowser"))->page();
    const QByteArray url = QStringLiteral("http://127.0.0.1:%1/big?n=%2&o=%3").arg(port).arg(fields).arg(options).toLatin1();

    // The first load fills by itself.
    QElapsedTimer first;
    first.start();
    // The first load is timed from before Navigate to the library's fillDone, so it includes both
    // loading and the automatic fill.
    timeSignal(filler, SIGNAL(fillDone(QString)), [&] { navigate(url.constData(), ""); });
    const double firstMs = first.nsecsElapsed() / 1e6;

    std::vector<double> fill, bare;
    for (int i = 0; i < kRuns; ++i) {
        // fill(false) is called by name through the meta-object system, and the time runs until
        // fillDone.
        fill.push_back(timeSignal(filler, SIGNAL(fillDone(QString)),
            [&] { QMetaObject::invokeMethod(filler, "fill", Q_ARG(bool, false)); }));
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        // The bare script touches every element and option by summing string lengths, so it reads
        // as much as the fill does without writing anything. Its callback ends the loop.
        page->runJavaScript(QStringLiteral(
            "(function () { let n = 0; for (const f of document.forms) for (const e of f.elements) {"
            " if (e.tagName === 'SELECT') { for (const o of e.options) n += o.text.length + o.value.length; }"
            " else n += e.name.length + e.value.length + e.type.length; } return n; })()"),
            [&](const QVariant &) { loop.quit(); });
        loop.exec();
        bare.push_back(timer.nsecsElapsed() / 1e6);
    }
    const QString caption = browserWindow()->findChild<QLabel *>(QStringLiteral("InfoPanel"))->text();
    std::printf("page: %d text fields, a list of %d options (%s)\n", fields, options, qPrintable(caption));
    std::printf("first load and fill:          %8.1f ms\n", firstMs);
    std::printf("fill (median of %d):           %8.1f ms\n", kRuns, median(fill));
    std::printf("bare read script (median):    %8.1f ms\n", median(bare));
    // A value of 3 or below meets the stated goal.
    std::printf("ratio fill / bare read:       %8.2f (goal: at most 3)\n", median(fill) / median(bare));
    server.kill();
    server.waitForFinished();
    // The library stays loaded until the end, as in the program.
    return 0;
}
