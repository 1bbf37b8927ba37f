#include "TestSupport.h"

#include "common/FileWriteSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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
// old or the new, never a cut or a mix.
TEST(FileWriteSet, KillAtAnyMomentLeavesEachFileOldOrNew)
{
    QTemporaryDir dir;
    constexpr int kFiles = 12;
    const auto target = [&dir](int i) { return dir.filePath(QStringLiteral("page%1.htm").arg(i)); };
    {
        FileWriteSet set;
        for (int i = 0; i < kFiles; ++i)
            ASSERT_TRUE(set.add(target(i), version(i, 0)));
        ASSERT_TRUE(set.commit());
    }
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
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray bytes = readAll(target(i));
            const qsizetype extra = bytes.size() - 1000 - i;
            const bool knownSize = extra >= 0 && extra % 3000 == 0 && extra / 3000 < 7;
            const bool oneLetter = !bytes.isEmpty() && bytes.count(bytes.at(0)) == bytes.size();
            EXPECT_TRUE(knownSize && oneLetter) << "attempt " << attempt << " file " << i << " size " << bytes.size();
        }
    }
    // The next write clears what the killed writers left behind.
    FileWriteSet set;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(set.add(target(i), "final"));
    ASSERT_TRUE(set.commit());
    const QStringList left = QDir(dir.path()).entryList({QStringLiteral(".*velmara-tmp*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(QLatin1Char(' ')));
}
