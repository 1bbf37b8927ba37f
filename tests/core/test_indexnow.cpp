#include "FtpTestServer.h"
#include "IndexNowEndpoint.h"
#include "SiteServer.h"
#include "TestSupport.h"

#include "engines/AutoSubmitPage.h"
#include "engines/EngineEntry.h"
#include "engines/Engines.h"
#include "engines/SoundPlayer.h"
#include "engines/SubmissionRun.h"
#include "projects/ProjectSettings.h"
#include "common/FtpClient.h"
#include "services/IndexNowCheck.h"
#include "services/IndexNowKeyFile.h"
#include "services/IndexNowLedger.h"
#include "services/IndexNowRun.h"
#include "services/IndexNowSubmit.h"
#include "services/IndexNowSubmitter.h"
#include "services/Sitemap.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace TestSupport;

namespace {

// The single key used by every project and key file here. Unless a key location is set, the key
// file sits at the web root as this key plus ".txt", as the tests at the top build it.
const QString kKey = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90");

// Returns data compressed in the gzip format. A windowBits of 16 + MAX_WBITS asks zlib for a gzip
// header and trailer instead of the zlib wrapper.
QByteArray gzip(const QByteArray &data)
{
    z_stream z = {};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives a worst-case size for this stream's settings, and 64 spare bytes are
    // added on top. The output buffer is then large enough for one Z_FINISH call to finish the
    // whole stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was allocated at its worst-case size, so it is cut back to the bytes actually
    // written.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Builds a urlset sitemap. URLs are pasted in as raw text without escaping, so a caller that wants
// "&" must pass "&amp;" itself. An empty lastmod leaves out the lastmod element.
QByteArray urlset(const QStringList &urls, const QString &lastmod = {})
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const QString &u : urls) {
        x += "<url><loc>" + u.toUtf8() + "</loc>";
        if (!lastmod.isEmpty())
            x += "<lastmod>" + lastmod.toUtf8() + "</lastmod>";
        x += "</url>\n";
    }
    return x + "</urlset>\n";
}

// Builds a sitemapindex document whose loc entries point at the given child sitemaps, pasted in
// unescaped.
QByteArray sitemapIndex(const QStringList &maps)
{
    QByteArray x
        = "<?xml version=\"1.0\"?>\n<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (const QString &m : maps)
        x += "<sitemap><loc>" + m.toUtf8() + "</loc></sitemap>\n";
    return x + "</sitemapindex>\n";
}

// Writes a file below root and creates the missing parent folders first. A failed write raises a
// fatal failure, but ASSERT inside a void helper only leaves the helper, and the calling test goes
// on.
void put(const QString &root, const QString &relative, const QByteArray &data)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeAll(path, data)) << qPrintable(path);
}

// Project with a web folder, page URLs, the shared key and a project file path.
// TIndexNowLedger::pathFor derives the ledger location from that path, so the path decides where
// run history is kept.
TProjectSettings makeProject(const QString &webFolder, const QStringList &urls, const QString &projectFile)
{
    TProjectSettings p;
    setFieldText(p.WebFolder, webFolder);
    for (const QString &u : urls) {
        TProjectURL pu;
        setFieldText(pu.URL, u);
        p.URLs << pu;
    }
    p.setIndexNowKey(kKey);
    p.setProjectFilePath(projectFile);
    return p;
}

// Internet settings with Timeout set to 10. They are used by every check, collect and run in this
// file.
TInternetSettings quickSettings()
{
    TInternetSettings s;
    s.Timeout = 10;
    return s;
}

// A site on 127.0.0.1 serving a folder, with a project file beside it.
class IndexNowSite : public ::testing::Test
{
protected:
    // Creates the temporary directory, the "site" folder served by startSite, and the project file
    // path beside that folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.filePath(QStringLiteral("site"));
        QDir().mkpath(root);
        projectFile = m_dir.filePath(QStringLiteral("p.vlp"));
    }
    // Starts the HTTP server on the site folder, adding any extra arguments such as --redirect or
    // --status. A port above zero shows it is listening. Tests call this before site->url.
    void startSite(const QStringList &extra = {})
    {
        site = std::make_unique<SiteServer>(QStringList { QStringLiteral("--root"), root } + extra);
        ASSERT_GT(site->port(), 0);
    }
    // Run options that post only to the given fake endpoint.
    TIndexNowRunOptions options(const IndexNowEndpoint &endpoint) const
    {
        TIndexNowRunOptions o;
        o.settings = quickSettings();
        o.endpoints = { endpoint.url() };
        // Stands in for sleeping between retries. It records each requested delay in waits and
        // returns true, so 429 retries happen at once and the test can check the delays. waits is
        // mutable because this const method's lambda writes to it.
        o.wait = [this](int seconds) {
            waits << seconds;
            return true;
        };
        return o;
    }
    // One whole run as the command line does it.
    std::unique_ptr<TIndexNowRun> run(const TProjectSettings &p, const TIndexNowRunOptions &o)
    {
        // Runs the same sequence as the command line. The ledger is loaded first so gather can
        // classify URLs against earlier runs. The keys are checked before send. EXPECT rather than
        // ASSERT lets the run go on after a ledger load failure.
        auto r = std::make_unique<TIndexNowRun>(p, o);
        QString error;
        EXPECT_TRUE(r->loadLedger(&error)) << qPrintable(error);
        r->gather();
        r->checkKeys();
        r->send();
        return r;
    }

    // Declared before site, so the server is destroyed first and stops before the directory is
    // removed.
    QTemporaryDir m_dir;
    QString root;
    QString projectFile;
    std::unique_ptr<SiteServer> site;
    // Delays requested through the wait hook; a test that runs several cases clears it between
    // them.
    mutable QList<int> waits;
};

// Returns a pointer into r.urls(), which is valid only while the run object lives. It returns
// nullptr for an unknown URL, and callers dereference the result directly.
const TIndexNowUrl *findUrl(const TIndexNowRun &r, const QString &url)
{
    for (const TIndexNowUrl &u : r.urls()) {
        if (u.url == url)
            return &u;
    }
    return nullptr;
}

// Reads body.urlList from one recorded endpoint post. A missing body or list gives an empty list.
QStringList urlListOf(const QJsonObject &post)
{
    QStringList out;
    for (const QJsonValue &v :
        post.value(QStringLiteral("body")).toObject().value(QStringLiteral("urlList")).toArray())
        out << v.toString();
    return out;
}

} // namespace

// Key location rules. It must be an absolute path to a file, with no "..", no query and no space.
// A rejected value leaves the old one in place, and an empty value clears only the location.
TEST(IndexNowProject, KeyLocationLivesBehindTheKeyAndRefusesOddPaths)
{
    TProjectSettings p;
    // A 128-character key is accepted.
    ASSERT_TRUE(p.setIndexNowKey(QString(128, QLatin1Char('k'))));
    ASSERT_TRUE(p.setIndexNowKeyLocation(QStringLiteral("/keys/site-key.txt")));
    EXPECT_EQ(p.indexNowKey(), QString(128, QLatin1Char('k')));
    EXPECT_EQ(p.indexNowKeyLocation(), QStringLiteral("/keys/site-key.txt"));
    // A shorter key later leaves the location where it was.
    ASSERT_TRUE(p.setIndexNowKey(kKey));
    EXPECT_EQ(p.indexNowKeyLocation(), QStringLiteral("/keys/site-key.txt"));
    // Each of these is refused: a relative path, a parent step, a query, a space, a folder and the
    // root.
    for (const char *bad : { "keys/k.txt", "/a/../k.txt", "/k.txt?x=1", "/k .txt", "/folder/", "/" })
        EXPECT_FALSE(p.setIndexNowKeyLocation(QLatin1String(bad))) << bad;
    EXPECT_EQ(p.indexNowKeyLocation(), QStringLiteral("/keys/site-key.txt"));
    // The empty string is a valid setting and removes the location without touching the key.
    ASSERT_TRUE(p.setIndexNowKeyLocation(QString()));
    EXPECT_TRUE(p.indexNowKeyLocation().isEmpty());
    EXPECT_EQ(p.indexNowKey(), kKey);
}

// writeLocal returns Written for a new file and Unchanged when the content already matches. It
// returns Conflict and leaves the file alone when the content differs and the last argument is
// false, and with true it overwrites.
TEST(IndexNowKeyFile, LocalWriteNeverReplacesAnotherFileUnasked)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(kKey + QStringLiteral(".txt"));
    const QString path = QLatin1Char('/') + kKey + QStringLiteral(".txt");

    auto w = IndexNowKeyFile::writeLocal(dir.path(), path, kKey, false);
    EXPECT_EQ(w.outcome, IndexNowKeyFile::TWriteOutcome::Written);
    EXPECT_EQ(readAll(file), kKey.toUtf8()); // exactly the key: no BOM, no line end
    // A second identical write reports Unchanged.
    EXPECT_EQ(IndexNowKeyFile::writeLocal(dir.path(), path, kKey, false).outcome,
        IndexNowKeyFile::TWriteOutcome::Unchanged);

    ASSERT_TRUE(writeAll(file, "someone else's file"));
    EXPECT_EQ(IndexNowKeyFile::writeLocal(dir.path(), path, kKey, false).outcome,
        IndexNowKeyFile::TWriteOutcome::Conflict);
    EXPECT_EQ(readAll(file), QByteArray("someone else's file"));
    // The overwrite flag set to true replaces the other file.
    EXPECT_EQ(IndexNowKeyFile::writeLocal(dir.path(), path, kKey, true).outcome,
        IndexNowKeyFile::TWriteOutcome::Written);
    EXPECT_EQ(readAll(file), kKey.toUtf8());

    // A key location makes its folders; a path out of the web folder is refused.
    EXPECT_EQ(IndexNowKeyFile::writeLocal(dir.path(), QStringLiteral("/keys/k.txt"), kKey, false).outcome,
        IndexNowKeyFile::TWriteOutcome::Written);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("keys/k.txt"))), kKey.toUtf8());
    // The web folder here is dir/keys, so "/../x.txt" would climb out of it. The result must be
    // Failed, with no file left behind one level up.
    EXPECT_EQ(IndexNowKeyFile::writeLocal(
                  dir.path() + QStringLiteral("/keys"), QStringLiteral("/../x.txt"), kKey, false)
                  .outcome,
        IndexNowKeyFile::TWriteOutcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x.txt"))));
}

// The same outcomes over FTP. server.local maps an FTP path to the server's disk folder, so the
// test can read and plant files directly.
TEST(IndexNowKeyFile, UploadsToTheFtpFolder)
{
    FtpTestServer server;
    ASSERT_TRUE(server.start());
    QDir().mkpath(server.local(QStringLiteral("/www")));
    // An empty project file path is enough here, because writing the key file does not use the
    // ledger.
    TProjectSettings p = makeProject(QStringLiteral("/www"), {}, QString());
    p.FolderLocation = flFtp;
    p.FTP.Server = server.server();
    p.FTP.UserName = QStringLiteral("user");
    p.FTP.Password = QStringLiteral("secret");
    p.FTP.Passive = true;

    auto w = IndexNowKeyFile::write(p, false);
    EXPECT_EQ(w.outcome, IndexNowKeyFile::TWriteOutcome::Written) << qPrintable(w.error);
    EXPECT_EQ(readAll(server.local(QStringLiteral("/www/") + kKey + QStringLiteral(".txt"))), kKey.toUtf8());
    EXPECT_EQ(IndexNowKeyFile::write(p, false).outcome, IndexNowKeyFile::TWriteOutcome::Unchanged);

    ASSERT_TRUE(writeAll(server.local(QStringLiteral("/www/") + kKey + QStringLiteral(".txt")), "other"));
    EXPECT_EQ(IndexNowKeyFile::write(p, false).outcome, IndexNowKeyFile::TWriteOutcome::Conflict);
    EXPECT_EQ(
        readAll(server.local(QStringLiteral("/www/") + kKey + QStringLiteral(".txt"))), QByteArray("other"));

    // A key location in a folder the server does not have yet.
    ASSERT_TRUE(p.setIndexNowKeyLocation(QStringLiteral("/keys/site.txt")));
    w = IndexNowKeyFile::write(p, false);
    EXPECT_EQ(w.outcome, IndexNowKeyFile::TWriteOutcome::Written) << qPrintable(w.error);
    EXPECT_EQ(readAll(server.local(QStringLiteral("/www/keys/site.txt"))), kKey.toUtf8());

    // A bad login turns the upload into Failed.
    p.FTP.Password = QStringLiteral("wrong");
    EXPECT_EQ(IndexNowKeyFile::write(p, false).outcome, IndexNowKeyFile::TWriteOutcome::Failed);
}

// Each case is a probe of origin plus path, with the state it should report. Redirects and status
// codes come from the server's --redirect and --status options.
TEST_F(IndexNowSite, CheckNamesTheStateOfEveryHost)
{
    // The key file is stored with a UTF-8 BOM and a CRLF line end, yet the first case expects
    // Found. The check tolerates both around the key.
    put(root, kKey + QStringLiteral(".txt"), "\xEF\xBB\xBF" + kKey.toUtf8() + "\r\n");
    put(root, QStringLiteral("keys/other.txt"), "not the key");
    startSite({ QStringLiteral("--redirect"), QStringLiteral("/moved.txt=http://localhost:1/moved.txt"),
        QStringLiteral("--redirect"), QStringLiteral("/here.txt=/") + kKey + QStringLiteral(".txt"),
        QStringLiteral("--status"), QStringLiteral("/gone.txt=410") });
    // Takes a free port and closes it at once, so connecting to deadOrigin is refused and should
    // report Unreachable.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString deadOrigin = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    const QString origin = site->url(QString());
    // The same plain-HTTP port addressed as https. The TLS handshake meets a non-TLS server and
    // should give TlsError.
    const QString tlsOrigin = QStringLiteral("https://127.0.0.1:%1").arg(site->port());
    struct Case
    {
        QString origin;
        QString path;
        IndexNowCheck::TKeyFileState state;
    } cases[] = {
        { origin, QLatin1Char('/') + kKey + QStringLiteral(".txt"), IndexNowCheck::TKeyFileState::Found },
        { origin, QStringLiteral("/here.txt"), IndexNowCheck::TKeyFileState::Found }, // same host
        { origin, QStringLiteral("/missing.txt"), IndexNowCheck::TKeyFileState::Missing },
        { origin, QStringLiteral("/gone.txt"), IndexNowCheck::TKeyFileState::Missing },
        { origin, QStringLiteral("/keys/other.txt"), IndexNowCheck::TKeyFileState::OtherContent },
        { origin, QStringLiteral("/moved.txt"), IndexNowCheck::TKeyFileState::Moved },
        { tlsOrigin, QLatin1Char('/') + kKey + QStringLiteral(".txt"),
            IndexNowCheck::TKeyFileState::TlsError },
        { deadOrigin, QLatin1Char('/') + kKey + QStringLiteral(".txt"),
            IndexNowCheck::TKeyFileState::Unreachable },
    };
    for (const Case &c : cases) {
        const auto got = IndexNowCheck::check(c.origin, c.path, kKey, quickSettings());
        // States are compared through stateName so a failure prints readable names.
        EXPECT_EQ(IndexNowCheck::stateName(got.state), IndexNowCheck::stateName(c.state))
            << qPrintable(c.origin + c.path) << " " << qPrintable(got.detail);
        EXPECT_EQ(got.url, c.origin + c.path);
    }
}

// Sitemap::parse decodes entities, so "&amp;" becomes "&". A date-only lastmod becomes midnight
// UTC.
TEST(IndexNowSitemap, ParsesUrlsetsAndIndexesAndNamesTheBrokenLine)
{
    auto parsed = Sitemap::parse(
        urlset({ QStringLiteral("https://example.org/a?x=1&amp;y=2") }, QStringLiteral("2024-03-05")),
        QStringLiteral("s.xml"));
    ASSERT_TRUE(parsed.ok) << qPrintable(parsed.error);
    ASSERT_EQ(parsed.entries.size(), 1);
    EXPECT_EQ(parsed.entries[0].url, QStringLiteral("https://example.org/a?x=1&y=2"));
    EXPECT_EQ(parsed.entries[0].lastmod, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    // An offset time is converted to UTC: 10:00 at +01:00 becomes 09:00 UTC.
    parsed = Sitemap::parse(
        "<urlset><url><loc>https://e.org/</loc><lastmod>2024-03-05T10:00:00+01:00</lastmod></url></urlset>",
        QStringLiteral("t.xml"));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.entries[0].lastmod, QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC));

    parsed = Sitemap::parse(
        sitemapIndex({ QStringLiteral("https://example.org/s1.xml") }), QStringLiteral("i.xml"));
    ASSERT_TRUE(parsed.ok);
    EXPECT_TRUE(parsed.isIndex);
    ASSERT_EQ(parsed.entries.size(), 1);

    // Each error starts with the file name and the line number of the fault. A broken file yields
    // no entries at all, not a partial list.
    struct Bad
    {
        QByteArray xml;
        QString expected; // the start of the error
    } bad[] = {
        { "<urlset>\n<url><loc>x</loc></url>\n<url><loc>y</url>\n</urlset>",
            QStringLiteral("b.xml, Zeile 3:") },
        { "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
          "\"&lol;&lol;&lol;\">]>\n"
          "<urlset><url><loc>&lol2;</loc></url></urlset>",
            QStringLiteral("b.xml, Zeile 2: DTD") },
        { "<html><body>not a sitemap</body></html>", QStringLiteral("b.xml, Zeile 1: keine Sitemap") },
        { "", QStringLiteral("b.xml, Zeile 1:") },
        { QByteArray("<urlset>") + QByteArray(40, '\0'), QStringLiteral("b.xml, Zeile 1:") },
    };
    for (const Bad &b : bad) {
        parsed = Sitemap::parse(b.xml, QStringLiteral("b.xml"));
        EXPECT_FALSE(parsed.ok) << b.xml.constData();
        EXPECT_TRUE(parsed.error.startsWith(b.expected)) << qPrintable(parsed.error);
        EXPECT_TRUE(parsed.entries.isEmpty());
    }

    // The loop runs from 0 to kMaxUrlsPerFile inclusive, giving one URL more than the limit. After
    // removeLast, exactly the limit is left, and that must parse.
    QStringList many;
    for (int i = 0; i <= Sitemap::kMaxUrlsPerFile; ++i)
        many << QStringLiteral("https://e.org/%1").arg(i);
    parsed = Sitemap::parse(urlset(many), QStringLiteral("big.xml"));
    EXPECT_FALSE(parsed.ok);
    EXPECT_TRUE(parsed.error.contains(QStringLiteral("mehr als 50000"))) << qPrintable(parsed.error);
    many.removeLast();
    EXPECT_TRUE(Sitemap::parse(urlset(many), QStringLiteral("full.xml")).ok);
}

// unpack inflates gzip input and passes plain XML through unchanged.
TEST(IndexNowSitemap, UnpacksGzipWithinTheLimit)
{
    QByteArray xml;
    QString error;
    const QByteArray plain = urlset({ QStringLiteral("https://e.org/") });
    ASSERT_TRUE(Sitemap::unpack(gzip(plain), &xml, &error)) << qPrintable(error);
    EXPECT_EQ(xml, plain);
    ASSERT_TRUE(Sitemap::unpack(plain, &xml, &error));
    EXPECT_EQ(xml, plain);
    // A bomb: small packed, beyond the limit unpacked.
    const QByteArray bomb = gzip(QByteArray(Sitemap::kMaxUnpackedBytes + 1024, ' '));
    EXPECT_LT(bomb.size(), 1024 * 1024);
    EXPECT_FALSE(Sitemap::unpack(bomb, &xml, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("50 MB"))) << qPrintable(error);
    EXPECT_TRUE(xml.isEmpty());
    // A gzip stream cut to 20 bytes is incomplete and must fail.
    EXPECT_FALSE(Sitemap::unpack(gzip(plain).left(20), &xml, &error));
}

// Sitemap::collect takes explicit sitemap URLs, origins whose robots.txt is searched for Sitemap
// lines, the allowed host keys, and the settings.
TEST_F(IndexNowSite, CollectsFromRobotsIndexesAndGzipOnlyTheProjectsHosts)
{
    startSite();
    const QString o = site->url(QString());
    // robots.txt points to an index with four entries: a gzipped sitemap, a plain one, a broken
    // one and one on a foreign host.
    put(root, QStringLiteral("robots.txt"),
        "User-agent: *\nDisallow:\nSitemap: " + (o + "/maps/index.xml").toUtf8() + "\n");
    put(root, QStringLiteral("maps/index.xml"),
        sitemapIndex({ o + QStringLiteral("/maps/a.xml.gz"), o + QStringLiteral("/maps/b.xml"),
            o + QStringLiteral("/maps/broken.xml"), QStringLiteral("http://elsewhere.invalid/s.xml") }));
    put(root, QStringLiteral("maps/a.xml.gz"),
        gzip(urlset({ o + QStringLiteral("/a1.html"), o + QStringLiteral("/a2.html"),
                        QStringLiteral("http://other.invalid/x.html"), o + QStringLiteral("/a3.html#part"),
                        QStringLiteral("ftp://127.0.0.1/f") },
            QStringLiteral("2024-01-01"))));
    put(root, QStringLiteral("maps/b.xml"),
        urlset({ o + QStringLiteral("/b1.html"), o + QStringLiteral("/a1.html") }));
    put(root, QStringLiteral("maps/broken.xml"),
        "<urlset>\n<url>\n<loc>" + o.toUtf8() + "/c.html</loc>\n</urlset>");

    // Only the site's own host key is allowed. The foreign sitemap and the foreign page are
    // skipped, and so are the URL with a fragment and the ftp URL.
    const auto got = Sitemap::collect({}, { o }, { Sitemap::hostKey(o) }, quickSettings());
    QStringList urls;
    for (const auto &e : got.urls)
        urls << e.url;
    // Order follows the sitemaps, and a1 from b.xml appears only once. The duplicate is not
    // counted in skipped.
    EXPECT_EQ(urls,
        (QStringList { o + QStringLiteral("/a1.html"), o + QStringLiteral("/a2.html"),
            o + QStringLiteral("/b1.html") }));
    EXPECT_TRUE(got.urls[0].lastmod.isValid());
    ASSERT_EQ(got.errors.size(), 1) << qPrintable(got.errors.join(QLatin1Char('\n')));
    EXPECT_TRUE(got.errors[0].startsWith(o + QStringLiteral("/maps/broken.xml, Zeile 4:")))
        << qPrintable(got.errors[0]);
    EXPECT_EQ(got.skipped, 4); // the foreign sitemap, the foreign page, the fragment, the ftp URL
    // The gzipped sitemap is fetched exactly once.
    EXPECT_EQ(site->count(QStringLiteral("GET /maps/a.xml.gz")), 1);

    // Indexes nested deeper than three levels stop there.
    put(root, QStringLiteral("d1.xml"), sitemapIndex({ o + QStringLiteral("/d2.xml") }));
    put(root, QStringLiteral("d2.xml"), sitemapIndex({ o + QStringLiteral("/d3.xml") }));
    put(root, QStringLiteral("d3.xml"), sitemapIndex({ o + QStringLiteral("/d4.xml") }));
    put(root, QStringLiteral("d4.xml"), urlset({ o + QStringLiteral("/deep.html") }));
    // d1 is given directly, with no origins to search. The chain d1, d2, d3 is followed, but d4 is
    // never requested and one error reports the depth.
    const auto deep
        = Sitemap::collect({ o + QStringLiteral("/d1.xml") }, {}, { Sitemap::hostKey(o) }, quickSettings());
    EXPECT_TRUE(deep.urls.isEmpty());
    ASSERT_EQ(deep.errors.size(), 1);
    EXPECT_EQ(site->count(QStringLiteral("GET /d4.xml")), 0);
}

// Three runs on one ledger show that only new, changed and removed pages are sent.
TEST_F(IndexNowSite, SecondRunSendsOnlyTheChangedAndTheRemovedPage)
{
    startSite();
    const QString o = site->url(QString());
    put(root, kKey + QStringLiteral(".txt"), kKey.toUtf8());
    put(root, QStringLiteral("index.html"), "<p>start</p>");
    put(root, QStringLiteral("a.html"), "<p>a</p>");
    put(root, QStringLiteral("b.html"), "<p>b</p>");
    put(root, QStringLiteral("c.html"), "<p>c</p>");
    put(root, QStringLiteral("sitemap.xml"),
        urlset(
            { o + QStringLiteral("/a.html"), o + QStringLiteral("/b.html"), o + QStringLiteral("/c.html") }));
    // The project's own URL is the site root, which together with the three sitemap pages makes
    // the four new URLs.
    const TProjectSettings p = makeProject(root, { o + QStringLiteral("/") }, projectFile);
    IndexNowEndpoint endpoint;
    ASSERT_GT(endpoint.port(), 0);

    // The first run has no ledger yet, so every URL is New and all four go out in one post for
    // host 127.0.0.1.
    auto first = run(p, options(endpoint));
    EXPECT_TRUE(first->allAccepted()) << qPrintable(first->errors().join(QLatin1Char('\n')));
    EXPECT_EQ(first->count(TSendReason::New), 4);
    ASSERT_EQ(endpoint.posts().size(), 1);
    EXPECT_EQ(urlListOf(endpoint.posts()[0]).size(), 4);
    EXPECT_EQ(
        endpoint.posts()[0].value(QStringLiteral("body")).toObject().value(QStringLiteral("host")).toString(),
        QStringLiteral("127.0.0.1"));

    // b changes, c goes away (its file and its sitemap line).
    put(root, QStringLiteral("b.html"), "<p>b, new</p>");
    // c.html disappears from both disk and sitemap; the second run reports it as Removed.
    QFile::remove(root + QStringLiteral("/c.html"));
    put(root, QStringLiteral("sitemap.xml"),
        urlset({ o + QStringLiteral("/a.html"), o + QStringLiteral("/b.html") }));
    auto second = run(p, options(endpoint));
    EXPECT_TRUE(second->allAccepted());
    ASSERT_EQ(endpoint.posts().size(), 2);
    QStringList sent = urlListOf(endpoint.posts()[1]);
    // Sorted so the check does not depend on the order of sending.
    sent.sort();
    EXPECT_EQ(sent, (QStringList { o + QStringLiteral("/b.html"), o + QStringLiteral("/c.html") }));
    EXPECT_EQ(findUrl(*second, o + QStringLiteral("/b.html"))->reason, TSendReason::Changed);
    EXPECT_EQ(findUrl(*second, o + QStringLiteral("/c.html"))->reason, TSendReason::Removed);
    EXPECT_EQ(findUrl(*second, o + QStringLiteral("/a.html"))->reason, TSendReason::Unchanged);

    // A removed page is announced once; a third run has nothing to send.
    auto third = run(p, options(endpoint));
    EXPECT_EQ(third->selectedCount(), 0);
    EXPECT_EQ(endpoint.posts().size(), 2);
    // The key check held for the day: fetched in the first run only.
    EXPECT_EQ(
        site->count(QStringLiteral("GET /") + kKey + QStringLiteral(".txt")) - 2 /* endpoint's own */, 1);
}

// Without a key file the check reports Missing, nothing is posted, the URL stays unsent and no
// ledger file is created.
TEST_F(IndexNowSite, MissingKeyFileSendsNothingAndLeavesTheLedger)
{
    startSite();
    const QString o = site->url(QString());
    put(root, QStringLiteral("a.html"), "<p>a</p>");
    const TProjectSettings p = makeProject(root, { o + QStringLiteral("/a.html") }, projectFile);
    IndexNowEndpoint endpoint;
    auto r = run(p, options(endpoint));
    ASSERT_EQ(r->checks().size(), 1);
    EXPECT_EQ(r->checks()[0].state, IndexNowCheck::TKeyFileState::Missing);
    EXPECT_TRUE(endpoint.posts().isEmpty());
    EXPECT_FALSE(r->allAccepted());
    EXPECT_FALSE(findUrl(*r, o + QStringLiteral("/a.html"))->sent);
    EXPECT_FALSE(QFileInfo::exists(TIndexNowLedger::pathFor(projectFile)));
}

// The endpoint's --queue gives scripted answers in order; the number after a slash comes back as
// the requested wait. Each case starts from a fresh ledger and an empty waits list. The ledger
// file exists afterwards only when the answer was accepted.
TEST_F(IndexNowSite, AnswersAreNamedAndOnlyAcceptedUrlsEnterTheLedger)
{
    startSite();
    const QString o = site->url(QString());
    put(root, kKey + QStringLiteral(".txt"), kKey.toUtf8());
    put(root, QStringLiteral("a.html"), "<p>a</p>");
    const TProjectSettings p = makeProject(root, { o + QStringLiteral("/a.html") }, projectFile);
    const QString ledger = TIndexNowLedger::pathFor(projectFile);

    struct Case
    {
        QString queue;
        long status;
        int tries;
        bool accepted;
        QString text;
    } cases[] = {
        { QStringLiteral("400"), 400, 1, false, QStringLiteral("400 ungültige Anfrage") },
        { QStringLiteral("422"), 422, 1, false,
            QStringLiteral("422 URLs gehören nicht zu diesem Host oder Schlüssel passt nicht") },
        { QStringLiteral("500"), 500, 1, false, QStringLiteral("500 Fehler") },
        { QStringLiteral("429/7,429/2,429/1"), 429, 3, false, QStringLiteral("429 zu viele Anfragen") },
        { QStringLiteral("429/900"), 429, 1, false, QStringLiteral("429 zu viele Anfragen") },
        { QStringLiteral("429/3,202"), 202, 2, true,
            QStringLiteral("202 angenommen, Schlüsselprüfung ausstehend") },
        { QStringLiteral("200"), 200, 1, true, QStringLiteral("200 angenommen") },
    };
    for (const Case &c : cases) {
        QFile::remove(ledger);
        waits.clear();
        IndexNowEndpoint endpoint({ QStringLiteral("--queue"), c.queue });
        auto r = run(p, options(endpoint));
        ASSERT_EQ(r->requests().size(), 1) << qPrintable(c.queue);
        const auto &answer = r->requests()[0].answer;
        EXPECT_EQ(answer.status, c.status) << qPrintable(c.queue);
        EXPECT_EQ(answer.tries, c.tries) << qPrintable(c.queue);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(r->allAccepted(), c.accepted) << qPrintable(c.queue);
        EXPECT_EQ(QFileInfo::exists(ledger), c.accepted) << qPrintable(c.queue);
        // Answers of 429 with waits 7 and 2 are followed by a third 429. The run gives up after
        // three tries, having waited only between tries.
        if (c.queue == QLatin1String("429/7,429/2,429/1"))
            EXPECT_EQ(waits, (QList<int> { 7, 2 })); // the third answer ends it
        if (c.queue == QLatin1String("429/900"))
            EXPECT_TRUE(waits.isEmpty()); // more than ten minutes: not waited for
    }

    // A real 403: the key file holds another key. The ledger stays byte for byte.
    const QByteArray before = readAll(ledger);
    put(root, QStringLiteral("a.html"), "<p>a changed</p>");
    {
        IndexNowEndpoint endpoint;
        TProjectSettings other = p;
        // The check is remembered for the day, so only the endpoint sees the wrong file.
        put(root, kKey + QStringLiteral(".txt"), "stale");
        auto r = run(other, options(endpoint));
        ASSERT_EQ(r->requests().size(), 1);
        EXPECT_EQ(r->requests()[0].answer.status, 403);
        EXPECT_EQ(r->requests()[0].answer.text, QStringLiteral("403 Schlüssel ungültig"));
    }
    EXPECT_EQ(readAll(ledger), before);
}

TEST_F(IndexNowSite, ManyUrlsOverTwoHostsMakeThreeRequests)
{
    startSite();
    put(root, kKey + QStringLiteral(".txt"), kKey.toUtf8());
    const QString a = site->url(QString());
    const QString b = QStringLiteral("http://localhost:%1").arg(site->port());
    QStringList urls;
    for (int i = 0; i < 20000; ++i)
        urls << a + QStringLiteral("/p%1.html").arg(i);
    for (int i = 0; i < 5000; ++i)
        urls << b + QStringLiteral("/q%1.html").arg(i);
    put(root, QStringLiteral("all.xml"), urlset(urls));
    // The project's own URLs are among the sitemap's and count once.
    const TProjectSettings p = makeProject(root, { urls.first(), urls.at(20000) }, projectFile);
    IndexNowEndpoint endpoint;
    TIndexNowRunOptions o = options(endpoint);
    o.sitemaps = { a + QStringLiteral("/all.xml") };
    // With discovery and page reading off, only the listed sitemap supplies URLs.
    o.discoverSitemaps = false;
    o.readPages = false;
    auto r = run(p, o);
    EXPECT_TRUE(r->allAccepted()) << qPrintable(r->errors().join(QLatin1Char('\n')));
    const auto posts = endpoint.posts();
    ASSERT_EQ(posts.size(), 3);
    const QStringList hosts
        = { QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), QStringLiteral("localhost") };
    const QList<QStringList> lists = { urls.mid(0, 10000), urls.mid(10000, 10000), urls.mid(20000) };
    for (int i = 0; i < 3; ++i) {
        const QJsonObject body = posts[i].value(QStringLiteral("body")).toObject();
        EXPECT_EQ(body.value(QStringLiteral("host")).toString(), hosts[i]);
        EXPECT_EQ(body.value(QStringLiteral("key")).toString(), kKey);
        // Without a key location set, the body carries no keyLocation.
        EXPECT_FALSE(body.contains(QStringLiteral("keyLocation")));
        EXPECT_TRUE(urlListOf(posts[i]) == lists[i]) << i; // too long to print
        EXPECT_EQ(posts[i].value(QStringLiteral("status")).toInt(), 200);
    }
}

// With a key location of /shop/key.txt, the body names the file's full URL. Only URLs below /shop/
// are sent, and blog.html stays unsent.
TEST_F(IndexNowSite, KeyLocationSendsOnlyUrlsBelowItsFolder)
{
    startSite();
    const QString o = site->url(QString());
    put(root, QStringLiteral("shop/key.txt"), kKey.toUtf8());
    put(root, QStringLiteral("shop/item.html"), "<p>item</p>");
    put(root, QStringLiteral("blog.html"), "<p>blog</p>");
    TProjectSettings p = makeProject(
        root, { o + QStringLiteral("/shop/item.html"), o + QStringLiteral("/blog.html") }, projectFile);
    ASSERT_TRUE(p.setIndexNowKeyLocation(QStringLiteral("/shop/key.txt")));
    IndexNowEndpoint endpoint;
    auto r = run(p, options(endpoint));
    ASSERT_EQ(endpoint.posts().size(), 1);
    const QJsonObject body = endpoint.posts()[0].value(QStringLiteral("body")).toObject();
    EXPECT_EQ(body.value(QStringLiteral("keyLocation")).toString(), o + QStringLiteral("/shop/key.txt"));
    EXPECT_EQ(urlListOf(endpoint.posts()[0]), QStringList { o + QStringLiteral("/shop/item.html") });
    EXPECT_EQ(endpoint.posts()[0].value(QStringLiteral("status")).toInt(), 200);
    EXPECT_FALSE(findUrl(*r, o + QStringLiteral("/blog.html"))->sent);
}

// markSent records a URL, its content hash, its lastmod, whether it is gone, the endpoint and the
// send time. rememberCheck stores a key-file check for an origin and key.
TEST(IndexNowLedger, SurvivesARoundTripAndRefusesAForeignFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.indexnow"));
    TIndexNowLedger l;
    const QDateTime when(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC);
    l.markSent(QStringLiteral("https://e.org/a"), "abc", when.addDays(-1), false,
        QStringLiteral("https://x/indexnow"), when);
    l.markSent(
        QStringLiteral("https://e.org/gone"), {}, {}, true, QStringLiteral("https://x/indexnow"), when);
    IndexNowCheck::THostCheck c;
    c.origin = QStringLiteral("https://e.org");
    c.state = IndexNowCheck::TKeyFileState::Found;
    c.checkedAt = when;
    l.rememberCheck(c, kKey);
    ASSERT_TRUE(l.save(path));

    TIndexNowLedger back;
    ASSERT_TRUE(back.load(path));
    ASSERT_NE(back.find(QStringLiteral("https://e.org/a")), nullptr);
    EXPECT_EQ(back.find(QStringLiteral("https://e.org/a"))->hash, QByteArray("abc"));
    EXPECT_EQ(back.find(QStringLiteral("https://e.org/a"))->sentAt, when);
    EXPECT_TRUE(back.find(QStringLiteral("https://e.org/gone"))->gone);
    EXPECT_TRUE(back.validCheck(c.origin, kKey, when.addSecs(3600)).has_value());
    // A check holds for less than kValidSeconds. At exactly kValidSeconds after checkedAt it no
    // longer counts, and it never counts for another key.
    EXPECT_FALSE(back.validCheck(c.origin, kKey, when.addSecs(IndexNowCheck::kValidSeconds)).has_value());
    EXPECT_FALSE(back.validCheck(c.origin, QStringLiteral("otherkey1"), when).has_value());

    // classify: the reasons of one URL against what the ledger knows.
    const TLedgerEntry *a = back.find(QStringLiteral("https://e.org/a"));
    EXPECT_EQ(TIndexNowLedger::classify(nullptr, "abc", {}, false), TSendReason::New);
    EXPECT_EQ(TIndexNowLedger::classify(a, "abc", {}, false), TSendReason::Unchanged);
    EXPECT_EQ(TIndexNowLedger::classify(a, "abd", {}, false), TSendReason::Changed);
    // Without a hash, the lastmod decides: when itself counts as Changed, and two days earlier as
    // Unchanged.
    EXPECT_EQ(TIndexNowLedger::classify(a, {}, when, false), TSendReason::Changed);
    EXPECT_EQ(TIndexNowLedger::classify(a, {}, when.addDays(-2), false), TSendReason::Unchanged);
    // A live entry that turns gone is Removed. An entry already gone stays Unchanged, so removal
    // is announced once. A gone entry that comes back with a hash is New.
    EXPECT_EQ(TIndexNowLedger::classify(a, {}, {}, true), TSendReason::Removed);
    EXPECT_EQ(TIndexNowLedger::classify(back.find(QStringLiteral("https://e.org/gone")), {}, {}, true),
        TSendReason::Unchanged);
    EXPECT_EQ(TIndexNowLedger::classify(back.find(QStringLiteral("https://e.org/gone")), "x", {}, false),
        TSendReason::New);

    // A file in another format must fail to load and report an error.
    ASSERT_TRUE(writeAll(path, "something else\n"));
    QString error;
    EXPECT_FALSE(back.load(path, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// Result view with no window; the page writes its status lines into results.
class HeadlessView : public TAutoSubmitView
{
public:
    TSubmitResultView *resultView() override { return &results; }
    TSubmitResultList results;
};

// Adds a selected engine to the auto list. ListIndex equals the list size before the push, so
// indices follow insertion order, as at(0) and at(1) below rely on.
void addEngine(TEnginesClass &engines, const QString &name, const QString &requestTemplate, int specialType)
{
    auto e = std::make_unique<TEngineEntry>();
    e->Name = name;
    e->PageUrl = QStringLiteral("http://engines.example/") + name;
    e->RequestTemplate = requestTemplate;
    e->SpecialType = quint8(specialType);
    e->CategoryIndex = 0;
    e->Selected = true;
    e->ListIndex = int(engines.AutoEngineList->size());
    engines.AutoEngineList->push_back(std::move(e));
}

// Returns the status of the first line for the engine. "<no line>" makes a missing line visible in
// failure messages.
QString statusOf(const TSubmitResultList &results, const QString &engine)
{
    for (const auto &line : results.lines()) {
        if (line.engine == engine)
            return line.status;
    }
    return QStringLiteral("<no line>");
}

// Starts a run and blocks until OnRunFinished fires or 60 seconds pass. If the run already
// finished inside the start call, its quit came before exec and would be lost, so RunDone is
// checked first.
void runAndWait(
    TAutoSubmitPage &page, const TInternetSettings &settings, const TProjectOptions &project, bool unattended)
{
    QEventLoop loop;
    page.OnRunFinished = [&loop] { loop.quit(); };
    const bool started
        = unattended ? page.StartRunUnattended(settings, project) : page.StartSubmit(settings, project);
    ASSERT_TRUE(started);
    if (!page.RunDone) {
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_TRUE(page.RunDone);
}

} // namespace

// The submission run: IndexNow engines share one bulk request after the key
// check; the other engines go on as before.
TEST_F(IndexNowSite, RunSendsOnceForAllIndexNowEnginesAfterTheKeyCheck)
{
    startSite();
    put(root, QStringLiteral("a.html"), "<p>a</p>");
    const QString o = site->url(QString());
    IndexNowEndpoint endpoint;
    const QString viaIp
        = QStringLiteral("http://127.0.0.1:%1/indexnow?url=<URL>&key=<INDEXNOWKEY>").arg(endpoint.port());
    const QString viaName
        = QStringLiteral("http://localhost:%1/indexnow?url=<URL>&key=<INDEXNOWKEY>").arg(endpoint.port());

    TEnginesClass engines;
    engines.AutoEngineList = std::make_unique<TEngineList>();
    addEngine(engines, QStringLiteral("Alpha (IndexNow)"), viaIp, 19);
    addEngine(engines, QStringLiteral("Beta (IndexNow)"), viaName, 19);
    addEngine(engines, QStringLiteral("Plain"), o + QStringLiteral("/a.html?u=<URL>"), 0);
    engines.BulkSubmitter = std::make_shared<TIndexNowSubmitter>();
    // setHook returns the hook it replaces; a no-op keeps the runs silent, and the old hook is put
    // back at the end.
    const SoundPlayer::Hook previous = SoundPlayer::setHook([](const QString &) {});
    TInternetSettings settings = quickSettings();
    settings.Threads = 3;
    TProjectSettings p = makeProject(root, { o + QStringLiteral("/a.html") }, projectFile);

    HeadlessView view;
    TAutoSubmitPage page(engines, view);

    // Unattended without the key file: those engines fail and send nothing.
    page.Unattended = true;
    // Unattended with no key file: Alpha names the missing key file at the site origin and Beta is
    // not reported. Plain still succeeds, nothing is posted, and LastSubmission stays 0.
    runAndWait(page, settings, p, true);
    EXPECT_TRUE(statusOf(view.results, QStringLiteral("Alpha (IndexNow)"))
                    .startsWith(QStringLiteral("IndexNow-Schlüsseldatei nicht gefunden: ") + o))
        << qPrintable(statusOf(view.results, QStringLiteral("Alpha (IndexNow)")));
    EXPECT_TRUE(statusOf(view.results, QStringLiteral("Beta (IndexNow)"))
                    .startsWith(QStringLiteral("nicht gemeldet")));
    EXPECT_EQ(statusOf(view.results, QStringLiteral("Plain")), QStringLiteral("OK"));
    EXPECT_TRUE(endpoint.posts().isEmpty());
    EXPECT_EQ(engines.AutoEngineList->at(0)->LastSubmission, 0);

    // Interactive: the question, "Ja" uploads the key file, and one request reaches both engines.
    page.Unattended = false;
    resetMsgBoxes();
    // The only queued answer is Yes. Exactly one question must appear, and answering it writes the
    // key file into the web folder.
    msgBoxes().answers = { mrYes };
    runAndWait(page, settings, p, false);
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_TRUE(msgBoxes().shown[0].text.endsWith(TIndexNowSubmitter::uploadQuestionText()));
    EXPECT_EQ(readAll(root + QLatin1Char('/') + kKey + QStringLiteral(".txt")), kKey.toUtf8());
    EXPECT_EQ(statusOf(view.results, QStringLiteral("Alpha (IndexNow)")), QStringLiteral("200 angenommen"));
    EXPECT_EQ(
        statusOf(view.results, QStringLiteral("Beta (IndexNow)")), QStringLiteral("über 127.0.0.1 gemeldet"));
    ASSERT_EQ(endpoint.posts().size(), 1);
    EXPECT_EQ(urlListOf(endpoint.posts()[0]), QStringList { o + QStringLiteral("/a.html") });
    EXPECT_GT(engines.AutoEngineList->at(0)->LastSubmission, 0);
    EXPECT_GT(engines.AutoEngineList->at(1)->LastSubmission, 0);

    // Nothing changed: nothing to send, and that counts as done.
    runAndWait(page, settings, p, true);
    EXPECT_EQ(statusOf(view.results, QStringLiteral("Alpha (IndexNow)")),
        QStringLiteral("nichts zu melden, alle Seiten unverändert"));
    EXPECT_EQ(endpoint.posts().size(), 1);

    // "an jeden Endpunkt einzeln senden": each engine its own request.
    p.setIndexNowEachEndpoint(true);
    put(root, QStringLiteral("a.html"), "<p>a, new</p>");
    runAndWait(page, settings, p, true);
    EXPECT_EQ(statusOf(view.results, QStringLiteral("Alpha (IndexNow)")), QStringLiteral("200 angenommen"));
    EXPECT_EQ(statusOf(view.results, QStringLiteral("Beta (IndexNow)")), QStringLiteral("200 angenommen"));
    EXPECT_EQ(endpoint.posts().size(), 3);
    SoundPlayer::setHook(previous);
}
