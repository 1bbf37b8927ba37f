/*
 * Tests the error-report service. It covers the failure blocks built from submission results, the
 * report text, the system line, the POST body and address, and a real POST against a local HTTP
 * test server. FailureBlocks reads engine reports through a TEnginesClass, so the tests fill
 * AutoEngineList first and then add result lines for its entries by index. Post reports its
 * progress through a callback and gives back the server's answer.
 */
#include "HttpTestServer.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include "common/DateTimeUtils.h"
#include "engines/Engines.h"
#include "engines/SubmissionRun.h"
#include "services/SendErrorReportUnit.h"
#include "services/SystemInfo.h"

#include <QTcpServer>

#include <gtest/gtest.h>

TEST(ErrorReport, FailureBlocksAndText)
{
    TEnginesClass engines;
    engines.AutoEngineList = std::make_unique<TEngineList>();
    // Appends an engine with one report per code. StatusText is Not Found for 404 and OK
    // otherwise, so code 0 carries OK and its block text comes from FailureBlocks itself.
    auto add = [&](const QString &name, QList<int> codes, TDateTime last) {
        auto e = std::make_unique<TEngineEntry>();
        e->Name = name;
        e->LastSubmission = last;
        for (int code : codes) {
            TSubmitReport r;
            r.Code = code;
            r.StatusText = code == 404 ? QStringLiteral("Not Found") : QStringLiteral("OK");
            r.Request = QStringLiteral("x");
            e->Reports.append(r);
        }
        engines.AutoEngineList->push_back(std::move(e));
    };
    // The submission time, converted to the TDateTime form the engines store.
    const TDateTime when = DateTimeUtils::fromQDateTime(QDateTime(QDate(2008, 6, 15), QTime(9, 5, 7)));
    add(QStringLiteral("Alles gut"), {200, 200}, when);
    add(QStringLiteral("Teils"), {200, 404, 0}, when);
    TSubmitResultList lines;
    // Result lines refer to the engines by their index in AutoEngineList.
    lines.addResultLine(*engines.AutoEntry(1), QString());
    lines.addResultLine(*engines.AutoEntry(0), QString());

    const QString blocks = SendErrorReport::FailureBlocks(lines, engines);
    // The expected date uses whatever dateSeparator() returns, so the text does not fix one
    // separator.
    const QString sep = DateTimeUtils::dateSeparator();
    const QString date = QStringLiteral("15") + sep + QStringLiteral("06") + sep + QStringLiteral("2008 09:05:07");
    // Only reports whose code is not 200 give a block: Teils yields one for 404 and one for 0.
    // Each block is four CRLF lines with labels padded to one width, then an empty line.
    EXPECT_EQ(blocks, QStringLiteral("Suchmaschine  : Teils\r\nReturnCode    : 404\r\nReturnText    : Not Found\r\n"
                                     "Datum/Uhrzeit : %1\r\n\r\n"
                                     "Suchmaschine  : Teils\r\nReturnCode    : 0\r\nReturnText    : Keine "
                                     "Eintragung/Abgebrochen\r\nDatum/Uhrzeit : %1\r\n\r\n")
                          .arg(date));

    // Only engines that all answered 200: nothing to report.
    TSubmitResultList good;
    good.addResultLine(*engines.AutoEntry(0), QString());
    EXPECT_TRUE(SendErrorReport::FailureBlocks(good, engines).isEmpty());

    // The database date and system line go into a header; the blocks follow after an empty line.
    EXPECT_EQ(SendErrorReport::ReportText(QStringLiteral("15.06.2008"), QStringLiteral("Linux Version 6.01 [Build 0]"),
                                          QStringLiteral("B")),
              QStringLiteral("Fehlerreport der Suchmaschineneintragung für Velmara 1.70\r\nVelmara-DB vom: 15.06.2008\r\n"
                             "Betriebssystem: Linux Version 6.01 [Build 0]\r\n\r\nB"));
}

TEST(ErrorReport, SystemLine)
{
    // The kernel release is split at its dots: the minor number gets two digits and all after the
    // second dot becomes the build, so 6.1.0-18-amd64 gives 6.01 and build 0-18-amd64.
    EXPECT_EQ(TSystemInfo::LinuxVersionText(QStringLiteral("6.1.0-18-amd64")),
              QStringLiteral("Linux Version 6.01 [Build 0-18-amd64]"));
    EXPECT_EQ(TSystemInfo::LinuxVersionText(QStringLiteral("5.15.153.1-microsoft-standard-WSL2")),
              QStringLiteral("Linux Version 5.15 [Build 153.1-microsoft-standard-WSL2]"));
    // With only two parts the build is 0.
    EXPECT_EQ(TSystemInfo::LinuxVersionText(QStringLiteral("4.10")), QStringLiteral("Linux Version 4.10 [Build 0]"));
    // The minor number is padded to two digits, and build and service pack are joined without a
    // blank.
    EXPECT_EQ(TSystemInfo::VersionText(QStringLiteral("Windows XP"), 5, 1, 2600, QStringLiteral("Service Pack 3")),
              QStringLiteral("Windows XP Version 5.01 [Build 2600Service Pack 3]"));
    EXPECT_TRUE(TSystemInfo::FullVersionText().startsWith(QStringLiteral("Linux Version ")));
}

TEST(ErrorReport, BodyIsSentAsItStands)
{
    // The body is not URL-encoded: &, = and blanks go as they are, and ü becomes the single
    // Latin-1 byte 0xFC.
    EXPECT_EQ(SendErrorReport::RequestBody(QStringLiteral("a@b.de"), QStringLiteral("x & y=ü")),
              QByteArray("subject=Fehlerreport+Suchmaschineneintragung&email=a@b.de&inhalt=\r\nx & y=\xFC"));
    // An empty address leaves out the email field entirely.
    EXPECT_EQ(SendErrorReport::RequestBody(QString(), QStringLiteral("t")),
              QByteArray("subject=Fehlerreport+Suchmaschineneintragung&inhalt=\r\nt"));
    // The CGI path is appended to the configured server address.
    EXPECT_EQ(SendErrorReport::PostUrl(QStringLiteral("https://h.example/")),
              QStringLiteral("https://h.example/cgi-bin/velmara/SEErrorReport.cgi"));
}

TEST(ErrorReport, PostReachesTheServer)
{
    // The test server answers with the request it got as labelled lines, which the checks below
    // look for in answer.
    HttpTestServer server;
    ASSERT_TRUE(server.ok());
    TInternetSettings s;
    s.Timeout = 5;
    s.UserAgent = 3;
    s.ErrorReportServer = server.url(QString());
    QByteArray answer;
    QStringList statuses;
    // The callback collects status texts in the order Post reports them.
    ASSERT_TRUE(SendErrorReport::Post(s, QStringLiteral("a@b.de"), QStringLiteral("Zeile 1\r\nZeile 2"), &answer,
                                      [&](const QString &t) { statuses << t; }));
    EXPECT_TRUE(answer.contains("METHOD: POST\n"));
    EXPECT_TRUE(answer.contains("PATH: /cgi-bin/velmara/SEErrorReport.cgi\n"));
    EXPECT_TRUE(answer.contains("CTYPE: text/html\n"));
    EXPECT_TRUE(answer.contains("ACCEPT: text/html, */*\n"));
    EXPECT_TRUE(answer.contains("UA: Mozilla/4.0 (compatible; MSIE 5.0; Win32)\n"));
    EXPECT_TRUE(answer.contains("BODY: subject=Fehlerreport+Suchmaschineneintragung&email=a@b.de&inhalt=\r\nZeile 1\r\nZeile 2\n"))
        << answer.toStdString();
    EXPECT_EQ(statuses.first(), QStringLiteral("Stelle Verbindung zur Velmara-Webseite her..."));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Fehlerreports versandt.")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Verbindung beendet."));

    // A server error and an unreachable server both fail.
    s.ErrorReportServer = server.url(QStringLiteral("/status/500"));
    // A server answering with status 500 makes Post return false.
    EXPECT_FALSE(SendErrorReport::Post(s, QString(), QStringLiteral("t"), &answer));
    QTcpServer probe;
    // Port 0 asks the system for a free port; closing it again leaves a port where nothing
    // listens.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    s.ErrorReportServer = QStringLiteral("http://127.0.0.1:%1").arg(port);
    EXPECT_FALSE(SendErrorReport::Post(s, QString(), QStringLiteral("t"), &answer));
}
