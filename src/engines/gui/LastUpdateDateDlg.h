#pragma once

#include "common/DateTimeUtils.h"

#include <QDialog>

class QCalendarWidget;

// "Änderungsdatum": the date of a manual engine's last submission.
class TLastUpdateDateDlg : public QDialog
{
    Q_OBJECT

public:
    // Preset to value, or to today when value is 0.
    explicit TLastUpdateDateDlg(TDateTime value, QWidget *parent = nullptr);

    QCalendarWidget *calendar() const { return m_calendar; }
    // The chosen day with the preset's time of day.
    TDateTime chosen() const;

private:
    QCalendarWidget *m_calendar;
    QTime m_time;
};
