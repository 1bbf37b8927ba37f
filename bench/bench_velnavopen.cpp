// Opening a local page in the browser library, beside a bare QWebEngineView
// loading it in a fresh process, and the library's memory after many openings.
// Run without arguments; it starts the test page server and its own children.

#include "browser/VelnavApi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// VmRSS is the current resident size, unlike a peak value. value(0) yields an empty entry if the
// line has no fields, which toLong turns into 0.
long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Waits until view shows the page titled title; the time since start in ms.
qint64 waitForPage(QWebEngineView *view, const QString &title, const QElapsedTimer &clock)
{
    // at stays -1 until the title matches and a URL is set, so the check records the time only
    // once. It also runs once before exec, in case the page is already shown. Without a match
    // within 120 s the result is -1.
    QEventLoop loop;
    qint64 at = -1;
    const auto check = [&] {
        if (at < 0 && view->title() == title && !view->url().isEmpty()) {
            at = clock.elapsed();
            loop.quit();
        }
    };
    auto c1 = QObject::connect(view, &QWebEngineView::loadFinished, &loop, check);
    auto c2 = QObject::connect(view, &QWebEngineView::titleChanged, &loop, check);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    check();
    if (at < 0)
        loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return at;
}

// Runs in a child process. The first time includes creating the view; the clock is restarted
// before the second load. Prints "first later" in ms for runChild to parse.
int runBare(const QString &base)
{
    QElapsedTimer clock;
    clock.start();
    QWebEngineView view;
    view.resize(900, 680);
    view.show();
    view.load(QUrl(base + QStringLiteral("/page/Erste")));
    const qint64 first = waitForPage(&view, QStringLiteral("Erste"), clock);
    clock.restart();
    view.load(QUrl(base + QStringLiteral("/page/Zweite")));
    const qint64 later = waitForPage(&view, QStringLiteral("Zweite"), clock);
    std::printf("%lld %lld\n", static_cast<long long>(first), static_cast<long long>(later));
    return 0;
}

// Runs in a child process. The clock starts before the library is loaded, so the first time covers
// load, Init and Navigate. The view is the widget named "WebBrowser"; if several match, the last
// one found wins.
int runLibrary(const QString &base, const char *path)
{
    QElapsedTimer clock;
    clock.start();
    QLibrary lib(QString::fromLocal8Bit(path));
    if (!lib.load())
        return 1;
    auto init = reinterpret_cast<TVelnavInit>(lib.resolve("Init"));
    auto navigate = reinterpret_cast<TVelnavNavigate>(lib.resolve("Navigate"));
    if (!init || !navigate || !init(0, 0, nullptr, 0))
        return 1;
    QWebEngineView *view = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == QLatin1String("WebBrowser"))
            view = qobject_cast<QWebEngineView *>(w);
    }
    if (!view)
        return 1;
    // Restarts the clock, then navigates and waits for the title equal to name.
    const auto open = [&](const QString &name) {
        clock.restart();
        navigate((base + QStringLiteral("/page/") + name).toLatin1().constData(), "");
        return waitForPage(view, name, clock);
    };
    // The clock runs from before the library was loaded.
    navigate((base + QStringLiteral("/page/Erste")).toLatin1().constData(), "");
    const qint64 first = waitForPage(view, QStringLiteral("Erste"), clock);
    const qint64 later = open(QStringLiteral("Zweite"));
    // Erste, Zweite and S3 to S5 make 5 openings before the first RSS reading. S6 to S50 add 45
    // more, for 50 in total.
    for (int i = 3; i <= 5; ++i)
        open(QStringLiteral("S%1").arg(i));
    const long after5 = rssKiB();
    for (int i = 6; i <= 50; ++i)
        open(QStringLiteral("S%1").arg(i));
    const long after50 = rssKiB();
    std::printf("%lld %lld %ld %ld\n", static_cast<long long>(first), static_cast<long long>(later), after5,
        after50);
    return 0;
}

// Reruns this executable with the given mode arguments, waiting up to 600 s. It splits the child's
// trimmed stdout on spaces into numbers. A failed child yields too few numbers, which the caller
// checks.
QList<double> runChild(const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(600000);
    QList<double> out;
    for (const QByteArray &v : p.readAllStandardOutput().trimmed().split(' '))
        out << v.toDouble();
    return out;
}

// The middle value after sorting, or 0 for an empty list.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before any QApplication exists, so both this process and the children it starts inherit
    // them.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-dev-shm-usage");
    // Child modes: "bare" needs the base URL, and "library" needs the base URL and the library
    // path.
    if (argc > 2 && std::strcmp(argv[1], "bare") == 0) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        return runBare(QString::fromLatin1(argv[2]));
    }
    if (argc > 3 && std::strcmp(argv[1], "library") == 0) {
        // As in the program: no shared GL contexts.
        QApplication app(argc, argv);
        return runLibrary(QString::fromLatin1(argv[2]), argv[3]);
    }

    // The parent mode gives the children a temporary home and XDG folders and no proxy variables,
    // all inherited through the environment.
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    for (const char *name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY" })
        qunsetenv(name);
    QProcess server;
    server.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
        { QStringLiteral(VELMARA_SOURCE_DIR "/tests/servers/browser_server.py") });
    if (!server.waitForStarted() || !server.waitForReadyRead(10000))
        return 1;
    // The port text follows a five-character prefix on the server's first line.
    const QByteArray line = server.readLine().trimmed();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(line.mid(5)));
    // The number of rounds comes from the first argument, at least 1, default 3. Each round starts
    // two fresh child processes.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QList<double> bareFirst, bareLater, libFirst, libLater, rss5, rss50;
    for (int i = 0; i < rounds; ++i) {
        const QList<double> b = runChild({ QStringLiteral("bare"), base });
        const QList<double> l = runChild({ QStringLiteral("library"), base, QStringLiteral(VELMARA_BIN_DIR "/libvelnav.so") });
        // The bare child must print 2 numbers and the library child 4; otherwise the parent stops
        // with exit code 1.
        if (b.size() < 2 || l.size() < 4) {
            std::fprintf(stderr, "a child failed\n");
            return 1;
        }
        bareFirst << b[0];
        bareLater << b[1];
        libFirst << l[0];
        libLater << l[1];
        rss5 << l[2];
        rss50 << l[3];
    }
    std::printf("rounds: %d (medians; a fresh process each)\n", rounds);
    std::printf("first opening:  bare QWebEngineView %.0f ms, libvelnav (load, Init, Navigate) %.0f ms, ratio %.2f (goal <= 1.5)\n",
        median(bareFirst), median(libFirst), median(libFirst) / median(bareFirst));
    std::printf("later opening:  bare QWebEngineView %.0f ms, libvelnav Navigate %.0f ms, ratio %.2f (goal <= 1.2)\n",
        median(bareLater), median(libLater), median(libLater) / median(bareLater));
    std::printf("RSS of the program process: after 5 openings %.0f KiB, after 50 %.0f KiB, ratio %.2f (goal <= 1.2)\n",
        median(rss5), median(rss50), median(rss50) / median(rss5));
    // Closing the server's stdin asks it to end, with a wait of up to 3 s.
    server.closeWriteChannel();
    server.waitForFinished(3000);
    return 0;
}
