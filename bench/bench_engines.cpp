// Loading the engine database: a generated file of 20,000 engines, loaded
// with LoadDatabase, beside the plain read of the same file's bytes. Prints
// engines per second and the peak resident memory of one load.

#include "engines/Engines.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

// The number of engines generated and written; BM_LoadDatabase treats any other total across the
// two loaded lists as a failed load, and the engines/s counter is based on it.
constexpr int kEngines = 20000;

// A function-local static lets main set the path once, after the temporary directory exists, and
// every benchmark then reads the same string.
QString &databasePath()
{
    static QString path;
    return path;
}

// Engines of realistic size: most without categories, every fifth a directory
// with 25 categories, every third served by hand.
TEngineList generateEngines(int count)
{
    // A fixed seed makes every run generate the same names, so the file's size and contents stay
    // the same between runs.
    std::mt19937 random(20081506);
    // word(n) returns n lowercase letters, each 'a' plus a value from 0 to 25.
    const auto word = [&random](int length) {
        QString w;
        for (int i = 0; i < length; ++i)
            w += QChar(u'a' + int(random() % 26));
        return w;
    };
    TEngineList list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<TEngineEntry>();
        e->Name = word(8) + QStringLiteral(" Suche %1").arg(i);
        e->PageUrl = QStringLiteral("https://www.%1.example/eintragen.html").arg(word(10));
        e->RequestTemplate = QStringLiteral("https://www.%1.example/cgi-bin/add.cgi?url=<URL>&title=<PAGETITLE>"
                                            "&desc=<DESCRIPTIONSHORT>&kw=<KEYWORDS>&mail=<EMAIL>&cat=<CATEGORY>")
                                 .arg(word(10));
        e->Comment = QStringLiteral("Allgemeine Suchmaschine für %1, Eintrag nach Prüfung durch die Redaktion.")
                         .arg(word(12));
        // Every fifth engine gets country index 99 and the rest cycle through 0..17: i = 10 takes
        // the first case, while i = 7 gets 7.
        e->CountryIndex = quint8(i % 5 == 0 ? 99 : i % 18);
        e->SpecialType = quint8(i % 20);
        e->ManualOnly = quint8(i % 3 == 0);
        // Only the first 30 engines get a rank, from -1 for i = 0 down to -30 for i = 29; all
        // later ones get 0.
        e->TopRank = qint8(i < 30 ? -(i + 1) : 0);
        e->KeywordCountLimit = quint16(i % 40);
        // The engines at i = 0, 5, 10, ... each carry 25 categories, so 4,000 of the 20,000 have
        // categories.
        if (i % 5 == 0) {
            for (int c = 0; c < 25; ++c)
                e->Categories << QStringLiteral("%1 & %2 [%3]").arg(word(9), word(7), word(6));
        }
        list.push_back(std::move(e));
    }
    return list;
}

// Returns the number after "field:" in /proc/self/status, which Linux gives in kB for VmRSS and
// VmHWM, or -1 if no line matches. Requiring ':' right after the name keeps a field from matching
// a longer name that starts the same way, and std::stol skips the spaces and stops at " kB".
long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    }
    return -1;
}

// Resets the peak (VmHWM) to the current resident size; false where the kernel refuses.
bool resetPeak()
{
    // On Linux, writing "5" to clear_refs resets the process's peak resident size.
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return bool(refs);
}

void BM_LoadDatabase(benchmark::State &state)
{
    for (auto _ : state) {
        auto engines = std::make_unique<TEnginesClass>();
        const bool loaded = engines->LoadDatabase(databasePath());
        // Both lists together must hold every written engine; a short total skips the benchmark
        // instead of timing a partial load.
        if (!loaded || engines->AutoEngineList->size() + engines->ManualEngineList->size() != size_t(kEngines)) {
            state.SkipWithError("the database did not load");
            break;
        }
        benchmark::DoNotOptimize(engines->AutoEngineList->data());
        state.PauseTiming(); // freeing the lists is not part of loading
        engines.reset();
        state.ResumeTiming();
    }
    // kIsIterationInvariantRate multiplies 20,000 by the iteration count and divides by the
    // elapsed time, giving engines loaded per second.
    state.counters["engines/s"] = benchmark::Counter(double(kEngines), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(databasePath()).size());
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

void BM_ReadFileBytes(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(databasePath());
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the database");
            break;
        }
        // The baseline reads the same bytes without parsing, so the gap between the two benchmarks
        // is the cost of parsing and building the lists.
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(databasePath()).size());
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    databasePath() = dir.filePath(QStringLiteral("Velmara.vlr"));
    // An ini file with two empty sections is written beside the database; if it cannot be created
    // or written, the program exits with 1 before anything is generated.
    QFile ini(dir.filePath(QStringLiteral("Velmara.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[NOVALUES]\r\n[TRIM]\r\n") < 0)
        return 1;
    ini.close();

    // The file is generated in a child process, so that this process's peak
    // memory belongs to loading alone.
    const pid_t child = fork();
    if (child == 0) {
        TEngineList list = generateEngines(kEngines);
        QString error;
        // Only the child builds the 20,000 entries and writes the file, so the parent's peak
        // resident size does not include generation.
        const bool written = TEnginesClass().WriteEngineFile(list, databasePath(), QStringLiteral("12152026"), &error);
        if (!written)
            std::fprintf(stderr, "%s\n", qPrintable(error));
        // _exit ends the child without running destructors; returning from main would destroy dir
        // and delete the directory the parent still needs.
        _exit(written ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait, an abnormal end or a non-zero exit all mean there is no usable
    // database file.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "could not generate the database\n");
        return 1;
    }

    const long before = statusKb("VmRSS");
    const bool peakReset = resetPeak();
    long held = 0;
    {
        TEnginesClass engines;
        if (!engines.LoadDatabase(databasePath()))
            return 1;
        // Measured while the engines are still alive inside this scope, so it counts what the
        // loaded lists keep resident, not what the load touched briefly.
        held = statusKb("VmRSS") - before;
    }
    // VmHWM is a high-water mark, so reading it after the engines are destroyed still gives the
    // highest resident size reached during the load.
    const long peak = statusKb("VmHWM");
    std::printf("database: %d engines, %lld bytes\n", kEngines, (long long)QFileInfo(databasePath()).size());
    std::printf("resident before loading: %ld KiB\n", before);
    std::printf("peak resident during one load: %ld KiB (%ld KiB above the start)%s\n", peak, peak - before,
                peakReset ? "" : " [peak could not be reset: includes earlier use]");
    std::printf("resident held by the loaded lists: %ld KiB\n", held);
    std::fflush(stdout);

    // The timed benchmarks run only after the memory report, so the printed peak comes from a
    // single load.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
