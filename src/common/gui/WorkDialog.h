#pragma once

#include <QDialog>

class QCloseEvent;

// A dialog whose work must end before it goes: while busy, its close box,
// Escape and reject() leave it open.
class TWorkDialog : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    bool busy() const { return m_busy; }
    void reject() override;

protected:
    void setBusy(bool busy) { m_busy = busy; }
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_busy = false;
};
