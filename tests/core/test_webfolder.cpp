/*
 * Tests the WebFolder helpers and WebFolderModel: local listing of HTML files and subfolders,
 * joining of folder paths, splitting of the server text, filtering of FTP listings, the folder
 * tree model, and folder scans against a live FTP server. The local tests build a QTemporaryDir,
 * call the static helpers and compare the results in full, so order matters as well as content.
 * The FTP fixture starts one server, fills its root once in SetUpTestSuite, and each parameterized
 * test connects with settings built from that server and the passive/active parameter.
 */
#include "FtpTestServer.h"
#include "TestSupport.h"

#include "projects/ProjectSettings.h"
#include "projects/WebFolder.h"
#include "projects/WebFolderModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace TestSupport;

namespace {

// Extension list shared by most tests: leading dots and lower case, so the upper-case file names
// below prove that matching ignores case.
const QStringList kHtmlExts { QStringLiteral(".htm"), QStringLiteral(".html"), QStringLiteral(".shtm"),
    QStringLiteral(".shtml") };

// ASSERT_TRUE inside a void helper returns only from touch, so a failed write is recorded as a
// failure but the calling test keeps running.
void touch(const QString &path) { ASSERT_TRUE(writeAll(path, "x")) << path.toStdString(); }

// Reads column 0 of each child row in model order, so a comparison against it checks the sort
// order as well as the names.
QStringList rowTexts(const WebFolderModel &model, const QModelIndex &parent)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r)
        out << model.index(r, 0, parent).data().toString();
    return out;
}

} // namespace

TEST(WebFolderLocal, ListsEveryHtmlFileOnceSortedAndNothingBelow)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    // Covers upper-case extensions, a hidden file, a name where the extension is not the last
    // suffix, and non-HTML files.
    for (const char *name : { "index.htm", "Zeta.HTML", "about.html", "b.shtml", "notes.txt", "style.css",
             "page.htm.bak", ".hidden.htm" })
        touch(d + QLatin1String(name));
    ASSERT_TRUE(QDir().mkpath(d + "sub"));
    // Its name ends in .htm, so the listing must go by the entry's type and not only by its name.
    ASSERT_TRUE(QDir().mkpath(d + "folder.htm")); // a folder is never a file
    touch(d + "sub/inner.htm");

    // Two extensions that match the same file list it once.
    const QStringList exts { QStringLiteral(".htm"), QStringLiteral(".html"), QStringLiteral(".HTM"),
        QStringLiteral("html"), QStringLiteral(".shtml") };
    // The option list mixes case, drops a dot on one entry and repeats a match, yet each file
    // comes back once.
    const QStringList files = WebFolder::ListHtmlFiles(dir.path(), exts);
    // The order is case-insensitive ("index" before "Zeta"), the dot file is kept, and the folder
    // given without a trailing slash still yields paths joined by one slash.
    const QStringList expected { d + ".hidden.htm", d + "about.html", d + "b.shtml", d + "index.htm",
        d + "Zeta.HTML" };
    EXPECT_EQ(files, expected);

    // The list form empties the list it is given.
    QStringList list { QStringLiteral("stale") };
    // Only direct children of the given folder are listed, which is why sub/inner.htm never showed
    // up in the first call.
    WebFolder::ListHtmlFiles(d + "sub", kHtmlExts, list);
    EXPECT_EQ(list, QStringList { d + "sub/inner.htm" });

    // A blank entry of the options does not make every file an HTML file.
    EXPECT_EQ(
        WebFolder::ListHtmlFiles(d, { QString(), QStringLiteral(".txt") }), QStringList { d + "notes.txt" });
    // An empty option list matches nothing rather than everything.
    EXPECT_TRUE(WebFolder::ListHtmlFiles(d, {}).isEmpty());
    // A folder that cannot be read gives nothing, without a fuss.
    EXPECT_TRUE(WebFolder::ListHtmlFiles(d + "missing", kHtmlExts).isEmpty());
    // The subfolder listing treats a missing folder the same way and returns an empty list.
    EXPECT_TRUE(WebFolder::localSubfolders(d + "missing").isEmpty());
}

TEST(WebFolderLocal, SubfoldersSortedWithoutDotFoldersOrFiles)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    // fromUtf8 keeps the umlaut as a real Unicode character, so the test checks that non-ASCII
    // names survive and sort.
    for (const char *name : { "images", "Blog", ".git", "archiv", "Zubehör" })
        ASSERT_TRUE(QDir().mkpath(d + QString::fromUtf8(name)));
    touch(d + "index.htm");
    // Dot folders and plain files are left out, and the sort ignores case ("archiv" before
    // "Blog").
    EXPECT_EQ(WebFolder::localSubfolders(dir.path()),
        (QStringList { "archiv", "Blog", "images", QString::fromUtf8("Zubehör") }));

    // Only subfolders are requested here; the Read flags report which parts were actually read,
    // and the unrequested file list stays empty.
    WebFolder::TFolderScan scan = WebFolder::scanLocal(dir.path(), true, false, kHtmlExts);
    EXPECT_TRUE(scan.subfoldersRead);
    EXPECT_FALSE(scan.filesRead);
    EXPECT_EQ(scan.subfolders.size(), 4);
    EXPECT_TRUE(scan.files.isEmpty());
}

TEST(WebFolderLocal, ProgressIsReportedAndCancelStops)
{
    QTemporaryDir dir;
    // 1200 files are enough to make the listing report progress several times before it ends.
    for (int i = 0; i < 1200; ++i)
        touch(dir.path() + QStringLiteral("/f%1.htm").arg(i));
    qint64 last = 0;
    int calls = 0;
    // The callback gets a running count that must never go down and must end at the full count of
    // 1200.
    const QStringList all = WebFolder::ListHtmlFiles(dir.path(), kHtmlExts, [&](qint64 n) {
        EXPECT_GE(n, last);
        last = n;
        ++calls;
    });
    EXPECT_EQ(all.size(), 1200);
    EXPECT_EQ(last, 1200);
    EXPECT_GE(calls, 3);

    // The flag is already set when the call starts, so the listing stops early; the empty braces
    // pass no progress callback.
    std::atomic_bool cancel { true };
    EXPECT_LT(WebFolder::ListHtmlFiles(dir.path(), kHtmlExts, {}, &cancel).size(), 1200);
}

TEST(WebFolderPaths, FoldersAreJoinedWithOneSeparator)
{
    struct Case
    {
        const char *web;
        const char *rel;
        const char *ftp;
    };
    // ftpFolder trims trailing separators of the web folder, adds exactly one slash, turns an
    // empty web folder into "/", and leaves a relative web folder relative; e.g. "/htdocs//" plus
    // "a/" gives "/htdocs/a/".
    const Case cases[] = {
        { "/htdocs", "", "/htdocs/" },
        { "/htdocs/", "a/b", "/htdocs/a/b/" },
        { "/htdocs//", "a/", "/htdocs/a/" },
        { "htdocs", "a", "htdocs/a/" },
        { "/", "", "/" },
        { "/", "a", "/a/" },
        { "", "", "/" },
        { "", "a", "/a/" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WebFolder::ftpFolder(QString::fromUtf8(c.web), QString::fromUtf8(c.rel)),
            QString::fromUtf8(c.ftp))
            << c.web << " + " << c.rel;
    }

    // localFolder ends without a slash when a relative part is given, with one when it is empty,
    // and treats an empty base as the root.
    EXPECT_EQ(WebFolder::localFolder(QStringLiteral("/srv/site/"), QStringLiteral("a/b")),
        QStringLiteral("/srv/site/a/b"));
    EXPECT_EQ(WebFolder::localFolder(QStringLiteral("/srv/site"), QString()), QStringLiteral("/srv/site/"));
    EXPECT_EQ(WebFolder::localFolder(QString(), QStringLiteral("a")), QStringLiteral("/a"));

    // A relative FTP folder is placed below the login folder, an absolute one replaces it, and an
    // empty login folder counts as "/".
    EXPECT_EQ(WebFolder::ftpAbsoluteFolder(QStringLiteral("/home/web"), QStringLiteral("htdocs/a/")),
        QStringLiteral("/home/web/htdocs/a/"));
    EXPECT_EQ(WebFolder::ftpAbsoluteFolder(QStringLiteral("/home/web/"), QStringLiteral("/abs")),
        QStringLiteral("/abs/"));
    EXPECT_EQ(WebFolder::ftpAbsoluteFolder(QString(), QStringLiteral("a")), QStringLiteral("/a/"));
}

TEST(WebFolderPaths, ServerTextGivesHostAndPort)
{
    struct Case
    {
        const char *server;
        const char *host;
        int port;
    };
    // The port falls back to 21 when missing, not a number, or above 65535; brackets around an
    // IPv6 host are removed, and a bare IPv6 address is not split at its last colon.
    const Case cases[] = {
        { "ftp.example.org", "ftp.example.org", 21 }, { " ftp.example.org ", "ftp.example.org", 21 },
        { "ftp.example.org:2121", "ftp.example.org", 2121 }, { "ftp.example.org:x", "ftp.example.org", 21 },
        { "ftp.example.org:70000", "ftp.example.org", 21 }, { "[::1]:2121", "::1", 2121 },
        { "[::1]", "::1", 21 }, { "::1", "::1", 21 }, // a bare v6 address has no port
    };
    for (const Case &c : cases) {
        QString host;
        // Starting from 0 proves that the default of 21 is written by the call and not left over.
        int port = 0;
        WebFolder::splitFtpServer(QString::fromUtf8(c.server), &host, &port);
        EXPECT_EQ(host, QString::fromUtf8(c.host)) << c.server;
        EXPECT_EQ(port, c.port) << c.server;
    }
}

TEST(WebFolderPaths, RemoteListingKeepsOnlyAcceptableNames)
{
    // A server can put anything into its listing, even lines of its own
    // inside a file name.
    const QByteArray listing = "drwxr-xr-x   2 web web 4096 Jan  3 12:00 images\r\n"
                               "drwxr-xr-x   2 web web 4096 Jan  3 12:00 Blog\r\n"
                               "drwxr-xr-x   2 web web 4096 Jan  3 12:00 images\r\n"
                               "drwxr-xr-x   2 web web 4096 Jan  3 12:00 .\r\n"
                               "drwxr-xr-x   2 web web 4096 Jan  3 12:00 ..\r\n"
                               "drwxr-xr-x   2 web web 4096 Jan  3 12:00 a\\b\r\n"
                               "drwxr-xr-x   2 web web 4096 Jan  3 12:00 tab\there\r\n"
                               "-rw-r--r--   1 web web   10 Jan  3 12:00 index.HTM\r\n"
                               "-rw-r--r--   1 web web   10 Jan  3 12:00 about.html\r\n"
                               "-rw-r--r--   1 web web   10 Jan  3 12:00 about.html\r\n"
                               "-rw-r--r--   1 web web   10 Jan  3 12:00 notes.txt\r\n"
                               "-rw-r--r--   1 web web   10 Jan  3 12:00 htm\r\n"
                               "-rw-r--r--   1 web web   10 Jan  3 12:00 ..\r\n"
                               "-rw-r--r--   1 web web   10 Jan  3 12:00 evil\x01.htm\r\n"
                               "lrwxrwxrwx   1 web web   10 Jan  3 12:00 link.htm -> index.HTM\r\n";
    // The lines follow the Unix ls layout that parseListing reads.
    const QList<FtpEntry> entries = FtpClient::parseListing(listing);
    // Expected results: duplicates, "." and "..", names with a backslash, tab or control
    // character, the symlink, a name that is only "htm", and non-HTML files are all dropped, and
    // the rest is sorted ignoring case.
    EXPECT_EQ(WebFolder::ftpSubfolders(entries), (QStringList { "Blog", "images" }));
    // The folder is given without a trailing slash and the names are joined to it with one slash.
    EXPECT_EQ(WebFolder::ftpHtmlFiles(QStringLiteral("/htdocs"), entries, kHtmlExts),
        (QStringList { "/htdocs/about.html", "/htdocs/index.HTM" }));

    // Entries that a parser let through are refused here as well.
    QList<FtpEntry> raw;
    // These entries are built directly, so the filters in ftpHtmlFiles and ftpSubfolders are
    // tested without any help from the parser.
    for (const char *name : { "..", ".", "a/b", "a\\b", "x\ny.htm", "ok.htm" })
        raw.append({ QString::fromUtf8(name), FtpEntry::Type::File, 1 });
    raw.append({ QStringLiteral(".."), FtpEntry::Type::Directory, 0 });
    raw.append({ QStringLiteral("c/d"), FtpEntry::Type::Directory, 0 });
    // With "/" as the folder, the path has a single leading slash.
    EXPECT_EQ(WebFolder::ftpHtmlFiles(QStringLiteral("/"), raw, kHtmlExts), QStringList { "/ok.htm" });
    EXPECT_TRUE(WebFolder::ftpSubfolders(raw).isEmpty());
}

TEST(WebFolderModelTest, TreeOfProjectAndFolders)
{
    WebFolderModel model;
    EXPECT_EQ(model.rowCount(), 0);
    // setProject makes a single top row carrying the project name, with one child row that shows
    // the local folder.
    model.setProject(QStringLiteral("Meine Seite"), QStringLiteral("/srv/site/"));
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.rootIndex();
    const QModelIndex folder = model.folderIndex();
    EXPECT_EQ(root.data().toString(), QStringLiteral("Meine Seite"));
    EXPECT_EQ(folder.data().toString(), QStringLiteral("/srv/site/"));
    EXPECT_EQ(folder.parent(), root);
    EXPECT_TRUE(model.isRoot(root));
    EXPECT_FALSE(model.isRoot(folder));
    // Image index 0 marks the project row and 1 marks every folder row, including deeper ones.
    EXPECT_EQ(root.data(WebFolderModel::ImageIndexRole).toInt(), 0);
    EXPECT_EQ(folder.data(WebFolderModel::ImageIndexRole).toInt(), 1);
    // Children count as loaded only after setSubfolders has been called for that row.
    EXPECT_FALSE(model.childrenLoaded(folder));
    EXPECT_FALSE(model.flags(folder) & Qt::ItemIsEditable);

    // Duplicates are dropped and the names are sorted ignoring case.
    model.setSubfolders(folder, { "images", "Blog", "archiv", "images" });
    EXPECT_TRUE(model.childrenLoaded(folder));
    EXPECT_EQ(rowTexts(model, folder), (QStringList { "archiv", "Blog", "images" }));
    // Paths are the names below the folder row; the project and folder rows themselves have an
    // empty path.
    const QModelIndex blog = model.indexForPath({ "Blog" });
    ASSERT_TRUE(blog.isValid());
    model.setSubfolders(blog, { "2024", "2023" });
    const QModelIndex y2024 = model.indexForPath({ "Blog", "2024" });
    EXPECT_EQ(model.pathNames(y2024), (QStringList { "Blog", "2024" }));
    EXPECT_EQ(y2024.data(WebFolderModel::ImageIndexRole).toInt(), 1);
    EXPECT_TRUE(model.pathNames(folder).isEmpty());
    EXPECT_TRUE(model.pathNames(root).isEmpty());
    EXPECT_FALSE(model.indexForPath({ "Blog", "nope" }).isValid());
    // loadedPaths holds one path for each row that has received subfolders, with the folder row as
    // the empty path.
    EXPECT_EQ(model.loadedPaths(), (QList<QStringList> { {}, { "Blog" } }));

    // Reading the folder again brings the tree in step: no twins, the kept
    // folders keep what was read below them, the gone ones go.
    model.setSubfolders(folder, { "Blog", "neu", "Blog" });
    EXPECT_EQ(rowTexts(model, folder), (QStringList { "Blog", "neu" }));
    // The kept Blog row still has the children read earlier, sorted even though they were given as
    // 2024, 2023.
    EXPECT_EQ(rowTexts(model, model.indexForPath({ "Blog" })), (QStringList { "2023", "2024" }));
    EXPECT_FALSE(model.indexForPath({ "images" }).isValid());

    // The root takes no subfolders.
    model.setSubfolders(root, { "x" });
    // The root still has only its one folder row, so the call was ignored.
    EXPECT_EQ(model.rowCount(root), 1);

    // clear removes the project rows and forgets the loaded paths, so folderIndex becomes invalid.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.folderIndex().isValid());
    EXPECT_TRUE(model.loadedPaths().isEmpty());
}

// ---------------------------------------------------------------------------
// Against a real FTP server

class WebFolderFtp : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite; if the server cannot start, the pointer is reset so that SetUp
        // reports a clear failure for each test instead of dereferencing null.
        s_server = std::make_unique<FtpTestServer>();
        if (!s_server->start()) {
            s_server.reset();
            return;
        }
        const QString r = s_server->root();
        QDir().mkpath(r + "/htdocs/images");
        QDir().mkpath(r + "/htdocs/Blog");
        writeAll(r + "/htdocs/index.htm", "x");
        writeAll(r + "/htdocs/about.HTML", "x");
        writeAll(r + "/htdocs/readme.txt", "x");
        writeAll(r + "/htdocs/images/logo.htm", "x");
        // Names the server lists as they are, and that must not come through.
        writeAll(r + "/htdocs/tab\tname.htm", "x");
        writeAll(r + "/htdocs/back\\slash.htm", "x");
        // The newline makes the server's listing show a second line that looks like an entry named
        // "..", once as a file and once as a folder; scans must not report either.
        writeAll(r + "/htdocs/x\n-rw-r--r--   1 web web 1 Jan  3 12:00 ..", "x");
        writeAll(r + "/htdocs/y\ndrwxr-xr-x   2 web web 4096 Jan  3 12:00 ..", "x");
    }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override
    {
        // Each FTP test fails here with a message when SetUpTestSuite could not start the server.
        ASSERT_TRUE(s_server) << "the FTP test server (python3-pyftpdlib) did not start";
    }

    // The server text comes from the test server; the test checks that configureFtp takes the port
    // from it, and Passive follows the test parameter.
    TFTPSettings settings(const QString &password = QStringLiteral("secret")) const
    {
        TFTPSettings s;
        s.Server = s_server->server();
        s.UserName = QStringLiteral("reader");
        s.Password = password;
        s.Passive = GetParam();
        return s;
    }

    static std::unique_ptr<FtpTestServer> s_server;
};

std::unique_ptr<FtpTestServer> WebFolderFtp::s_server;

TEST_P(WebFolderFtp, ReadsSubfoldersAndHtmlFiles)
{
    FtpClient ftp;
    WebFolder::configureFtp(ftp, settings());
    EXPECT_EQ(ftp.port(), s_server->port());
    EXPECT_EQ(ftp.passive(), GetParam());
    // Short timeouts, so a server that stops answering makes the test fail instead of hang.
    ftp.setTimeouts(5, 10);

    // A relative folder with an empty relative part becomes "htdocs/", which is resolved below the
    // login folder.
    const QString folder = WebFolder::ftpFolder(QStringLiteral("htdocs"), QString());
    WebFolder::TFolderScan scan = WebFolder::scanFtp(ftp, folder, true, true, kHtmlExts);
    ASSERT_EQ(scan.failure, WebFolder::TFolderScan::Failure::None) << scan.error.toStdString();
    // The connection stays open after a scan, so the scans below reuse the same client.
    EXPECT_TRUE(ftp.isConnected());
    EXPECT_EQ(scan.subfolders, (QStringList { "Blog", "images" }));
    // The relative web folder lies below the login folder; paths come back absolute.
    EXPECT_EQ(scan.files, (QStringList { "/htdocs/about.HTML", "/htdocs/index.htm" }));

    // Files only: the subfolder part is reported as not read.
    scan = WebFolder::scanFtp(ftp, WebFolder::ftpFolder(QStringLiteral("/htdocs/"), QStringLiteral("images")),
        false, true, kHtmlExts);
    EXPECT_FALSE(scan.subfoldersRead);
    EXPECT_EQ(scan.files, QStringList { "/htdocs/images/logo.htm" });

    // The error text starts with the client's German message, followed by the server's 550 reply,
    // and neither part counts as read.
    scan = WebFolder::scanFtp(ftp, QStringLiteral("/htdocs/missing/"), true, true, kHtmlExts);
    EXPECT_EQ(scan.failure, WebFolder::TFolderScan::Failure::ChangeDir);
    EXPECT_TRUE(scan.error.startsWith(QStringLiteral("Fehler beim Wechsel des FTP-Verzeichnisses: 550")))
        << scan.error.toStdString();
    EXPECT_FALSE(scan.subfoldersRead);
    EXPECT_FALSE(scan.filesRead);
    // A path that tries to leave the folder is refused before it reaches the server.
    scan = WebFolder::scanFtp(ftp, QStringLiteral("/htdocs/../"), true, true, kHtmlExts);
    EXPECT_EQ(scan.failure, WebFolder::TFolderScan::Failure::ChangeDir);
}

// A rejected login gives a Connect failure whose text carries the server's 530 reply, and the
// client is not left connected.
TEST_P(WebFolderFtp, WrongPasswordGivesTheServersReply)
{
    FtpClient ftp;
    WebFolder::configureFtp(ftp, settings(QStringLiteral("wrong")));
    ftp.setTimeouts(5, 10);
    const WebFolder::TFolderScan scan
        = WebFolder::scanFtp(ftp, QStringLiteral("/htdocs/"), true, true, kHtmlExts);
    EXPECT_EQ(scan.failure, WebFolder::TFolderScan::Failure::Connect);
    EXPECT_TRUE(
        scan.error.startsWith(QStringLiteral("Fehler beim Verbinden mit dem FTP-Server. \n\nFehler: 530")))
        << scan.error.toStdString();
    EXPECT_FALSE(ftp.isConnected());
}

// Runs every WebFolderFtp test twice, named Passive and Active after the parameter.
INSTANTIATE_TEST_SUITE_P(
    Transfer, WebFolderFtp, ::testing::Values(true, false), [](const ::testing::TestParamInfo<bool> &info) {
        return info.param ? std::string("Passive") : std::string("Active");
    });
