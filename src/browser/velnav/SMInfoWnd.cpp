/*
 * Shows an engine's comment text in a small always-on-top tool window over the browser window. The
 * constructor builds a fixed 399×98 white window with a bold heading above a word-wrapped
 * plain-text label, and wires a single-shot 3 s timer to hide(). showInfo fills the label, centres
 * the window on the browser frame, shows it and restarts that timer, so each call gets a full 3 s.
 * A mouse press hides the window at once.
 */
#include "browser/velnav/SMInfoWnd.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

TSMInfoWnd::TSMInfoWnd(QWidget *browser)
    : QWidget(browser, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_browser(browser)
    , m_infoLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("SMInfoWnd"));
    // Showing the pop-up must not take the keyboard focus from the browser window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(399, 98);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setStyleSheet(QStringLiteral("TSMInfoWnd { border: 1px solid #808080; }"));

    auto *heading = new QLabel(QStringLiteral("Information zur Suchmaschine:"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_infoLabel->setObjectName(QStringLiteral("InfoLabel"));
    // The comment is shown as it is: no markup, no mnemonics.
    m_infoLabel->setTextFormat(Qt::PlainText);
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(heading);
    // Stretch factor 1 gives the label all the height the heading leaves free.
    layout->addWidget(m_infoLabel, 1);

    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(3000);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::hide);
}

void TSMInfoWnd::showInfo(const QString &text)
{
    // An empty text changes nothing, not even a pop-up already showing or its running timer.
    if (text.isEmpty())
        return;
    m_infoLabel->setText(text);
    const QRect frame = m_browser->frameGeometry();
    // Centres on the frame with integer halves: for a frame centre of (800, 450) the top-left
    // corner is (800 − 199, 450 − 49) = (601, 401).
    move(frame.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    m_closeTimer.start();
    // Painted before the page starts loading.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSMInfoWnd::mousePressEvent(QMouseEvent *)
{
    // Stopped so no pending timeout stays armed after the window has already been closed by the
    // click.
    m_closeTimer.stop();
    hide();
}
