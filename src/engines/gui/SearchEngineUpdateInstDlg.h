#pragma once

#include "engines/UpdateInstaller.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// "Installation der Suchmaschinenupdates...": shown, not modal, while the
// update installer runs; it cannot be closed while it is marked installing.
class TSearchEngineUpdateInstDlg : public QDialog, public TUpdateInstallProgress
{
    Q_OBJECT

public:
    explicit TSearchEngineUpdateInstDlg(QWidget *parent = nullptr);

    void setInstalling(bool installing);
    bool installing() const { return m_installing; }

    void setInstallLabel(const QString &text) override;
    void setProgress(int percent) override;
    void hideProgress() override;

    QLabel *InstallLabel = nullptr;
    QProgressBar *InstProgressBar = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_installing = false;
};
