#include "shell/gui/ProjectHandOff.h"

#include "shell/SingleInstance.h"
#include "shell/gui/MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kRetryMs = 500;

bool isFree(TMain *main)
{
    return !QApplication::activeModalWidget() && main->fileMenu()->menuAction()->isEnabled()
           && main->mnuOpenProject->isEnabled();
}

void tryOpen(QPointer<TMain> main, const QString &projectFile)
{
    if (!main)
        return;
    if (!isFree(main)) {
        QTimer::singleShot(kRetryMs, main, [main, projectFile]() { tryOpen(main, projectFile); });
        return;
    }
    main->restoreFromTray();
    main->OpenProject(projectFile);
}

} // namespace

namespace ProjectHandOff {

void openWhenIdle(TMain *main, const QString &projectFile)
{
    if (projectFile.isEmpty())
        return;
    // Never inside the caller: it may be a socket's handler or the window's construction.
    QPointer<TMain> guarded(main);
    QTimer::singleShot(0, main, [guarded, projectFile]() { tryOpen(guarded, projectFile); });
}

void connectInstance(SingleInstance &instance, TMain *main)
{
    QObject::connect(&instance, &SingleInstance::restoreRequested, main, &TMain::restoreFromTray);
    QObject::connect(&instance, &SingleInstance::openRequested, main,
                     [main](const QString &projectFile) { openWhenIdle(main, projectFile); });
}

} // namespace ProjectHandOff
