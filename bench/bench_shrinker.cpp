// Throughput of the shrinker's action 3 (convert special characters, then
// compress) on real-world pages: the HTML documentation that Debian packages
// ship under /usr/share/doc, or generated pages where there is none.
//   bench_shrinker                       run the benchmarks
//   bench_shrinker --write-corpus DIR    write the pages used, for comparisons
#include "common/WMsgBox.h"
#include "metatags/HtmlShrinker.h"
#include "metatags/ShrinkerRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// One corpus entry: name is used as the file name both in the benchmark's temporary folder and in
// the --write-corpus folder, and bytes holds the page exactly as read or generated.
struct Page
{
    QString name;
    QByteArray bytes;
};

// A page as an HTML editor of the time would write it: indented tables,
// German text in CP1252, a script and a pre block.
QByteArray generatedPage(QRandomGenerator &rng, int index)
{
    // Words are drawn uniformly with rng.bounded(size), so a page's text depends only on the
    // generator's state when the page is built.
    static const char *const words[] = {"Suchmaschine", "Eintrag", "Gr\xF6\xDF" "e", "M\xFC" "nchen",
                                        "Stra\xDF" "e", "\xC4nderung", "Seite", "und", "der", "f\xFCr",
                                        "Web", "Angebot", "sch\xF6n", "Preis", "\xFC" "ber", "Kunden"};
    // Builds n random words joined by spaces, with a period after the last; for example,
    // sentence(2) gives two words and a period. Each call advances the shared rng, so the order of
    // the calls below fixes every page.
    auto sentence = [&](int n) {
        QByteArray s;
        for (int i = 0; i < n; ++i) {
            s += words[rng.bounded(int(std::size(words)))];
            s += (i + 1 < n) ? " " : ".";
        }
        return s;
    };
    QByteArray p = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n"
                   "  <meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1252\">\r\n"
                   "  <meta name=\"description\" content=\""
        + sentence(12) + "\">\r\n  <title>Seite " + QByteArray::number(index) + "</title>\r\n"
        + "  <script type=\"text/javascript\">\r\n  function zeige(id) {\r\n    var e = document.getElementById(id);\r\n"
          "    if (e)  e.style.display = 'block';\r\n  }\r\n  </script>\r\n</head>\r\n<body>\r\n";
    // A 40-row table follows. Each row holds a two-word link and an eight-word cell that starts
    // with a tab, all with CRLF line ends and nested indentation.
    p += "  <table width=\"100%\" border=\"0\">\r\n";
    for (int r = 0; r < 40; ++r) {
        p += "    <tr>\r\n      <td class=\"nav\">\r\n        <a href=\"seite" + QByteArray::number(r)
            + ".htm\">" + sentence(2) + "</a>\r\n      </td>\r\n      <td>\t" + sentence(8)
            + "</td>\r\n    </tr>\r\n";
    }
    p += "  </table>\r\n";
    // 25 paragraphs, each of 30 + 25 + 3 words, make up most of a generated page's bytes.
    for (int k = 0; k < 25; ++k)
        p += "  <p>\r\n    " + sentence(30) + "\r\n    " + sentence(25) + "  <b>" + sentence(3) + "</b>\r\n  </p>\r\n";
    p += "  <pre>\r\n  Zeile 1\r\n    Zeile  2\r\n  </pre>\r\n</body>\r\n</html>\r\n";
    return p;
}

// Walks the folder recursively for .html and .htm files. It skips files under 1024 bytes and files
// it cannot open, and stops at 1000 pages. With fewer than 20 pages found, it throws them away and
// generates 200 pages instead.
QList<Page> loadCorpus()
{
    QList<Page> pages;
    QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.html"), QStringLiteral("*.htm")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && pages.size() < 1000) {
        const QString path = it.next();
        QFile f(path);
        if (f.size() < 1024 || !f.open(QIODevice::ReadOnly))
            continue;
        // The running count is prefixed to the name, so equal file names from different folders
        // stay distinct, for example "0-index.html" and "7-index.html".
        pages.append({QString::number(pages.size()) + QStringLiteral("-") + it.fileName(), f.readAll()});
    }
    if (pages.size() >= 20)
        return pages;
    pages.clear();
    // A fixed seed makes the generated corpus identical on every run, so results from different
    // machines or builds compare.
    QRandomGenerator rng(2008);
    for (int i = 0; i < 200; ++i)
        pages.append({QStringLiteral("seite%1.htm").arg(i), generatedPage(rng, i)});
    return pages;
}

// The function-local static loads the corpus once, on first use. It is then shared by both
// benchmarks and by --write-corpus, so index i always refers to the same page.
const QList<Page> &corpus()
{
    static const QList<Page> pages = loadCorpus();
    return pages;
}

qint64 corpusBytes()
{
    qint64 total = 0;
    for (const Page &p : corpus())
        total += p.bytes.size();
    return total;
}

// Total bytes are corpus size times iterations; a 5 MB corpus run 10 times counts 50 MB. kIsRate
// divides that by the elapsed time to give MB/s. It is called after the loop, where iterations()
// is final.
void setRates(benchmark::State &state)
{
    const double bytes = double(corpusBytes()) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["files"] = double(corpus().size());
    state.counters["corpus_MB"] = double(corpusBytes()) / 1e6;
}

// The two steps on the bytes, as a run does them after reading a file.
void BM_Action3InMemory(benchmark::State &state)
{
    for (auto _ : state) {
        for (const Page &p : corpus()) {
            // A fresh copy for every page and iteration, so each pass starts from the original
            // bytes even if the steps change text in place.
            QByteArray text = p.bytes;
            const int converted = HtmlShrinker::convertSpecialChars(text, false, false);
            const HtmlShrinker::CompressResult result = HtmlShrinker::compressText(text);
            // All three results are kept observable so the compiler cannot drop the work as
            // unused.
            benchmark::DoNotOptimize(converted);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(text.data());
        }
    }
    setRates(state);
}
BENCHMARK(BM_Action3InMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole run per file: read, detect the encoding, both steps, write back.
void BM_Action3Files(benchmark::State &state)
{
    // Paths are built in corpus order, so paths.at(i) pairs with corpus().at(i) below. The folder
    // and its files go away when the benchmark function returns.
    QTemporaryDir dir;
    QStringList paths;
    for (const Page &p : corpus())
        paths.append(dir.filePath(p.name));
    ShrinkerRun run;
    run.action = 3;
    for (auto _ : state) {
        // The files are rewritten untimed before every iteration, because processFile writes its
        // result back and the next pass must see the original pages again.
        state.PauseTiming();
        for (int i = 0; i < paths.size(); ++i) {
            QFile f(paths.at(i));
            if (f.open(QIODevice::WriteOnly))
                f.write(corpus().at(i).bytes);
        }
        state.ResumeTiming();
        for (const QString &path : paths)
            benchmark::DoNotOptimize(run.processFile(path).newSize);
    }
    setRates(state);
}
BENCHMARK(BM_Action3Files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Messages about unclosed scripts in real pages are no result here.
    setMsgBoxPresenter([](const TMsgBoxRequest &r) { return defaultButtonOf(r.buttons); });
    // Only the exact form "--write-corpus DIR" takes this branch. It is checked before
    // benchmark::Initialize, so benchmark flags play no part. A failed open or a short write ends
    // with exit code 1.
    if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) {
        QDir().mkpath(QString::fromLocal8Bit(argv[2]));
        for (const Page &p : corpus()) {
            QFile f(QDir(QString::fromLocal8Bit(argv[2])).filePath(p.name));
            if (!f.open(QIODevice::WriteOnly) || f.write(p.bytes) != p.bytes.size())
                return 1;
        }
        std::printf("%d files, %lld bytes\n", int(corpus().size()), static_cast<long long>(corpusBytes()));
        return 0;
    }
    // Every other command line goes to the benchmark library, which parses its own flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
