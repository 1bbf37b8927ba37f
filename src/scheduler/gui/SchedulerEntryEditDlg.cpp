/*
 * Builds the dialog that adds a project to the timetable or, after setEntry, changes an entry. The
 * file field drives everything: each change rereads the project header into the name and comment
 * fields and enables OK only for a readable project. startTime turns the date and time controls
 * into a local day number counted from kEpoch, and setEntry turns an entry's number back into
 * those controls. The report radio buttons are enabled only while a report is to be created.
 */
#include "scheduler/gui/SchedulerEntryEditDlg.h"

#include "common/gui/DialogSupport.h"
#include "common/TypeDef.h"
#include "scheduler/SchedulerRules.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kProduct = QLatin1String(kProductName);
// Day 0 of the day numbers the entries store; startTime and setEntry count whole days from it.
const QDate kEpoch(1899, 12, 30);
} // namespace

TSchedulerEntryEditDlg::TSchedulerEntryEditDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SchedulerEntryEditDlg"));
    setWindowTitle(QStringLiteral("%1-Projekt zum Planer hinzufügen").arg(kProduct));

    auto *projectBox = new QGroupBox(QStringLiteral(" %1-Projekt ").arg(kProduct), this);
    VelmaraProjectFileName = new QLineEdit(projectBox);
    VelmaraProjectFileName->setObjectName(QStringLiteral("VelmaraProjectFileName"));
    BrowseBtn = new QToolButton(projectBox);
    BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
    BrowseBtn->setText(QStringLiteral("..."));
    ProjectNameEdit = new QLineEdit(projectBox);
    ProjectNameEdit->setObjectName(QStringLiteral("ProjectNameEdit"));
    ProjectNameEdit->setReadOnly(true);
    CommentEdit = new QLineEdit(projectBox);
    CommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    CommentEdit->setReadOnly(true);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(VelmaraProjectFileName, 1);
    fileRow->addWidget(BrowseBtn);
    auto *projectForm = new QFormLayout(projectBox);
    projectForm->addRow(QStringLiteral("%1-Projektdateiname:").arg(kProduct), fileRow);
    projectForm->addRow(QStringLiteral("Name des Projekts:"), ProjectNameEdit);
    projectForm->addRow(QStringLiteral("Kommentar des Projekts:"), CommentEdit);

    auto *timeBox = new QGroupBox(QStringLiteral(" Eintragungsdatum/-uhrzeit "), this);
    const QDateTime now = QDateTime::currentDateTime();
    // A new entry starts at the current local date and time, shown to the second.
    DateEdit = new QDateEdit(now.date(), timeBox);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setCalendarPopup(true);
    TimeEdit = new QTimeEdit(now.time(), timeBox);
    TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
    TimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto *timeRow = new QHBoxLayout(timeBox);
    timeRow->addWidget(new QLabel(QStringLiteral("Die Eintragung dieses Projekts soll "), timeBox));
    timeRow->addWidget(new QLabel(QStringLiteral("am"), timeBox));
    timeRow->addWidget(DateEdit);
    timeRow->addWidget(new QLabel(QStringLiteral("um"), timeBox));
    timeRow->addWidget(TimeEdit);
    timeRow->addWidget(new QLabel(QStringLiteral("durchgeführt werden."), timeBox));
    timeRow->addStretch();

    auto *reportBox = new QGroupBox(QStringLiteral(" Reporterstellung "), this);
    CreateReportChkBox = new QCheckBox(QStringLiteral(" Report erstellen"), reportBox);
    CreateReportChkBox->setObjectName(QStringLiteral("CreateReportChkBox"));
    HTMLRB = new QRadioButton(QStringLiteral(" im HTML-Format erstellen"), reportBox);
    HTMLRB->setObjectName(QStringLiteral("HTMLRB"));
    // HTML is preselected, so a new entry asks for an HTML report unless Text is picked.
    HTMLRB->setChecked(true);
    TextRB = new QRadioButton(QStringLiteral(" im Text-Format erstellen"), reportBox);
    TextRB->setObjectName(QStringLiteral("TextRB"));
    auto *reportLayout = new QVBoxLayout(reportBox);
    reportLayout->addWidget(CreateReportChkBox);
    reportLayout->addWidget(HTMLRB);
    reportLayout->addWidget(TextRB);

    QHBoxLayout *buttons = DialogSupport::okCancelRow(this, &OKBtn, &CancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(projectBox);
    layout->addWidget(timeBox);
    layout->addWidget(reportBox);
    layout->addLayout(buttons);

    // By default askFileName asks for an existing .vlp file and returns an empty string on cancel,
    // which leaves the field unchanged.
    askFileName = [this](const QString &start) {
        QFileDialog dialog(this, QStringLiteral("Öffnen"), start, QStringLiteral("Velmara Projekte (*.vlp)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("vlp"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    connect(BrowseBtn, &QToolButton::clicked, this, [this] {
        const QString file = askFileName(VelmaraProjectFileName->text());
        // setText fires textChanged, so picking a file rereads the project header through
        // readProject.
        if (!file.isEmpty())
            VelmaraProjectFileName->setText(QDir::toNativeSeparators(file));
    });
    connect(VelmaraProjectFileName, &QLineEdit::textChanged, this, &TSchedulerEntryEditDlg::readProject);
    connect(CreateReportChkBox, &QCheckBox::toggled, this, &TSchedulerEntryEditDlg::updateReportOptions);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Run once with the empty field, so OK starts disabled and the name field shows its
    // placeholder.
    readProject();
    updateReportOptions();
}

void TSchedulerEntryEditDlg::setEntry(const TSchedulerEntry &entry)
{
    setWindowTitle(QStringLiteral("Planereintrag ändern"));
    VelmaraProjectFileName->setText(entry.ProjectFile);
    // In edit mode the project file is fixed; only the time and report options can change. Setting
    // the text has already run readProject.
    VelmaraProjectFileName->setReadOnly(true);
    BrowseBtn->setEnabled(false);
    const QDateTime start = DateTimeUtils::toQDateTime(entry.StartTime);
    // The conversion to qint64 cuts off the fraction, so 45000.4375 gives the date 45000 days
    // after kEpoch.
    const qint64 days = qint64(entry.StartTime);
    DateEdit->setDate(kEpoch.addDays(days));
    TimeEdit->setTime(start.time());
    CreateReportChkBox->setChecked(entry.CreateReport);
    HTMLRB->setChecked(entry.HtmlReport);
    TextRB->setChecked(!entry.HtmlReport);
    updateReportOptions();
}

QString TSchedulerEntryEditDlg::projectFile() const
{
    // Returns the path trimmed and with forward slashes, while the field shows native separators;
    // readProject and callers both read this form.
    return QDir::fromNativeSeparators(VelmaraProjectFileName->text().trimmed());
}

TDateTime TSchedulerEntryEditDlg::startTime() const
{
    const QTime t = TimeEdit->time();
    // Keeps whole seconds only; for example, day 45000 at 10:30:00 gives 45000 + 37800/86400 =
    // 45000.4375.
    return double(kEpoch.daysTo(DateEdit->date()))
        + (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0;
}

bool TSchedulerEntryEditDlg::createReport() const { return CreateReportChkBox->isChecked(); }

bool TSchedulerEntryEditDlg::htmlReport() const { return HTMLRB->isChecked(); }

void TSchedulerEntryEditDlg::readProject()
{
    QString name;
    QString comment;
    const QString file = projectFile();
    // QFileInfo::isFile rules out a missing path or a directory before the header is read.
    const bool readable = !file.isEmpty() && QFileInfo(file).isFile()
        && SchedulerRules::readProjectHeader(file, &name, &comment);
    ProjectNameEdit->setText(readable ? name : QStringLiteral("Keine Datei gewählt."));
    CommentEdit->setText(readable ? comment : QString());
    // Any unreadable file disables OK, so the dialog can be accepted only for a project whose
    // header reads.
    OKBtn->setEnabled(readable);
}

void TSchedulerEntryEditDlg::updateReportOptions()
{
    // The radio buttons keep their checked state while disabled, so htmlReport still reports HTML
    // or text when no report is made.
    HTMLRB->setEnabled(CreateReportChkBox->isChecked());
    TextRB->setEnabled(CreateReportChkBox->isChecked());
}
