#pragma once

#include "metatags/MetaTagEntry.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// "Mehrzeiliges Eingabefeld": the default value of a multi-line entry.
class TMetaTagDlgMultLineEditDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TMetaTagDlgMultLineEditDlg(const QString &text, QWidget *parent = nullptr);
    // The memo's lines joined by CR LF.
    QString text() const;
    QPlainTextEdit *memo() const { return m_memo; }

private:
    QPlainTextEdit *m_memo;
};

// "%s bearbeiten": the items of a list entry and, for a multiple-choice
// list, its separator.
class TMetaTagDlgListItemsEditDlg : public QDialog
{
    Q_OBJECT

public:
    TMetaTagDlgListItemsEditDlg(
        TMetaTagEditType type, const QString &options, const QString &separator, QWidget *parent = nullptr);
    // Each item followed by CR LF.
    QString options() const;
    QString separator() const;
    QListWidget *list() const { return LB; }
    // Appends an item unless it is empty, already there (regardless of case)
    // or not acceptable; false with the reason in a box for the last case.
    bool addItem(const QString &item);

    void accept() override;

private:
    void updateButtons();

    TMetaTagEditType m_type;
    QListWidget *LB;
    QPushButton *AddBtn;
    QPushButton *DelBtn;
    QPushButton *SortBtn;
    QToolButton *TopBtn;
    QToolButton *BottomBtn;
    QLineEdit *ListSepEdit;
};
