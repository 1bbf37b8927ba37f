/*
 * Shows a borderless, always-on-top splash centred on the primary screen, with a four-frame dot
 * animation. The constructor starts a single-shot minimum timer and a 120 ms animation timer.
 * closeWhenReady pumps events until the minimum timer has fired, then stops the animation and
 * closes. A mouse click closes the splash at once, and with WA_DeleteOnClose off, closing hides it
 * without deleting it.
 */
#include "shell/gui/StartWindow.h"

#include "common/TypeDef.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TStartWindow::TStartWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Velmara"));
    setObjectName(QStringLiteral("StartWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(QStringLiteral("#StartWindow { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #2b5797, stop:1 #1e3f6f); } QLabel { color: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    auto *picture = new QLabel(QStringLiteral("Velmara"), this);
    QFont big = picture->font();
    big.setPointSize(28);
    big.setBold(true);
    picture->setFont(big);
    auto *claim = new QLabel(QStringLiteral("Suchmaschinen-Eintragung und META-Tags"), this);
    auto *version = new QLabel(QStringLiteral("Version ") + QLatin1String(kProgramVersion), this);
    m_frameLabel = new QLabel(this);
    layout->addWidget(picture);
    layout->addWidget(claim);
    layout->addSpacing(12);
    layout->addWidget(m_frameLabel);
    layout->addWidget(version, 0, Qt::AlignRight);
    // The size is at least 380×200, larger if the content's hint needs more.
    setFixedSize(sizeHint().expandedTo(QSize(380, 200)));
    // Centre minus half the widget gives the top-left corner: on a 1920×1080 screen the centre is
    // (959,539), and a 380×200 window's rect centre is (189,99), so it moves to (770,440).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    m_minimum.setSingleShot(true);
    m_minimum.start(1);
    connect(&m_animation, &QTimer::timeout, this, &TStartWindow::nextFrame);
    m_animation.start(120);
    // Called once directly so the first frame shows before the first timeout, 120 ms later.
    nextFrame();
}

void TStartWindow::nextFrame()
{
    static const char *frames[] = {"●○○○", "○●○○", "○○●○", "○○○●"};
    // The counter taken modulo 4 cycles the frames 0, 1, 2, 3, 0, …
    m_frameLabel->setText(QString::fromUtf8(frames[m_frame++ % 4]));
}

void TStartWindow::closeWhenReady()
{
    // The single-shot timer stays active until its timeout is delivered, and that needs the event
    // loop, so events are processed in 10 ms slices, which also keeps the animation painting.
    while (m_minimum.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    m_animation.stop();
    close();
}

void TStartWindow::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    close();
}
