// IndexNow: a gzipped sitemap of 50,000 URLs read, compared with the ledger and
// turned into request bodies, beside reading and unpacking the file alone;
// and 20 bulk requests to the local endpoint beside the curl program sending
// the same bodies.
#define VELMARA_TEST_SERVERS VELMARA_SOURCE_DIR "/tests/servers"
#include "../tests/core/IndexNowEndpoint.h"

#include "common/WMsgBox.h"
#include "projects/ProjectSettings.h"
#include "services/IndexNowLedger.h"
#include "services/IndexNowRun.h"
#include "services/IndexNowSubmit.h"
#include "services/Sitemap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

// The same count sets the number of sitemap entries and of ledger entries, one URL each.
constexpr int kUrls = 50000;
// A 32-character hex key, used both as the project's IndexNow key and for the bulk bodies.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

QByteArray gzip(const QByteArray &data)
{
    z_stream z = {};
    // A windowBits value of 16 + MAX_WBITS makes zlib write a gzip header and trailer instead of a
    // bare zlib stream, matching the .gz file name.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus 64 spare bytes leaves enough room for a single deflate call with Z_FINISH
    // to write the whole stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer is cut down to the bytes actually produced.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A site's sitemap and a ledger that knows every page, a tenth of them older
// than the sitemap says.
struct Fixture
{
    QTemporaryDir dir;
    QString sitemap;
    TProjectSettings project;

    Fixture()
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        TIndexNowLedger ledger;
        const QDateTime sent(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        for (int i = 0; i < kUrls; ++i) {
            const QString url
                = QStringLiteral("https://www.example.org/artikel/%1/seite-%2.html").arg(i / 100).arg(i);
            // 1 + i % 10 / 9 is 1 for i % 10 from 0 to 8 and 2 when i % 10 is 9. Nine in ten
            // entries therefore get day 01, and the tenth gets day 02.
            xml += "<url><loc>" + url.toUtf8() + "</loc><lastmod>2026-03-0"
                + QByteArray::number(1 + i % 10 / 9) + "</lastmod></url>\n";
            // Every URL goes into the ledger with day 01 and the same sending time. This matches
            // nine sitemap entries in ten and leaves the tenth one day behind.
            ledger.markSent(url, {}, QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC), false,
                QStringLiteral("https://api.indexnow.org/indexnow"), sent);
        }
        xml += "</urlset>\n";
        sitemap = dir.filePath(QStringLiteral("sitemap.xml.gz"));
        QFile f(sitemap);
        f.open(QIODevice::WriteOnly);
        f.write(gzip(xml));
        f.close();
        // The run needs a key and a project URL; the project file path only decides where the
        // ledger lives.
        project.setIndexNowKey(kKey);
        TProjectURL u;
        setFieldText(u.URL, QStringLiteral("https://www.example.org/"));
        project.URLs << u;
        project.setProjectFilePath(dir.filePath(QStringLiteral("site.vlp")));
        // The ledger is saved under pathFor of the project path, which is where the benchmarks
        // below load it from.
        ledger.save(TIndexNowLedger::pathFor(project.projectFilePath()));
    }
};

// Built on the first call and then reused; each benchmark calls this before its timed loop, so
// building the 50,000-URL fixture is never timed.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadAndUnpackOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    qint64 bytes = 0;
    for (auto _ : state) {
        QFile file(f.sitemap);
        file.open(QIODevice::ReadOnly);
        QByteArray xml;
        QString error;
        // The result and the error are not checked; the counter reports the size of the last
        // unpacked document.
        Sitemap::unpack(file.readAll(), &xml, &error);
        bytes = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    state.counters["unpacked_MB"] = double(bytes) / (1024 * 1024);
}
BENCHMARK(BM_ReadAndUnpackOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of the whole, to see where its time goes.
void BM_PartParseOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    QFile file(f.sitemap);
    file.open(QIODevice::ReadOnly);
    QByteArray xml;
    QString error;
    Sitemap::unpack(file.readAll(), &xml, &error);
    // The file is read and unpacked once before the loop, so only parsing is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(Sitemap::parse(xml, f.sitemap).entries.size());
}
BENCHMARK(BM_PartParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartLedgerLoadOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        TIndexNowLedger ledger;
        ledger.load(TIndexNowLedger::pathFor(f.project.projectFilePath()));
        benchmark::DoNotOptimize(ledger.size());
    }
}
BENCHMARK(BM_PartLedgerLoadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SitemapThroughLedgerToBodies(benchmark::State &state)
{
    Fixture &f = fixture();
    int selected = 0;
    qsizetype bodyBytes = 0;
    for (auto _ : state) {
        TIndexNowRunOptions o;
        o.sitemaps = { f.sitemap };
        // Discovery and page reads are off and dryRun is set, so the run works only from the given
        // sitemap and the saved ledger.
        o.discoverSitemaps = false;
        o.readPages = false;
        o.dryRun = true;
        TIndexNowRun run(f.project, o);
        // The ledger is loaded before gather and send, so the selection can be compared with what
        // was already sent.
        run.loadLedger(nullptr);
        run.gather();
        run.send();
        // The counters report the last iteration: the number of URLs selected and the total size
        // of the request bodies built.
        selected = run.selectedCount();
        bodyBytes = 0;
        for (const TIndexNowRequest &r : run.requests())
            bodyBytes += r.batch.body.size();
    }
    state.counters["changed_urls"] = selected;
    state.counters["body_KB"] = double(bodyBytes) / 1024;
}
BENCHMARK(BM_SitemapThroughLedgerToBodies)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20 bodies of 1,000 URLs each.
QList<IndexNowSubmit::TBatch> twentyBatches()
{
    QStringList urls;
    for (int i = 0; i < 20000; ++i)
        urls << QStringLiteral("http://127.0.0.1/seite-%1.html").arg(i);
    // With a batch size of 1,000, the 20,000 URLs make 20 bodies.
    return IndexNowSubmit::batches(urls, kKey, {}, 1000);
}

void BM_TwentyBulkRequests(benchmark::State &state)
{
    IndexNowEndpoint endpoint({ QStringLiteral("--no-fetch") });
    // A port of 0 means the local endpoint did not start, so there is nothing to send to.
    if (endpoint.port() == 0) {
        state.SkipWithError("the endpoint did not start");
        return;
    }
    const auto batches = twentyBatches();
    IndexNowSubmit::TSendOptions o;
    o.settings.Timeout = 30;
    for (auto _ : state) {
        for (const auto &b : batches) {
            if (!IndexNowSubmit::send(endpoint.url(), b, o).accepted())
                state.SkipWithError("a request was not accepted");
        }
    }
}
// A fixed 10 iterations of 20 requests each keeps the number of requests the same as in the curl
// benchmark.
BENCHMARK(BM_TwentyBulkRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_TwentyRequestsByCurlProgram(benchmark::State &state)
{
    IndexNowEndpoint endpoint({ QStringLiteral("--no-fetch") });
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (endpoint.port() == 0 || curl.isEmpty()) {
        state.SkipWithError("the endpoint or curl is missing");
        return;
    }
    QTemporaryDir dir;
    QStringList args;
    const auto batches = twentyBatches();
    for (int i = 0; i < batches.size(); ++i) {
        const QString file = dir.filePath(QStringLiteral("b%1.json").arg(i));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(batches[i].body);
        f.close();
        // "--next" separates the transfers, so one curl process sends all 20 bodies, each with its
        // own options. Each iteration starts a single process.
        if (i > 0)
            args << QStringLiteral("--next");
        // "--noproxy *" ignores any proxy settings in the environment, "-o /dev/null" discards the
        // replies, and "--data-binary @file" sends the file's bytes unchanged.
        args << QStringLiteral("-s") << QStringLiteral("--noproxy") << QStringLiteral("*")
             << QStringLiteral("-o") << QStringLiteral("/dev/null") << QStringLiteral("-H")
             << QStringLiteral("Content-Type: application/json; charset=utf-8")
             << QStringLiteral("--data-binary") << QLatin1Char('@') + file << endpoint.url();
    }
    for (auto _ : state) {
        QProcess p;
        p.start(curl, args);
        // A run that takes longer than 60 seconds, or that exits with a non-zero code, is reported
        // as a failure.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
}
BENCHMARK(BM_TwentyRequestsByCurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Every message box is answered with its default button, so no prompt can stop the benchmarks.
    setMsgBoxPresenter([](const TMsgBoxRequest &r) { return defaultButtonOf(r.buttons); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
