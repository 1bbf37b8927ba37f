#pragma once

#include <QDialog>

class QLineEdit;

// "Im Feldinhalt Suchen & Ersetzen": what to replace in the focused field,
// preset to replace commas by blanks.
class TFieldSearchAndReplaceDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFieldSearchAndReplaceDlg(QWidget *parent = nullptr);

    QString searchText() const;
    QString replaceText() const;

private:
    QLineEdit *m_search;
    QLineEdit *m_replace;
};
