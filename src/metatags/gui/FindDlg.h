#pragma once

#include "metatags/gui/SourceCodeWndUnit.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The editor's modeless find dialog, and with a replace field its replace dialog.
class TFindDlg : public QDialog
{
    Q_OBJECT

public:
    TFindDlg(QWidget *parent, bool withReplace);

    TSourceCodeWnd::SearchOptions options() const;
    void setFindText(const QString &text);

signals:
    void findRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    QLineEdit *m_find = nullptr;
    QLineEdit *m_replace = nullptr;
    QCheckBox *m_down = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_word = nullptr;
};
