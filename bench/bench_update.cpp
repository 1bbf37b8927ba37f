// Installing an update: 5,000 changes (1,000 deletes, 2,000 changes, 2,000
// adds) from a signed file merged into a database of 20,000 engines and
// written, beside reading and writing the same database alone. The goal is
// that the merge costs at most twice the plain read and write.

#include "common/FileWriteSet.h"
#include "engines/Engines.h"
#include "engines/UpdateFile.h"
#include "engines/UpdateInstaller.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEngines = 20000;
constexpr int kChanges = 5000;

// Every fifth engine (i % 5 == 0) gets 25 categories, so record sizes vary across the database.
// CountryIndex cycles through 0 to 17.
std::unique_ptr<TEngineEntry> makeEngine(const QString &name, int i)
{
    auto e = std::make_unique<TEngineEntry>();
    e->Name = name;
    e->PageUrl = QStringLiteral("https://www.s%1.example/eintragen.html").arg(i);
    e->RequestTemplate = QStringLiteral("https://www.s%1.example/cgi-bin/add.cgi?url=<URL>&title=<PAGETITLE>"
                                        "&desc=<DESCRIPTIONSHORT>&kw=<KEYWORDS>&mail=<EMAIL>&cat=<CATEGORY>")
                             .arg(i);
    e->Comment
        = QStringLiteral("Allgemeine Suchmaschine Nummer %1, Eintrag nach Prüfung durch die Redaktion.")
              .arg(i);
    e->CountryIndex = quint8(i % 18);
    if (i % 5 == 0) {
        for (int k = 0; k < 25; ++k)
            e->Categories << QStringLiteral("Kategorie %1 mit Text [%2]").arg(k).arg(k);
    }
    return e;
}

// Built once: the database image in memory, plus a signed update file on disk in the temporary
// folder. key holds the public key that matches the update's signature.
struct Fixture
{
    QTemporaryDir dir;
    QString data;
    QByteArray original;
    QByteArray key;
    QString update;

    Fixture()
    {
        data = dir.path() + QStringLiteral("/");
        TEngineList list;
        for (int i = 0; i < kEngines; ++i)
            list.push_back(makeEngine(QStringLiteral("Suche %1").arg(i, 5, 10, QLatin1Char('0')), i));
        // The image is kept only in memory here; restore() puts it on disk as the database file.
        TEnginesClass::buildEngineData(list, QStringLiteral("06152008"), original);

        std::vector<TVLRUpdate> changes;
        for (int i = 0; i < kChanges; ++i) {
            TVLRUpdate c;
            // kind = i % 5 splits the 5000 changes. Kind 0 gives Action 0 (1000 changes), kinds 1
            // and 2 give Action 2 (2000), and kinds 3 and 4 give Action 1 (2000). These are the
            // counts checked after the merge.
            const int kind = i % 5;
            c.Action = quint8(kind == 0 ? 0 : kind <= 2 ? 2 : 1);
            const QString name = c.Action == 1
                ? QStringLiteral("Neu %1").arg(i, 5, 10, QLatin1Char('0'))
                : QStringLiteral("Suche %1").arg(i * 4, 5, 10, QLatin1Char('0'));
            c.Engine = *makeEngine(name, i);
            changes.push_back(std::move(c));
        }
        QByteArray file;
        UpdateFile::build(QStringLiteral("07012008"), QByteArray(), changes, file);
        // A new seed per fixture; the installer verifies the file with the public key derived from
        // it.
        const QByteArray seed = UpdateFile::newSeed();
        UpdateFile::sign(file, seed);
        key = UpdateFile::publicKeyOfSeed(seed);
        update = data + QStringLiteral("u.vlu");
        QFile f(update);
        f.open(QIODevice::WriteOnly);
        f.write(file);
    }

    // Writes the original 20,000-engine image as the database file, through a FileWriteSet commit.
    void restore() const
    {
        FileWriteSet set;
        set.add(data + QStringLiteral("Velmara.vlr"), original);
        set.commit();
    }
};

// The static fixture is built on first call and shared by both benchmarks, so the costly setup
// runs once.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The baseline: read the database as the installer does, build it and write it.
void BM_ReadAndWrite20000(benchmark::State &state)
{
    Fixture &f = fixture();
    // Restored once only, because each iteration writes back the database it has just read.
    f.restore();
    for (auto _ : state) {
        TEnginesClass engines;
        TEngineList list;
        engines.ReadEngineFileRaw(f.data + QStringLiteral("Velmara.vlr"), list);
        QByteArray image;
        TEnginesClass::buildEngineData(list, engines.DatabaseDateRaw(), image);
        FileWriteSet set;
        set.add(f.data + QStringLiteral("Velmara.vlr"), image);
        set.commit();
    }
    state.counters["engines"] = kEngines;
}

void BM_Merge5000Into20000(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // The installer rewrites the database, so it is put back untimed before every merge.
        state.PauseTiming();
        f.restore();
        state.ResumeTiming();
        TUpdateInstaller installer(f.data, f.key);
        const TUpdateInstallResult r = installer.InstallUpdates({ f.update }, nullptr, nullptr);
        // The iteration is skipped unless the file was rewritten and the counts are 2000 added,
        // 2000 changed and 1000 deleted.
        if (!r.rewritten || r.added != 2000 || r.changed != 2000 || r.deleted != 1000)
            state.SkipWithError("the merge did not apply the changes");
    }
    state.counters["changes"] = kChanges;
}

} // namespace

// Each benchmark runs for at least 2 seconds in total.
BENCHMARK(BM_ReadAndWrite20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Merge5000Into20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
