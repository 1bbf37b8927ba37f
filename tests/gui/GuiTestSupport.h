#pragma once

#include "MsgBoxRecorder.h"

#include <QApplication>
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

} // namespace GuiTestSupport

inline void GuiTestSupport::useTemporaryHome(const QString &home)
{
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/run")).toUtf8());
}
