// Reading a local web folder: the HTML file list and the subfolders of one
// folder, as the folder window does on a worker thread. The figures say how
// long a large site folder would hold the interface if it were read in place.
#include "projects/WebFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

const QStringList kExtensions { QStringLiteral(".htm"), QStringLiteral(".html"), QStringLiteral(".shtm"),
    QStringLiteral(".shtml") };

// One folder per size, made once: half HTML files, a quarter other files, a quarter folders.
QString siteFolder(int entries)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &dir = folders[entries];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString base = dir->path() + QLatin1Char('/');
        for (int i = 0; i < entries; ++i) {
            switch (i % 4) {
            case 0:
                QDir().mkdir(base + QStringLiteral("folder%1").arg(i));
                break;
            case 1:
                QFile(base + QStringLiteral("image%1.png").arg(i)).open(QIODevice::WriteOnly);
                break;
            default:
                QFile(base
                    + QStringLiteral("Page%1.%2")
                          .arg(i)
                          .arg(i % 2 ? QStringLiteral("html") : QStringLiteral("htm")))
                    .open(QIODevice::WriteOnly);
            }
        }
    }
    return dir->path();
}

} // namespace

static void BM_ListHtmlFiles(benchmark::State &state)
{
    const QString folder = siteFolder(int(state.range(0)));
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList files = WebFolder::ListHtmlFiles(folder, kExtensions);
        found = files.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["files"] = double(found);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListHtmlFiles)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

static void BM_ScanFolderWithSubfolders(benchmark::State &state)
{
    const QString folder = siteFolder(int(state.range(0)));
    for (auto _ : state) {
        const WebFolder::TFolderScan scan = WebFolder::scanLocal(folder, true, true, kExtensions);
        benchmark::DoNotOptimize(scan.files.size() + scan.subfolders.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanFolderWithSubfolders)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
