#pragma once

#include "MsgBoxRecorder.h"
#include "TestEnvironment.h"

#include "common/DateTimeUtils.h"
#include "common/SettingsLocation.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QDialog>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Widget tests answer message boxes from a queue and act on modal dialogs
// once they are up.
namespace GuiTestSupport {

using namespace TestSupport;

// Runs action on the next modal widget of type T as soon as it is shown.
template <typename T>
void onNextModal(std::function<void(T *)> action, int timeoutMs = 5000)
{
    auto *timer = new QTimer();
    auto started = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, action, started, timeoutMs]() {
        *started += 20;
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (*started > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Points the settings store and the config folder at a fresh temporary home.
void useTemporaryHome(const QString &home);

// A returning user: no first-start notice, no assistant, no update question;
// the data folder set when one is given.
void settleReturningUser(const QString &dataFolder = QString());

} // namespace GuiTestSupport

inline void GuiTestSupport::settleReturningUser(const QString &dataFolder)
{
    QSettings s = SettingsLocation::open();
    s.clear();
    s.setValue(QStringLiteral("Options/FirstHelp"), QStringLiteral("0"));
    s.setValue(QStringLiteral("Options/FirstAssistentVisible"), QStringLiteral("0"));
    s.setValue(QStringLiteral("Options/LastUpdate"), QString::number(DateTimeUtils::now(), 'f', 5));
    if (!dataFolder.isEmpty())
        s.setValue(QStringLiteral("Options/DataPath"), dataFolder);
    s.sync();
}

// The main() of a widget test: a fresh home, the application and the
// message-box recorder.
#define VELMARA_GUI_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char *argv[])                                                                 \
    {                                                                                                \
        QTemporaryDir home;                                                                          \
        GuiTestSupport::useTemporaryHome(home.path());                                               \
        QApplication app(argc, argv);                                                                \
        QCoreApplication::setOrganizationName(QStringLiteral("Velmara"));                            \
        QCoreApplication::setApplicationName(QStringLiteral("Velmara"));                             \
        GuiTestSupport::installMsgBoxRecorder();                                                     \
        TestClass test;                                                                              \
        return QTest::qExec(&test, argc, argv);                                                      \
    }

inline void GuiTestSupport::useTemporaryHome(const QString &home)
{
    TestEnvironment::setUp(home);
}
