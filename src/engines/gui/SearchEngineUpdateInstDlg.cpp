/*
 * Window that reports progress while engine updates are installed. It implements the installer's
 * progress interface: the installer sets the status text and a percentage and can hide the bar.
 * The title bar has neither a close nor a help button.
 */
#include "engines/gui/SearchEngineUpdateInstDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>

TSearchEngineUpdateInstDlg::TSearchEngineUpdateInstDlg(QWidget *parent)
    : TWorkDialog(parent)
{
    setObjectName(QStringLiteral("SearchEngineUpdateInstDlg"));
    setWindowTitle(QStringLiteral("Installation der Suchmaschinenupdates..."));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setPixmap(QPixmap(QStringLiteral(":/gui/velmara.png"))
                         .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    image->setAlignment(Qt::AlignTop);

    auto *text = new QLabel(
        QStringLiteral("Die Suchmaschinenupdates werden installiert. Abhängig von der Anzahl der "
                       "Suchmaschinen kann dies eine gewisse Zeit in Anspruch nehmen."),
        this);
    text->setWordWrap(true);
    InstallLabel = new QLabel(QStringLiteral("Update wird abgeschlossen..."), this);
    InstallLabel->setObjectName(QStringLiteral("InstallLabel"));
    InstProgressBar = new QProgressBar(this);
    InstProgressBar->setObjectName(QStringLiteral("InstProgressBar"));
    // Values are percentages; QProgressBar leaves the current value unchanged when asked for a
    // value outside 0 to 100.
    InstProgressBar->setRange(0, 100);
    InstProgressBar->setValue(0);

    auto *column = new QVBoxLayout;
    column->addWidget(text);
    column->addSpacing(8);
    column->addWidget(InstallLabel);
    column->addWidget(InstProgressBar);
    column->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(image);
    layout->addLayout(column, 1);
    setMinimumWidth(440);
}


void TSearchEngineUpdateInstDlg::setInstallLabel(const QString &text) { InstallLabel->setText(text); }

void TSearchEngineUpdateInstDlg::setProgress(int percent)
{
    // The bar is shown again here, so a setProgress after hideProgress makes it visible once more.
    InstProgressBar->show();
    InstProgressBar->setValue(percent);
}

void TSearchEngineUpdateInstDlg::hideProgress() { InstProgressBar->hide(); }

