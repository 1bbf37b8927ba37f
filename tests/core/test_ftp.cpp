/*
 * Tests FtpClient against a local FTP test server. It covers login, listing, refusal of malformed
 * paths, byte-exact transfers in passive and active mode, reading and rewriting meta tags over
 * FTP, folder handling, and servers started with fault options. FtpTest and FtpModes share one
 * server started per suite, and each test gets a freshly emptied /sub folder. FtpHostile cases
 * each start their own server with a short deadline, and the last test parses a canned listing
 * with no server at all. local() maps a remote path to the server's file on disk, so effects are
 * checked directly rather than through the client.
 */
#include "FtpTestServer.h"
#include "TestSupport.h"

#include "metatags/MetaTagsClassUnit.h"
#include "common/FtpClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace TestSupport;

namespace {

// The trailing slash is needed because fixture names are appended directly to this path.
const QString kFixtures = QStringLiteral(VELMARA_SOURCE_DIR "/tests/core/fixtures/metatags/");

using FtpServer = FtpTestServer;

// Shared by every FtpTest and FtpModes test; it stays null when the server fails to start, so
// SetUp fails each test with a message instead of dereferencing null.
std::unique_ptr<FtpServer> g_server;

class FtpTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_server = std::make_unique<FtpServer>();
        if (!g_server->start())
            g_server.reset();
    }
    static void TearDownTestSuite()
    {
        if (g_server)
            g_server->stop();
        g_server.reset();
    }
    // Emptying and recreating /sub keeps files left by earlier tests from changing counts such as
    // the two-entry listing below.
    void SetUp() override
    {
        ASSERT_TRUE(g_server) << "the FTP test server (python3-pyftpdlib) did not start";
        resetMsgBoxes();
        QDir(g_server->local(QStringLiteral("/sub"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(g_server->local(QStringLiteral("/sub"))));
    }
    // Only configures the client and does not connect; several tests call upload, download or
    // makeDirectory without connectToServer, expecting the client to connect on its own.
    void login(FtpClient &ftp, const QString &user = QStringLiteral("user"), bool passive = true)
    {
        ftp.setHost(QStringLiteral("127.0.0.1"), g_server->port());
        ftp.setUserName(user);
        ftp.setPassword(QStringLiteral("secret"));
        ftp.setPassive(passive);
        ftp.setTimeouts(5, 10);
    }
    QString local(const QString &remote) const { return g_server->local(remote); }
};

// Three items are created under /sub but exactly two are expected, so the name containing the
// control byte \x01 must be left out of the listing.
TEST_F(FtpTest, LoginListsAndRefusesBadNames)
{
    ASSERT_TRUE(writeAll(local("/sub/index.html"), "12345"));
    ASSERT_TRUE(QDir().mkpath(local("/sub/folder")));
    ASSERT_TRUE(writeAll(local("/sub/bad\x01name"), "x"));
    FtpClient ftp;
    login(ftp);
    ASSERT_TRUE(ftp.connectToServer()) << ftp.errorString().toStdString();
    EXPECT_TRUE(ftp.isConnected());
    EXPECT_EQ(ftp.loginFolder(), QStringLiteral("/"));

    QList<FtpEntry> entries;
    ASSERT_TRUE(ftp.list(QStringLiteral("/sub"), &entries)) << ftp.errorString().toStdString();
    ASSERT_EQ(entries.size(), 2);
    // Entries are sorted by name so the checks do not depend on the order the server lists them
    // in.
    std::sort(entries.begin(), entries.end(), [](const FtpEntry &a, const FtpEntry &b) { return a.name < b.name; });
    EXPECT_EQ(entries.at(0).name, QStringLiteral("folder"));
    EXPECT_EQ(entries.at(0).type, FtpEntry::Type::Directory);
    EXPECT_EQ(entries.at(1).name, QStringLiteral("index.html"));
    EXPECT_EQ(entries.at(1).type, FtpEntry::Type::File);
    EXPECT_EQ(entries.at(1).size, 5);

    // The relative path is resolved against the login folder "/".
    EXPECT_TRUE(ftp.folderExists(QStringLiteral("sub/folder")));
    EXPECT_FALSE(ftp.folderExists(QStringLiteral("/sub/none")));

    QByteArray data;
    // Parent references, dot segments, an embedded CR/LF command, a backslash, a doubled slash and
    // a trailing slash must each be refused by both download and upload.
    for (const QString &bad : {QStringLiteral("../etc/passwd"), QStringLiteral("/sub/../index.html"),
                               QStringLiteral("/sub/./index.html"), QStringLiteral("/sub/a\r\nDELE x"),
                               QStringLiteral("/sub\\index.html"), QStringLiteral("/sub//index.html"),
                               QStringLiteral("/sub/")}) {
        EXPECT_FALSE(ftp.download(bad, &data)) << bad.toStdString();
        EXPECT_FALSE(ftp.upload(bad, "x")) << bad.toStdString();
    }
    EXPECT_FALSE(ftp.makeDirectory(QStringLiteral("/sub/..")));
}

TEST_F(FtpTest, WrongPasswordReportsTheServersAnswer)
{
    FtpClient ftp;
    login(ftp);
    ftp.setPassword(QStringLiteral("wrong"));
    EXPECT_FALSE(ftp.connectToServer());
    EXPECT_FALSE(ftp.isConnected());
    // The error string begins with the server's 530 reply code rather than a generic text.
    EXPECT_TRUE(ftp.errorString().startsWith(QStringLiteral("530"))) << ftp.errorString().toStdString();
}

// The parameter is the passive flag; the name generator below turns true into "passive" and false
// into "active".
class FtpModes : public FtpTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FtpModes, TransfersBytesUnchanged)
{
    // The head holds CRLF, a lone LF, a NUL and high bytes, so any line-ending conversion or
    // truncation at NUL would change the data; sizeof - 1 drops only the terminator and keeps the
    // embedded NUL.
    static const char head[] = "line\r\nzero\0byte\xE4\xFF\n";
    QByteArray bytes(head, sizeof head - 1);
    bytes += QByteArray(200000, 'x');
    FtpClient ftp;
    login(ftp, QStringLiteral("user"), GetParam());
    ASSERT_TRUE(ftp.upload(QStringLiteral("/sub/blob.bin"), bytes)) << ftp.errorString().toStdString();
    EXPECT_EQ(readAll(local("/sub/blob.bin")), bytes);
    // Replacing, never appending.
    ASSERT_TRUE(ftp.upload(QStringLiteral("sub/blob.bin"), "short"));
    QByteArray back;
    ASSERT_TRUE(ftp.download(QStringLiteral("/sub/blob.bin"), &back));
    EXPECT_EQ(back, QByteArray("short"));
    // The failed download must leave back empty even though it held "short", and it must set an
    // error.
    EXPECT_FALSE(ftp.download(QStringLiteral("/sub/missing.bin"), &back));
    EXPECT_TRUE(back.isEmpty());
    EXPECT_FALSE(ftp.errorString().isEmpty());
    // The connection survives the failure.
    ASSERT_TRUE(ftp.download(QStringLiteral("/sub/blob.bin"), &back)) << ftp.errorString().toStdString();
}

TEST_P(FtpModes, ReadsAndRewritesHeads)
{
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("keywords.html"), local("/sub/keywords.html")));
    ASSERT_TRUE(QFile::copy(kFixtures + QStringLiteral("no_head.html"), local("/sub/no_head.html")));
    // Tags are added in this order, so Tags[2] is description and Tags[3] is keywords in the
    // indexes used below.
    TMetaTagsClass cat{QString()};
    for (const char *name : {"content-language", "DC.Description", "description", "keywords", "refresh", "robots"}) {
        TMetaTagEntry e;
        e.Name = QString::fromLatin1(name);
        // Only content-language and refresh are http-equiv tags; the rest are name tags.
        e.HttpEquiv = e.Name == QLatin1String("content-language") || e.Name == QLatin1String("refresh");
        cat.Add(e);
    }
    FtpClient ftp;
    login(ftp, QStringLiteral("user"), GetParam());
    ASSERT_TRUE(ftp.connectToServer());
    TMetaFileList files{TMetaFile{QStringLiteral("/sub/keywords.html")}, TMetaFile{QStringLiteral("/sub/no_head.html")}};
    // With two files the result is an empty string; the single-file read at the end returns the
    // page title instead.
    EXPECT_EQ(cat.ReadFilesFtp(files, ftp), QString());
    EXPECT_EQ(cat.ValueOf(QStringLiteral("keywords"), files.at(0).Tags), QStringLiteral("a, b"));
    EXPECT_EQ(cat.ValueOf(QStringLiteral("robots"), files.at(0).Tags), QStringLiteral("index, follow"));
    files[0].Tags[3].Content = QStringLiteral("x, y");
    files[1].Tags[2].Content = QStringLiteral("D");
    files[1].Tags[3].Content = QStringLiteral("K");
    EXPECT_TRUE(cat.WriteFilesFtp(files, ftp));
    // The rewritten files must match the expected fixtures byte for byte, including the file that
    // had no head.
    EXPECT_EQ(readAll(local("/sub/keywords.html")), readAll(kFixtures + QStringLiteral("keywords.expected")));
    EXPECT_EQ(readAll(local("/sub/no_head.html")), readAll(kFixtures + QStringLiteral("no_head.expected")));
    // No backup is made on the server.
    EXPECT_FALSE(QFileInfo::exists(local("/sub/keywords.bak")));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());

    // A single file gives its title.
    TMetaFileList one{TMetaFile{QStringLiteral("/sub/keywords.html")}};
    EXPECT_EQ(cat.ReadFilesFtp(one, ftp), QStringLiteral("Test"));
}

// The generator names the instances by transfer mode instead of by index.
INSTANTIATE_TEST_SUITE_P(Ftp, FtpModes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "passive" : "active");
                         });

// Covers three failure paths: a read failure, a write refused by the server, and a download that
// fails in the middle of a write run.
TEST_F(FtpTest, TransferFailuresAreReported)
{
    TMetaTagsClass cat{QString()};
    TMetaTagEntry robots;
    robots.Name = QStringLiteral("robots");
    cat.Add(robots);
    for (const char *n : {"/sub/1.html", "/sub/2.html"})
        ASSERT_TRUE(writeAll(local(n), "<head></head>"));

    FtpClient ftp;
    login(ftp);
    TMetaFileList files{TMetaFile{QStringLiteral("/sub/missing.html")}, TMetaFile{QStringLiteral("/sub/1.html")}};
    cat.ReadFilesFtp(files, ftp);
    // Only the missing file produces a message box and ReadFailed, and reading continues with
    // 1.html.
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(msgBoxes().shown.first().text, QStringLiteral("Kann Datei /sub/missing.html nicht zum Lesen öffnen!"));
    EXPECT_TRUE(files.at(0).ReadFailed);
    EXPECT_FALSE(files.at(1).ReadFailed);

    // A read-only account: every upload fails, is reported, and the run goes on.
    resetMsgBoxes();
    FtpClient reader;
    // The reader account has no write access; with it WriteFilesFtp still returns true, shows one
    // box per file and leaves 1.html unchanged.
    login(reader, QStringLiteral("reader"));
    TMetaTagList tags = cat.EmptyTagList();
    tags[0].Content = QStringLiteral("all");
    TMetaFileList both{TMetaFile{QStringLiteral("/sub/1.html"), tags}, TMetaFile{QStringLiteral("/sub/2.html"), tags}};
    EXPECT_TRUE(cat.WriteFilesFtp(both, reader));
    ASSERT_EQ(msgBoxes().shown.size(), 2);
    EXPECT_EQ(msgBoxes().shown.at(0).text, QStringLiteral("Kann Datei /sub/1.html nicht ändern!"));
    EXPECT_EQ(msgBoxes().shown.at(1).text, QStringLiteral("Kann Datei /sub/2.html nicht ändern!"));
    EXPECT_EQ(readAll(local("/sub/1.html")), QByteArray("<head></head>"));

    // A file that cannot be downloaded ends the run; the files before it stay written.
    resetMsgBoxes();
    // The missing middle file makes WriteFilesFtp return false without a message box. 1.html has
    // already been written with the robots tag inserted after <head> and a CRLF, and 2.html is
    // never touched.
    TMetaFileList run{TMetaFile{QStringLiteral("/sub/1.html"), tags}, TMetaFile{QStringLiteral("/sub/gone.html"), tags},
                      TMetaFile{QStringLiteral("/sub/2.html"), tags}};
    EXPECT_FALSE(cat.WriteFilesFtp(run, ftp));
    EXPECT_EQ(readAll(local("/sub/1.html")), QByteArray("<head>\r\n<meta name=\"robots\" content=\"all\"></head>"));
    EXPECT_EQ(readAll(local("/sub/2.html")), QByteArray("<head></head>"));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

// Creation works with absolute and relative paths; a non-empty folder cannot be removed until its
// subfolder is removed first.
TEST_F(FtpTest, MakesAndRemovesFolders)
{
    FtpClient ftp;
    login(ftp);
    ASSERT_TRUE(ftp.makeDirectory(QStringLiteral("/sub/neu"))) << ftp.errorString().toStdString();
    EXPECT_TRUE(QFileInfo(local("/sub/neu")).isDir());
    ASSERT_TRUE(ftp.makeDirectory(QStringLiteral("sub/neu/tiefer")));
    EXPECT_TRUE(QFileInfo(local("/sub/neu/tiefer")).isDir());
    EXPECT_FALSE(ftp.removeDirectory(QStringLiteral("/sub/neu")));
    EXPECT_TRUE(ftp.removeDirectory(QStringLiteral("/sub/neu/tiefer")));
    EXPECT_TRUE(ftp.removeDirectory(QStringLiteral("/sub/neu")));
    EXPECT_FALSE(QFileInfo::exists(local("/sub/neu")));
}

// ---------------------------------------------------------------- misbehaving servers

enum class FtpAction
{
    Connect,
    Download,
    List
};

// One row per hostile scenario: the server fault options, what to serve, the client action, and
// the expected error prefix.
struct HostileCase
{
    // Becomes the test instance name through the generator in the instantiation.
    const char *label;
    QStringList faults; // of tests/servers/ftp_server.py
    qsizetype fileBytes; // the size of /big served; -1: none
    int listingLines; // LIST answers with this many lines; 0: the real listing
    FtpAction action;
    const char *error; // how errorString() starts; empty: success
};

class FtpHostile : public ::testing::TestWithParam<HostileCase>
{
};

// Timeouts of 2 and a 3-second deadline, with a 15-second bound on elapsed time, require every
// case to end rather than hang.
TEST_P(FtpHostile, EndsInTimeWithAClearReason)
{
    const HostileCase &p = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList faults = p.faults;
    // A positive line count writes a fake listing file and passes its path to the server with
    // --listing.
    if (p.listingLines > 0) {
        QByteArray listing;
        for (int i = 0; i < p.listingLines; ++i)
            listing += "-rw-r--r--   1 web  web      1 Jan  3 12:00 f" + QByteArray::number(i) + ".html\r\n";
        ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("listing")), listing));
        faults << QStringLiteral("--listing") << dir.filePath(QStringLiteral("listing"));
    }
    FtpServer server;
    ASSERT_TRUE(server.start(faults));
    // -1 means no /big file exists; the silent download case never gets far enough to need one.
    if (p.fileBytes >= 0)
        ASSERT_TRUE(writeAll(server.local(QStringLiteral("/big")), QByteArray(p.fileBytes, 'x')));

    FtpClient ftp;
    ftp.setHost(QStringLiteral("127.0.0.1"), server.port());
    ftp.setUserName(QStringLiteral("user"));
    ftp.setPassword(QStringLiteral("secret"));
    ftp.setTimeouts(2, 2);
    ftp.setDeadline(3);
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    QByteArray data;
    QList<FtpEntry> entries;
    switch (p.action) {
    case FtpAction::Connect:
        ok = ftp.connectToServer();
        break;
    case FtpAction::Download:
        ok = ftp.download(QStringLiteral("/big"), &data);
        break;
    case FtpAction::List:
        ok = ftp.list(QStringLiteral("/"), &entries);
        break;
    }
    EXPECT_LT(clock.elapsed(), 15000);
    // An empty error text means the case expects success.
    if (*p.error == 0) {
        EXPECT_TRUE(ok) << ftp.errorString().toStdString();
        // fileBytes of -1 maps to an expected empty download.
        EXPECT_EQ(data.size(), p.fileBytes > 0 ? p.fileBytes : 0);
        EXPECT_EQ(entries.size(), p.action == FtpAction::List ? p.listingLines : 0);
    } else {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(ftp.errorString().startsWith(QString::fromUtf8(p.error)))
            << ftp.errorString().toStdString();
        // On failure nothing partial may reach the caller's buffers.
        EXPECT_TRUE(data.isEmpty());
        EXPECT_TRUE(entries.isEmpty());
    }
}

// Each cap is tested at its limit, where it succeeds, and one past it, where it fails with the
// cap's message. The trickle case sends slowly enough to exceed the 3-second deadline.
INSTANTIATE_TEST_SUITE_P(Ftp, FtpHostile,
    ::testing::Values(HostileCase { "greets_then_silent", { QStringLiteral("--silent") }, -1, 0,
                          FtpAction::Connect, "FTP-Server antwortet nicht" },
        HostileCase { "silent_on_download", { QStringLiteral("--silent") }, -1, 0, FtpAction::Download,
            "FTP-Server antwortet nicht" },
        HostileCase { "trickles_past_the_deadline", { QStringLiteral("--trickle"), QStringLiteral("4") }, 200,
            0, FtpAction::Download, "Die FTP-Übertragung dauerte länger als 3 Sekunden" },
        HostileCase { "file_at_the_cap", {}, FtpClient::kMaxFileBytes, 0, FtpAction::Download, "" },
        HostileCase { "file_over_the_cap", {}, FtpClient::kMaxFileBytes + 1, 0, FtpAction::Download,
            "Die Datei ist größer als 4 MB" },
        HostileCase { "listing_at_the_cap", {}, -1, FtpClient::kMaxListingEntries, FtpAction::List, "" },
        HostileCase { "listing_over_the_cap", {}, -1, FtpClient::kMaxListingEntries + 1, FtpAction::List,
            "Das Verzeichnis enthält mehr als 20000 Einträge" },
        HostileCase { "listing_over_the_byte_cap", {}, -1, 80000, FtpAction::List,
            "Die Verzeichnisliste ist größer als 4 MB" }),
    [](const ::testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.label); });

// parseListing is static and runs without a server. Of eight input lines five entries remain: the
// "total" header, the ".." entry and the unrecognised line are dropped. The input's order is kept.
TEST(FtpListing, ParsesUnixAndDosLines)
{
    const QByteArray listing = "total 12\r\n"
                               "drwxr-xr-x   2 web  web      4096 Jan  3 12:00 images\r\n"
                               "-rw-r--r--   1 web  web      1234 Dec 24  2019 my page.html\r\n"
                               "lrwxrwxrwx   1 web           7 Feb 29 08:15 home -> htdocs\r\n"
                               "-rw-r--r--   1 web  web         1 Jan  3 12:00 ..\r\n"
                               "12-24-19  09:30AM       <DIR>          Bilder\r\n"
                               "12-24-19  09:31PM                 2048 index.htm\r\n"
                               "something else\r\n";
    const QList<FtpEntry> e = FtpClient::parseListing(listing);
    ASSERT_EQ(e.size(), 5);
    EXPECT_EQ(e.at(0).name, QStringLiteral("images"));
    EXPECT_EQ(e.at(0).type, FtpEntry::Type::Directory);
    EXPECT_EQ(e.at(1).name, QStringLiteral("my page.html"));
    EXPECT_EQ(e.at(1).size, 1234);
    // The symlink line has a single owner column, and its name is taken from before " -> ".
    EXPECT_EQ(e.at(2).name, QStringLiteral("home"));
    EXPECT_EQ(e.at(2).type, FtpEntry::Type::SymbolicLink);
    // DOS-style lines mark folders with <DIR> and give a plain byte count for files.
    EXPECT_EQ(e.at(3).name, QStringLiteral("Bilder"));
    EXPECT_EQ(e.at(3).type, FtpEntry::Type::Directory);
    EXPECT_EQ(e.at(4).name, QStringLiteral("index.htm"));
    EXPECT_EQ(e.at(4).size, 2048);
}

} // namespace
