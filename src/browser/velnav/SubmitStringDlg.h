#pragma once

#include <QDialog>

class QPlainTextEdit;

// "Submit-String": the forms of a page as request addresses, to read and copy.
class TSubmitStringDlg : public QDialog
{
    Q_OBJECT

public:
    TSubmitStringDlg(const QString &text, QWidget *parent = nullptr);

    QString text() const;

private:
    QPlainTextEdit *m_text;
};
