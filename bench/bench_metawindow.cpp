// The META page, offscreen, as a user meets it: showing every HTML file of a
// folder, then giving each file a new "description" and saving them all
// (no backups). A 1 ms timer measures the longest pause of the event loop,
// while saving and, for comparison, while idle for as long.
// Used by bench/meta_window_vs_cli.sh.
//   bench_metawindow FOLDER VALUE
// Prints one line: show_s save_s files pause_save_ms pause_idle_ms
#include "common/WMsgBox.h"
#include "metatags/MetaEditModel.h"
#include "metatags/MetaTagsClassUnit.h"
#include "metatags/gui/MetaEditPage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Runs work while a 1 ms timer watches the event loop; returns the longest
// gap between two of its ticks in milliseconds.
double longestPause(const std::function<void()> &work)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    work();
    tick.stop();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return longest / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_metawindow FOLDER VALUE\n");
        return 2;
    }
    setMsgBoxPresenter([](const TMsgBoxRequest &r) { return defaultButtonOf(r.buttons); });
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString value = QString::fromLocal8Bit(argv[2]);
    QStringList files;
    for (const QString &name : folder.entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name))
        files.append(folder.filePath(name));

    TMetaTagsClass catalogue;
    TMetaEditPage page(catalogue);
    page.backupSettings = [] { return qMakePair(0, QStringLiteral(".bak")); };
    page.resize(1000, 700);
    page.show();

    QElapsedTimer clock;
    clock.start();
    if (!page.showFiles(files, nullptr))
        return 1;
    const double show = clock.nsecsElapsed() / 1e9;

    TMetaEditModel *model = page.model();
    int column = -1;
    for (int c = 1; c < model->columnCount(); ++c) {
        if (model->columnName(c).compare(QLatin1String("description"), Qt::CaseInsensitive) == 0)
            column = c;
    }
    if (column < 0) {
        std::fprintf(stderr, "the catalogue shows no description\n");
        return 1;
    }
    for (int r = 0; r < model->fileCount(); ++r)
        model->setValue(r, column, value);

    double save = 0;
    bool saved = false;
    const double pauseSave = longestPause([&] {
        clock.restart();
        saved = page.saveChangedFiles();
        save = clock.nsecsElapsed() / 1e9;
    });
    const double pauseIdle = longestPause([&] {
        QEventLoop idle;
        QTimer::singleShot(std::max(200, int(save * 1000)), &idle, &QEventLoop::quit);
        idle.exec();
    });
    std::printf("%.4f %.4f %d %.2f %.2f\n", show, save, int(files.size()), pauseSave, pauseIdle);
    return saved ? 0 : 1;
}
