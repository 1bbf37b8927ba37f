// The settings store: loading every group at start-up, saving one group, and
// what a group would cost if every value were stored on its own.
#include "common/TheRegIniFile.h"
#include "common/RegistrySettingsUnit.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_LoadAllGroups(benchmark::State &state)
{
    {
        TRegistrySettings s;
        s.ProgramSettings.Password = QStringLiteral("geheim");
        s.SaveProgramSettings();
        s.SaveInternetSettings();
        s.SaveReportSettings();
        s.SaveRASOptions();
    }
    for (auto _ : state) {
        TRegistrySettings s;
        benchmark::DoNotOptimize(s.InternetSettings.Threads);
    }
}
BENCHMARK(BM_LoadAllGroups)->Unit(benchmark::kMillisecond);

static void BM_SaveProgramSettings(benchmark::State &state)
{
    TRegistrySettings s;
    for (auto _ : state) {
        s.ProgramSettings.ManCatWidth = int(state.iterations() % 500);
        benchmark::DoNotOptimize(s.SaveProgramSettings());
    }
}
BENCHMARK(BM_SaveProgramSettings)->Unit(benchmark::kMillisecond);

// The same number of values (35) written one store write at a time.
static void BM_ThirtyFiveSeparateWrites(benchmark::State &state)
{
    TTheRegIniFile reg;
    reg.setArea(QString::fromLatin1(TRegistrySettings::kRegistryPath));
    reg.setSection(QStringLiteral("Bench"));
    for (auto _ : state) {
        for (int i = 0; i < 35; ++i)
            reg.WriteInteger(QStringLiteral("v%1").arg(i), int(state.iterations()));
    }
}
BENCHMARK(BM_ThirtyFiveSeparateWrites)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
