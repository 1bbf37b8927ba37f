#pragma once

#include "metatags/ShrinkerSettings.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// "HTML Code hinzufügen/ändern": one pair of the code replacement list.
class THTMLTagEntryEdit : public QDialog
{
    Q_OBJECT

public:
    THTMLTagEntryEdit(QWidget *parent, bool adding, const TCodeReplacement &entry = {});

    TCodeReplacement entry() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_search = nullptr;
    QLineEdit *m_replacement = nullptr;
    QPushButton *m_ok = nullptr;
};

// "HTML-Code-Liste bearbeiten": the code replacement list, in order.
class THTMLTagDlg : public QDialog
{
    Q_OBJECT

public:
    THTMLTagDlg(QWidget *parent, const TCodeReplacementList &list);

    TCodeReplacementList list() const { return m_list; }

    // Loads the list from the INI file, shows the dialog and saves on OK.
    static bool edit(QWidget *parent, const QString &iniPath = QString());

private:
    void fill(int current);
    void addClick();
    void changeClick();
    void deleteClick();
    void updateButtons();

    TCodeReplacementList m_list;
    QTreeWidget *m_view = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
};
