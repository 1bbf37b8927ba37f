/*
 * Checks that only the first SingleInstance with a given key becomes primary. A later instance
 * with the same key can signal it, optionally handing over a path, and StartArguments picks the
 * project file from a command line. All instances live in one process. Signals reach the primary
 * through the event loop, so the tests keep calling processEvents for up to five seconds while
 * QSignalSpy counts the emissions.
 */
#include "shell/SingleInstance.h"
#include "shell/StartArguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(SingleInstance, SecondStartReachesTheFirst)
{
    // The first instance must become primary before the second tries; a different key creates an
    // independent primary at the end.
    SingleInstance first(QStringLiteral("VelmaraTest"));
    ASSERT_TRUE(first.tryBecomePrimary());
    QSignalSpy restored(&first, &SingleInstance::restoreRequested);

    SingleInstance second(QStringLiteral("VelmaraTest"));
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_TRUE(second.notifyPrimary());
    QElapsedTimer t;
    t.start();
    // The loop ends as soon as the signal has arrived or five seconds have passed.
    while (restored.isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(restored.size(), 1);

    // Another key is another program.
    SingleInstance other(QStringLiteral("VelmaraOther"));
    EXPECT_TRUE(other.tryBecomePrimary());
}

// A second start hands its project file over: any name a file system allows
// arrives whole, the window comes to the front as well, and a start without a
// file asks nothing to be opened.
TEST(SingleInstance, SecondStartHandsOverItsProjectFile)
{
    SingleInstance first(QStringLiteral("VelmaraHandOff"));
    ASSERT_TRUE(first.tryBecomePrimary());
    QSignalSpy restored(&first, &SingleInstance::restoreRequested);
    QSignalSpy opened(&first, &SingleInstance::openRequested);
    const auto waitFor = [](QSignalSpy &spy, int count) {
        QElapsedTimer t;
        t.start();
        while (spy.size() < count && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };

    // Paths with non-ASCII letters, a line break and digits must each arrive whole and in the
    // order they were sent.
    const QStringList paths = {QStringLiteral("/home/anna/Bäckerei Süß.vlp"),
                               QStringLiteral("/tmp/zwei\nZeilen.vlp"), QStringLiteral("/tmp/open 1537.vlp")};
    for (const QString &path : paths) {
        SingleInstance second(QStringLiteral("VelmaraHandOff"));
        ASSERT_FALSE(second.tryBecomePrimary());
        // Each second instance is destroyed at the end of its iteration after notifyPrimary
        // reports success; every hand-over also raises restoreRequested.
        EXPECT_TRUE(second.notifyPrimary(2000, path));
    }
    waitFor(opened, paths.size());
    waitFor(restored, paths.size());
    ASSERT_EQ(opened.size(), paths.size());
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ(opened.at(i).at(0).toString(), paths.at(i));
    EXPECT_EQ(restored.size(), paths.size());

    // notifyPrimary without a path raises only restoreRequested, so openRequested keeps its
    // earlier count.
    SingleInstance plain(QStringLiteral("VelmaraHandOff"));
    EXPECT_TRUE(plain.notifyPrimary());
    waitFor(restored, paths.size() + 1);
    EXPECT_EQ(restored.size(), paths.size() + 1);
    EXPECT_EQ(opened.size(), paths.size());
}

// The first argument is the program. Per the cases, "/Spion" and "--no-sandbox" are not taken as
// files. Relative paths are made absolute against the current directory and cleaned of "..", file
// URLs are decoded to local paths, and the first file wins when two are given.
TEST(StartArguments, FindsTheProjectFile)
{
    const QString cwd = QDir::currentPath();
    const struct
    {
        QStringList arguments;
        QString expected;
    } cases[] = {
        {{"velmara"}, QString()},
        {{"velmara", "/Spion"}, QString()},
        {{"velmara", "/Spion", "/srv/Projekt.vlp"}, "/srv/Projekt.vlp"},
        {{"velmara", "/srv/Projekt.vlp", "/Spion"}, "/srv/Projekt.vlp"},
        {{"velmara", "--no-sandbox", "Projekt.vlp"}, cwd + "/Projekt.vlp"},
        {{"velmara", "sub/../Süß.vlp"}, cwd + "/Süß.vlp"},
        {{"velmara", "file:///srv/Mein%20Projekt.vlp"}, "/srv/Mein Projekt.vlp"},
        {{"velmara", "/srv/a.vlp", "/srv/b.vlp"}, "/srv/a.vlp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StartArguments::projectFile(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}
