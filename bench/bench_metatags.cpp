// Reading the META tags of 10,000 pages of a few kilobytes each, beside
// reading the same files' bytes alone.
#include "metatags/MetaTagsClassUnit.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The number of pages written to disk and also held in memory for BM_ParseHeads.
constexpr int kPages = 10000;

QByteArray page(int i)
{
    // Every fourth page declares UTF-8 with the short meta charset form, and the others declare
    // iso-8859-1 through http-equiv. Each title's bytes match the charset its page declares.
    const bool utf8 = i % 4 == 0;
    QByteArray p;
    p += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n";
    p += utf8 ? "<meta charset=\"utf-8\">\r\n" : "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">\r\n";
    p += "<title>Seite " + QByteArray::number(i) + (utf8 ? " \xC3\xBC" "ber uns" : " \xFC" "ber uns") + "</title>\r\n";
    p += "<!-- generated page -->\r\n";
    // The description and keywords contain HTML entities, so reading them includes entity
    // handling.
    p += "<meta name=\"description\" content=\"Beschreibung der Seite " + QByteArray::number(i)
        + " mit &auml;rger und &Uuml;bermut\">\r\n";
    p += "<meta name=\"keywords\" content=\"eins, zwei, drei, vier, f&uuml;nf, sechs\">\r\n";
    p += "<meta name=\"robots\" content=\"index, follow\">\r\n";
    p += "<meta name=\"author\" content=\"Erika Mustermann\">\r\n";
    p += "<meta name=\"revisit-after\" content=\"7 days\">\r\n";
    p += "<meta http-equiv=\"content-language\" content=\"de\">\r\n";
    p += "<link rel=\"stylesheet\" href=\"style.css\">\r\n";
    p += "<script>\r\nfunction f(a) { return a + 1; }\r\n</script>\r\n";
    p += "</head>\r\n<body>\r\n";
    // Pads the body up to at least 3000 + (i % 7) * 300 bytes: 3000 for i = 0 and 4800 for i = 6.
    // The last paragraph may overshoot that size.
    while (p.size() < 3000 + (i % 7) * 300)
        p += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt.</p>\r\n";
    p += "</body>\r\n</html>\r\n";
    return p;
}

// Writes all the pages into a temporary directory when constructed. A name is listed even if its
// file could not be opened.
struct Site
{
    QTemporaryDir dir;
    QStringList files;
    Site()
    {
        for (int i = 0; i < kPages; ++i) {
            const QString name = dir.filePath(QStringLiteral("page%1.html").arg(i));
            QFile f(name);
            if (f.open(QIODevice::WriteOnly))
                f.write(page(i));
            files << name;
        }
    }
};

// Built on the first call, before any timed loop, so writing the 10,000 files is not timed.
Site &site()
{
    static Site s;
    return s;
}

void BM_ReadBytes(benchmark::State &state)
{
    const QStringList &files = site().files;
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString &name : files) {
            QFile f(name);
            if (f.open(QIODevice::ReadOnly))
                total += f.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = files.size();
}

void BM_ReadHeads(benchmark::State &state)
{
    // The catalogue is produced by a separate build target; without it the benchmark is skipped.
    const QString catalogue = QStringLiteral(VELMARA_BIN_DIR "/Velmara.vlg");
    if (!QFileInfo::exists(catalogue)) {
        state.SkipWithError("build the target meta_catalogue first");
        return;
    }
    TMetaTagsClass cat(catalogue);
    TMetaFileList list;
    // The file list is built once and ReadFiles is run on the same list in every iteration.
    for (const QString &name : site().files)
        list.append(TMetaFile{name});
    for (auto _ : state) {
        cat.ReadFiles(list);
        benchmark::DoNotOptimize(list.first().Tags.size());
    }
    state.counters["files"] = list.size();
    // The number of tags the catalogue knows.
    state.counters["tags"] = cat.Count();
}

// The head work alone, on pages already in memory.
void BM_ParseHeads(benchmark::State &state)
{
    const QString catalogue = QStringLiteral(VELMARA_BIN_DIR "/Velmara.vlg");
    if (!QFileInfo::exists(catalogue)) {
        state.SkipWithError("build the target meta_catalogue first");
        return;
    }
    TMetaTagsClass cat(catalogue);
    QList<QByteArray> pages;
    // The pages are generated in memory once, so the loop times tag reading without any file
    // access.
    for (int i = 0; i < kPages; ++i)
        pages.append(page(i));
    for (auto _ : state) {
        for (const QByteArray &p : pages)
            benchmark::DoNotOptimize(cat.ReadTags(p).size());
    }
    state.counters["files"] = pages.size();
}

// A minimum of two seconds per benchmark gives several passes over the 10,000 pages.
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadHeads)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseHeads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
