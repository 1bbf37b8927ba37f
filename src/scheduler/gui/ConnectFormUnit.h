#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QPlainTextEdit;
class QPushButton;
class TRASClass;
struct TRASOptions;

// "Verbindungsaufbau": dials the connection of "RASConnection" and shows its
// states line by line until it is up, fails, is cancelled or runs out of time.
class TConnectForm : public QDialog
{
    Q_OBJECT

public:
    TConnectForm(TRASClass &ras, const TRASOptions &options, QWidget *parent = nullptr);
    ~TConnectForm() override;

    bool cancelled() const { return m_cancelled; }
    bool connected() const { return m_connected; }
    // A dial not up within this time is hung up (code 6).
    int timeoutMs = 120000;

    QPlainTextEdit *StatusMemo = nullptr;
    QPushButton *CancelBtn = nullptr;
    QTimer WaitTimer;
    QTimer Timer;

    // "Die Verbindung konnte nicht hergestellt werden! Fehlercode: " + code
    static QString failedText(int code);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void addLine(const QString &line);
    void waitTimerTick();
    void timerTick();
    void cancelClick();
    void fail(int code);
    void finish();

    TRASClass &m_ras;
    const TRASOptions &m_options;
    bool m_cancelled = false;
    bool m_connected = false;
    bool m_shown = false;
    QElapsedTimer m_dialing;
};
