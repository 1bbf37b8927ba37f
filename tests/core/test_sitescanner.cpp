/*
 * Tests link extraction, SiteScanner, the LinkChecker built on it, and the export helpers. They
 * run against local SiteServer instances that serve a folder or generated pages, answer redirects,
 * chosen status codes and delays, and record every request. Each scan is started, then polled with
 * waitUntil until the checker or scanner is no longer busy. The tests then compare rows, emitted
 * signals, the log and the server's request list. LinkChecker owns a SiteScanner reached through
 * scanner(), and its rows keep growing across scans.
 */
#include "SiteServer.h"
#include "TestSupport.h"

#include "linkcheck/LinkCheckExport.h"
#include "linkcheck/LinkChecker.h"
#include "linkcheck/LinkExtractor.h"
#include "linkcheck/SiteScanner.h"

#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Writes UTF-8 html below root and creates missing folders. A failing ASSERT here returns only
// from this helper, not from the test.
void writePage(const QString &root, const QString &path, const QString &html)
{
    const QString file = root + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(writeAll(file, html.toUtf8()));
}

// True if any row has exactly this url, status and type. Page rows in these tests carry the server
// address as status and an empty type.
bool hasRow(const QList<TLinkCheckRow> &rows, const QString &url, const QString &status, const QString &type)
{
    for (const TLinkCheckRow &r : rows) {
        if (r.url == url && r.status == status && r.type == type)
            return true;
    }
    return false;
}

int rowsFor(const QList<TLinkCheckRow> &rows, const QString &url)
{
    int n = 0;
    for (const TLinkCheckRow &r : rows)
        n += r.url == url;
    return n;
}

} // namespace

// Turns the links into "attribute=value" strings in the order found, so the comparisons check
// order as well.
QStringList valuesOf(const LinkExtractor::Result &r)
{
    QStringList out;
    for (const TPageLink &l : r.links)
        out.append(l.attribute + QLatin1Char('=') + l.value);
    return out;
}

// extract builds a tree, while scanTags reads tag by tag; both must give the same links and the
// same base href. The cases cover upper-case names, unquoted values, &amp; decoding, links inside
// comments, script and style text, and list items that are never closed.
TEST(LinkExtractor, TreeAndTagReadingAgree)
{
    const struct
    {
        const char *name;
        const char *html;
        QStringList links;
        const char *base;
    } cases[] = {
        {"elements and attributes",
         "<html><head><base href=\"/x/\"><link rel=stylesheet href=\"s.css\"></head><body>"
         "<a href=\"a.html\">a</a><A HREF='b.html'>b</A><img src=i.png><map><area href=m.html></map>"
         "<iframe src=\"f.html\"></iframe><a name=x>kein Link</a><a  href = \"q?x=1&amp;y=2\" >q</a></body></html>",
         {"href=s.css", "href=a.html", "href=b.html", "src=i.png", "href=m.html", "src=f.html", "href=q?x=1&y=2"},
         "/x/"},
        {"comments and script text hold no links",
         "<!-- <a href=\"c.html\"> --><script src=\"j.js\">var s = '<a href=\"js.html\">';</script>"
         "<style>a{}</style><a href=\"real.html\">r</a>",
         {"src=j.js", "href=real.html"}, nullptr},
        {"sloppy but shallow", "<ul><li><a href=1.html>1</a><li><a href=2.html>2</a></ul><p>x<p><a href=3.html>3</a>",
         {"href=1.html", "href=2.html", "href=3.html"}, nullptr},
    };
    for (const auto &c : cases) {
        const LinkExtractor::Result tree = LinkExtractor::extract(QByteArray(c.html));
        const LinkExtractor::Result tags = LinkExtractor::scanTags(QByteArray(c.html));
        EXPECT_TRUE(tree.treeParsed) << c.name;
        EXPECT_EQ(valuesOf(tree), c.links) << c.name;
        EXPECT_EQ(valuesOf(tags), c.links) << c.name;
        EXPECT_EQ(tree.baseHref, c.base ? QString::fromLatin1(c.base) : QString()) << c.name;
        EXPECT_EQ(tags.baseHref, tree.baseHref) << c.name;
    }
}

TEST(LinkExtractor, DeepNestingIsReadTagByTag)
{
    // Thousands of unclosed elements would keep the tree builder busy for
    // minutes; stray end tags do not close anything and must not hide that.
    const QByteArray link = "<a href=\"deep.html\">d</a>";
    // Each unit leaves elements open or adds end tags that close nothing. 3000 repeats make
    // extract report treeParsed false, yet it must still find both links by reading tags.
    for (const QByteArray &unit : {QByteArray("<div>"), QByteArray("<div></span>"), QByteArray("<b><i>")}) {
        const QByteArray html = "<a href=first.html>f</a>" + unit.repeated(3000) + link;
        const LinkExtractor::Result r = LinkExtractor::extract(html);
        EXPECT_FALSE(r.treeParsed) << unit.constData();
        EXPECT_EQ(valuesOf(r), (QStringList{QStringLiteral("href=first.html"), QStringLiteral("href=deep.html")}))
            << unit.constData();
    }
    // Closed elements and elements that never nest keep the tree.
    EXPECT_TRUE(LinkExtractor::extract(QByteArray("<div></div>").repeated(3000) + link).treeParsed);
    EXPECT_TRUE(LinkExtractor::extract(QByteArray("<p><br><li>").repeated(3000) + link).treeParsed);
}

class SiteScannerTest : public ::testing::Test
{
protected:
    void SetUp() override { resetMsgBoxes(); }
};

TEST_F(SiteScannerTest, ChecksASiteAsTheWindowDoes)
{
    QTemporaryDir offRoot;
    // A second server for the off-site link; the checks at the end require that it receives no
    // request.
    SiteServer offSite({QStringLiteral("--root"), offRoot.path()});
    ASSERT_GT(offSite.port(), 0);
    writePage(offRoot.path(), QStringLiteral("other.html"), QStringLiteral("<a href=\"x.html\">x</a>"));

    QTemporaryDir root;
    const QString offLink = offSite.url(QStringLiteral("/other.html"));
    writePage(root.path(), QStringLiteral("site/index.html"),
              QStringLiteral("<html><head><title>Start</title></head><body>\n"
                             "<a href=\"a.html\">A</a> <a href=\"a.html#teil\">A, Teil</a>\n"
                             "<a href=\"sub/b.htm\">B</a> <a href=\"missing.html\">weg</a>\n"
                             "<a href=\"old.html\">alt</a> <a href=\"%1\">fremd</a>\n"
                             "<a href=\"/SITE/Caps.html\">gross</a> <a href=\"mailto:info@example.invalid\">Mail</a>\n"
                             "<a href=\"javascript:void(0)\">js</a> <a href=\"tel:+49301234\">Telefon</a>\n"
                             "<img src=\"data:image/png;base64,AAAA\"> <img src=\"logo.png\">\n"
                             "</body></html>\n")
                  .arg(offLink));
    writePage(root.path(), QStringLiteral("site/a.html"), QStringLiteral("<a href=\"sub/b.htm\">B</a>"));
    writePage(root.path(), QStringLiteral("site/sub/b.htm"),
              QStringLiteral("<html><head><base href=\"/site/\"></head><body><a href=\"c.html\">C</a></body></html>"));
    writePage(root.path(), QStringLiteral("site/c.html"), QStringLiteral("<p>Ende</p>"));
    writePage(root.path(), QStringLiteral("site/new.html"), QStringLiteral("<p>neu</p>"));
    // This page lies in the capitalized folder, outside the "/site/" prefix, so it must never be
    // requested.
    writePage(root.path(), QStringLiteral("SITE/Caps.html"), QStringLiteral("<p>gross</p>"));
    // The redirect makes old.html answer with new.html, which then appears as a page row under the
    // target's name.
    SiteServer site({QStringLiteral("--root"), root.path(), QStringLiteral("--redirect"),
                     QStringLiteral("/site/old.html=/site/new.html")});
    ASSERT_GT(site.port(), 0);

    LinkChecker checker;
    QList<TLinkFound> found;
    // linkFound passes a pointer; the lambda copies the value at once.
    QObject::connect(&checker.scanner(), &SiteScanner::linkFound, [&](TLinkFound *link) { found.append(*link); });
    QStringList log;
    QObject::connect(&checker, &LinkChecker::logLine, [&](const QString &line) { log.append(line); });

    // Typed with capitals and blanks: used trimmed, scheme in lower case.
    ASSERT_TRUE(checker.start(QStringLiteral("  HTTP://127.0.0.1:%1/site/ ").arg(site.port())));
    EXPECT_TRUE(checker.isBusy());
    EXPECT_FALSE(checker.canClose());
    ASSERT_TRUE(waitUntil([&] { return !checker.isBusy(); }, 20000));
    EXPECT_TRUE(checker.canClose());
    // The stored prefix is the trimmed and normalized start URL, which equals the server's own
    // form of "/site/".
    EXPECT_EQ(checker.sitePrefix(), site.url(QStringLiteral("/site/")));

    const auto rows = checker.rows();
    const auto u = [&](const char *path) { return site.url(QString::fromLatin1(path)); };
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().url, u("/site/"));
    EXPECT_EQ(rows.first().status, QStringLiteral("127.0.0.1"));

    // Each in-site link gets an "OK"/"http" row even when the target turns out missing; the
    // failure comes as a further "Error" row.
    for (const char *path : {"/site/a.html", "/site/sub/b.htm", "/site/missing.html", "/site/old.html",
                             "/site/logo.png", "/site/c.html"})
        EXPECT_TRUE(hasRow(rows, u(path), QStringLiteral("OK"), QStringLiteral("http"))) << path;
    // Pages, the redirect under its target's name, the base-relative link.
    for (const char *path : {"/site/a.html", "/site/sub/b.htm", "/site/c.html", "/site/new.html"})
        EXPECT_TRUE(hasRow(rows, u(path), QStringLiteral("127.0.0.1"), QString())) << path;
    EXPECT_TRUE(hasRow(rows, u("/site/missing.html"), QStringLiteral("Error"),
                       QStringLiteral("HTTP 404 File not found -> ") + u("/site/missing.html")));
    // An in-site link that is no page is asked for with HEAD; a missing image is an error.
    EXPECT_TRUE(hasRow(rows, u("/site/logo.png"), QStringLiteral("Error"),
                       QStringLiteral("HTTP 404 File not found -> ") + u("/site/logo.png")));
    // The fragment adds nothing; off-site, wrong-case and mail links add no row.
    EXPECT_EQ(rowsFor(rows, u("/site/a.html")), 2);
    EXPECT_EQ(rowsFor(rows, offLink), 0);
    EXPECT_EQ(rowsFor(rows, u("/SITE/Caps.html")), 0);
    EXPECT_EQ(rowsFor(rows, QStringLiteral("mailto:info@example.invalid")), 0);
    int errors = 0;
    for (const TLinkCheckRow &r : rows)
        errors += r.status == QLatin1String("Error");
    // Exactly two errors: the missing page and the missing image.
    EXPECT_EQ(errors, 2);

    // What the server saw: each page once, the image's head; never the
    // off-site page, the capitals outside the prefix or a path the base does not give.
    const QStringList requests = site.requests();
    for (const char *path : {"/site/", "/site/a.html", "/site/sub/b.htm", "/site/c.html", "/site/missing.html",
                             "/site/old.html", "/site/new.html"})
        EXPECT_EQ(site.count(QStringLiteral("GET ") + QString::fromLatin1(path)), 1) << path;
    EXPECT_EQ(site.count(QStringLiteral("HEAD /site/logo.png")), 1);
    // Eight requests: seven GETs, counting old.html and new.html separately, and one HEAD.
    EXPECT_EQ(requests.size(), 8) << requests.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(offSite.requests().isEmpty());

    // The scanner's own view: types, no fragments, non-web links never fetched.
    auto typeOf = [&](const QString &url) {
        for (const TLinkFound &l : found) {
            if (l.UrlFound == url)
                return l.TypeLink;
        }
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(typeOf(QStringLiteral("mailto:info@example.invalid")), QStringLiteral("mail"));
    EXPECT_EQ(typeOf(QStringLiteral("tel:+49301234")), QStringLiteral("call"));
    EXPECT_EQ(typeOf(QStringLiteral("javascript:void(0)")), QStringLiteral("javascript"));
    // The data link is recorded only up to its comma, without its payload.
    EXPECT_EQ(typeOf(QStringLiteral("data:image/png;base64")), QStringLiteral("data"));
    EXPECT_EQ(typeOf(offLink), QStringLiteral("http"));
    EXPECT_EQ(typeOf(u("/SITE/Caps.html")), QStringLiteral("http"));
    for (const TLinkFound &l : found)
        EXPECT_FALSE(l.UrlFound.contains(QLatin1Char('#'))) << l.UrlFound.toStdString();
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Scan beendet")));

    // A second scan appends to the rows.
    const int before = int(checker.rows().size());
    ASSERT_TRUE(checker.start(u("/site/c.html")));
    ASSERT_TRUE(waitUntil([&] { return !checker.isBusy(); }, 20000));
    EXPECT_EQ(checker.rows().size(), before + 1);
}

// A URL with only blanks after the scheme cannot start. An ftp URL is refused after busyChanged
// has gone true and back to false, with one message box naming the URL.
TEST_F(SiteScannerTest, StartRulesAndRefusal)
{
    EXPECT_FALSE(LinkChecker::canStart(QStringLiteral(" http:// ")));
    EXPECT_TRUE(LinkChecker::canStart(QStringLiteral("http://a")));

    LinkChecker checker;
    QList<bool> busy;
    QObject::connect(&checker, &LinkChecker::busyChanged, [&](bool b) { busy.append(b); });
    EXPECT_FALSE(checker.start(QStringLiteral("ftp://example.invalid/")));
    EXPECT_FALSE(checker.isBusy());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(msgBoxes().shown.first().text, QStringLiteral("Ungültige URL: ftp://example.invalid/"));
}

// Only scheme and host are lowered and the blanks around the URL are trimmed. Path and query keep
// their case, and non-ASCII letters in the path are percent-encoded.
TEST(LinkCheckerPrefix, OnlySchemeAndHostFold)
{
    const QList<QPair<QString, QString>> cases {
        { QStringLiteral("  HTTP://Example.COM/Case/Page.html "),
            QStringLiteral("http://example.com/Case/Page.html") },
        { QStringLiteral("HTTPS://WWW.Example.com"), QStringLiteral("https://www.example.com") },
        { QStringLiteral("http://127.0.0.1:8080/Ärger/?Q=A"),
            QStringLiteral("http://127.0.0.1:8080/%C3%84rger/?Q=A") },
    };
    for (const auto &[typed, prefix] : cases)
        EXPECT_EQ(LinkChecker::prefixOf(typed), prefix) << typed.toStdString();
}

struct LimitCase
{
    const char *label;
    QStringList serverArgs;
    const char *start;
    // maxPages, maxDepth and maxTime are handed to setMaxPages, setMaxDepth and setMaxTime
    // unchanged.
    int maxPages;
    int maxDepth;
    int maxTime;
    const char *limit; // how limitReached() starts; empty: the scan ran to its end
    QStringList gets; // the GET requests the server saw, in order; empty: not checked
};

class ScanLimit : public SiteScannerTest, public ::testing::WithParamInterface<LimitCase>
{
};

// Every case serves 100000 generated pages plus the Case folder. The scan must end within 15
// seconds, limitReached must start with the expected text or be empty, the log must hold the first
// word of that text, and at least one page must be counted.
TEST_P(ScanLimit, EndsTheScanWithWhatWasFoundAndSaysSo)
{
    const LimitCase &p = GetParam();
    QTemporaryDir root;
    writePage(root.path(), QStringLiteral("Case/index.html"), QStringLiteral("<a href=\"Other.html\">o</a>"));
    writePage(root.path(), QStringLiteral("Case/Other.html"), QStringLiteral("<p>o</p>"));
    SiteServer site(QStringList { QStringLiteral("--root"), root.path(), QStringLiteral("--generate"),
                        QStringLiteral("100000") }
        + p.serverArgs);
    ASSERT_GT(site.port(), 0);

    LinkChecker checker;
    checker.setMaxPages(p.maxPages);
    checker.setMaxDepth(p.maxDepth);
    checker.setMaxTime(p.maxTime);
    QStringList log;
    QObject::connect(&checker, &LinkChecker::logLine, [&](const QString &line) { log.append(line); });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(checker.start(site.url(QString::fromLatin1(p.start))));
    ASSERT_TRUE(waitUntil([&] { return !checker.isBusy(); }, 30000));
    EXPECT_LT(clock.elapsed(), 15000);
    if (*p.limit == 0)
        EXPECT_TRUE(checker.limitReached().isEmpty()) << checker.limitReached().toStdString();
    else
        EXPECT_TRUE(checker.limitReached().startsWith(QString::fromUtf8(p.limit)))
            << checker.limitReached().toStdString();
    if (*p.limit)
        EXPECT_FALSE(log.filter(QString::fromUtf8(p.limit).section(QLatin1Char(' '), 0, 0)).isEmpty());
    if (!p.gets.isEmpty())
        EXPECT_EQ(site.requests().filter(QRegularExpression(QStringLiteral("^GET "))), p.gets);
    EXPECT_GT(checker.pageCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scan, ScanLimit,
    ::testing::Values(
        // The start page links itself as p0.html first, then p1, p2 and p3.
        LimitCase { "pages", {}, "/gen/", 3, 99, 0, "Seitenlimit erreicht (3 Seiten)",
            { QStringLiteral("GET /gen/"), QStringLiteral("GET /gen/p0.html"),
                QStringLiteral("GET /gen/p1.html") } },
        LimitCase { "depth", {}, "/gen/", 0, 1, 0, "Tiefenlimit erreicht (1)",
            { QStringLiteral("GET /gen/"), QStringLiteral("GET /gen/p0.html"),
                QStringLiteral("GET /gen/p1.html"), QStringLiteral("GET /gen/p2.html"),
                QStringLiteral("GET /gen/p3.html") } },
        LimitCase { "time", { QStringLiteral("--delay"), QStringLiteral("/gen/p2.html=20") }, "/gen/", 0, 99,
            2, "Zeitlimit erreicht (2 s)", {} },
        // The path keeps its case; Other.html is found and fetched under it.
        LimitCase { "case_kept", {}, "/Case/", 10000, 99, 0, "",
            { QStringLiteral("GET /Case/"), QStringLiteral("GET /Case/Other.html") } }),
    [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.label); });

// With 2 retries and a timeout of 1, a 404 and a refused connection are tried once. A 502 and the
// delayed page, which outlasts the timeout, are tried 1 + 2 = 3 times. fetchStarted counts each
// attempt.
TEST_F(SiteScannerTest, OnlyTimeOutsAndServerErrorsAreTriedAgain)
{
    SiteServer site({ QStringLiteral("--generate"), QStringLiteral("10"), QStringLiteral("--status"),
        QStringLiteral("/gen/gone.html=404"), QStringLiteral("--status"),
        QStringLiteral("/gen/busy.html=502"), QStringLiteral("--delay"),
        QStringLiteral("/gen/slow.html=4") });
    ASSERT_GT(site.port(), 0);
    // A port nobody listens on: a dead address.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    // The port was just bound and released, so connecting to it is refused.
    closed.close();

    const QList<QPair<QString, int>> cases {
        { site.url(QStringLiteral("/gen/gone.html")), 1 },
        { site.url(QStringLiteral("/gen/busy.html")), 3 },
        { site.url(QStringLiteral("/gen/slow.html")), 3 },
        { dead, 1 },
    };
    for (const auto &[url, tries] : cases) {
        SiteScanner scanner;
        scanner.setRetries(2);
        scanner.setRetryDelay(10);
        scanner.setTimeOut(1);
        scanner.setStartingUrl(url);
        int attempts = 0;
        bool working = false;
        QObject::connect(&scanner, &SiteScanner::fetchStarted, [&] { ++attempts; });
        QObject::connect(&scanner, &SiteScanner::working, [&](bool w) { working = w; });
        ASSERT_TRUE(scanner.start());
        ASSERT_TRUE(waitUntil([&] { return !working; }, 20000)) << url.toStdString();
        EXPECT_EQ(attempts, tries) << url.toStdString();
    }
    EXPECT_EQ(LinkChecker::kDefaultTimeout, 30);
}

TEST_F(SiteScannerTest, RetriesDepthAndTypes)
{
    QTemporaryDir root;
    writePage(root.path(), QStringLiteral("x/index.php"),
              QStringLiteral("<a href=\"busy.html\">b</a><a href=\"doc.pdf\">p</a><a href=\"list.phtml\">l</a>"));
    writePage(root.path(), QStringLiteral("x/list.phtml"), QStringLiteral("<a href=\"deeper.htm\">d</a>"));
    writePage(root.path(), QStringLiteral("x/deeper.htm"), QStringLiteral("<p>tief</p>"));
    SiteServer site({QStringLiteral("--root"), root.path(), QStringLiteral("--status"),
                     QStringLiteral("/x/busy.html=503")});
    ASSERT_GT(site.port(), 0);

    // setRetries is not called here, so the four requests for busy.html come from the scanner's
    // default retry count.
    SiteScanner scanner;
    scanner.setRetryDelay(10);
    scanner.setDepthSearchLevel(1);
    scanner.setStartingUrl(site.url(QStringLiteral("/x/index.php")));
    QList<int> errorCodes;
    QStringList pages;
    bool working = false;
    QObject::connect(&scanner, &SiteScanner::error, [&](const QString &, int code, const QString &) { errorCodes.append(code); });
    QObject::connect(&scanner, &SiteScanner::pageReceived,
                     [&](const QString &, const QString &url, const QByteArray &, const QByteArray &) { pages.append(url); });
    QObject::connect(&scanner, &SiteScanner::working, [&](bool w) { working = w; });
    ASSERT_TRUE(scanner.start());
    // working(true) is already emitted inside start(), before any event loop runs.
    EXPECT_TRUE(working);
    ASSERT_TRUE(waitUntil([&] { return !working; }, 20000));

    // 503 is tried three more times, then reported once.
    EXPECT_EQ(site.count(QStringLiteral("GET /x/busy.html")), 4);
    EXPECT_EQ(errorCodes, QList<int>{503});
    // Depth 1 stops before deeper.htm; a PDF is no page to fetch.
    EXPECT_EQ(pages, (QStringList{site.url(QStringLiteral("/x/index.php")), site.url(QStringLiteral("/x/list.phtml"))}));
    EXPECT_EQ(site.count(QStringLiteral("GET /x/deeper.htm")), 0);
    EXPECT_EQ(site.count(QStringLiteral("GET /x/doc.pdf")), 0);
}

TEST_F(SiteScannerTest, StopsInTheMiddle)
{
    SiteServer site({QStringLiteral("--generate"), QStringLiteral("500"), QStringLiteral("--delay"),
                     QStringLiteral("/gen/p7.html=30")});
    ASSERT_GT(site.port(), 0);

    // Stopped from a page handler: nothing arrives after that.
    LinkChecker checker;
    int pages = 0;
    int rowsAtStop = -1;
    // stop() is called inside the third pageReceived. That page's row already exists, and no later
    // row or GET may follow.
    QObject::connect(&checker.scanner(), &SiteScanner::pageReceived, [&] {
        if (++pages == 3) {
            checker.stop();
            rowsAtStop = int(checker.rows().size()); // this page's row is already there
        }
    });
    ASSERT_TRUE(checker.start(site.url(QStringLiteral("/gen/"))));
    ASSERT_TRUE(waitUntil([&] { return !checker.isBusy(); }, 20000));
    // A 200 wait after the checker reports idle gives late replies a chance to show up before the
    // counts are compared.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(int(checker.rows().size()), rowsAtStop);
    EXPECT_EQ(site.requests().filter(QRegularExpression(QStringLiteral("^GET "))).size(), 3);

    // Stopped while a download hangs: the scan ends without waiting for it.
    LinkChecker second;
    // p7.html is delayed by 30 at the server, so the stop below comes while its download is still
    // open. The scan must end within 5 seconds without a row.
    ASSERT_TRUE(second.start(site.url(QStringLiteral("/gen/p7.html"))));
    ASSERT_TRUE(waitUntil([&] { return site.count(QStringLiteral("GET /gen/p7.html")) == 1; }, 10000));
    second.stop();
    ASSERT_TRUE(waitUntil([&] { return !second.isBusy(); }, 5000));
    EXPECT_TRUE(second.rows().isEmpty());
    EXPECT_TRUE(second.canClose());
}

// Four downloads run at once over 120 generated pages. Each page must be received once and the
// server must see exactly 120 requests, so no two downloads fetch the same page.
TEST_F(SiteScannerTest, ParallelDownloadsFetchEachPageOnce)
{
    SiteServer site({QStringLiteral("--generate"), QStringLiteral("120")});
    ASSERT_GT(site.port(), 0);
    SiteScanner scanner;
    scanner.setConcurrentDownloads(4);
    scanner.setStartingUrl(site.url(QStringLiteral("/gen/p0.html")));
    QStringList pages;
    bool working = false;
    QObject::connect(&scanner, &SiteScanner::pageReceived,
                     [&](const QString &, const QString &url, const QByteArray &, const QByteArray &) { pages.append(url); });
    QObject::connect(&scanner, &SiteScanner::working, [&](bool w) { working = w; });
    ASSERT_TRUE(scanner.start());
    ASSERT_TRUE(waitUntil([&] { return !working; }, 30000));
    EXPECT_EQ(pages.size(), 120);
    EXPECT_EQ(QSet<QString>(pages.begin(), pages.end()).size(), 120);
    EXPECT_EQ(site.requests().size(), 120);
}

// A URL maps to a file below the web folder only when scheme, host and port match the site, with
// ":80" matching the default. Its decoded path must lie inside the site's folder, and the file
// must exist. Encoded ".." or "/" must not lead out of the folder, and any other case gives an
// empty string.
TEST(LinkCheckExport, LocalFilesStayInTheWebFolder)
{
    QTemporaryDir root;
    writePage(root.path(), QStringLiteral("site/index.html"), QStringLiteral("start"));
    writePage(root.path(), QStringLiteral("site/über/seite.htm"), QStringLiteral("seite"));
    writePage(root.path(), QStringLiteral("geheim.html"), QStringLiteral("outside"));
    const QString folder = root.filePath(QStringLiteral("site"));
    const QString site = QStringLiteral("http://example.invalid/web/start.html"); // a start page: its folder counts
    const struct
    {
        const char *url;
        const char *file; // relative to the web folder; nullptr: none
    } cases[] = {
        {"http://example.invalid/web/", "index.html"},
        {"http://EXAMPLE.invalid:80/web/%C3%BCber/seite.htm", "über/seite.htm"},
        {"http://example.invalid/web/%2e%2e/geheim.html", nullptr},
        {"http://example.invalid/web/..%2Fgeheim.html", nullptr},
        {"http://example.invalid/other/index.html", nullptr},
        {"https://example.invalid/web/", nullptr},
        {"http://example.invalid:8080/web/", nullptr},
        {"http://example.invalid/web/fehlt.html", nullptr},
    };
    for (const auto &c : cases) {
        const QString expected = c.file ? QDir(folder).filePath(QString::fromUtf8(c.file)) : QString();
        EXPECT_EQ(LinkCheckExport::localFileFor(QString::fromLatin1(c.url), site, folder), expected) << c.url;
    }
}

// A cell starting with '=', '-', '@' or '+' gets a leading apostrophe. A cell holding quotes,
// commas or a line break is quoted, with inner quotes doubled. With false as the second argument,
// the occurrence adds only its "@page" field and its number as FromUrl and Zeile, and each line
// ends in CR LF.
TEST(LinkCheckExport, CsvCellsAreQuotedAndNeverFormulas)
{
    LinkCheckExport::Row r;
    r.row = {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("Error"), QStringLiteral("-1, \"zwei\"\ndrei"),
             TLinkRowKind::Error};
    r.occurrences = {{QStringLiteral("u"), QString(), QStringLiteral("@page"), QStringLiteral("+x"), 7}};
    const QByteArray csv = LinkCheckExport::toCsv({r}, false);
    EXPECT_EQ(csv, QByteArray("URL,Status,Typ,FromUrl,Zeile\r\n"
                              "\"'=HYPERLINK(\"\"x\"\")\",Error,\"'-1, \"\"zwei\"\"\ndrei\",'@page,7\r\n"));
}
