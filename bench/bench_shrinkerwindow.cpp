// The shrinker window, offscreen, end to end: the files of a folder handed
// over, action 3 chosen, "Start" pressed, waited for the end of the run.
// Prints the seconds from "Start" to the end. Used by bench/shrinker_vs_minify.sh.
//   bench_shrinkerwindow FOLDER
#include "common/WMsgBox.h"
#include "metatags/gui/SZMainUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_shrinkerwindow FOLDER\n");
        return 2;
    }
    setMsgBoxPresenter([](const TMsgBoxRequest &r) { return defaultButtonOf(r.buttons); });
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    TSZMain window(nullptr, folder.absolutePath());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
        window.AddFile(folder.absoluteFilePath(name));
    window.show();
    window.findChild<QComboBox *>(QStringLiteral("OptCB"))->setCurrentIndex(3);
    bool done = false;
    QObject::connect(&window, &TSZMain::runFinished, [&done]() { done = true; });
    QElapsedTimer clock;
    clock.start();
    window.findChild<QPushButton *>(QStringLiteral("StartBtn"))->click();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("%.4f\n", clock.nsecsElapsed() / 1e9);
    return 0;
}
