/*
 * Builds a dialog with a popup date edit, preset to today, whose chosen day is returned as a
 * TDateTime at midnight.
 */
#include "engines/gui/FilterDateTimeDlg.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFilterDateTimeDlg::TFilterDateTimeDlg(QWidget *parent)
    : QDialog(parent)
    , m_date(new QDateEdit(QDate::currentDate(), this))
{
    setObjectName(QStringLiteral("FilterDateTimeDlg"));
    setWindowTitle(QStringLiteral("Suchmaschinenauswahl"));
    m_date->setObjectName(QStringLiteral("SelectDateTime"));
    m_date->setCalendarPopup(true);
    auto *label = new QLabel(
        QStringLiteral("Suchmaschinen auswählen, deren letzte Eintragung vor diesem Tag liegt:"), this);
    label->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_date);
    layout->addWidget(buttons);
}

TDateTime TFilterDateTimeDlg::chosenDate() const
{
    // startOfDay gives local midnight, so every time on the chosen day counts as not before it.
    return DateTimeUtils::fromQDateTime(m_date->date().startOfDay());
}
