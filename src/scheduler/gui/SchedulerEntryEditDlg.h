#pragma once

#include "scheduler/SchedulerEntry.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QToolButton;

// One timetable entry: a new one ("Velmara-Projekt zum Planer hinzufügen")
// or an existing one ("Planereintrag ändern", the file fixed).
class TSchedulerEntryEditDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TSchedulerEntryEditDlg(QWidget *parent = nullptr);

    // Switches to editing this entry.
    void setEntry(const TSchedulerEntry &entry);
    QString projectFile() const;
    // The wall-clock date and time as a local day number (a time in a DST gap stays as typed).
    TDateTime startTime() const;
    bool createReport() const;
    bool htmlReport() const;

    // Where the browse button gets its file; tests replace it.
    std::function<QString(const QString &start)> askFileName;

    QLineEdit *VelmaraProjectFileName = nullptr;
    QToolButton *BrowseBtn = nullptr;
    QLineEdit *ProjectNameEdit = nullptr;
    QLineEdit *CommentEdit = nullptr;
    QDateEdit *DateEdit = nullptr;
    QTimeEdit *TimeEdit = nullptr;
    QCheckBox *CreateReportChkBox = nullptr;
    QRadioButton *HTMLRB = nullptr;
    QRadioButton *TextRB = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void readProject();
    void updateReportOptions();
};
