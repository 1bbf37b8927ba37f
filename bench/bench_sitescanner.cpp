// The link checker's scan of a generated 500-page site on 127.0.0.1, one
// download at a time as the window sets it: URLs fetched per second.
#define VELMARA_TEST_SERVERS VELMARA_SOURCE_DIR "/tests/servers"
#include "../tests/core/SiteServer.h"

#include "common/WMsgBox.h"
#include "linkcheck/LinkChecker.h"

#include <benchmark/benchmark.h>

namespace {

// The page count comes from the benchmark argument. The site server is started once, outside the
// timed loop. A port of 0 means it did not start, and the benchmark is skipped.
void BM_ScanGeneratedSite(benchmark::State &state)
{
    const int pages = int(state.range(0));
    SiteServer site({QStringLiteral("--generate"), QString::number(pages)});
    if (site.port() == 0) {
        state.SkipWithError("the site server did not start (python3?)");
        return;
    }
    double fetched = 0;
    double rows = 0;
    for (auto _ : state) {
        // A new checker for every iteration, so no state carries over from a previous scan. The
        // counters are connected to this checker's scanner only.
        LinkChecker checker;
        int received = 0;
        int errors = 0;
        QObject::connect(&checker.scanner(), &SiteScanner::pageReceived, [&] { ++received; });
        QObject::connect(&checker.scanner(), &SiteScanner::error, [&] { ++errors; });
        checker.start(site.url(QStringLiteral("/gen/")));
        waitUntil([&] { return !checker.isBusy(); }, 600000);
        // Successes and errors both count as fetched URLs, because each one was a request that got
        // an answer.
        fetched += received + errors;
        rows += double(checker.rows().size());
        if (errors > 0)
            state.SkipWithError("the scan reported errors");
    }
    // kIsRate divides the URLs fetched over all iterations by the elapsed time.
    state.counters["URLs/s"] = benchmark::Counter(fetched, benchmark::Counter::kIsRate);
    state.counters["URLs_per_scan"] = fetched / double(state.iterations());
    state.counters["rows_per_scan"] = rows / double(state.iterations());
}
// Exactly five scans of the 500-page site, timed by wall clock.
BENCHMARK(BM_ScanGeneratedSite)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setMsgBoxPresenter([](const TMsgBoxRequest &r) { return defaultButtonOf(r.buttons); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
