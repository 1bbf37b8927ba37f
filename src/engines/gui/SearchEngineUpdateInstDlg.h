#pragma once

#include "common/gui/WorkDialog.h"
#include "engines/UpdateInstaller.h"

class QLabel;
class QProgressBar;

// "Installation der Suchmaschinenupdates...": shown, not modal, while the
// update installer runs; it cannot be closed while it is marked installing.
class TSearchEngineUpdateInstDlg : public TWorkDialog, public TUpdateInstallProgress
{
    Q_OBJECT

public:
    explicit TSearchEngineUpdateInstDlg(QWidget *parent = nullptr);

    void setInstalling(bool installing) { setBusy(installing); }
    bool installing() const { return busy(); }

    void setInstallLabel(const QString &text) override;
    void setProgress(int percent) override;
    void hideProgress() override;

    QLabel *InstallLabel = nullptr;
    QProgressBar *InstProgressBar = nullptr;
};
