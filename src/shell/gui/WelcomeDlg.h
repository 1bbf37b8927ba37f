#pragma once

#include <QDialog>

class QPushButton;

// The first-start notice: the user must accept its points to go on.
class TWelcomeDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TWelcomeDlg(QWidget *parent = nullptr);

    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *declineButton() const { return m_decline; }

private:
    QPushButton *m_accept = nullptr;
    QPushButton *m_decline = nullptr;
};
