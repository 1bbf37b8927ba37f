// The signed update of the engine database: update files built and signed
// here with a key made for the test, applied to a database in a temporary
// data folder; and the hand-off to a stand-in updater.

#include "SiteServer.h"
#include "TestSupport.h"

#include "common/Cp1252.h"
#include "common/RegistrySettingsUnit.h"
#include "engines/Engines.h"
#include "engines/UpdateFile.h"
#include "engines/UpdateInstaller.h"
#include "services/IPCClassUnit.h"
#include "services/OURegisterHelper.h"
#include "services/OnlineUpdate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using TestSupport::readAll;
using TestSupport::writeAll;

namespace {

// The queues live in the runtime folder, which a session would have made.
void makeRuntimeFolder()
{
    // Reads the runtime folder from XDG_RUNTIME_DIR, creates it if it is absent, and restricts it
    // to the owner.
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The page URL and request template come from the lower-cased name, and the comment defaults to
// one naming the engine. The second category keeps its tildes; the ordering test checks that they
// survive a rewrite.
std::unique_ptr<TEngineEntry> engine(const QString &name, const QString &comment = QString())
{
    auto e = std::make_unique<TEngineEntry>();
    e->Name = name;
    e->PageUrl = QStringLiteral("https://%1.example/add").arg(name.toLower());
    e->RequestTemplate = QStringLiteral("https://%1.example/cgi?u=<URL>").arg(name.toLower());
    e->Comment = comment.isEmpty() ? QStringLiteral("Kommentar für %1").arg(name) : comment;
    e->Categories = { QStringLiteral("Lesezeichen [bm]"), QStringLiteral("~Sonstiges~") };
    return e;
}

// In these tests action 0 deletes, 1 adds and 2 changes an engine; an action of 7 ends up in the
// file's ignored list.
TVLRUpdate change(int action, const QString &name, const QString &comment = QString())
{
    TVLRUpdate c;
    c.Action = quint8(action);
    c.Engine = *engine(name, comment);
    return c;
}

// Before each test, data/ in a fresh temporary folder holds a three-engine database dated 06152008
// and an ini whose TRIM section lists Alpha. A new signing seed and its public key are also made
// for each test.
class UpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        makeRuntimeFolder();
        m_data = m_dir.filePath(QStringLiteral("data/"));
        QDir().mkpath(m_data);
        // The seed signs the update files and m_key is what the installer checks against, so a
        // file signed with any other seed fails the check.
        m_seed = UpdateFile::newSeed();
        m_key = UpdateFile::publicKeyOfSeed(m_seed);
        TEngineList list;
        list.push_back(engine(QStringLiteral("Alpha")));
        list.push_back(engine(QStringLiteral("Beta")));
        list.push_back(engine(QStringLiteral("Gamma")));
        TEnginesClass writer;
        // The date reads month, day, year, as the 30 February case ("02302008") shows.
        ASSERT_TRUE(writer.WriteEngineFile(list, db(), QStringLiteral("06152008")));
        ASSERT_TRUE(writeAll(m_data + QStringLiteral("Velmara.ini"), "[TRIM]\r\n0=Alpha\r\n"));
        TestSupport::resetMsgBoxes();
    }

    QString db() const { return m_data + QStringLiteral("Velmara.vlr"); }

    // A signed update file in the data folder (or at path when it is absolute).
    QString makeUpdate(const QString &name, const QString &date, std::vector<TVLRUpdate> changes,
        const QByteArray &ini = QByteArray(), bool sign = true)
    {
        QByteArray data;
        EXPECT_TRUE(UpdateFile::build(date, ini, changes, data));
        if (sign)
            EXPECT_TRUE(UpdateFile::sign(data, m_seed));
        // Relative names land in the data folder; an absolute path is used as given.
        const QString path = QFileInfo(name).isAbsolute() ? name : m_data + name;
        EXPECT_TRUE(writeAll(path, data));
        return path;
    }

    // A new installer per call, bound to the data folder and key; the third argument is left null
    // here because no in-memory database needs reloading.
    TUpdateInstallResult install(const QStringList &files)
    {
        TUpdateInstaller installer(m_data, m_key);
        return installer.InstallUpdates(files, nullptr, nullptr);
    }

    // The database's names in file order, and its header date.
    QStringList names(QString *date = nullptr, TEngineList *out = nullptr)
    {
        // The true argument and DatabaseDateRaw give the database's names in file order and its
        // unparsed header date.
        TEnginesClass reader;
        TEngineList list;
        EXPECT_EQ(reader.readEngineFileInOrder(db(), list, true), TEngineFileStatus::Ok);
        if (date)
            *date = reader.DatabaseDateRaw();
        QStringList n;
        for (const auto &e : list)
            n << e->Name;
        if (out)
            *out = std::move(list);
        return n;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QByteArray m_seed;
    QByteArray m_key;
};

// Each case makes one file the installer must refuse. Afterwards the database and ini must be
// byte-identical to before, all counters zero, and the summary must hold the native path followed
// by the verdict text.
TEST_F(UpdateTest, RefusedFilesChangeNothingAndSayWhy)
{
    const QByteArray dbBefore = readAll(db());
    const QByteArray iniBefore = readAll(m_data + QStringLiteral("Velmara.ini"));
    const QByteArray otherSeed = UpdateFile::newSeed();
    QTemporaryDir elsewhere;

    struct Case
    {
        const char *label;
        std::function<QString()> make;
        TUpdateVerdict expected;
    };
    const std::vector<TVLRUpdate> add = { change(1, QStringLiteral("Delta")) };
    // Built unsigned, then signed with the given seed, so a foreign seed gives a signature that
    // does not match m_key.
    const auto signedWith = [&](const QString &name, const QByteArray &seed) {
        const QString path = makeUpdate(name, QStringLiteral("07012008"), add, "[TRIM]\r\n", false);
        QByteArray data = readAll(path);
        UpdateFile::sign(data, seed);
        writeAll(path, data);
        return path;
    };
    // Changes bytes of a signed file after signing.
    const auto tampered = [&](const QString &name, const std::function<void(QByteArray &)> &edit) {
        const QString path = makeUpdate(name, QStringLiteral("07012008"), add, "[TRIM]\r\n");
        QByteArray data = readAll(path);
        edit(data);
        writeAll(path, data);
        return path;
    };
    // Builds a damaged file and signs it, so that only its layout is wrong.
    const auto damagedSigned = [&](const QString &name, const std::function<void(QByteArray &)> &edit) {
        const QString path = makeUpdate(name, QStringLiteral("07012008"), add, "[TRIM]\r\n", false);
        QByteArray data = readAll(path);
        edit(data);
        EXPECT_TRUE(UpdateFile::sign(data, m_seed));
        writeAll(path, data);
        return path;
    };
    // The file starts with a two-byte length and the 25-character header, so blockAt is the first
    // byte after them. The little-endian 32-bit size changed below sits 12 bytes into that block.
    const int blockAt = 2 + 25;
    const std::vector<Case> cases = {
        { "unsigned",
            [&] { return makeUpdate(QStringLiteral("u.vlu"), QStringLiteral("07012008"), add, "x", false); },
            TUpdateVerdict::Unsigned },
        { "another key", [&] { return signedWith(QStringLiteral("k.vlu"), otherSeed); },
            TUpdateVerdict::BadSignature },
        { "a byte changed after signing",
            [&] {
                // Flips the lowest bit of a byte 30 from the end, inside the signed content.
                return tampered(QStringLiteral("t.vlu"),
                    [](QByteArray &d) { d[d.size() - 30] = char(d.at(d.size() - 30) ^ 1); });
            },
            TUpdateVerdict::BadSignature },
        { "embedded size changed after signing",
            [&] {
                // The size is edited after signing and the verdict is BadSignature rather than
                // Damaged, so the signature is checked before the embedded size is.
                return tampered(QStringLiteral("s.vlu"),
                    [&](QByteArray &d) { d[blockAt + 12] = char(d.at(blockAt + 12) + 1); });
            },
            TUpdateVerdict::BadSignature },
        { "outside the data folder",
            [&] {
                // The file is signed correctly, but it is refused only because of where it lies.
                return makeUpdate(
                    elsewhere.filePath(QStringLiteral("o.vlu")), QStringLiteral("07012008"), add);
            },
            TUpdateVerdict::Outside },
        { "a link in the data folder to a file outside",
            [&] {
                // A symbolic link inside the data folder pointing at a file outside must also be
                // refused, so the check goes by the link's target, not its name.
                const QString target = makeUpdate(
                    elsewhere.filePath(QStringLiteral("l.vlu")), QStringLiteral("07012008"), add);
                QFile::link(target, m_data + QStringLiteral("l.vlu"));
                return m_data + QStringLiteral("l.vlu");
            },
            TUpdateVerdict::Outside },
        { "missing", [&] { return m_data + QStringLiteral("missing.vlu"); }, TUpdateVerdict::Unreadable },
        { "no magic", [&] { return tampered(QStringLiteral("m.vlu"), [](QByteArray &d) { d[2] = 'X'; }); },
            TUpdateVerdict::Damaged },
        { "too short for its header block",
            [&] {
                // A length of 25 and a header of 25 characters, followed by only 10 bytes.
                // Although unsigned, the file is Damaged rather than Unsigned, so the header
                // block's size is checked first.
                writeAll(m_data + QStringLiteral("h.vlu"),
                    QByteArray("\x19\x00VELMARAUPDATE013007012008", 27) + QByteArray(10, '\1'));
                return m_data + QStringLiteral("h.vlu");
            },
            TUpdateVerdict::Damaged },
        { "not a real date (30 February)",
            [&] {
                // The eight characters at offset 19 are the date (2 + 17 header characters before
                // it). The file is re-signed, so only the impossible date is wrong.
                return damagedSigned(
                    QStringLiteral("d.vlu"), [](QByteArray &d) { d.replace(19, 8, "02302008"); });
            },
            TUpdateVerdict::Damaged },
        { "embedded size past the end",
            [&] {
                // A size of 2^30 points far beyond the file's end.
                return damagedSigned(QStringLiteral("e.vlu"),
                    [&](QByteArray &d) { qToLittleEndian<quint32>(1u << 30, d.data() + blockAt + 12); });
            },
            TUpdateVerdict::Damaged },
        { "last record cut",
            [&] { return damagedSigned(QStringLiteral("c.vlu"), [](QByteArray &d) { d.chop(3); }); },
            TUpdateVerdict::Damaged },
        { "a stray byte after the last record",
            [&] { return damagedSigned(QStringLiteral("x.vlu"), [](QByteArray &d) { d.append('\0'); }); },
            TUpdateVerdict::Damaged },
        { "dated before the database (a rollback)",
            [&] {
                // One day before the database's 06152008, signed properly; it is refused as Older
                // so that a database cannot be taken back to an earlier state.
                return makeUpdate(QStringLiteral("r.vlu"), QStringLiteral("06142008"), add, "[TRIM]\r\n");
            },
            TUpdateVerdict::Older },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = c.make();
        const TUpdateInstallResult r = install({ path });
        ASSERT_EQ(r.files.size(), 1u);
        // Compared by name, so a failure prints readable verdicts.
        EXPECT_EQ(UpdateVerdict::name(r.files[0].status), UpdateVerdict::name(c.expected));
        EXPECT_FALSE(r.rewritten);
        EXPECT_FALSE(r.ini);
        EXPECT_EQ(r.added + r.changed + r.deleted, 0);
        EXPECT_TRUE(r.anyRefused());
        EXPECT_EQ(readAll(db()), dbBefore);
        EXPECT_EQ(readAll(m_data + QStringLiteral("Velmara.ini")), iniBefore);
        EXPECT_TRUE(TUpdateInstaller::summaryText(r).contains(
            QDir::toNativeSeparators(path) + QStringLiteral(": ") + UpdateVerdict::text(c.expected)));
    }
}

// File a, dated 06202008, changes Beta, adds Delta, deletes Gamma, deletes the absent Omega and
// gives Alpha action 7. File c, dated 07012008, changes Beta again. b.txt is listed but is no
// update, and c is listed by absolute path.
TEST_F(UpdateTest, AppliesChangesInOrderAndRescramblesWithTheNewDate)
{
    const QString a = makeUpdate(QStringLiteral("a.VLU"), QStringLiteral("06202008"),
        { change(2, QStringLiteral("Beta"), QStringLiteral("erste Fassung")),
            change(1, QStringLiteral("Delta")), change(0, QStringLiteral("Gamma")),
            change(0, QStringLiteral("Omega")), change(7, QStringLiteral("Alpha")) });
    const QString c = makeUpdate(QStringLiteral("c.vlu"), QStringLiteral("07012008"),
        { change(2, QStringLiteral("Beta"), QStringLiteral("zweite Fassung ~ äöü")) });
    writeAll(m_data + QStringLiteral("b.txt"), "not an update");
    writeAll(
        m_data + QStringLiteral("update.lst"), "a.VLU\r\nb.txt\r\n" + m_data.toLocal8Bit() + "c.vlu\r\n");
    // The list keeps a with its upper-case extension and c with its absolute path, resolves
    // relative names against the data folder, and leaves b.txt out.
    const QStringList listed = TUpdateInstaller::ReadUpdateList(m_data);
    ASSERT_EQ(listed, (QStringList { a, c }));

    const TUpdateInstallResult r = install(listed);
    EXPECT_TRUE(r.rewritten);
    EXPECT_FALSE(r.anyRefused());
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.changed, 2); // the same engine twice
    EXPECT_EQ(r.deleted, 1); // Omega was not there
    // The ignored names of the first file appear in the order they occur in it.
    EXPECT_EQ(r.files[0].ignored, (QStringList { QStringLiteral("Omega"), QStringLiteral("Alpha") }));
    // The result takes the date of the newest installed file.
    EXPECT_EQ(r.date, QStringLiteral("07012008"));

    QString date;
    TEngineList list;
    // Gamma is gone and Delta is new.
    EXPECT_EQ(names(&date, &list),
        (QStringList { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta") }));
    EXPECT_EQ(date, QStringLiteral("07012008"));
    // The rewritten file's first 19 bytes must end with the new date.
    EXPECT_EQ(readAll(db()).left(19), QByteArray("KDEGCAX444307012008"));
    EXPECT_EQ(list[1]->Comment, QStringLiteral("zweite Fassung ~ äöü")); // the second change wins
    EXPECT_EQ(
        list[0]->Categories.at(1), QStringLiteral("~Sonstiges~")); // TRIM does not touch what is written
}

TEST_F(UpdateTest, NameClashesNeverAddTwinsNorLoseAnEngine)
{
    // A database with two case twins: changing one must keep both.
    TEngineList list;
    list.push_back(engine(QStringLiteral("Abc")));
    list.push_back(engine(QStringLiteral("ABC")));
    TEnginesClass writer;
    ASSERT_TRUE(writer.WriteEngineFile(list, db(), QStringLiteral("06152008")));

    // The change of "Abc" must hit only the exact-case engine. The add of "abc" is ignored because
    // case twins already exist, and Xyz is added.
    const QString path = makeUpdate(QStringLiteral("n.vlu"), QStringLiteral("06152008"),
        { change(2, QStringLiteral("Abc"), QStringLiteral("neu")), change(1, QStringLiteral("abc")),
            change(1, QStringLiteral("Xyz")) });
    const TUpdateInstallResult r = install({ path });
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(r.files[0].ignored, QStringList { QStringLiteral("abc") });
    TEngineList after;
    const QStringList n = names(nullptr, &after);
    EXPECT_EQ(n.size(), 3);
    EXPECT_TRUE(n.contains(QStringLiteral("Abc")) && n.contains(QStringLiteral("ABC"))
        && n.contains(QStringLiteral("Xyz")));
    for (const auto &e : after) {
        if (e->Name == QStringLiteral("Abc"))
            EXPECT_EQ(e->Comment, QStringLiteral("neu"));
    }
}

// Dup is deleted once, removing the first twin, and the change then hits the remaining one. Zzz
// and M are each added or deleted in turn: the counts are 4 added (Zzz, Aaa, M, Mm), 3 deleted
// (Dup, Zzz, M) and 1 changed.
TEST_F(UpdateTest, TwinsDeletesAndReAddsFollowTheFileOrder)
{
    TEngineList list;
    list.push_back(engine(QStringLiteral("Dup"), QStringLiteral("eins")));
    list.push_back(engine(QStringLiteral("Dup"), QStringLiteral("zwei")));
    list.push_back(engine(QStringLiteral("M")));
    TEnginesClass writer;
    ASSERT_TRUE(writer.WriteEngineFile(list, db(), QStringLiteral("06152008")));
    const QString path = makeUpdate(QStringLiteral("o.vlu"), QStringLiteral("06152008"),
        { change(0, QStringLiteral("Dup")), change(2, QStringLiteral("Dup"), QStringLiteral("drei")),
            change(1, QStringLiteral("Zzz")), change(1, QStringLiteral("Aaa")),
            change(0, QStringLiteral("Zzz")), change(0, QStringLiteral("M")),
            change(1, QStringLiteral("M"), QStringLiteral("wieder")), change(1, QStringLiteral("Mm")) });
    const TUpdateInstallResult r = install({ path });
    EXPECT_EQ(r.added, 4);
    EXPECT_EQ(r.deleted, 3);
    EXPECT_EQ(r.changed, 1);
    TEngineList after;
    // Aaa comes first although it was added after the other engines, so the rewritten file is
    // ordered by name, not by when entries came in.
    EXPECT_EQ(names(nullptr, &after),
        (QStringList {
            QStringLiteral("Aaa"), QStringLiteral("Dup"), QStringLiteral("M"), QStringLiteral("Mm") }));
    EXPECT_EQ(after[1]->Comment, QStringLiteral("drei")); // the second twin, changed
    EXPECT_EQ(after[2]->Comment, QStringLiteral("wieder"));
}

TEST_F(UpdateTest, WhatChangesNothingDoesNotRewriteTheDatabase)
{
    const QByteArray before = readAll(db());
    // A delete of an absent engine, and a file with only a new name list.
    const QString del = makeUpdate(
        QStringLiteral("d.vlu"), QStringLiteral("07012008"), { change(0, QStringLiteral("Omega")) });
    // A delete of an absent engine is not counted and does not rewrite the database.
    TUpdateInstallResult r = install({ del });
    EXPECT_FALSE(r.rewritten);
    EXPECT_EQ(r.added + r.changed + r.deleted, 0);
    EXPECT_EQ(readAll(db()), before);

    // An update with no changes but an embedded ini replaces the ini byte for byte. It leaves the
    // database and its date of 06152008 untouched.
    const QByteArray ini = "[NOVALUES]\r\n0=Beta\r\n[TRIM]\r\n0=Gamma\r\n";
    const QString only = makeUpdate(QStringLiteral("i.vlu"), QStringLiteral("07012008"), {}, ini);
    r = install({ only });
    EXPECT_FALSE(r.rewritten);
    EXPECT_TRUE(r.ini);
    EXPECT_EQ(r.date, QStringLiteral("06152008"));
    EXPECT_EQ(readAll(db()), before);
    EXPECT_EQ(readAll(m_data + QStringLiteral("Velmara.ini")), ini);
    // No temporary or hidden file may be left in the data folder after writing.
    EXPECT_TRUE(QDir(m_data)
                    .entryList({ QStringLiteral("*.tmp*"), QStringLiteral(".*") }, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

TEST_F(UpdateTest, AFailedWriteChangesNothingAndSaysSo)
{
    const QByteArray before = readAll(db());
    // "Velmara.ini" cannot be replaced when a folder holds its place.
    QFile::remove(m_data + QStringLiteral("Velmara.ini"));
    // A folder holding a file sits where the ini should go, so replacing it fails.
    QDir().mkpath(m_data + QStringLiteral("Velmara.ini/keep"));
    const QString path = makeUpdate(QStringLiteral("w.vlu"), QStringLiteral("07012008"),
        { change(1, QStringLiteral("Delta")) }, "[TRIM]\r\n");
    // The engine change itself was valid, yet the database stays unchanged when the ini cannot be
    // written: both are saved together or not at all.
    const TUpdateInstallResult r = install({ path });
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.rewritten);
    EXPECT_TRUE(
        r.error.startsWith(QStringLiteral("Die Suchmaschinenupdates konnten nicht gespeichert werden: ")))
        << r.error.toStdString();
    EXPECT_EQ(readAll(db()), before);
}

// The database loaded into engines is handed to the installer, which must reload it. The unsigned
// file comes first and is refused, while the signed one after it is still installed.
TEST_F(UpdateTest, ReloadsTheProgramsDatabaseAndListsRefusedFilesInTheClosingBox)
{
    TEnginesClass engines;
    ASSERT_TRUE(engines.LoadDatabase(db()));
    const QString good = makeUpdate(
        QStringLiteral("g.vlu"), QStringLiteral("07012008"), { change(1, QStringLiteral("Delta")) });
    const QString bad = makeUpdate(QStringLiteral("b.vlu"), QStringLiteral("07012008"),
        { change(1, QStringLiteral("Evil")) }, QByteArray(), false);
    TUpdateInstaller installer(m_data, m_key);
    const TUpdateInstallResult r = installer.InstallUpdates({ bad, good }, nullptr, &engines);
    EXPECT_TRUE(r.rewritten);
    EXPECT_EQ(r.added, 1);
    EXPECT_GE(engines.IndexOfAuto(QStringLiteral("Delta")), 0);
    EXPECT_LT(engines.IndexOfAuto(QStringLiteral("Evil")), 0);
    // Only the year part of the reloaded date is checked.
    EXPECT_EQ(engines.DatabaseDate.right(4), QStringLiteral("2008"));
    const QString text = TUpdateInstaller::summaryText(r);
    // The summary uses single carriage returns as line breaks and pads each count to six
    // characters.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Die Update(s) wurden installiert.\r\rEs wurden \r"
                                               "     1 Suchmaschineneinträge hinzugefügt,\r"
                                               "     0 Suchmaschineneinträge geändert und \r"
                                               "     0 Suchmaschinen gelöscht.")));
    EXPECT_TRUE(text.contains(QStringLiteral("b.vlu: ist nicht signiert")));
}

// Every field of a change, including 48 reserved bytes, must survive build, sign, verify with the
// public key and parse.
TEST(UpdateFileTest, RoundTripsEveryStoredField)
{
    std::vector<TVLRUpdate> changes
        = { change(1, QStringLiteral("Ä-Suche")), change(0, QStringLiteral("Weg")) };
    changes[0].Engine.SpecialType = 25;
    changes[0].Engine.TopRank = -3;
    changes[0].Engine.KeywordSeparator = '^';
    changes[0].Reserved = QByteArray(48, '\x7f');
    QByteArray data;
    ASSERT_TRUE(UpdateFile::build(QStringLiteral("12312009"), "ini", changes, data));
    const QByteArray seed = UpdateFile::newSeed();
    ASSERT_TRUE(UpdateFile::sign(data, seed));
    EXPECT_EQ(UpdateFile::verify(data, UpdateFile::publicKeyOfSeed(seed)), TUpdateFileStatus::Ok);
    TUpdateFileData back;
    ASSERT_EQ(UpdateFile::parse(data, back), TUpdateFileStatus::Ok);
    EXPECT_EQ(back.newDate, QStringLiteral("12312009"));
    EXPECT_EQ(back.embeddedIni, QByteArray("ini"));
    ASSERT_EQ(back.changes.size(), 2u);
    EXPECT_EQ(back.changes[0].Engine.Name, QStringLiteral("Ä-Suche"));
    EXPECT_EQ(back.changes[0].Engine.SpecialType, 18);
    EXPECT_EQ(back.changes[0].Engine.TopRank, -3);
    EXPECT_EQ(back.changes[0].Engine.KeywordSeparator, '^');
    EXPECT_EQ(back.changes[0].Engine.Categories, changes[0].Engine.Categories);
    EXPECT_EQ(back.changes[0].Reserved, QByteArray(48, '\x7f'));
    EXPECT_EQ(back.changes[1].Action, 0);
    // Strings use the 25-character header as key with a shift of 12: the first
    // name byte 'Ä' (0xC4) is stored as 0xC4 + 'V' + 12.
    const qsizetype nameAt = 2 + 25 + 68 + 3 + 1 + 48 + 2 + changes[0].Engine.Comment.size() + 1 + 2;
    EXPECT_EQ(quint8(data.at(nameAt)), quint8(0xC4 + 'V' + 12));
}

// --- the hand-off --------------------------------------------------------

TEST(IpcTest, AnswersInFramesCutToTheBufferAndDropsOversizedMessages)
{
    // The handler answers every message with "echo:" before it; its second parameter is not used.
    makeRuntimeFolder();
    TIPCClass channel;
    ASSERT_TRUE(channel.CreateQueue(QStringLiteral("velmara-test-queue"),
        [](const QByteArray &m, quint32) { return QByteArray("echo:") + m; }));
    // A second live server under the same name is refused.
    TIPCClass other;
    // While the first queue is alive, a second server under the same name is refused.
    EXPECT_FALSE(other.CreateQueue(QStringLiteral("velmara-test-queue"), nullptr));

    std::atomic<bool> done { false };
    QByteArray full, cut, afterOversize;
    // The client runs on its own thread because the server is served by this thread's event loop,
    // which the loop below keeps pumping until done is set.
    std::thread client([&] {
        // Each frame has an 8-byte header: the little-endian size of the client's answer buffer,
        // then the message length, then the message. For example, frame(6, "defgh") asks for at
        // most 6 bytes, so the reply "echo:defgh" comes back as "echo:d".
        const auto frame = [](quint32 n, const QByteArray &m) {
            QByteArray f(8, '\0');
            qToLittleEndian<quint32>(n, f.data());
            qToLittleEndian<quint32>(quint32(m.size()), f.data() + 4);
            return f + m;
        };
        QByteArray got; // replies may arrive together
        // Each reply is a four-byte little-endian length k and then k bytes; leftover bytes stay
        // in got for the next call. If no four bytes arrive within 5 s, k is 0 and the answer is
        // empty.
        const auto reply = [&got](QLocalSocket &s) {
            while (got.size() < 4 && s.waitForReadyRead(5000))
                got += s.readAll();
            const quint32 k = got.size() >= 4 ? qFromLittleEndian<quint32>(got.constData()) : 0;
            while (quint32(got.size()) < 4 + k && s.waitForReadyRead(5000))
                got += s.readAll();
            const QByteArray answer = got.mid(4, k);
            got.remove(0, 4 + k);
            return answer;
        };
        QLocalSocket s;
        s.connectToServer(TIPCClass::queuePath(QStringLiteral("velmara-test-queue")));
        if (s.waitForConnected(5000)) {
            s.write(frame(100, "abc") + frame(6, "defgh")); // two messages in one write
            s.waitForBytesWritten(5000);
            full = reply(s);
            cut = reply(s);
            // A header that announces kMaxMessage + 1 bytes and sends no body; the server must
            // close the connection instead of waiting for the body.
            QByteArray oversize(8, '\0');
            qToLittleEndian<quint32>(TIPCClass::kMaxMessage + 1, oversize.data() + 4);
            s.write(oversize);
            s.waitForBytesWritten(5000);
            afterOversize = s.waitForDisconnected(5000) ? QByteArray("closed") : QByteArray("open");
        }
        done = true;
    });
    // Events are processed in 20 ms slices, so the server's socket is served while the client
    // thread blocks on its waits.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    client.join();
    EXPECT_EQ(full, QByteArray("echo:abc"));
    EXPECT_EQ(cut, QByteArray("echo:d"));
    EXPECT_EQ(afterOversize, QByteArray("closed"));
}

TEST(IpcTest, TakesThePlaceOfASocketLeftByACrashedProcess)
{
    makeRuntimeFolder();
    const QString path = TIPCClass::queuePath(QStringLiteral("velmara-stale"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Binds a Unix socket file and closes it without listening, leaving the file behind the way a
    // crashed process would.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // The copy is bounded by sun_path's size.
    qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd); // the file stays, nobody listens
    TIPCClass channel;
    // The channel must take over a socket file that nobody listens on; its error text is printed
    // if it cannot.
    EXPECT_TRUE(channel.CreateQueue(QStringLiteral("velmara-stale"), nullptr))
        << channel.errorString().toStdString();
}

TEST(HandOffTest, PrivateNamesAreThirtyTwoCharactersLedByTheProcessId)
{
    // From process id 4242 and 1 July 2008, 09:05:03, the name starts with the id, then the
    // product, then month, year, day, hour, minute and second, as "07200801090503".
    const QDateTime t(QDate(2008, 7, 1), QTime(9, 5, 3));
    const QString a = TOURegisterHelper::privateQueueName(4242, t);
    const QString b = TOURegisterHelper::privateQueueName(4243, t);
    EXPECT_EQ(a.size(), 32);
    EXPECT_EQ(b.size(), 32);
    EXPECT_TRUE(a.startsWith(QStringLiteral("4242Velmara07200801090503")));
    EXPECT_NE(a, b);
    // Even a seven-digit process id still gives 32 characters.
    EXPECT_EQ(TOURegisterHelper::privateQueueName(1234567, t).size(), 32);
}

class HandOffRunTest : public UpdateTest
{
protected:
    // On top of the update fixture, this adds a program folder, a site folder under OU/130/ and a
    // log path. The log path and the mode reach the copied updater script through environment
    // variables.
    void SetUp() override
    {
        UpdateTest::SetUp();
        m_program = m_dir.filePath(QStringLiteral("program/"));
        m_site = m_dir.filePath(QStringLiteral("site/OU/130/"));
        QDir().mkpath(m_program);
        QDir().mkpath(m_site);
        m_log = m_dir.filePath(QStringLiteral("standin.json"));
        qputenv("VELMARA_STANDIN_LOG", m_log.toUtf8());
        qputenv("VELMARA_STANDIN_MODE", "normal");
        qunsetenv("VELMARA_STANDIN_FILES");
    }

    void installStandIn()
    {
        // The updater script is copied in under the name the program launches, and only the owner
        // may read, write and run it.
        const QString target = m_program + QStringLiteral("Aktualis");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMARA_TEST_SERVERS "/aktualis_standin.py"), target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A missing or empty log gives an empty object.
    QJsonObject standInLog() { return QJsonDocument::fromJson(readAll(m_log)).object(); }

    // This hides UpdateTest::makeUpdate, which is why the calls that build update files name the
    // base class.
    TOnlineUpdate makeUpdate(TRegistrySettings &settings)
    {
        TOnlineUpdate update(settings);
        update.DataFolder = m_data;
        update.ProgramFolder = m_program;
        update.ProgramFile = m_program + QStringLiteral("velmara");
        update.PublicKey = m_key;
        return update;
    }

    QString m_program;
    QString m_site;
    QString m_log;
};

TEST_F(HandOffRunTest, TheUpdaterGetsItsParametersAndItsFilesAreInstalled)
{
    installStandIn();
    // The signed file adds Delta; the unsigned one would delete Beta.
    UpdateTest::makeUpdate(m_site + QStringLiteral("one.vlu"), QStringLiteral("07012008"),
        { change(1, QStringLiteral("Delta")) });
    UpdateTest::makeUpdate(m_site + QStringLiteral("two.vlu"), QStringLiteral("07012008"),
        { change(0, QStringLiteral("Beta")) }, QByteArray(), false);
    SiteServer site({ QStringLiteral("--root"), m_dir.filePath(QStringLiteral("site")) });
    ASSERT_GT(site.port(), 0);
    // Tells the script which files to fetch from the site.
    qputenv("VELMARA_STANDIN_FILES", "one.vlu,two.vlu");

    TRegistrySettings settings;
    // LastUpdate starts at 1000 so that its move to the current time can be seen. The proxy
    // settings are checked below as fields the updater receives.
    settings.ProgramSettings.UpdateServer = site.url(QString());
    settings.ProgramSettings.LastUpdate = 1000;
    settings.InternetSettings.ProxyServer = QStringLiteral("proxy.example");
    settings.InternetSettings.ProxyPort = 3128;
    settings.InternetSettings.ProxyUserName = QStringLiteral("pu");
    settings.InternetSettings.ProxyPassword = QStringLiteral("pässwort");
    TOnlineUpdate update = makeUpdate(settings);
    bool dialogShown = false;
    // Records whether the installing dialog was ever switched on.
    update.OnInstalling = [&](bool on) { dialogShown |= on; };
    ASSERT_TRUE(update.Run());

    const QJsonObject log = standInLog();
    ASSERT_FALSE(log.contains(QStringLiteral("error")))
        << log.value(QStringLiteral("error")).toString().toStdString();
    const QJsonObject f = log.value(QStringLiteral("fields")).toObject();
    // A 16-byte buffer gets the full answer's size, nothing else.
    EXPECT_EQ(log.value(QStringLiteral("small_answer")).toString().size(), 8);
    // The first four bytes of the small answer, read as a little-endian number, must equal the
    // full answer's size.
    EXPECT_EQ(
        qFromLittleEndian<quint32>(
            QByteArray::fromHex(log.value(QStringLiteral("small_answer")).toString().toLatin1()).constData()),
        quint32(log.value(QStringLiteral("answer_size")).toInt()));
    EXPECT_EQ(f.value(QStringLiteral("code")).toInt(), 256);
    EXPECT_EQ(f.value(QStringLiteral("language")).toString(), QStringLiteral("Deutsch"));
    EXPECT_EQ(f.value(QStringLiteral("program")).toString(), m_program + QStringLiteral("velmara"));
    EXPECT_EQ(f.value(QStringLiteral("product")).toString(), QStringLiteral("Velmara"));
    EXPECT_EQ(f.value(QStringLiteral("data")).toString(), m_data);
    EXPECT_EQ(f.value(QStringLiteral("folder")).toString(), m_program);
    EXPECT_EQ(f.value(QStringLiteral("proxy_server")).toString(), QStringLiteral("proxy.example"));
    EXPECT_EQ(f.value(QStringLiteral("proxy_user")).toString(), QStringLiteral("pu"));
    EXPECT_EQ(f.value(QStringLiteral("proxy_password")).toString(), QStringLiteral("pässwort"));
    EXPECT_EQ(f.value(QStringLiteral("proxy_port")).toInt(), 3128);
    EXPECT_EQ(f.value(QStringLiteral("product2")).toString(), QStringLiteral("Velmara"));
    EXPECT_EQ(f.value(QStringLiteral("version")).toString(), QStringLiteral("Velmara 1.70"));
    // The address is the site's OU/130/ folder, where m_site put the files.
    EXPECT_EQ(f.value(QStringLiteral("address")).toString(), site.url(QStringLiteral("/OU/130/")));
    EXPECT_EQ(f.value(QStringLiteral("ignore")).toString(), QStringLiteral("VelmaraIgnore.dat"));
    EXPECT_EQ(f.value(QStringLiteral("rest")).toInt(), 0);
    EXPECT_EQ(log.value(QStringLiteral("start_queue_after_256")).toString(), QStringLiteral("gone"));
    EXPECT_EQ(log.value(QStringLiteral("result_reply")).toString(), QString()); // k = 0 for 257
    EXPECT_EQ(log.value(QStringLiteral("argv")).toArray().first().toString(), QStringLiteral("OnlineUpdate"));
    EXPECT_EQ(
        QDir(log.value(QStringLiteral("cwd")).toString()).canonicalPath(), QDir(m_program).canonicalPath());

    EXPECT_TRUE(update.NewData);
    EXPECT_FALSE(update.RestartRequired);
    EXPECT_DOUBLE_EQ(update.DataDate, 39629.0);
    EXPECT_TRUE(update.Installed);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(update.Install.added, 1);
    EXPECT_EQ(update.Install.deleted, 0); // the unsigned file is refused
    // Beta is still there because the file that deletes it was refused.
    EXPECT_EQ(names(),
        (QStringList { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"),
            QStringLiteral("Gamma") }));
    // LastUpdate is set to the current time, within 0.01 of now.
    EXPECT_GT(settings.ProgramSettings.LastUpdate, DateTimeUtils::now() - 0.01);
    // One information box, naming the refused file.
    const auto &boxes = TestSupport::msgBoxes().shown;
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, int(mkInformation));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("two.vlu: ist nicht signiert")));
}

TEST_F(HandOffRunTest, WithoutNewDataOrWithoutAResultNothingIsInstalled)
{
    installStandIn();
    // In both modes Run still succeeds, but nothing is installed, the database is unchanged and no
    // box appears; LastUpdate is still set to now.
    for (const char *mode : { "no257", "nodata" }) {
        SCOPED_TRACE(mode);
        qputenv("VELMARA_STANDIN_MODE", mode);
        TestSupport::resetMsgBoxes();
        const QByteArray before = readAll(db());
        TRegistrySettings settings;
        settings.ProgramSettings.LastUpdate = 1000;
        TOnlineUpdate update = makeUpdate(settings);
        ASSERT_TRUE(update.Run());
        EXPECT_FALSE(update.NewData);
        EXPECT_FALSE(update.Installed);
        EXPECT_EQ(readAll(db()), before);
        EXPECT_GT(settings.ProgramSettings.LastUpdate, DateTimeUtils::now() - 0.01);
        EXPECT_TRUE(TestSupport::msgBoxes().shown.isEmpty());
    }
}

TEST_F(HandOffRunTest, ARestartIsAskedForAndAMissingUpdaterIsReported)
{
    installStandIn();
    // In restart mode the updater asks for a restart, and exactly one warning box says so.
    qputenv("VELMARA_STANDIN_MODE", "restart");
    TRegistrySettings settings;
    {
        TOnlineUpdate update = makeUpdate(settings);
        ASSERT_TRUE(update.Run());
        EXPECT_TRUE(update.RestartRequired);
        const auto &boxes = TestSupport::msgBoxes().shown;
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, int(mkWarning));
        EXPECT_EQ(boxes[0].text,
            QStringLiteral("Sie müssen Velmara beenden und neu starten, damit die Änderungen "
                           "wirksam werden. Unter Windows 9x/Me ist ein Neustart von Windows "
                           "erforderlich."));
    }
    // Without the updater, Run fails, one box reports the start error and LastUpdate keeps its
    // 1000.
    QFile::remove(m_program + QStringLiteral("Aktualis"));
    TestSupport::resetMsgBoxes();
    settings.ProgramSettings.LastUpdate = 1000;
    TOnlineUpdate update = makeUpdate(settings);
    EXPECT_FALSE(update.Run());
    ASSERT_EQ(TestSupport::msgBoxes().shown.size(), 1);
    EXPECT_TRUE(TestSupport::msgBoxes().shown[0].text.startsWith(QStringLiteral("Fehler beim Ausführen: ")));
    EXPECT_EQ(settings.ProgramSettings.LastUpdate, 1000); // nothing ran
}

TEST_F(HandOffRunTest, EndingTheProgramEndsTheWaitAndLeavesTheUpdaterRunning)
{
    installStandIn();
    qputenv("VELMARA_STANDIN_MODE", "slow");
    // The helper is run directly with only the two folders set.
    TOURegisterHelper helper;
    helper.DataFolder = m_data;
    helper.ProgramFolder = m_program;
    // The program ends once the updater has surely started.
    QTimer started;
    // Every 50 ms this checks whether the script has written its process id, and only then ends
    // the program's event loop.
    QObject::connect(&started, &QTimer::timeout, [this]() {
        if (QFileInfo(m_log + QStringLiteral(".pid")).size() > 0)
            QCoreApplication::exit(0);
    });
    started.start(50);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(helper.Run());
    // Run must return soon after the program ends, while the script is still running slowly and
    // has not finished.
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_FALSE(helper.Finished());
    EXPECT_FALSE(helper.NewData);
    const pid_t pid = readAll(m_log + QStringLiteral(".pid")).toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 only tests whether the process exists; the SIGTERM after it keeps the script from
    // outliving the test.
    EXPECT_EQ(::kill(pid, 0), 0); // still there
    ::kill(pid, SIGTERM);
}

} // namespace
