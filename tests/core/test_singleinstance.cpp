#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(SingleInstance, SecondStartReachesTheFirst)
{
    SingleInstance first(QStringLiteral("VelmaraTest"));
    ASSERT_TRUE(first.tryBecomePrimary());
    QSignalSpy restored(&first, &SingleInstance::restoreRequested);

    SingleInstance second(QStringLiteral("VelmaraTest"));
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_TRUE(second.notifyPrimary());
    QElapsedTimer t;
    t.start();
    while (restored.isEmpty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(restored.size(), 1);

    // Another key is another program.
    SingleInstance other(QStringLiteral("VelmaraOther"));
    EXPECT_TRUE(other.tryBecomePrimary());
}
