// The link checker window, offscreen, scanning a URL as a user would: type
// the URL, tick "Anker prüfen", press Return, wait for the end. Prints the
// seconds and the rows. Used by bench/linkcheck_vs_linkinator.sh.
//   bench_linkcheckwindow URL
#include "common/WMsgBox.h"
#include "linkcheck/LinkChecker.h"
#include "linkcheck/gui/LinkCheckerDlgUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_linkcheckwindow URL\n");
        return 2;
    }
    setMsgBoxPresenter([](const TMsgBoxRequest &r) { return defaultButtonOf(r.buttons); });
    TLinkCheckerDlg dlg(nullptr, QString());
    dlg.show();
    dlg.findChild<QCheckBox *>(QStringLiteral("AnchorsCB"))->setChecked(true);
    auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("URLEdit"));
    edit->setText(QString::fromLocal8Bit(argv[1]));
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(edit, Qt::Key_Return);
    while (dlg.checker()->isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("%.3f %d\n", clock.nsecsElapsed() / 1e9, int(dlg.checker()->rows().size()));
    return 0;
}
