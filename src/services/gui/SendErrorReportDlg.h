#pragma once

#include "common/RegistrySettingsUnit.h"
#include "common/gui/WorkDialog.h"

#include <functional>
#include <thread>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Fehlerreport verschicken": the prepared error report, which the user may
// extend, posted to the product's web server on a worker thread. While the
// post runs the dialog cannot be closed; a failed post keeps the text.
class TSendErrorReportDlg : public TWorkDialog
{
    Q_OBJECT

public:
    TSendErrorReportDlg(const TInternetSettings &settings, const QString &email, const QString &text,
        QWidget *parent = nullptr);
    ~TSendErrorReportDlg() override;

    QLineEdit *emailEdit() const { return EMailEdit; }
    QPlainTextEdit *textBox() const { return RichEdit; }
    QLabel *statusLabel() const { return StatusLabel; }
    QPushButton *sendButton() const { return SendBtn; }
    QPushButton *cancelButton() const { return CancelBtn; }
    bool posting() const { return busy(); }
    // The file the server's answer was written to, once written.
    QString answerFile() const { return m_answerFile; }

    // Opens the answer page; tests replace it. True when it could be opened.
    std::function<bool(const QString &path)> openFile;

    void send();

Q_SIGNALS:
    void postFinished(bool ok);

private:
    void setStatus(const QString &text);
    void finished(bool ok, const QByteArray &answer);

    TInternetSettings m_settings;
    QLineEdit *EMailEdit;
    QPlainTextEdit *RichEdit;
    QLabel *StatusLabel;
    QPushButton *SendBtn;
    QPushButton *CancelBtn;
    std::thread m_worker;
    QString m_answerFile;
};
