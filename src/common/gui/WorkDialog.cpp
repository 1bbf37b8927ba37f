/*
 * Keeps the dialog open while busy: reject() does nothing and close events are ignored.
 */
#include "common/gui/WorkDialog.h"

#include <QCloseEvent>

void TWorkDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

void TWorkDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
