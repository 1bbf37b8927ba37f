// A whole run against a local server that answers every request after a
// fixed delay: 300 engines with 3 URLs each at Threads 30, then the HTML
// report (report.htm and one answer page per URL). Prints the run's wall
// time with and without the report next to the ideal schedule (jobs /
// threads, rounded up, x URLs x delay: the slowest possible answer) and
// next to curl --parallel --parallel-max 30 sending the same requests, and
// the process's peak memory.

#include "engines/Engines.h"
#include "engines/SearchEngineSubmitThreadUnit.h"
#include "engines/SubmissionRun.h"
#include "engines/SubmitReport.h"
#include "projects/ProjectSettings.h"
#include "common/RegistrySettingsUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// With these values the ideal schedule is ceil(300 / 30) = 10 rounds x 3 URLs x 50 ms = 1500 ms.
constexpr int kEngines = 300;
constexpr int kUrls = 3;
constexpr int kThreads = 30;
constexpr int kDelayMs = 50;

// Set by startServer and read by requestUrl, the engine templates and stopServer. The engine URLs
// can only be built after the server has reported its port.
QProcess *g_server = nullptr;
int g_port = 0;

// Starts the delay server and reads its stdout until a newline arrives. It takes the trimmed first
// output as the port. It fails if the process does not start within 20 s, or if no positive port
// is read.
bool startServer()
{
    g_server = new QProcess;
    g_server->start(QStringLiteral("python3"), {QStringLiteral(VELMARA_SOURCE_DIR "/bench/delay_server.py"),
                                                QStringLiteral("--delay"), QString::number(kDelayMs)});
    if (!g_server->waitForStarted(20000))
        return false;
    QByteArray line;
    while (!line.contains('\n') && g_server->waitForReadyRead(30000))
        line += g_server->readAllStandardOutput();
    g_port = line.trimmed().toInt();
    return g_port > 0;
}

// Closing stdin asks the server to end. After 3 s without exit it is killed, then waited for again
// before it is deleted.
void stopServer()
{
    if (!g_server)
        return;
    g_server->closeWriteChannel();
    if (!g_server->waitForFinished(3000))
        g_server->kill();
    g_server->waitForFinished(3000);
    delete g_server;
}

// The same URL form the engine templates produce, with <STARTPAGE> set to the URL number, so curl
// sends exactly the requests the run sends.
QString requestUrl(int engine, int url)
{
    return QStringLiteral("http://127.0.0.1:%1/submit?e=%2&u=%3").arg(g_port).arg(engine).arg(url);
}

// Reads the VmHWM line, the peak resident set size. A line such as "VmHWM:   123456 kB" gives
// 123456. Returns -1 when the file cannot be read or has no such line.
long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Written by the benchmark and read by main after it, so main prints the last repetition's times.
// g_curlMs stays -1 if curl failed.
double g_lastRunMs = 0;
double g_lastReportMs = 0;
double g_curlMs = -1;

void BM_SubmissionRun(benchmark::State &state)
{
    // 300 selected engines named Engine000 to Engine299 (three-digit zero padding). Each template
    // names its own engine number, so no two engines send the same request.
    TEnginesClass engines;
    engines.AutoEngineList = std::make_unique<TEngineList>();
    for (int i = 0; i < kEngines; ++i) {
        auto e = std::make_unique<TEngineEntry>();
        e->Name = QStringLiteral("Engine%1").arg(i, 3, 10, QLatin1Char('0'));
        e->PageUrl = QStringLiteral("http://127.0.0.1/engine");
        // <STARTPAGE> carries the URL number, so every request is its own.
        e->RequestTemplate = QStringLiteral("http://127.0.0.1:%1/submit?e=%2&u=<STARTPAGE>").arg(g_port).arg(i);
        e->CategoryIndex = 0;
        e->Selected = true;
        engines.AutoEngineList->push_back(std::move(e));
    }
    // StartPage holds the URL's index, which the template puts into the request as u=0, u=1 or
    // u=2.
    TProjectOptions project;
    for (int u = 0; u < kUrls; ++u) {
        TProjectURL url;
        setFieldText(url.URL, QStringLiteral("http://site.example/%1").arg(u));
        setFieldText(url.StartPage, QString::number(u));
        project.URLs.append(url);
    }
    TInternetSettings settings;
    settings.Threads = kThreads;
    settings.Timeout = 30;
    settings.UserAgent = 0;
    TSubmitResultList results;
    TBusinessServiceReportSettings reportSettings;
    QTemporaryDir reportDir;

    for (auto _ : state) {
        // The results are emptied before each run, so report and OK count reflect one run only.
        results.clearResultLines();
        QEventLoop loop;
        bool done = false;
        // done is also checked before exec below. If StartRun finishes and calls this before
        // returning, the quit() comes before exec() and would be lost, and the loop would never
        // end.
        engines.OnAllDone = [&](TEnginesClass *) {
            done = true;
            loop.quit();
        };
        QElapsedTimer timer;
        timer.start();
        engines.StartRun(&results, settings, project);
        if (!done)
            loop.exec();
        // The timer is not restarted, so g_lastReportMs covers the run plus collecting and writing
        // the report.
        g_lastRunMs = double(timer.nsecsElapsed()) / 1e6;
        int urlCount = 0;
        const TReport report = CollectReport(results, engines, &urlCount);
        if (WriteHtmlReportTo(reportDir.path(), report, urlCount, reportSettings, 1, 2).isEmpty())
            state.SkipWithError("the report was not written");
        g_lastReportMs = double(timer.nsecsElapsed()) / 1e6;
        // Manual time in seconds, run plus report, as UseManualTime reports it.
        state.SetIterationTime(g_lastReportMs / 1000.0);
    }
    // Counts only the last iteration's lines with status "OK"; the whole run is 300 engines x 3
    // URLs.
    int ok = 0;
    for (const auto &line : results.lines())
        ok += line.status == QLatin1String("OK") ? 1 : 0;
    // Integer ceiling: (300 + 29) / 30 = 10, then 10 x 3 x 50 = 1500 ms.
    const double ideal = double((kEngines + kThreads - 1) / kThreads) * kUrls * kDelayMs;
    state.counters["engines_ok"] = ok;
    state.counters["ideal_ms"] = ideal;
    // Positive when the run is slower than the ideal; 1650 ms gives +10 %.
    state.counters["run_vs_ideal_pct"] = 100.0 * (g_lastRunMs - ideal) / ideal;
    state.counters["run_report_ms"] = g_lastReportMs;
    if (g_curlMs > 0)
        state.counters["curl_ms"] = g_curlMs;
    state.counters["peak_rss_MiB"] = double(peakRssKiB()) / 1024.0;
}

// The same 900 requests through curl's own parallel transfers.
double timeCurl()
{
    // Writes a url and output pair for each of the 900 requests into a curl config file read with
    // -K. --noproxy "*" keeps any proxy settings from routing the local requests. Returns -1 if
    // the file cannot be written, curl takes over 300 s, or curl exits non-zero.
    QTemporaryDir dir;
    QFile config(dir.path() + QStringLiteral("/urls.cfg"));
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    for (int e = 0; e < kEngines; ++e) {
        for (int u = 0; u < kUrls; ++u)
            config.write("url = \"" + requestUrl(e, u).toLatin1() + "\"\noutput = \"/dev/null\"\n");
    }
    config.close();
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                                        QString::number(kThreads), QStringLiteral("-s"), QStringLiteral("--noproxy"),
                                        QStringLiteral("*"), QStringLiteral("-K"), config.fileName()});
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

// One iteration per repetition and three repetitions, each a full 900-request run timed by
// SetIterationTime.
BENCHMARK(BM_SubmissionRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The server must be up before any benchmark, because the engine templates embed g_port.
    if (!startServer()) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    // The peak before curl and the runs, printed later for comparison with the final peak.
    const long rssBefore = peakRssKiB();
    // Warm the server and curl's side first, then time curl before the runs.
    timeCurl();
    g_curlMs = timeCurl();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Recomputed from the same constants as in the benchmark, here 1500 ms.
    const double ideal = double((kEngines + kThreads - 1) / kThreads) * kUrls * kDelayMs;
    std::printf("\n%d engines x %d URLs, Threads %d, server delay %d ms\n", kEngines, kUrls, kThreads, kDelayMs);
    std::printf("ideal schedule: %.0f ms\n", ideal);
    std::printf("last run:       %.0f ms (%+.1f %% against the ideal)\n", g_lastRunMs,
                100.0 * (g_lastRunMs - ideal) / ideal);
    std::printf("last run + HTML report (%d files): %.0f ms (%.2fx the ideal)\n", kEngines * kUrls + 2,
                g_lastReportMs, g_lastReportMs / ideal);
    std::printf("curl --parallel --parallel-max %d: %.0f ms (run + report: %.2fx curl)\n", kThreads, g_curlMs,
                g_lastReportMs / g_curlMs);
    std::printf("peak memory (VmHWM): %.1f MiB (%.1f MiB before the runs)\n", double(peakRssKiB()) / 1024.0,
                double(rssBefore) / 1024.0);
    stopServer();
    return 0;
}
