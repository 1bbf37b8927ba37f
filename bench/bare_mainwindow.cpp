// A QMainWindow with nothing in it: what any Qt Widgets program costs. It
// prints "ready-at-ms" once shown, as the program does, and stays idle.
#include <QApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 720);
    window.show();
    QTimer::singleShot(0, [] {
        std::printf("ready-at-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    });
    return app.exec();
}
