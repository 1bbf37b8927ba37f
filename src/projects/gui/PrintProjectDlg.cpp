/*
 * Shows the HTML it is given, read-only, in a text browser and prints it through a
 * TDocumentPrinter. The printer is created the first time either "Drucken" or
 * "Druckereinrichtung..." is used, and it is then kept for the dialog's lifetime, so both buttons
 * work on the same printer object. A print that succeeds closes the dialog with accept. A print
 * that fails shows an error box and leaves the dialog open. A print the user cancels changes
 * nothing.
 */
#include "projects/gui/PrintProjectDlg.h"

#include "common/WMsgBox.h"
#include "projects/gui/DocumentPrinter.h"

#include <QHBoxLayout>
#include <QLabel>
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
    // Links inside the project HTML are not followed when clicked, so the browser keeps showing
    // the project data.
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

TPrintProjectDlg::~TPrintProjectDlg() = default;

QTextDocument *TPrintProjectDlg::document() const
{
    return m_text->document();
}

// Creates the printer lazily. If creation fails, the error text from create is shown and nullptr
// is returned. Because m_printer stays empty in that case, the next button press tries to load it
// again.
TDocumentPrinter *TPrintProjectDlg::printer()
{
    if (!m_printer) {
        QString error;
        m_printer.reset(DocumentPrinter::create(&error));
        if (!m_printer)
            WMsgBox(QStringLiteral("Die Druckfunktion konnte nicht geladen werden: %1").arg(error), QString(), mkError,
                    mbOK);
    }
    return m_printer.get();
}

void TPrintProjectDlg::print()
{
    TDocumentPrinter *p = printer();
    if (!p)
        return;
    // The three results lead to three different ends: Printed closes the dialog, Failed shows the
    // installation hint and keeps the dialog open for another try, and Cancelled does nothing.
    switch (p->print(document(), QStringLiteral("Velmara druckt Projektdaten"), QStringLiteral("Drucken"), this)) {
    case TDocumentPrinter::Result::Printed:
        accept();
        break;
    case TDocumentPrinter::Result::Failed:
        WMsgBox(printErrorText(), QString(), mkError, mbOK);
        break;
    case TDocumentPrinter::Result::Cancelled:
        break;
    }
}

void TPrintProjectDlg::setupPrinter()
{
    TDocumentPrinter *p = printer();
    // A null p means the load error was already shown by printer(). Only a page setup that reports
    // false gets the "no printer" box.
    if (p && !p->pageSetup(this))
        WMsgBox(noPrinterText(), QString(), mkError, mbOK);
}
