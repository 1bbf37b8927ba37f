#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The META page's find dialog, or with replace its replace dialog. It only
// collects the texts; the page does the searching.
class TMetaFindDialog : public QDialog
{
    Q_OBJECT

public:
    TMetaFindDialog(bool withReplace, QWidget *parent = nullptr);

    QString findText() const;
    QString replaceText() const;
    bool matchCase() const;
    void setFindText(const QString &text);

Q_SIGNALS:
    void findNextRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    QLineEdit *m_find;
    QLineEdit *m_replace = nullptr;
    QCheckBox *m_matchCase;
};
