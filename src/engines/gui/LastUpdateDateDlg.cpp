/*
 * Builds a calendar dialog preset to a given date, or to now when that date is 0. The preset's
 * time of day is kept so that the result changes only the day.
 */
#include "engines/gui/LastUpdateDateDlg.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TLastUpdateDateDlg::TLastUpdateDateDlg(TDateTime value, QWidget *parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("LastUpdateDateDlg"));
    setWindowTitle(QStringLiteral("Änderungsdatum"));
    // A zero value means no date yet, so the current moment is used instead.
    const QDateTime preset = DateTimeUtils::toQDateTime(value == 0 ? DateTimeUtils::now() : value);
    // Kept apart because the calendar holds only a date; chosen() adds it back.
    m_time = preset.time();
    m_calendar->setObjectName(QStringLiteral("MonthCalendar"));
    m_calendar->setSelectedDate(preset.date());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(buttons);
}

TDateTime TLastUpdateDateDlg::chosen() const
{
    // Combines the picked day with the preset's time: a preset of 14:30 and a click on another day
    // gives that day at 14:30.
    return DateTimeUtils::fromQDateTime(QDateTime(m_calendar->selectedDate(), m_time));
}
