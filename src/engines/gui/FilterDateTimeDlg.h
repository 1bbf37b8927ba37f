#pragma once

#include "common/DateTimeUtils.h"

#include <QDialog>

class QDateEdit;

// "Suchmaschinenauswahl": the date before which engines were last submitted.
class TFilterDateTimeDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFilterDateTimeDlg(QWidget *parent = nullptr);

    QDateEdit *dateEdit() const { return m_date; }
    // The start of the chosen day.
    TDateTime chosenDate() const;

private:
    QDateEdit *m_date;
};
