#include "shell/gui/ProjectHandOff.h"

#include "shell/SingleInstance.h"
#include "shell/gui/MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kRetryMs = 250;

// No dialog over the window, no long operation (a run, a folder being read)
// holding the menus, and the open command available.
bool isFree(TMain *main)
{
    return !QApplication::activeModalWidget() && main->fileMenu()->menuAction()->isEnabled()
           && main->mnuOpenProject->isEnabled();
}

void whenFree(const QPointer<TMain> &main, const std::function<void()> &action)
{
    if (!main)
        return;
    if (!isFree(main)) {
        QTimer::singleShot(kRetryMs, main, [main, action]() { whenFree(main, action); });
        return;
    }
    action();
}

} // namespace

namespace ProjectHandOff {

void openWhenIdle(TMain *main, const QString &projectFile, const std::function<void()> &then)
{
    const QPointer<TMain> guarded(main);
    const auto open = [guarded, projectFile, then]() {
        guarded->restoreFromTray();
        guarded->OpenProject(projectFile);
        if (then)
            whenFree(guarded, then);
    };
    // Never inside the caller: it may be a socket's handler or the start-up.
    QTimer::singleShot(0, main, [guarded, open]() { whenFree(guarded, open); });
}

void connectInstance(SingleInstance &instance, TMain *main)
{
    QObject::connect(&instance, &SingleInstance::restoreRequested, main, &TMain::restoreFromTray);
    QObject::connect(&instance, &SingleInstance::openRequested, main,
                     [main](const QString &projectFile) { openWhenIdle(main, projectFile); });
}

} // namespace ProjectHandOff
