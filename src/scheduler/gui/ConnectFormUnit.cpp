/*
 * Runs one dial-up attempt inside a modal dialog. The first show starts a one-second wait; the
 * wait starts the dial and a one-second poll. The poll ends the dialog as accepted when connected,
 * or through fail when the handle is gone or the time is up. Status lines reach the memo through
 * the OnStatus callback, which finish, closeEvent and the destructor clear again. While the cancel
 * button is enabled the outcome is still open, and closing the window is refused.
 */
#include "scheduler/gui/ConnectFormUnit.h"

#include "scheduler/RASClassUnit.h"
#include "common/RegistrySettingsUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TConnectForm::TConnectForm(TRASClass &ras, const TRASOptions &options, QWidget *parent)
    : QDialog(parent)
    , m_ras(ras)
    , m_options(options)
{
    setObjectName(QStringLiteral("ConnectForm"));
    setWindowTitle(QStringLiteral("Verbindungsaufbau"));
    // A title and no buttons on it: the window closes only by itself or by "Abbrechen".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    StatusMemo = new QPlainTextEdit(this);
    StatusMemo->setObjectName(QStringLiteral("StatusMemo"));
    StatusMemo->setReadOnly(true);
    StatusMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StatusMemo->setMinimumSize(360, 140);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(StatusMemo, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Both timers are single-shot; timerTick restarts Timer only while the dial is still pending,
    // so polling stops by itself on every outcome.
    WaitTimer.setInterval(1000);
    WaitTimer.setSingleShot(true);
    Timer.setInterval(1000);
    Timer.setSingleShot(true);
    connect(&WaitTimer, &QTimer::timeout, this, &TConnectForm::waitTimerTick);
    connect(&Timer, &QTimer::timeout, this, &TConnectForm::timerTick);
    connect(CancelBtn, &QPushButton::clicked, this, &TConnectForm::cancelClick);
}

TConnectForm::~TConnectForm()
{
    m_ras.OnStatus = nullptr;
    Timer.stop();
}

QString TConnectForm::failedText(int code)
{
    return QStringLiteral("Die Verbindung konnte nicht hergestellt werden! Fehlercode: ")
        + QString::number(code);
}

void TConnectForm::addLine(const QString &line) { StatusMemo->appendPlainText(line); }

void TConnectForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_shown makes the dial start only on the first show; the one-second delay lets the dialog be
    // shown before Dial runs.
    if (!m_shown) {
        m_shown = true;
        WaitTimer.start();
    }
}

void TConnectForm::waitTimerTick()
{
    WaitTimer.stop();
    m_ras.OnStatus = [this](int state) { addLine(TRASClass::stateText(state)); };
    addLine(QStringLiteral("Verbindung mit Provider ") + m_options.RASConnection
        + QStringLiteral(" herstellen..."));
    int code = 0;
    // The clock for timeoutMs starts only once Dial succeeds; with the default 120000, the poll
    // gives up after about 120 one-second ticks.
    if (m_ras.Dial(m_options.RASConnection, m_options, code)) {
        m_dialing.start();
        Timer.start();
    } else {
        fail(code);
    }
}

void TConnectForm::timerTick()
{
    Timer.stop();
    int state = TRASClass::kNoState;
    bool connected = true;
    m_ras.QueryStatus(state, connected);
    if (connected) {
        m_connected = true;
        CancelBtn->setEnabled(false);
        QApplication::processEvents();
        finish();
        return;
    }
    if (m_ras.Handle.isEmpty()) {
        // NetworkManager gave the connection up (or it vanished).
        fail(m_ras.lastReason());
        return;
    }
    if (m_dialing.elapsed() >= timeoutMs) {
        m_ras.HangUp();
        fail(TRASClass::kTimeoutCode);
        return;
    }
    Timer.start();
}

void TConnectForm::fail(int code)
{
    addLine(failedText(code));
    CancelBtn->setEnabled(false);
    // finish runs queued, after the current timer handler returns. The disabled button already
    // marks the outcome as settled, so closing and Esc go straight to finish.
    QMetaObject::invokeMethod(this, &TConnectForm::finish, Qt::QueuedConnection);
}

void TConnectForm::cancelClick()
{
    // A disabled button means the outcome is settled, so a second click or Esc does not hang up
    // again.
    if (!CancelBtn->isEnabled())
        return;
    CancelBtn->setEnabled(false);
    Timer.stop();
    WaitTimer.stop();
    m_ras.HangUp();
    QApplication::processEvents();
    // m_connected stays false, so finish rejects the dialog; cancelled() tells this apart from a
    // failure.
    m_cancelled = true;
    finish();
}

void TConnectForm::reject()
{
    // Esc is "Abbrechen" while a decision is pending.
    if (CancelBtn->isEnabled())
        cancelClick();
    else
        finish();
}

void TConnectForm::finish()
{
    m_ras.OnStatus = nullptr;
    Timer.stop();
    done(m_connected ? QDialog::Accepted : QDialog::Rejected);
}

void TConnectForm::closeEvent(QCloseEvent *event)
{
    if (CancelBtn->isEnabled()) {
        event->ignore();
        return;
    }
    m_ras.OnStatus = nullptr;
    Timer.stop();
    QDialog::closeEvent(event);
}
