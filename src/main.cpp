#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "shell/SingleInstance.h"
#include "shell/StartArguments.h"
#include "shell/gui/MainUnit.h"
#include "shell/gui/ProjectHandOff.h"
#include "common/gui/MsgBoxPresenter.h"
#include "common/gui/QtTranslations.h"
#include "common/gui/ScreenFit.h"
#include "common/gui/WebBrowser.h"
#include "engines/SubmitReport.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

int main(int argc, char *argv[])
{
    // No shared GL contexts: that attribute makes the application create a GL
    // context at start, which loads the GL driver (with Mesa's software one,
    // some 45 MB) into every idle program. The browser library's web engine
    // runs without it and composites its pages in software.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmara"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmara"));
    // Lets the desktop match the window to the menu entry velmara.desktop (its icon on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("velmara"));
    QApplication::setQuitOnLastWindowClosed(false);
    QtTranslations::installGerman();
    // Reports open in the browser, or in the help viewer when there is none.
    setViewerOpener(&WebBrowser::openLocalPage);
    // Dialogs taller than a small screen scroll, with their buttons in sight.
    ScreenFit::install();
    MsgBoxPresenter::install();

    const QString projectFile = StartArguments::projectFile(QCoreApplication::arguments());
    SingleInstance instance(QStringLiteral("Velmara32"));
    if (!instance.tryBecomePrimary()) {
        // A double-clicked project opens in the running instance; nothing to tell then.
        if (!projectFile.isEmpty() && instance.notifyPrimary(2000, projectFile))
            return 0;
        WMsgBox(QStringLiteral("Velmara läuft bereits! Nutzen Sie die vorhandene Instanz."), QStringLiteral("Fehler"),
                mkError, mbOK);
        instance.notifyPrimary();
        return 0;
    }

    // A database that cannot be read ends the program after its box, before any window.
    TEnginesClass::setFatalHandler([]() { std::exit(1); });

    auto *main = new TMain(QCoreApplication::arguments());
    if (main->loadFailed()) {
        delete main;
        return 1;
    }
    ProjectHandOff::connectInstance(instance, main);
    // Quitting ends every event loop, a modal dialog's too; the window is
    // deleted only after them, never under a dialog that is still open.
    QObject::connect(main, &TMain::closed, &app, &QCoreApplication::quit);
    main->show();
    // For scripts and measurements: say when the window is shown and idle, with
    // a project given on the command line open (and with VELMARA_QUIT_WHEN_READY
    // close it then).
    const bool quitWhenReady = qEnvironmentVariableIsSet("VELMARA_QUIT_WHEN_READY");
    std::function<void()> ready;
    if (quitWhenReady || qEnvironmentVariableIsSet("VELMARA_PRINT_READY")) {
        ready = [main, quitWhenReady]() {
            std::printf("ready-at-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stdout);
            if (quitWhenReady)
                main->close();
        };
    }
    if (!projectFile.isEmpty())
        ProjectHandOff::openWhenIdle(main, projectFile, ready);
    else if (ready)
        QTimer::singleShot(0, main, ready);
    const int code = app.exec();
    delete main;
    return code;
}
