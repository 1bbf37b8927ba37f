/*
 * Exercises the report chain of a submission run. CollectReport turns the result lines and the
 * engines' stored reports into one row per engine and URL. WriteHtmlReportTo, BuildTextReport and
 * WriteDocxReport render those rows, and the docx is fed the text report. ReportFolder,
 * ScheduledTextReportPath and ClearReportFolder decide where output goes and remove only what the
 * writers made. Each test builds its own TwoEngineRun, while the process-wide diagnostic switch
 * and the viewer opener hook are changed by single tests and set back by the same test.
 */
#include "QtPrinters.h"
#include "TestSupport.h"

#include "common/Cp1252.h"
#include "common/DateTimeUtils.h"
#include "common/Diagnostics.h"
#include "common/Folders.h"
#include "engines/Engines.h"
#include "engines/SubmissionRun.h"
#include "engines/SubmitReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Text reports end each line with CRLF, so the tests split on it to compare line by line.
const QString kCrLf = QStringLiteral("\r\n");

// Fills one stored submission result; Request gets a fake engine address so the HTML test can
// check that requests stay out of the page unless diagnostic mode is on.
TSubmitReport result(const QString &url, int code, const QString &status, const QString &answer)
{
    TSubmitReport r;
    r.Url = url;
    r.Code = code;
    r.StatusText = status;
    r.Request = QStringLiteral("http://engine/add?u=") + url;
    r.Answer = answer;
    return r;
}

// Two engines with three URLs each, as a run leaves them, and their result lines.
struct TwoEngineRun
{
    // engines owns both entries through AutoEngineList, and lines names them in the order
    // CollectReport walks: rows 0 to 2 are engine A and rows 3 to 5 are Zeta.
    TEnginesClass engines;
    TSubmitResultList lines;

    TwoEngineRun()
    {
        engines.AutoEngineList = std::make_unique<TEngineList>();
        auto a = std::make_unique<TEngineEntry>();
        // Name and page URL carry '&', '<', '>', a blank and quotes, so the HTML test can check
        // escaping both in text and inside href attributes.
        a->Name = QStringLiteral("A&B <Suche>");
        a->PageUrl = QStringLiteral("http://a.example/add page?x=\"1\"");
        // Only engine A has a last submission; the page shows it as "14:30:05 Uhr" with the year,
        // while Zeta gets the never-registered text.
        a->LastSubmission = DateTimeUtils::fromQDateTime(QDateTime(QDate(2008, 6, 15), QTime(14, 30, 5)));
        a->Reports = {result(QStringLiteral("http://site.example/<1>"), 200, QStringLiteral("OK"), QStringLiteral("<p>Danke</p>")),
                      result(QStringLiteral("http://site.example/2"), 302, QStringLiteral("Moved Temporarily"), QStringLiteral("moved")),
                      result(QStringLiteral("http://site.example/3"), 404, QStringLiteral("Not Found"), QString())};
        // The reason is printed after the status with a dash, leaving "Not Found" itself for the
        // success and failure counts.
        a->Reports[2].Reason = QStringLiteral("Proxy antwortet nicht (127.0.0.1:8199)");
        auto z = std::make_unique<TEngineEntry>();
        z->Name = QStringLiteral("Zeta");
        // A javascript: page URL must never reach the HTML page.
        z->PageUrl = QStringLiteral("javascript:alert(1)");
        // Code 600 with no status, code 0 with "Incomplete", and an answer of the single character
        // U+00FC, which the answer page stores as the one byte 0xFC.
        z->Reports = {result(QStringLiteral("http://site.example/<1>"), 600, QString(), QString()),
                      result(QStringLiteral("http://site.example/2"), 0, QStringLiteral("Incomplete"), QString()),
                      result(QStringLiteral("http://site.example/3"), 200, QStringLiteral("OK"), QString(QChar(0xFC)))};
        engines.AutoEngineList->push_back(std::move(a));
        engines.AutoEngineList->push_back(std::move(z));
        lines.addResultLine(*engines.AutoEntry(0), QStringLiteral("1xMoved Temporarily, 1xNot Found, 1xOK"));
        lines.addResultLine(*engines.AutoEntry(1), QStringLiteral("..."));
        // An engine missing from AutoEngineList adds no rows: the report still has exactly six.
        TEngineEntry stranger;
        stranger.Name = QStringLiteral("Not in the database");
        lines.addResultLine(stranger, QStringLiteral("OK"));
    }
};

// Fixed day, since only the time of day matters to the reports; tests pass 0 instead when a run
// has no times.
TDateTime at(int h, int m, int s)
{
    return DateTimeUtils::fromQDateTime(QDateTime(QDate(2024, 3, 1), QTime(h, m, s)));
}

QString readText(const QString &path)
{
    // Pages are read back through Cp1252 so umlauts in them compare as text.
    return Cp1252::toUnicode(TestSupport::readAll(path));
}

} // namespace

TEST(Reports, CollectFollowsTheResultList)
{
    TwoEngineRun run;
    int urlCount = 0;
    // urlCount comes back as 3, the URLs per engine, not the six rows.
    const TReport report = CollectReport(run.lines, run.engines, &urlCount);
    ASSERT_EQ(report.size(), 6);
    EXPECT_EQ(urlCount, 3);
    EXPECT_EQ(report.at(0).EngineName, QStringLiteral("A&B <Suche>"));
    EXPECT_EQ(report.at(3).EngineName, QStringLiteral("Zeta"));
    // A code with no status text still gets its number as CodeText.
    EXPECT_EQ(report.at(3).CodeText, QStringLiteral("600"));
    // Row 4 is Zeta's code 0 with "Incomplete"; that status is replaced by this fixed text.
    EXPECT_EQ(report.at(4).StatusText, QStringLiteral("Keine Eintragung/Abgebrochen"));
    EXPECT_EQ(report.at(1).LastSubmission, run.engines.AutoEntry(0)->LastSubmission);

    // The engine filter matches "zeta" against "Zeta" regardless of case and keeps only that
    // engine's three rows.
    const TReport single = CollectReport(run.lines, run.engines, &urlCount, QStringLiteral("zeta"));
    ASSERT_EQ(single.size(), 3);
    EXPECT_EQ(single.first().EngineName, QStringLiteral("Zeta"));
}

TEST(Reports, HtmlReportOfTwoEnginesWithThreeUrls)
{
    TwoEngineRun run;
    int urlCount = 0;
    const TReport report = CollectReport(run.lines, run.engines, &urlCount);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/r/");
    QDir().mkpath(folder);
    // A numbered page left from an older report must be deleted, while a file with another name
    // stays.
    TestSupport::writeAll(folder + QStringLiteral("9.htm"), "old");
    TestSupport::writeAll(folder + QStringLiteral("notes.htm"), "mine");

    TBusinessServiceReportSettings settings;
    settings.FirmText = QStringLiteral("Müller & Söhne\r\n<Werkstatt>");
    settings.URL = QStringLiteral("http://firma.example/");
    const QString path = WriteHtmlReportTo(folder, report, urlCount, settings, at(10, 0, 0), at(10, 2, 30));
    ASSERT_EQ(path, folder + QStringLiteral("report.htm"));
    const QString page = readText(path);

    // One answer page per row, numbered 0 to 5 in row order.
    for (int n = 0; n < 6; ++n)
        EXPECT_TRUE(QFile::exists(folder + QString::number(n) + QStringLiteral(".htm"))) << n;
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("9.htm"))) << "answer pages of an older report go";
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("notes.htm")));
    // Answers are written as stored, not wrapped in further HTML.
    EXPECT_EQ(TestSupport::readAll(folder + QStringLiteral("0.htm")), QByteArray("<p>Danke</p>"));
    EXPECT_EQ(TestSupport::readAll(folder + QStringLiteral("5.htm")), QByteArray("\xFC"));
    // Row 2 has an empty answer, so its page holds a notice instead.
    EXPECT_TRUE(readText(folder + QStringLiteral("2.htm")).contains(QStringLiteral("Übermittlung durch Nutzer abgebrochen!")));

    // Two engine tables, two separator rows each.
    EXPECT_EQ(page.count(QStringLiteral("<table border=0 cellpadding=0 cellspacing=0 width=99%>")), 2);
    EXPECT_EQ(page.count(QStringLiteral("<hr width=80% color=#000080 noshade>")), 4);
    // Each of the six rows links to its answer page.
    EXPECT_EQ(page.count(QStringLiteral("R&uuml;ckgabeseite der Suchmaschine")), 6);
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=3.htm>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Not Found – Proxy antwortet nicht (127.0.0.1:8199)")));

    // Statistics: 6 URLs, 2 engines, 200 and 302 and 200 succeeded, 404, 600 and 0 failed.
    auto statistic = [&](const QString &label) {
        // Finds the label, then the next cell's white font opening, and returns the text up to the
        // following tag; 14 is the length of "color=#FFFFFF>".
        const qsizetype at = page.indexOf(label);
        const qsizetype open = page.indexOf(QStringLiteral("color=#FFFFFF>"), page.indexOf(QStringLiteral("<td"), at));
        return page.mid(open + 14, page.indexOf(QLatin1Char('<'), open + 14) - open - 14);
    };
    // Shows 6 although urlCount is 3: two engines with three URLs each.
    EXPECT_EQ(statistic(QStringLiteral("&Uuml;bermittelte URLs:")), QStringLiteral("6"));
    EXPECT_EQ(statistic(QStringLiteral("Anzahl:")), QStringLiteral("2"));
    EXPECT_EQ(statistic(QStringLiteral("Erfolgreich:")), QStringLiteral("3"));
    EXPECT_EQ(statistic(QStringLiteral("Erfolglos:")), QStringLiteral("3"));
    EXPECT_EQ(statistic(QStringLiteral("Beginn:")), QStringLiteral("10:00:00"));
    // A start of 10:00:00 and an end of 10:02:30 give a duration of 00:02:30.
    EXPECT_EQ(statistic(QStringLiteral("Dauer:")), QStringLiteral("00:02:30"));

    // Inserted texts are escaped; links stay inside their attribute.
    EXPECT_TRUE(page.contains(QStringLiteral("<strong>A&amp;B &lt;Suche&gt;</strong>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<Suche>")));
    // Inside href the blank becomes %20 and the quotes become &quot;, so the link cannot leave its
    // attribute.
    EXPECT_TRUE(page.contains(QStringLiteral("<a style=\"color:#FFFFFF\" href=http://a.example/add%20page?x=&quot;1&quot;>")));
    EXPECT_TRUE(page.contains(QStringLiteral("</strong>http://site.example/&lt;1&gt;</font>")));
    // Without IsHTML the firm text is escaped and its CRLF becomes <br>.
    EXPECT_TRUE(page.contains(QStringLiteral("Müller &amp; Söhne<br>&lt;Werkstatt&gt;")));
    EXPECT_FALSE(page.contains(QStringLiteral("javascript:")));
    // Without LogoGif a logo.gif is written beside the page and linked to the firm URL.
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=http://firma.example/><img src=\"logo.gif\" alt=Homepage")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("logo.gif")));
    EXPECT_TRUE(TestSupport::readAll(folder + QStringLiteral("logo.gif")).startsWith("GIF8"));

    EXPECT_TRUE(page.contains(QStringLiteral("niemals eingetragen")));
    EXPECT_TRUE(page.contains(QStringLiteral("14:30:05 Uhr")));
    EXPECT_TRUE(page.contains(QStringLiteral("2008")));
    // The year placeholder of the page template must be filled in.
    EXPECT_FALSE(page.contains(QStringLiteral("~year~")));
    EXPECT_FALSE(page.contains(QStringLiteral("http://engine/add"))) << "requests only in diagnostic mode";
    EXPECT_TRUE(page.endsWith(QStringLiteral("</body></html>")));
}

TEST(Reports, HtmlVariants)
{
    TwoEngineRun run;
    int urlCount = 0;
    QTemporaryDir dir;

    // One engine, no times: no statistics. Diagnostic mode shows the requests, escaped.
    Diagnostics::setEnabled(true);
    const TReport single = CollectReport(run.lines, run.engines, &urlCount, QStringLiteral("A&B <Suche>"));
    TBusinessServiceReportSettings settings;
    // With IsHTML the firm text goes in as markup, unescaped.
    settings.IsHTML = true;
    settings.FirmText = QStringLiteral("<b>Firma</b>");
    // A custom logo is linked as a file URL with its blank encoded, and no logo.gif is copied.
    settings.LogoGif = QStringLiteral("/opt/firma/logo 1.png");
    // Times of 0 leave the statistics block out.
    const QString page = readText(WriteHtmlReportTo(dir.path(), single, urlCount, settings, 0, 0));
    Diagnostics::setEnabled(false);
    EXPECT_FALSE(page.contains(QStringLiteral("Statistik der Eintragung")));
    EXPECT_TRUE(page.contains(QStringLiteral("<b>Firma</b>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"file:///opt/firma/logo%201.png\"")));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/logo.gif")));
    // Requests appear only in diagnostic mode, escaped like any other inserted text.
    EXPECT_TRUE(page.contains(QStringLiteral("http://engine/add?u=http://site.example/&lt;1&gt;")));

    // An empty report writes nothing.
    EXPECT_TRUE(WriteHtmlReportTo(dir.path() + QStringLiteral("/empty"), {}, 0, settings, 0, 0).isEmpty());
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/empty")).exists());
}

TEST(Reports, TextReportLayout)
{
    TwoEngineRun run;
    int urlCount = 0;
    const TReport report = CollectReport(run.lines, run.engines, &urlCount);
    TBusinessServiceReportSettings settings;
    settings.FirmText = QStringLiteral("Firma GmbH");
    // A start of 09:59:00 and an end of 10:01:01 give 00:02:01 as the needed time.
    const QStringList lines = BuildTextReport(report, urlCount, settings, at(9, 59, 0), at(10, 1, 1)).split(kCrLf);
    EXPECT_EQ(lines.at(0), QStringLiteral("Firma GmbH"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Eintragungsreport"));
    // The date line holds the time of writing, so only its label is checked.
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("Datum: ")));
    // Each row is a block of four labelled lines padded to one column, then a blank line; names
    // and URLs are not escaped in text.
    EXPECT_EQ(lines.mid(5, 5), (QStringList{QStringLiteral("Suchmaschine     : A&B <Suche>"),
                                            QStringLiteral("Übermittelte URL : http://site.example/<1>"),
                                            QStringLiteral("Fehlercode       : 200"),
                                            QStringLiteral("Fehlertext       : OK"), QString()}));
    // A failure keeps the status the summaries count and says why beside it.
    EXPECT_TRUE(lines.contains(QStringLiteral("Fehlertext       : Not Found – Proxy antwortet nicht (127.0.0.1:8199)")));
    // The last nine pieces are a blank line, seven statistic lines and the empty piece after the
    // final CRLF.
    const QStringList tail = lines.mid(lines.size() - 9);
    EXPECT_EQ(tail, (QStringList{QString(), QStringLiteral("Beginn der Eintragung     : 09:59:00"),
                                 QStringLiteral("Ende der Eintragung       : 10:01:01"),
                                 QStringLiteral("Benötigte Zeit            : 00:02:01"),
                                 QStringLiteral("Anzahl übertragender URLs : 6"),
                                 QStringLiteral("Anzahl Suchmaschinen      : 2"),
                                 QStringLiteral(" davon erfolgreich        : 3"),
                                 QStringLiteral(" davon nicht erfolgreich  : 3"), QString()}));

    // Without times; with IsHTML the firm text stays out.
    settings.IsHTML = true;
    const QString text = BuildTextReport(report, urlCount, settings, 0, 0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Eintragungsreport\r\n")));
    // Zero times drop the start line but still print the end and the duration as 00:00:00.
    EXPECT_FALSE(text.contains(QStringLiteral("Beginn der Eintragung")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ende der Eintragung       : 00:00:00\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Benötigte Zeit            : 00:00:00\r\n")));
}

TEST(Reports, DocxHoldsTheTextReportLines)
{
    TwoEngineRun run;
    int urlCount = 0;
    const TReport report = CollectReport(run.lines, run.engines, &urlCount);
    // The text handed to the docx writer is the plain text report, built here with default
    // settings.
    const QString text = BuildTextReport(report, urlCount, TBusinessServiceReportSettings(), at(9, 0, 0), at(9, 1, 0));
    QTemporaryDir dir;
    // The "sub" folder does not exist yet; the writer must create it.
    const QString path = dir.path() + QStringLiteral("/sub/report.docx");
    ASSERT_TRUE(WriteDocxReport(path, text));

    QProcess unzip;
    // Needs the unzip tool on PATH; -t tests the archive's integrity, and its output is shown if
    // that fails.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();

    // -p prints one archive member to stdout.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("word/document.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(xml.contains(QStringLiteral("w:ascii=\"Courier New\"")));
    // w:sz counts half-points, so 20 means a 10-point font.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:sz w:val=\"20\"/>")));
    // Each line, XML-escaped, must be its own run with preserved blanks so the padded columns
    // survive.
    for (QString line : text.split(kCrLf)) {
        line.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;"))
            .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        EXPECT_TRUE(xml.contains(QStringLiteral("<w:t xml:space=\"preserve\">") + line + QStringLiteral("</w:t>")))
            << line.toStdString();
    }
    // One paragraph per CRLF-ended line; the empty piece after the last CRLF adds none.
    EXPECT_EQ(xml.count(QStringLiteral("<w:p>")), text.count(kCrLf));
}

TEST(Reports, FolderRulesAndClearing)
{
    TBusinessServiceReportSettings settings;
    settings.ReportDirectory = QStringLiteral("/srv/reports");
    // The folder is the report directory, the project name and a trailing slash.
    EXPECT_EQ(ReportFolder(settings, QStringLiteral("Bäckerei")), QStringLiteral("/srv/reports/Bäckerei/"));
    // The project name is one folder below the report directory, whatever it holds.
    const QString evil = ReportFolder(settings, QStringLiteral("../../etc/x"));
    EXPECT_TRUE(evil.startsWith(QStringLiteral("/srv/reports/")));
    // "/srv/reports/<name>/" has exactly four slashes, so the name stayed a single component.
    EXPECT_EQ(evil.count(QLatin1Char('/')), 4) << evil.toStdString();
    // 13 is the length of "/srv/reports/"; chopped drops the trailing slash.
    const QString component = evil.mid(13).chopped(1);
    EXPECT_NE(component, QStringLiteral(".."));
    EXPECT_NE(component, QStringLiteral("."));
    settings.ReportDirectory.clear();
    // An empty report directory falls back to "Report/" in the user data folder.
    EXPECT_EQ(ReportFolder(settings, QStringLiteral("P")), Folders::userDataFolder() + QStringLiteral("Report/P/"));
    settings.ReportDirectory = QStringLiteral("/srv/reports/");
    // A trailing slash in the directory is not doubled; the scheduled text report is named after
    // the project and sits in its folder.
    EXPECT_EQ(ScheduledTextReportPath(settings, QStringLiteral("P")), QStringLiteral("/srv/reports/P/P.txt"));

    QTemporaryDir dir;
    settings.ReportDirectory = dir.path();
    TwoEngineRun run;
    int urlCount = 0;
    const TReport report = CollectReport(run.lines, run.engines, &urlCount);
    ASSERT_FALSE(WriteHtmlReport(QStringLiteral("Proj"), report, urlCount, settings, 0, 0).isEmpty());
    ASSERT_TRUE(WriteTextReport(ScheduledTextReportPath(settings, QStringLiteral("Proj")), report, urlCount, settings, 0, 0));
    const QString folder = ReportFolder(settings, QStringLiteral("Proj"));
    // Six answer pages, report.htm, logo.gif and Proj.txt make nine files, after which the empty
    // folder itself is removed.
    EXPECT_EQ(ClearReportFolder(folder), 6 + 1 + 1 + 1);
    EXPECT_FALSE(QDir(folder).exists());

    // A file the writer did not make keeps the folder.
    WriteHtmlReport(QStringLiteral("Proj"), report, urlCount, settings, 0, 0);
    // A file the writers did not make stays, so the folder stays too, but the writers' own files
    // still go.
    TestSupport::writeAll(folder + QStringLiteral("own.txt"), "x");
    ClearReportFolder(folder);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("own.txt")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("report.htm")));
}

TEST(Reports, OpeningAndWordFailuresShowTheirBoxes)
{
    TestSupport::resetMsgBoxes();
    QStringList opened;
    // Replaces the viewer launch; returning false makes opening fail.
    setViewerOpener([&](const QString &path) {
        opened << path;
        return false;
    });
    // A failed open shows exactly one message box naming the path.
    EXPECT_FALSE(OpenForViewing(QStringLiteral("/tmp/x.htm")));
    ASSERT_EQ(TestSupport::msgBoxes().shown.size(), 1);
    EXPECT_EQ(TestSupport::msgBoxes().shown.first().text, QStringLiteral("Kann /tmp/x.htm nicht zur Anzeige öffnen!"));
    EXPECT_EQ(TestSupport::msgBoxes().shown.first().caption, QStringLiteral("Velmara"));

    TestSupport::resetMsgBoxes();
    // A docx path under /proc cannot be written, so ExportToWord reports failure with one box.
    EXPECT_FALSE(ExportToWord(QStringLiteral("x"), QStringLiteral("/proc/no/such/report.docx")));
    ASSERT_EQ(TestSupport::msgBoxes().shown.size(), 1);
    EXPECT_EQ(TestSupport::msgBoxes().shown.first().text, QStringLiteral("Kann Verbindung zu Microsoft Word nicht herstellen!"));

    QTemporaryDir dir;
    setViewerOpener([&](const QString &path) {
        opened << path;
        return true;
    });
    EXPECT_TRUE(ExportToWord(QStringLiteral("x"), dir.path() + QStringLiteral("/report.docx")));
    // On success the written docx is handed to the viewer opener.
    EXPECT_EQ(opened.last(), dir.path() + QStringLiteral("/report.docx"));
    // Clears the hook so later tests do not call a lambda holding a reference to this test's local
    // list.
    setViewerOpener({});
}
