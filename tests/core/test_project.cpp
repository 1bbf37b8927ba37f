/*
 * Checks the binary project file format and the code built on it: saving, loading, header reads,
 * showing projects in a tree, engine-state handling and URL rules. goldenFile writes a reference
 * file field by field with ByteWriter and records the offsets of the fields the tests patch.
 * goldenRecord builds the matching TProjectSettings by hand, without the reader. The save and load
 * tests compare the two in both directions. expectMatchesGolden accepts a saved file only if it
 * matches byte for byte except for the two passwords, which must be stored protected. The
 * ProjectFileTest fixture gives each test a fresh temporary directory and TProject, and clears the
 * recorded message boxes first.
 */
#include "TestSupport.h"

#include "common/ByteStream.h"
#include "common/Cp1252.h"
#include "common/ProtectedText.h"
#include "engines/ProjectEngineState.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectUrls.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

using namespace TestSupport;

namespace {

// ---------------------------------------------------------------------------
// A project file assembled field by field, as the format lays it out.

QByteArray fixed(const QByteArray &text, int size)
{
    // Keeps at most size - 1 bytes and pads with zeros to exactly size bytes, so every field ends
    // in at least one zero byte. For example, "Kurz" in a 513-byte field becomes 4 bytes plus 509
    // zeros. A 299-byte text in a 300-byte field keeps all its bytes plus one zero.
    QByteArray f = text.left(size - 1);
    f.append(size - f.size(), '\0');
    return f;
}

QByteArray cp(const char *utf8)
{
    // Converts the UTF-8 literal into the single-byte CP1252 form the file stores, so "ü" and "ö"
    // take one byte each, as the reader expects.
    return Cp1252::fromUnicode(QString::fromUtf8(utf8));
}

void counted(ByteWriter &w, const QByteArray &text)
{
    // A counted text is a 32-bit length followed by the raw bytes, with no terminator. The
    // hostile-input tests overwrite exactly this length field.
    w.i32(qint32(text.size()));
    w.bytes(text);
}

// The parts of the golden file that tests vary. The defaults give the standard file: two URLs, FTP
// folder location and plain passwords.
struct GoldenOptions
{
    QByteArray accountPassword = "konto pw";
    QByteArray ftpPassword = "ftp pw";
    QByteArray webFolder = "/srv/site/";
    quint8 folderLocation = flFtp;
    QList<QByteArray> urls = {"http://www.example.de/", "http://www.example.de/shop.htm"};
};

struct Golden
{
    QByteArray bytes;
    qsizetype accountPasswordAt = 0; // the 300-byte field
    qsizetype ftpPasswordAt = 0;     // its counted text
    QList<qsizetype> optionalBlockStarts; // where blocks 9 to 14 begin, then the end
    // Offsets of the count fields that open blocks 8, 9 and 10, so that tests can find the entry
    // fields behind them.
    qsizetype block8At = 0, block9At = 0, block10At = 0;
};

// Block 1 is four 300-byte fields, 1200 bytes in all, so the URL count always sits at offset 1200.
// The fourth field, at offset 900, holds the stored project path; tests replace it because a save
// writes the path it saved to. Each URL entry takes 300 + 1 + 300 = 601 bytes.
Golden goldenFile(const GoldenOptions &o = GoldenOptions())
{
    Golden g;
    ByteWriter w;
    // Block 1.
    w.bytes(fixed(cp("Golden Projekt"), 300));
    w.bytes(fixed(cp("Kommentar über alles"), 300));
    w.bytes(fixed(o.webFolder, 300));
    w.bytes(fixed("/old/place/golden.vlp", 300));
    // Block 2.
    w.i32(qint32(o.urls.size()));
    for (int i = 0; i < o.urls.size(); ++i) {
        w.bytes(fixed(o.urls.at(i), 300));
        // Alternates the entries: odd ones are marked as having the start page inside the URL and
        // leave the start-page field empty, and even ones name index.htm.
        w.u8(i % 2);
        w.bytes(fixed(i % 2 ? QByteArray() : QByteArray("index.htm"), 300));
    }
    // Block 3.
    w.bytes(fixed("info@example.de", 300));
    // Block 3 is a 300-byte e-mail field, four 513-byte text fields and one byte for the site
    // type.
    w.bytes(fixed("Der Titel", 513));
    w.bytes(fixed("Kurz", 513));
    w.bytes(fixed("Lang und breit", 513));
    w.bytes(fixed("a, b, c", 513));
    w.u8(stCommercial);
    // Block 4.
    QList<QByteArray> texts;
    // Fourteen 300-byte contact fields, followed by the 300-byte account password field.
    texts << "Herr" << "Firma GmbH" << "Hans" << cp("Müller") << "Weg 1" << cp("Köln") << "50667" << "NRW"
          << "Deutschland" << "+49" << "0221" << "12345" << "54321" << "hans";
    for (const QByteArray &t : texts)
        w.bytes(fixed(t, 300));
    // The offset is recorded before writing, so it points at the first byte of the password field.
    g.accountPasswordAt = w.size();
    w.bytes(fixed(o.accountPassword, 300));
    // Blocks 5 to 7.
    w.bytes(fixed("15062008", 10));
    QByteArray reserved1 = fixed("key-1234abcd", 290);
    // A marker well past the key text, so a reader that kept only the text and zeroed the rest of
    // the range would be caught.
    reserved1[200] = '\x7E';
    w.bytes(reserved1);
    QByteArray reserved2(3600, '\0');
    // Markers at both ends of the 3600-byte range catch a copy that is shifted by one byte or cut
    // short.
    reserved2[0] = '\x11';
    reserved2[3599] = '\x22';
    w.bytes(reserved2);
    // Block 8.
    g.block8At = w.size();
    // Block 8 is an engine count, then for each engine a counted name, a selected byte, a 32-bit
    // category index and a double for the last submission.
    w.i32(2);
    counted(w, "Alpha");
    w.u8(1);
    w.i32(3);
    w.f64(39614.5);
    counted(w, "Beta");
    w.u8(0);
    w.i32(-1);
    w.f64(0);
    // Block 9.
    g.optionalBlockStarts << w.size();
    g.block9At = w.size();
    // Block 9 holds one manual engine: a counted name, a double date, and thirteen counted
    // reserved texts, of which only the first is non-empty.
    w.i32(1);
    counted(w, "Handbuch");
    w.f64(39000.25);
    counted(w, "r0");
    for (int i = 1; i < 13; ++i)
        counted(w, QByteArray());
    // Block 10.
    g.optionalBlockStarts << w.size();
    g.block10At = w.size();
    // Block 10 is a profile count, then for each profile a counted name and an engine count, and
    // then for each engine a counted name, a selected byte, a category index and 52 reserved
    // bytes.
    w.i32(1);
    counted(w, "Profil A");
    w.i32(2);
    counted(w, "Alpha");
    w.u8(1);
    w.i32(2);
    QByteArray infoReserved(52, '\0');
    infoReserved[0] = '\x5A';
    w.bytes(infoReserved);
    counted(w, "Gamma");
    w.u8(0);
    w.i32(-1);
    w.zeros(52);
    // Block 11.
    g.optionalBlockStarts << w.size();
    // Block 11 is one 300-byte language field.
    w.bytes(fixed("deutsch", 300));
    // Block 12.
    g.optionalBlockStarts << w.size();
    // Block 12 is three counted texts (host, port, user) and a flag byte.
    counted(w, "pop.example.de");
    counted(w, "995");
    counted(w, "postfach");
    w.u8(1);
    // Block 13.
    g.optionalBlockStarts << w.size();
    // Block 13 opens with a flag byte, so its first counted text starts one byte after the block
    // start. The offset saved just below points at the password's length field.
    w.u8(1);
    counted(w, "ftp.example.de");
    counted(w, "ftpuser");
    g.ftpPasswordAt = w.size();
    counted(w, o.ftpPassword);
    // Block 14.
    g.optionalBlockStarts << w.size();
    w.u8(o.folderLocation);
    // The end offset is also pushed, so the complete file counts as a valid place to stop.
    g.optionalBlockStarts << w.size();
    g.bytes = w.data();
    return g;
}

// The record the golden file describes, set up without the reader.
std::unique_ptr<TProjectSettings> goldenRecord(const QString &path)
{
    // Mirrors goldenFile field by field as QStrings. The passwords stay plain, as a loaded record
    // holds them. The path comes from the argument instead of "/old/place/golden.vlp", because
    // that field follows the file's real location.
    auto r = std::make_unique<TProjectSettings>();
    setFieldText(r->ProjectName, QStringLiteral("Golden Projekt"));
    setFieldText(r->Comment, QStringLiteral("Kommentar über alles"));
    setFieldText(r->WebFolder, QStringLiteral("/srv/site/"));
    r->setProjectFilePath(path);
    const char *urls[] = {"http://www.example.de/", "http://www.example.de/shop.htm"};
    for (int i = 0; i < 2; ++i) {
        TProjectURL u;
        setFieldText(u.URL, QString::fromLatin1(urls[i]));
        u.StartPageInURL = quint8(i);
        if (i == 0)
            setFieldText(u.StartPage, QStringLiteral("index.htm"));
        r->URLs.append(u);
    }
    setFieldText(r->EMail, QStringLiteral("info@example.de"));
    setFieldText(r->PageTitle, QStringLiteral("Der Titel"));
    setFieldText(r->ShortDescription, QStringLiteral("Kurz"));
    setFieldText(r->Description, QStringLiteral("Lang und breit"));
    setFieldText(r->Keywords, QStringLiteral("a, b, c"));
    r->SiteType = stCommercial;
    setFieldText(r->Anrede, QStringLiteral("Herr"));
    setFieldText(r->Firma, QStringLiteral("Firma GmbH"));
    setFieldText(r->Vorname, QStringLiteral("Hans"));
    setFieldText(r->Nachname, QStringLiteral("Müller"));
    setFieldText(r->Strasse, QStringLiteral("Weg 1"));
    setFieldText(r->Ort, QStringLiteral("Köln"));
    setFieldText(r->PLZ, QStringLiteral("50667"));
    setFieldText(r->Bundesland, QStringLiteral("NRW"));
    setFieldText(r->Land, QStringLiteral("Deutschland"));
    setFieldText(r->VorwahlInternational, QStringLiteral("+49"));
    setFieldText(r->VorwahlNational, QStringLiteral("0221"));
    setFieldText(r->Telefonnummer, QStringLiteral("12345"));
    setFieldText(r->FAXNum, QStringLiteral("54321"));
    setFieldText(r->UserName, QStringLiteral("hans"));
    setFieldText(r->Password, QStringLiteral("konto pw"));
    setFieldText(r->EngineDatabaseDate, QStringLiteral("15062008"));
    // The key text goes where goldenFile puts "key-1234abcd" at the start of the first reserved
    // range. The marker bytes below repeat the ones goldenFile writes.
    r->setIndexNowKey(QStringLiteral("key-1234abcd"));
    r->Reserved1[200] = '\x7E';
    r->Reserved2[0] = '\x11';
    r->Reserved2[3599] = '\x22';
    // Each entry gives name, selected, category index and last submission, in the same order block
    // 8 stores them.
    r->SelectedEngines = {{QStringLiteral("Alpha"), true, 3, 39614.5}, {QStringLiteral("Beta"), false, -1, 0}};
    TManualSearchEngineInfo manual;
    manual.Name = QStringLiteral("Handbuch");
    manual.LastSubmission = 39000.25;
    manual.Reserved[0] = QStringLiteral("r0");
    r->ManualEngines = {manual};
    TSEProfile profile;
    profile.Name = QStringLiteral("Profil A");
    TSEInfo alpha;
    alpha.Name = QStringLiteral("Alpha");
    alpha.Selected = true;
    alpha.CategoryIndex = 2;
    alpha.Reserved[0] = '\x5A';
    TSEInfo gamma;
    gamma.Name = QStringLiteral("Gamma");
    profile.Engines = {alpha, gamma};
    r->Profiles = {profile};
    setFieldText(r->Sprache, QStringLiteral("deutsch"));
    r->POP3 = TPOP3Settings{QStringLiteral("pop.example.de"), QStringLiteral("995"), QStringLiteral("postfach"), true};
    r->FTP = TFTPSettings{QStringLiteral("ftp.example.de"), QStringLiteral("ftpuser"), QStringLiteral("ftp pw"), true};
    r->FolderLocation = flFtp;
    return r;
}

// Where two byte arrays first differ, -1 when they are equal.
qsizetype firstDifference(const QByteArray &a, const QByteArray &b)
{
    // Only the common length is scanned. If one array is a prefix of the other, the shorter length
    // is returned: "abc" against "abcd" gives 3.
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a.at(i) != b.at(i))
            return i;
    }
    return a.size() == b.size() ? -1 : n;
}

QString fieldPassword(const QByteArray &file, qsizetype at)
{
    // Reads a zero-terminated text from the 300-byte field at the given offset, stopping at the
    // first zero or after 300 bytes, and decodes it as CP1252.
    return Cp1252::toUnicode(file.mid(at, 300).constData(), qsizetype(qstrnlen(file.constData() + at, 300)));
}

// Compares a saved file with the golden one: everything byte for byte,
// except that both passwords must be stored protected and open to the
// golden plain ones.
void expectMatchesGolden(const QByteArray &saved, const Golden &g, const GoldenOptions &o = GoldenOptions())
{
    // Makes sure the FTP password's length field lies inside the saved data before anything is
    // read at that offset.
    ASSERT_GT(saved.size(), g.ftpPasswordAt + 4);
    const QString account = fieldPassword(saved, g.accountPasswordAt);
    EXPECT_TRUE(ProtectedText::isProtected(account)) << account.toStdString();
    EXPECT_EQ(ProtectedText::unprotect(account), Cp1252::toUnicode(o.accountPassword));
    // The plain bytes must appear nowhere in the file, not just be absent from the password field.
    EXPECT_FALSE(saved.contains(o.accountPassword));

    // Everything before the FTP password's length field must match. The account password field is
    // zeroed in both copies, because its protected form differs from the golden plain text.
    QByteArray head = saved.left(g.ftpPasswordAt);
    QByteArray goldenHead = g.bytes.left(g.ftpPasswordAt);
    head.replace(g.accountPasswordAt, 300, QByteArray(300, '\0'));
    goldenHead.replace(g.accountPasswordAt, 300, QByteArray(300, '\0'));
    EXPECT_EQ(firstDifference(head, goldenHead), -1);

    // The protected FTP password can have a different length from the plain one, so it is read
    // through its own length field. The rest of the file is compared from there on.
    ByteReader in(saved, g.ftpPasswordAt);
    const qint32 len = in.i32();
    ASSERT_TRUE(in.has(len));
    const QString ftp = Cp1252::toUnicode(in.bytes(len));
    EXPECT_TRUE(ProtectedText::isProtected(ftp));
    EXPECT_EQ(ProtectedText::unprotect(ftp), Cp1252::toUnicode(o.ftpPassword));
    EXPECT_FALSE(saved.contains("ftp pw"));
    // The golden tail starts after the 4-byte length and the plain password bytes. With the
    // defaults that is ftpPasswordAt + 10, where block 14 begins.
    EXPECT_EQ(saved.mid(in.pos()), g.bytes.mid(g.ftpPasswordAt + 4 + o.ftpPassword.size()));
}

class ProjectFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the recorded message boxes, so msgBoxes() shows only what this test triggered.
        resetMsgBoxes();
        // Stops the test at once if no temporary directory could be made, since every path helper
        // depends on it.
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Parses bytes held in memory, so tests can feed cut or patched data without writing a file.
    bool parse(const QByteArray &data, TProjectSettings &r) { return TProject::parseProjectData(data, r); }

    QTemporaryDir dir;
    TProject project;
};

// ---------------------------------------------------------------------------
// The file format

TEST_F(ProjectFileTest, SaveWritesTheGoldenBytes)
{
    auto record = goldenRecord(path(QStringLiteral("golden.vlp")));
    // FileName carries the path saved to.
    const Golden g = goldenFile();
    QByteArray expected = g.bytes;
    // The stored path is replaced in the expected bytes: 900 is the start of the fourth 300-byte
    // field in block 1.
    expected.replace(900, 300, fixed(path(QStringLiteral("golden.vlp")).toUtf8(), 300));
    Golden withPath = g;
    withPath.bytes = expected;

    ASSERT_TRUE(project.SaveProject(*record));
    expectMatchesGolden(readAll(path(QStringLiteral("golden.vlp"))), withPath);
    // The record itself keeps both passwords plain.
    EXPECT_EQ(fieldText(record->Password), QStringLiteral("konto pw"));
    // Protection applies only to the bytes written, so saving must not change the caller's record.
    EXPECT_EQ(record->FTP.Password, QStringLiteral("ftp pw"));
}

TEST_F(ProjectFileTest, GoldenBytesLoadIntoEveryField)
{
    const Golden g = goldenFile();
    ASSERT_TRUE(writeAll(path(QStringLiteral("p.vlp")), g.bytes));
    TProjectSettings r;
    r.setProjectFilePath(path(QStringLiteral("p.vlp")));
    ASSERT_TRUE(TProject::readProjectFile(r));

    auto expected = goldenRecord(path(QStringLiteral("p.vlp")));
    // The whole fixed part, including both reserved ranges and the plain passwords.
    const QByteArray got(reinterpret_cast<const char *>(&r.image()), sizeof(TProjectOptionsImage));
    const QByteArray want(reinterpret_cast<const char *>(&expected->image()), sizeof(TProjectOptionsImage));
    EXPECT_EQ(firstDifference(got, want), -1);
    EXPECT_EQ(r.projectFilePath(), path(QStringLiteral("p.vlp")));
    EXPECT_EQ(r.indexNowKey(), QStringLiteral("key-1234abcd"));

    ASSERT_EQ(r.URLs.size(), 2);
    EXPECT_EQ(fieldText(r.URLs[0].StartPage), QStringLiteral("index.htm"));
    EXPECT_EQ(r.URLs[1].StartPageInURL, 1);
    ASSERT_EQ(r.SelectedEngines.size(), 2);
    EXPECT_EQ(r.SelectedEngines[0].Name, QStringLiteral("Alpha"));
    EXPECT_TRUE(r.SelectedEngines[0].Selected);
    EXPECT_EQ(r.SelectedEngines[0].CategoryIndex, 3);
    EXPECT_EQ(r.SelectedEngines[0].LastSubmission, 39614.5);
    EXPECT_EQ(r.SelectedEngines[1].CategoryIndex, -1);
    ASSERT_EQ(r.ManualEngines.size(), 1);
    EXPECT_EQ(r.ManualEngines[0].LastSubmission, 39000.25);
    EXPECT_EQ(r.ManualEngines[0].Reserved[0], QStringLiteral("r0"));
    ASSERT_EQ(r.Profiles.size(), 1);
    ASSERT_EQ(r.Profiles[0].Engines.size(), 2);
    EXPECT_EQ(r.Profiles[0].Engines[0].CategoryIndex, 2);
    EXPECT_EQ(r.Profiles[0].Engines[0].Reserved.at(0), '\x5A');
    EXPECT_EQ(r.Profiles[0].Engines[1].Name, QStringLiteral("Gamma"));
    EXPECT_EQ(r.POP3.HostName, QStringLiteral("pop.example.de"));
    EXPECT_EQ(r.POP3.Port, QStringLiteral("995"));
    EXPECT_TRUE(r.POP3.DeleteMails);
    EXPECT_EQ(r.FTP, expected->FTP);
    EXPECT_EQ(r.FolderLocation, flFtp);
    // The golden file stores plain passwords, and reading them must not raise the unreadable flag.
    EXPECT_FALSE(r.PasswordsUnreadable);
}

TEST_F(ProjectFileTest, LoadAndSaveKeepsTheBytes)
{
    const Golden g = goldenFile();
    const QString file = path(QStringLiteral("p.vlp"));
    ASSERT_TRUE(writeAll(file, g.bytes));
    TProjectSettings r;
    r.setProjectFilePath(file);
    ASSERT_TRUE(TProject::readProjectFile(r));
    // The first save turns the plain golden passwords into protected ones. The reload below then
    // reads them back through the protected path.
    ASSERT_TRUE(project.SaveProject(r));

    Golden withPath = g;
    withPath.bytes.replace(900, 300, fixed(file.toUtf8(), 300));
    const QByteArray first = readAll(file);
    expectMatchesGolden(first, withPath);

    // A file with protected passwords loads the same and saves the same again.
    TProjectSettings again;
    again.setProjectFilePath(file);
    ASSERT_TRUE(TProject::readProjectFile(again));
    EXPECT_EQ(fieldText(again.Password), QStringLiteral("konto pw"));
    EXPECT_EQ(again.FTP.Password, QStringLiteral("ftp pw"));
    ASSERT_TRUE(project.SaveProject(again));
    expectMatchesGolden(readAll(file), withPath);
}

// Every prefix of the file: those that end where an optional block would
// start load, every other one fails, and none crashes.
TEST_F(ProjectFileTest, CutFilesLoadOnlyAtBlockBoundaries)
{
    const Golden g = goldenFile();
    // Tries every length from 0 to the full size. A prefix is accepted only if it ends exactly
    // after block 8 or after one of blocks 9 to 14. The empty file and every cut inside a block
    // must fail.
    for (qsizetype n = 0; n <= g.bytes.size(); ++n) {
        TProjectSettings r;
        const bool ok = parse(g.bytes.left(n), r);
        ASSERT_EQ(ok, g.optionalBlockStarts.contains(n)) << "cut at " << n;
    }
}

TEST_F(ProjectFileTest, EarlyVersionWithBlocksOneToEight)
{
    const Golden g = goldenFile();
    TProjectSettings r;
    // Left over from earlier use: a load starts from a clean record.
    r.ManualEngines.append(TManualSearchEngineInfo());
    r.FTP.Server = QStringLiteral("stale");
    // The cut ends where block 9 would start, so only blocks 1 to 8 are present.
    ASSERT_TRUE(parse(g.bytes.left(g.optionalBlockStarts.first()), r));
    EXPECT_EQ(r.SelectedEngines.size(), 2);
    EXPECT_TRUE(r.ManualEngines.isEmpty());
    EXPECT_TRUE(r.Profiles.isEmpty());
    EXPECT_TRUE(r.POP3.HostName.isEmpty());
    EXPECT_TRUE(r.POP3.Port.isEmpty());
    EXPECT_FALSE(r.POP3.DeleteMails);
    EXPECT_EQ(r.FTP, TFTPSettings());
    EXPECT_TRUE(fieldText(r.Sprache).isEmpty());
    // Without block 14, the folder location falls back to local even though the golden file's own
    // block 14 says FTP.
    EXPECT_EQ(r.FolderLocation, flLocal);
    EXPECT_EQ(fieldText(r.Password), QStringLiteral("konto pw"));
}

TEST_F(ProjectFileTest, HostileCountsAndLengthsFail)
{
    const Golden g = goldenFile();
    // Offsets of the length fields to patch. profileEngines skips the 4-byte length and the 8
    // bytes of "Profil A" to reach the profile's engine count.
    const qsizetype firstName = g.block8At + 4;
    const qsizetype manualName = g.block9At + 4;
    const qsizetype profileName = g.block10At + 4;
    const qsizetype profileEngines = profileName + 4 + 8;
    const qsizetype profileEngineName = profileEngines + 4;
    const struct
    {
        const char *name;
        qsizetype at;
        qint32 value;
    } cases[] = {
        {"negative URL count", 1200, -1},
        {"URL count beyond the file", 1200, 0x7FFFFFFF},
        {"URL count just beyond the file", 1200, qint32((g.bytes.size() - 1204) / 601 + 1)},
        {"negative engine count", g.block8At, -5},
        {"huge engine count", g.block8At, 0x40000000},
        {"negative name length", firstName, -1},
        {"name length beyond the file", firstName, 0x7FFFFFF0},
        {"negative manual count", g.block9At, INT_MIN},
        {"huge manual count", g.block9At, 0x10000000},
        {"negative manual name", manualName, -3},
        {"huge profile count", g.block10At, 0x7FFFFFFF},
        {"negative profile engine count", profileEngines, -1},
        {"huge profile engine count", profileEngines, 0x7FFFFFFF},
        {"negative profile engine name", profileEngineName, -1},
        {"negative POP3 host length", g.optionalBlockStarts[3], -1},
        {"huge FTP server length", g.optionalBlockStarts[4] + 1, 0x7FFFFFFF},
    };
    for (const auto &c : cases) {
        QByteArray bad = g.bytes;
        // Each case patches a copy of the golden bytes, so a failure points at exactly one bad
        // field.
        qToLittleEndian<qint32>(c.value, bad.data() + c.at);
        TProjectSettings r;
        EXPECT_FALSE(parse(bad, r)) << c.name;
    }
}

// Names in blocks 8 to 10 have room for 299 bytes: one more makes the file invalid.
TEST_F(ProjectFileTest, NamesOverTwoHundredNinetyNineBytesFail)
{
    // For each of blocks 8, 9 and 10, both lengths are written through projectData and must parse.
    // For 300, the stored length is then raised and a byte inserted, so the file really holds a
    // 300-byte name, and that file must be rejected.
    for (const int block : {8, 9, 10}) {
        for (const int length : {299, 300}) {
            TProjectSettings source;
            const QString name(length, QLatin1Char('n'));
            if (block == 8)
                source.SelectedEngines = {{name, true, 0, 0}};
            else if (block == 9)
                source.ManualEngines = {TManualSearchEngineInfo{name, 0, {}}};
            else
                source.Profiles = {TSEProfile{name, {}}};
            QByteArray data;
            ASSERT_TRUE(TProject::projectData(source, data));
            // The writer never stores more than 299 bytes of a name...
            TProjectSettings r;
            ASSERT_TRUE(parse(data, r)) << "block " << block << " length " << length;
            // ...so patch the stored length and append the byte to make one.
            if (length == 300) {
                // The record holds no other text with 299 'n' bytes in a row, so the first match
                // is the name, and its length field sits 4 bytes before it.
                const qsizetype at = data.indexOf(QByteArray(299, 'n')) - 4;
                qToLittleEndian<qint32>(300, data.data() + at);
                data.insert(at + 4, 'n');
                EXPECT_FALSE(parse(data, r)) << "block " << block;
            }
        }
    }
}

TEST_F(ProjectFileTest, TwelveUrlsLoadAsTenAndBlockedOnesAreMarked)
{
    GoldenOptions o;
    o.urls.clear();
    // Twelve URLs are two more than the load keeps. URL 3 is given a shortener address so that a
    // blocked entry lies inside the kept range.
    for (int i = 0; i < 12; ++i)
        o.urls << QByteArray("http://www.site") + QByteArray::number(i) + ".de/";
    o.urls[3] = "http://bit.ly/xyz";
    const Golden g = goldenFile(o);
    TProjectSettings r;
    ASSERT_TRUE(parse(g.bytes, r));
    // The first ten entries are kept in order: index 9 still holds site9.
    ASSERT_EQ(r.URLs.size(), kMaxProjectUrls);
    EXPECT_EQ(fieldText(r.URLs[9].URL), QStringLiteral("http://www.site9.de/"));
    EXPECT_EQ(fieldText(r.URLs[3].URL), QStringLiteral("FEHLERHAFTE URL"));
    // Index 3 is odd, so goldenFile set its in-URL flag to 1. Only the URL text is replaced.
    EXPECT_EQ(r.URLs[3].StartPageInURL, 1); // the rest of the entry stays
    EXPECT_EQ(fieldText(r.URLs[2].StartPage), QStringLiteral("index.htm"));
    // The two surplus 601-byte entries must be stepped over. Otherwise block 3 and everything
    // after it would be read from the wrong offset.
    EXPECT_EQ(r.SelectedEngines.size(), 2); // the surplus is skipped, not misread

    QByteArray data;
    ASSERT_TRUE(TProject::projectData(r, data));
    // Saving writes back only the kept entries, so the count field at offset 1200 holds
    // kMaxProjectUrls.
    EXPECT_EQ(qFromLittleEndian<qint32>(data.constData() + 1200), kMaxProjectUrls);
}

TEST_F(ProjectFileTest, TextsAreCutToTheirFields)
{
    auto r = goldenRecord(path(QStringLiteral("cut.vlp")));
    // 299 characters plus the terminator fill a 300-byte field exactly. The same text with three
    // more characters must come back cut to these 299.
    const QString fits(299, QLatin1Char('x'));
    setFieldText(r->ProjectName, fits);
    setFieldText(r->Comment, fits + QStringLiteral("yyy"));
    // With no terminator anywhere, the last byte of the field is lost on save, leaving 299
    // characters.
    std::memset(r->Firma, 'f', sizeof r->Firma); // no terminator at all
    setFieldText(r->PageTitle, QString(600, QLatin1Char('t')));
    // Past what the account password's protected form can hold.
    setFieldText(r->Password, QString(250, QLatin1Char('p')));
    ASSERT_TRUE(project.SaveProject(*r));

    TProjectSettings back;
    back.setProjectFilePath(path(QStringLiteral("cut.vlp")));
    ASSERT_TRUE(TProject::readProjectFile(back));
    EXPECT_EQ(fieldText(back.ProjectName), fits);
    EXPECT_EQ(fieldText(back.Comment), fits);
    EXPECT_EQ(fieldText(back.Firma), QString(299, QLatin1Char('f')));
    // The page title field has 513 bytes, so 600 characters come back as 512.
    EXPECT_EQ(fieldText(back.PageTitle), QString(512, QLatin1Char('t')));
    EXPECT_EQ(fieldText(back.Password), QString(kMaxAccountPasswordBytes, QLatin1Char('p')));
    // The save also shortens the record's own password to what was stored, so the record and the
    // file agree.
    EXPECT_EQ(fieldText(r->Password), fieldText(back.Password));
}

TEST_F(ProjectFileTest, PlainAndForeignPasswords)
{
    const QString file = path(QStringLiteral("p.vlp"));
    auto r = goldenRecord(file);
    ASSERT_TRUE(project.SaveProject(*r));

    // Another user's key cannot open them: they read as empty, and the load says so.
    ProtectedText::setKeyFileOverride(path(QStringLiteral("other.key")));
    TProjectSettings foreign;
    foreign.setProjectFilePath(file);
    ASSERT_TRUE(TProject::readProjectFile(foreign));
    EXPECT_TRUE(fieldText(foreign.Password).isEmpty());
    EXPECT_TRUE(foreign.FTP.Password.isEmpty());
    EXPECT_TRUE(foreign.PasswordsUnreadable);
    EXPECT_EQ(fieldText(foreign.UserName), QStringLiteral("hans"));
    ProtectedText::setKeyFileOverride(QString());

    // A save that cannot protect a password fails and leaves the old file alone.
    const QByteArray before = readAll(file);
    // The key path lies in a folder that does not exist, so the password cannot be protected. The
    // save must fail before it touches the existing file.
    ProtectedText::setKeyFileOverride(path(QStringLiteral("no/such/folder/key")));
    EXPECT_FALSE(project.SaveProject(*r));
    ProtectedText::setKeyFileOverride(QString());
    EXPECT_EQ(readAll(file), before);
    // Only the project file remains in the directory, so the failed save left no extra file
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(ProjectFileTest, SaveNeedsAPathAndKeepsTheOldFileOnFailure)
{
    TProjectSettings r;
    // A record with no path cannot be saved, and neither can one whose folder does not exist.
    EXPECT_FALSE(project.SaveProject(r));
    r.setProjectFilePath(path(QStringLiteral("missing/p.vlp")));
    EXPECT_FALSE(project.SaveProject(r));

    // A read-only file is replaced all the same.
    const QString file = path(QStringLiteral("ro.vlp"));
    ASSERT_TRUE(writeAll(file, "old"));
    // The owner may only read the file. The save must still replace it with the full project data
    // instead of failing.
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    auto g = goldenRecord(file);
    ASSERT_TRUE(project.SaveProject(*g));
    EXPECT_GT(readAll(file).size(), 12257);
}

TEST_F(ProjectFileTest, MovedFileSavesWhereItWasOpened)
{
    // The golden file's stored path points to a place that does not exist. The load must use the
    // file it was opened from, and the save must go there and write that path into the field at
    // offset 900.
    const Golden g = goldenFile();
    const QString file = path(QStringLiteral("moved.vlp"));
    ASSERT_TRUE(writeAll(file, g.bytes));
    TProjectSettings r;
    r.setProjectFilePath(file);
    ASSERT_TRUE(TProject::readProjectFile(r));
    EXPECT_EQ(r.projectFilePath(), file);
    ASSERT_TRUE(project.SaveProject(r));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/old/place/golden.vlp")));
    EXPECT_EQ(readAll(file).mid(900, file.toUtf8().size()), file.toUtf8());
}

TEST_F(ProjectFileTest, HeaderOnly)
{
    // 1200 bytes is exactly block 1. The header read needs all four of its fields, and one byte
    // fewer must fail.
    const Golden g = goldenFile();
    const QString file = path(QStringLiteral("h.vlp"));
    ASSERT_TRUE(writeAll(file, g.bytes.left(1200)));
    TProjectSettings r;
    r.setProjectFilePath(file);
    ASSERT_TRUE(project.ReadProjectHeader(r));
    EXPECT_EQ(fieldText(r.ProjectName), QStringLiteral("Golden Projekt"));
    EXPECT_EQ(fieldText(r.Comment), QStringLiteral("Kommentar über alles"));
    EXPECT_EQ(fieldText(r.WebFolder), QStringLiteral("/srv/site/"));
    EXPECT_EQ(r.projectFilePath(), file);
    // A full load of the same file fails: it ends inside block 2.
    EXPECT_FALSE(TProject::readProjectFile(r));

    ASSERT_TRUE(writeAll(file, g.bytes.left(1199)));
    EXPECT_FALSE(project.ReadProjectHeader(r));
}

// ---------------------------------------------------------------------------
// Showing and closing

class RecordingPrompt : public TFolderPrompt
{
public:
    // Answers are handed out first to last. Once they run out, an empty string is returned, which
    // means the dialog was cancelled.
    QStringList answers;
    int asked = 0;
    QString chooseFolder(const QString &title, const QString &) override
    {
        ++asked;
        lastTitle = title;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString lastTitle;
};

// A local web folder stored without a trailing separator gets one added, both in the onShown
// callback and in the record shown. An FTP folder is shown with doubled trailing slashes collapsed
// to one.
TEST_F(ProjectFileTest, ShowsTheProjectInTheTree)
{
    TProjectTree tree;
    int cleared = 0;
    QString shownFolder;
    tree.onCleared = [&] { ++cleared; };
    tree.onShown = [&](const QString &, const QString &folder) { shownFolder = folder; };

    GoldenOptions o;
    o.folderLocation = flLocal;
    o.webFolder = dir.path().toUtf8(); // no trailing separator
    ASSERT_TRUE(writeAll(path(QStringLiteral("p.vlp")), goldenFile(o).bytes));
    auto record = std::make_unique<TProjectSettings>();
    record->setProjectFilePath(path(QStringLiteral("p.vlp")));
    ASSERT_TRUE(project.LoadProject(std::move(record), tree));
    ASSERT_TRUE(tree.hasProject());
    EXPECT_EQ(tree.rootText(), QStringLiteral("Golden Projekt"));
    EXPECT_EQ(shownFolder, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(fieldText(tree.project()->WebFolder), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(tree.ProjectFileName(), path(QStringLiteral("p.vlp")));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());

    // An FTP folder is shown as it is, with '/'.
    auto ftp = goldenRecord(QString());
    setFieldText(ftp->WebFolder, QStringLiteral("/htdocs//"));
    ASSERT_TRUE(project.OpenNewProject(std::move(ftp), tree));
    EXPECT_EQ(tree.folderNodeText(), QStringLiteral("/htdocs/"));
    // Opening the second project clears the tree first, so onCleared must have run at least once.
    EXPECT_GE(cleared, 1);

    project.CloseProject(tree);
    EXPECT_FALSE(tree.hasProject());
    EXPECT_TRUE(tree.rootText().isEmpty());
}

// The stored local folder does not exist. With a null prompt, the load fails without showing
// anything. With a prompt, an error box appears, and the dialog is asked again for a cancel and
// for a missing folder, so it is asked three times before the existing site is accepted.
TEST_F(ProjectFileTest, MissingFolderAsksInteractivelyAndFailsUnattended)
{
    GoldenOptions o;
    o.folderLocation = flLocal;
    o.webFolder = path(QStringLiteral("deleted")).toUtf8();
    const QString file = path(QStringLiteral("p.vlp"));
    ASSERT_TRUE(writeAll(file, goldenFile(o).bytes));
    TProjectTree tree;

    // Unattended: no box, no prompt, nothing opened.
    auto record = std::make_unique<TProjectSettings>();
    record->setProjectFilePath(file);
    EXPECT_FALSE(project.LoadProject(std::move(record), tree, nullptr));
    EXPECT_FALSE(tree.hasProject());
    EXPECT_TRUE(msgBoxes().shown.isEmpty());

    // Interactive: the error, then the folder dialog until a folder is picked,
    // and the project is saved with it at once.
    const QString site = path(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(site));
    RecordingPrompt prompt;
    prompt.answers = {QString(), path(QStringLiteral("also-missing")), site};
    record = std::make_unique<TProjectSettings>();
    record->setProjectFilePath(file);
    ASSERT_TRUE(project.LoadProject(std::move(record), tree, &prompt));
    EXPECT_EQ(prompt.asked, 3);
    EXPECT_EQ(prompt.lastTitle, QStringLiteral("Ordner mit Webseite wählen"));
    ASSERT_GE(msgBoxes().shown.size(), 1);
    EXPECT_EQ(msgBoxes().shown.first().text, QStringLiteral("Der Ordner mit den Dateien Ihrer Webseite ist ungültig!"));
    EXPECT_EQ(msgBoxes().shown.first().kind, int(mkError));
    // The tree shows the picked folder with a trailing '/'. The file saved at once stores it
    // without one, as the check below shows.
    EXPECT_EQ(tree.folderNodeText(), site + QLatin1Char('/'));

    TProjectSettings saved;
    saved.setProjectFilePath(file);
    ASSERT_TRUE(TProject::readProjectFile(saved));
    EXPECT_EQ(fieldText(saved.WebFolder), site);
}

TEST_F(ProjectFileTest, FailedLoadShowsNothing)
{
    TProjectTree tree;
    auto shown = goldenRecord(QString());
    // A project is shown first, so the failed loads below can be seen to leave it in place.
    ASSERT_TRUE(project.ShowProject(std::move(shown), tree));
    const QString file = path(QStringLiteral("bad.vlp"));
    // 5000 bytes ends inside block 4, well before any point where the file may stop, so the parse
    // fails.
    ASSERT_TRUE(writeAll(file, goldenFile().bytes.left(5000)));
    auto record = std::make_unique<TProjectSettings>();
    record->setProjectFilePath(file);
    EXPECT_FALSE(project.LoadProject(std::move(record), tree));
    // The project shown before is left as it was.
    ASSERT_TRUE(tree.hasProject());
    EXPECT_EQ(tree.ProjectName(), QStringLiteral("Golden Projekt"));

    record = std::make_unique<TProjectSettings>();
    record->setProjectFilePath(path(QStringLiteral("none.vlp")));
    EXPECT_FALSE(project.LoadProject(std::move(record), tree));

    // A device that never ends is given up at the size cap, not read forever.
    TProjectSettings endless;
    endless.setProjectFilePath(QStringLiteral("/dev/zero"));
    // /dev/zero yields zeros without end. The read must stop at its size limit and report failure.
    EXPECT_FALSE(TProject::readProjectFile(endless));
}

// ---------------------------------------------------------------------------
// The engine lists

std::unique_ptr<TEngineEntry> engine(const char *name, int categories = 0)
{
    auto e = std::make_unique<TEngineEntry>();
    e->Name = QString::fromLatin1(name);
    for (int i = 0; i < categories; ++i)
        e->Categories << QStringLiteral("Kategorie %1").arg(i);
    // An engine that has categories starts with no category chosen (-1). One without categories
    // uses 0.
    e->CategoryIndex = categories > 0 ? -1 : 0; // as after the reset
    return e;
}

TEST(ProjectEngines, ApplyLoadedStateAndMarkNewEngines)
{
    TEngineList autoList;
    autoList.push_back(engine("Alpha", 3));
    autoList.push_back(engine("Beta", 3));
    autoList.push_back(engine("Delta"));
    autoList.push_back(engine("Neu"));
    TEngineList manualList;
    manualList.push_back(engine("Hand"));
    manualList.push_back(engine("Hand2"));

    TProjectSettings r;
    // Stored names match engines case-insensitively: "beta" and "ALPHA" find Beta and Alpha.
    // Alpha's stored index 3 lies beyond its three categories (0 to 2), so it drops to -1. Delta
    // has no categories and stays at 0. "Gone" matches no engine and is ignored.
    r.SelectedEngines = {{QStringLiteral("beta"), true, 2, 100.5},
                         {QStringLiteral("ALPHA"), true, 3, 0}, // beyond the list: no category
                         {QStringLiteral("Delta"), true, 5, 7},  // no categories: keeps 0
                         {QStringLiteral("Gone"), true, 0, 1}};
    TManualSearchEngineInfo hand;
    hand.Name = QStringLiteral("Hand");
    hand.LastSubmission = 42;
    r.ManualEngines = {hand};
    setFieldText(r.EngineDatabaseDate, QStringLiteral("01012008"));

    // The current database date is passed with dots. The record keeps only the digits, so
    // "01012008" counts as a different database and unseen engines are marked new.
    ProjectEngineState::applyToEngines(r, &autoList, &manualList, QStringLiteral("15.06.2008"));
    EXPECT_TRUE(autoList[0]->Selected);
    EXPECT_EQ(autoList[0]->CategoryIndex, -1);
    EXPECT_EQ(autoList[1]->CategoryIndex, 2);
    EXPECT_EQ(autoList[1]->LastSubmission, 100.5);
    EXPECT_EQ(autoList[2]->CategoryIndex, 0);
    EXPECT_TRUE(autoList[2]->Selected);
    // Neu has no stored state, so it stays unselected, and the changed database date marks it as
    // new.
    EXPECT_FALSE(autoList[3]->Selected);
    EXPECT_EQ(manualList[0]->LastSubmission, 42);
    // Only the engines the project has not seen are new.
    EXPECT_FALSE(autoList[0]->IsNew);
    EXPECT_FALSE(autoList[1]->IsNew);
    EXPECT_FALSE(autoList[2]->IsNew);
    EXPECT_TRUE(autoList[3]->IsNew);
    EXPECT_FALSE(manualList[0]->IsNew);
    EXPECT_TRUE(manualList[1]->IsNew);
}

TEST(ProjectEngines, NothingIsNewWithTheSameDatabaseOrWithoutManualStates)
{
    TEngineList autoList;
    autoList.push_back(engine("Alpha"));
    TEngineList manualList;
    manualList.push_back(engine("Hand"));
    TProjectSettings r;
    setFieldText(r.EngineDatabaseDate, QStringLiteral("15062008"));
    // "15062008" is the digit form of the date passed, so the database counts as unchanged and no
    // engine is marked new.
    ProjectEngineState::applyToEngines(r, &autoList, &manualList, QStringLiteral("15.06.2008"));
    EXPECT_FALSE(autoList[0]->IsNew);

    setFieldText(r.EngineDatabaseDate, QStringLiteral("01012000"));
    ProjectEngineState::applyToEngines(r, &autoList, &manualList, QStringLiteral("15.06.2008"));
    EXPECT_TRUE(autoList[0]->IsNew);
    // Manual engines are marked new only when the project stores manual states. Here it stores
    // none, so Hand stays unmarked even with an older date.
    EXPECT_FALSE(manualList[0]->IsNew); // the project holds no manual states
}

TEST(ProjectEngines, PrepareSaveTakesEveryEngineAndKeepsOnesTheDatabaseLacks)
{
    TEngineList autoList;
    autoList.push_back(engine("Alpha", 2));
    autoList[0]->Selected = true;
    autoList[0]->CategoryIndex = 1;
    autoList[0]->LastSubmission = 12.5;
    autoList.push_back(engine("Beta"));
    TEngineList manualList;
    manualList.push_back(engine("Hand"));
    manualList[0]->LastSubmission = 3;

    TProjectSettings r;
    // Stored by a larger database: kept after the engines of this one; a
    // stored "beta" is this database's Beta and gives way to its state.
    r.SelectedEngines = {{QStringLiteral("Stale"), true, 0, 7}, {QStringLiteral("beta"), true, 0, 0}};
    r.ManualEngines = {{QStringLiteral("Gone"), 4}};
    ProjectEngineState::prepareSave(r, &autoList, &manualList, QStringLiteral("15.06.2008"));
    ASSERT_EQ(r.SelectedEngines.size(), 3);
    EXPECT_EQ(r.SelectedEngines[2].Name, QStringLiteral("Stale"));
    EXPECT_TRUE(r.SelectedEngines[2].Selected);
    EXPECT_EQ(r.SelectedEngines[2].LastSubmission, 7);
    EXPECT_EQ(r.SelectedEngines[0].Name, QStringLiteral("Alpha"));
    EXPECT_TRUE(r.SelectedEngines[0].Selected);
    EXPECT_EQ(r.SelectedEngines[0].CategoryIndex, 1);
    EXPECT_EQ(r.SelectedEngines[0].LastSubmission, 12.5);
    EXPECT_FALSE(r.SelectedEngines[1].Selected);
    ASSERT_EQ(r.ManualEngines.size(), 2);
    EXPECT_EQ(r.ManualEngines[0].LastSubmission, 3);
    // Manual entries follow the same rule: the list's Hand comes first, then the stored "Gone".
    EXPECT_EQ(r.ManualEngines[1].Name, QStringLiteral("Gone"));
    EXPECT_EQ(fieldText(r.EngineDatabaseDate), QStringLiteral("15062008"));

    // Round trip through the lists: what was saved is applied again.
    TEngineList fresh;
    fresh.push_back(engine("Alpha", 2));
    fresh.push_back(engine("Beta"));
    // A null manual list is accepted and only the automatic engines are updated.
    ProjectEngineState::applyToEngines(r, &fresh, nullptr, QStringLiteral("15.06.2008"));
    EXPECT_TRUE(fresh[0]->Selected);
    EXPECT_EQ(fresh[0]->CategoryIndex, 1);
    EXPECT_FALSE(fresh[0]->IsNew);
}

// ---------------------------------------------------------------------------
// URL rules

TEST(ProjectUrlRules, BlockedFragments)
{
    // The list has eight fragments, each at most 25 characters long.
    ASSERT_EQ(ProjectUrls::blockedFragments().size(), 8);
    for (const QString &f : ProjectUrls::blockedFragments())
        EXPECT_LE(f.size(), 25) << f.toStdString();
    const struct
    {
        const char *url;
        bool blocked;
    } cases[] = {
        {"http://bit.ly/abc", true},
        {"http://tinyurl.com/x", true},
        {"http://www.tinyurl.com/x", true},
        {"http://t.co/x", true},
        {"http://my-linkfarm.example/", true},
        {"http://free-for-all.example/", true},
        {"http://orbit.ly/abc", false},     // shortener fragments are anchored
        {"http://BIT.LY/abc", false},       // fragments match case-sensitively
        {"http://bit.ly/page.ttx", false},  // after the last '.': "tt"
        {"http://www.example.de/", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectUrls::isBlockedUrl(QString::fromLatin1(c.url)), c.blocked) << c.url;
}

TEST(ProjectUrlRules, DialogChecksAndNormalisation)
{
    const QString inUrl = ProjectUrls::startPageInUrlText();
    // The dialog offers seven start-page choices, and the first one is the in-URL text.
    EXPECT_EQ(ProjectUrls::startPageChoices().first(), QStringLiteral("<bereits in URL enthalten>"));
    EXPECT_EQ(ProjectUrls::startPageChoices().size(), 7);

    // In both schemes, four characters after "//" are too few and five are enough. The scheme is
    // matched case-insensitively, ftp is refused, and an empty start page is refused.
    EXPECT_FALSE(ProjectUrls::isAcceptable(QStringLiteral("http://abcd"), QStringLiteral("index.htm")));
    EXPECT_TRUE(ProjectUrls::isAcceptable(QStringLiteral("http://abcde"), QStringLiteral("index.htm")));
    EXPECT_TRUE(ProjectUrls::isAcceptable(QStringLiteral("HTTP://WWW.EXAMPLE.DE"), inUrl));
    EXPECT_TRUE(ProjectUrls::isAcceptable(QStringLiteral("https://abcde"), inUrl));
    EXPECT_FALSE(ProjectUrls::isAcceptable(QStringLiteral("https://abcd"), inUrl));
    EXPECT_FALSE(ProjectUrls::isAcceptable(QStringLiteral("ftp://example.de"), inUrl));
    EXPECT_FALSE(ProjectUrls::isAcceptable(QStringLiteral("http://example.de"), QString()));

    // Space and non-ASCII letters cannot be typed, while '~' and the backspace and tab control
    // keys can.
    EXPECT_FALSE(ProjectUrls::isTypeable(QLatin1Char(' ')));
    EXPECT_FALSE(ProjectUrls::isTypeable(QChar(0xE4)));
    EXPECT_TRUE(ProjectUrls::isTypeable(QLatin1Char('~')));
    EXPECT_TRUE(ProjectUrls::isTypeable(QLatin1Char('\b')));
    EXPECT_TRUE(ProjectUrls::isTypeable(QLatin1Char('\t')));

    const struct
    {
        const char *url, *page, *result;
    } cases[] = {
        {"http://a.de", "index.htm", "http://a.de/"},
        {"http://a.de/", "index.htm", "http://a.de/"},
        {" http://a.de/ ", "<bereits in URL enthalten>", "http://a.de"},
        {"http://a.de/x.htm", " <bereits in URL enthalten> ", "http://a.de/x.htm"},
        {"http://", "<bereits in URL enthalten>", "http://"},
        {"https://", "<bereits in URL enthalten>", "https://"},
        {"http://a.de", "", "http://a.de"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ProjectUrls::normalizeUrl(QString::fromLatin1(c.url), QString::fromUtf8(c.page)),
                  QString::fromLatin1(c.result))
            << c.url << " / " << c.page;
    }

    // makeProjectUrl applies the same normalisation. The in-URL choice sets the flag to 1 and
    // leaves the page empty. A named page sets the flag to 0 and stores the page.
    const TProjectURL named = ProjectUrls::makeProjectUrl(QStringLiteral("http://a.de/"), inUrl);
    EXPECT_EQ(fieldText(named.URL), QStringLiteral("http://a.de"));
    EXPECT_EQ(named.StartPageInURL, 1);
    const TProjectURL withPage = ProjectUrls::makeProjectUrl(QStringLiteral("http://a.de"), QStringLiteral("index.htm"));
    EXPECT_EQ(fieldText(withPage.URL), QStringLiteral("http://a.de/"));
    EXPECT_EQ(withPage.StartPageInURL, 0);
    EXPECT_EQ(fieldText(withPage.StartPage), QStringLiteral("index.htm"));

    QList<TProjectURL> urls;
    for (int i = 0; i < 9; ++i)
        urls.append(withPage);
    // Nine entries leave room for one more. At ten, canAddUrl refuses.
    EXPECT_TRUE(ProjectUrls::canAddUrl(urls));
    urls.append(named);
    EXPECT_FALSE(ProjectUrls::canAddUrl(urls));
    EXPECT_TRUE(ProjectUrls::containsUrl(urls, QStringLiteral("HTTP://A.DE")));
}

} // namespace
