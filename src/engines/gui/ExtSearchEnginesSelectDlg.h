/*
 * Declares the extended selection dialog: accessors expose its widgets by their object names, and
 * choice() reads their combined state.
 */
#pragma once

#include "engines/EngineSelection.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QListWidget;

// "Erweiterte Suchmaschinenauswahl": its choices read as one sentence,
// "Selektiere ... und ... aber nur zum Thema ...".
class TExtSearchEnginesSelectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TExtSearchEnginesSelectDlg(QWidget *parent = nullptr);

    QButtonGroup *selList1() const { return m_sel1; }
    QButtonGroup *selList2() const { return m_sel2; }
    QListWidget *themaLB() const { return m_thema; }
    QCheckBox *specialSEChkBox() const { return m_special; }
    QListWidget *specialLB() const { return m_specialList; }

    // The result reflects the adjustment done() makes, so read it after the dialog closes.
    EngineSelection::Extended choice() const;

    void done(int result) override;

private:
    void updateEnabling();

    QButtonGroup *m_sel1;
    QButtonGroup *m_sel2;
    QListWidget *m_thema;
    QCheckBox *m_special;
    QListWidget *m_specialList;
};
