#include "projects/gui/PrintProjectDlg.h"

#include "common/WMsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QString printErrorText()
{
    return QStringLiteral("Beim Ausdrucken ist ein Fehler aufgetreten, prüfen Sie ob der Drucker korrekt installiert "
                          "wurde.");
}

QString noPrinterText()
{
    return QStringLiteral("Es ist kein Drucker installiert oder er wurde nicht korrekt installiert!");
}

} // namespace

TPrintProjectDlg::TPrintProjectDlg(const QString &html, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintProjectDlg"));
    setWindowTitle(QStringLiteral("Projektdaten drucken"));
    auto *label = new QLabel(
        QStringLiteral("Zur Kontrolle der eingegebenen Projektdaten können Sie die Informationen ausdrucken."), this);
    label->setWordWrap(true);
    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("PrintText"));
    m_text->setOpenLinks(false);
    m_text->setHtml(html);

    m_print = new QPushButton(QStringLiteral("Drucken"), this);
    m_print->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_setup = new QPushButton(QStringLiteral("Druckereinrichtung..."), this);
    connect(m_print, &QPushButton::clicked, this, &TPrintProjectDlg::print);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_setup, &QPushButton::clicked, this, &TPrintProjectDlg::setupPrinter);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_setup);
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    resize(560, 620);
}

TPrintProjectDlg::~TPrintProjectDlg()
{
    delete m_printer;
}

QTextDocument *TPrintProjectDlg::document() const
{
    return m_text->document();
}

bool TPrintProjectDlg::printOn(QPrinter &printer)
{
    printer.setDocName(QStringLiteral("Velmara druckt Projektdaten"));
    if (!printer.isValid()) {
        WMsgBox(printErrorText(), QString(), mkError, mbOK);
        return false;
    }
    document()->print(&printer);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        WMsgBox(printErrorText(), QString(), mkError, mbOK);
        return false;
    }
    return true;
}

void TPrintProjectDlg::print()
{
    if (!m_printer)
        m_printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dlg(m_printer, this);
    dlg.setWindowTitle(QStringLiteral("Drucken"));
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (printOn(*m_printer))
        accept();
}

void TPrintProjectDlg::setupPrinter()
{
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        WMsgBox(noPrinterText(), QString(), mkError, mbOK);
        return;
    }
    if (!m_printer)
        m_printer = new QPrinter(QPrinter::HighResolution);
    QPageSetupDialog dlg(m_printer, this);
    dlg.exec();
}
