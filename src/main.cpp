#include "common/WMsgBox.h"
#include "engines/Engines.h"
#include "shell/SingleInstance.h"
#include "shell/gui/MainUnit.h"
#include "common/gui/MsgBoxPresenter.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // The browser library's web engine needs shared GL contexts before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmara"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmara"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Without a configured locale, dates follow the program's language.
    if (QLocale::system().name() == QLatin1String("C"))
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MsgBoxPresenter::install();

    SingleInstance instance(QStringLiteral("Velmara32"));
    if (!instance.tryBecomePrimary()) {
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
    QObject::connect(&instance, &SingleInstance::restoreRequested, main, &TMain::restoreFromTray);
    // Quitting ends every event loop, a modal dialog's too; the window is
    // deleted only after them, never under a dialog that is still open.
    QObject::connect(main, &TMain::closed, &app, &QCoreApplication::quit);
    main->show();
    // For scripts and measurements: say when the window is shown and idle
    // (and with VELMARA_QUIT_WHEN_READY close it then).
    const bool quitWhenReady = qEnvironmentVariableIsSet("VELMARA_QUIT_WHEN_READY");
    if (quitWhenReady || qEnvironmentVariableIsSet("VELMARA_PRINT_READY")) {
        QTimer::singleShot(0, main, [main, quitWhenReady]() {
            std::printf("ready-at-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stdout);
            if (quitWhenReady)
                main->close();
        });
    }
    const int code = app.exec();
    delete main;
    return code;
}
