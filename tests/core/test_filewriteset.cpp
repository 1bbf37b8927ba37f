#include "TestSupport.h"

#include "common/FileWriteSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Versions of a file that differ in length and content, so a cut or mixed
// file matches neither.
QByteArray version(int file, int round)
{
    return QByteArray(1000 + (round % 7) * 3000 + file, char('a' + (round + file) % 26));
}

} // namespace

TEST(FileWriteSet, ReplacesEveryFileKeepsPermissionsAndLeavesNoTemporaries)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.htm"));
    const QString b = dir.filePath(QStringLiteral("sub/b.htm"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), 0640), 0);

    FileWriteSet set;
    ASSERT_TRUE(set.add(a, "new a"));
    ASSERT_TRUE(set.add(b, "new b"));
    // Nothing is visible before the commit.
    EXPECT_EQ(readAll(a), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(b));
    ASSERT_TRUE(set.commit()) << qPrintable(set.errorString());
    EXPECT_EQ(readAll(a), QByteArray("new a"));
    EXPECT_EQ(readAll(b), QByteArray("new b"));
    EXPECT_EQ(set.committed(), (QStringList{a, b}));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(a).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("a.htm")});
}

TEST(FileWriteSet, DiscardAndFailuresChangeNothing)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    {
        FileWriteSet set;
        ASSERT_TRUE(set.add(a, "never"));
        // Dropped without a commit.
    }
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    FileWriteSet set;
    EXPECT_FALSE(set.add(dir.filePath(QStringLiteral("no/such/folder/x.txt")), "x"));
    EXPECT_FALSE(set.errorString().isEmpty());
    // A folder where a file should go is refused, not replaced.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.htm"))));
    EXPECT_FALSE(set.add(dir.filePath(QStringLiteral("folder.htm")), "x"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder.htm"))).isDir());
    EXPECT_EQ(set.size(), 0);
}

TEST(FileWriteSet, LeftoversOfAKilledWriterGoAtTheNextWrite)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("report.htm"));
    // A writer process that no longer exists, and this process's own name.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const QString stale = dir.filePath(QStringLiteral(".report.htm.velmara-tmp-%1-abc").arg(gone));
    QFile(stale).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFileInfo::exists(stale));

    FileWriteSet set;
    ASSERT_TRUE(set.add(target, "fresh"));
    EXPECT_FALSE(QFileInfo::exists(stale));
    ASSERT_TRUE(set.commit());
    EXPECT_EQ(readAll(target), QByteArray("fresh"));
}

// A writer killed at random moments: every target is one whole version, the
// old or the new, never a cut; once the folder is recovered, all targets are
// of one and the same round.
TEST(FileWriteSet, KillAtAnyMomentLeavesTheFolderOldOrNewAsAWhole)
{
    QTemporaryDir dir;
    constexpr int kFiles = 40;
    const auto target = [&dir](int i) { return dir.filePath(QStringLiteral("page%1.htm").arg(i)); };
    {
        FileWriteSet set;
        for (int i = 0; i < kFiles; ++i)
            ASSERT_TRUE(set.add(target(i), version(i, 0)));
        ASSERT_TRUE(set.commit());
    }
    int mixed = 0;
    for (int attempt = 0; attempt < 25; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int round = 1;; ++round) {
                FileWriteSet set;
                for (int i = 0; i < kFiles; ++i)
                    set.add(target(i), version(i, round));
                set.commit();
            }
        }
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(2000, 60000)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The round of each file (modulo 7 × 26), or -1 for a cut file.
        const auto rounds = [&]() {
            QSet<int> seen;
            for (int i = 0; i < kFiles; ++i) {
                const QByteArray bytes = readAll(target(i));
                const qsizetype extra = bytes.size() - 1000 - i;
                const bool knownSize = extra >= 0 && extra % 3000 == 0 && extra / 3000 < 7;
                const bool oneLetter = !bytes.isEmpty() && bytes.count(bytes.at(0)) == bytes.size();
                EXPECT_TRUE(knownSize && oneLetter) << "attempt " << attempt << " file " << i << " size " << bytes.size();
                seen.insert(knownSize && oneLetter ? int(extra / 3000) * 26 + ((bytes.at(0) - 'a' - i) % 26 + 26) % 26 : -1);
            }
            return seen;
        };
        mixed += rounds().size() > 1 ? 1 : 0;
        FileWriteSet::recover(dir.path());
        EXPECT_EQ(rounds().size(), 1) << "attempt " << attempt;
    }
    // How often a kill fell between two renames: the case the recovery is for.
    std::cout << "killed halfway through the renames: " << mixed << " of 25\n";
    // Nothing of the killed writers is left behind.
    const QStringList left = QDir(dir.path()).entryList({QStringLiteral(".*velmara-*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(QLatin1Char(' ')));
}

// A journal is acted on only when it is complete, its writer gone, and only
// for temporary files of that writer beside their targets.
TEST(FileWriteSet, RecoveryRenamesOnlyWhatACompleteJournalOfADeadWriterNames)
{
    QTemporaryDir dir;
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const auto write = [&dir](const QString &name, const QByteArray &data) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    };
    const QString tag = QStringLiteral(".velmara-tmp-%1-x").arg(gone);
    const QString ownTag = QStringLiteral(".velmara-tmp-%1-x").arg(::getpid());
    for (const char *name : {"a", "b", "c", "d", "e"})
        ASSERT_TRUE(write(QLatin1String(name), "old"));
    ASSERT_TRUE(write(QStringLiteral(".a") + tag, "new"));
    ASSERT_TRUE(write(QStringLiteral(".c") + tag, "new"));
    ASSERT_TRUE(write(QStringLiteral(".d") + ownTag, "new"));
    ASSERT_TRUE(write(QStringLiteral(".e") + tag, "new"));
    ASSERT_TRUE(write(QStringLiteral(".f") + tag, "new"));
    // b's temporary is already renamed; c's entry names another target;
    // d's temporary is not the dead writer's; e's entry leaves the folder.
    const QByteArray entries = ".a" + tag.toUtf8() + "\ta\n.b" + tag.toUtf8() + "\tb\n.c" + tag.toUtf8()
                               + "\tb\n.d" + ownTag.toUtf8() + "\td\n.e" + tag.toUtf8() + "\t..%2Fe\n";
    ASSERT_TRUE(write(QStringLiteral(".velmara-commit-%1-1").arg(gone), "velmara-write-set 1\n" + entries + "end\n"));
    // Cut before its end: its writer never began renaming.
    ASSERT_TRUE(write(QStringLiteral(".velmara-commit-%1-2").arg(gone),
                      "velmara-write-set 1\n.f" + tag.toUtf8() + "\tf\n"));

    FileWriteSet::recover(dir.path());
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("a"))), QByteArray("new"));
    for (const char *name : {"b", "c", "d", "e"})
        EXPECT_EQ(readAll(dir.filePath(QLatin1String(name))), QByteArray("old")) << name;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("f"))));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(dir.path()).dir().filePath(QStringLiteral("e"))));
    // The dead writer's journals and temporaries are gone; this process's own stays.
    const QStringList left = QDir(dir.path()).entryList({QStringLiteral(".*velmara-*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral(".d") + ownTag});
}
