#include "TestEnvironment.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every core test runs in its own environment with an empty settings store
// and config folder, and with message boxes answered by the test.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    TestEnvironment::setUp(home.path());
    qputenv("TMPDIR", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmara"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmara"));
    TestSupport::installMsgBoxRecorder();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
