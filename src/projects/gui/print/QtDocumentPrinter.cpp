/*
 * Prints a QTextDocument through Qt's print and page-setup dialogs, and offers this printer as a
 * Qt plugin behind TDocumentPrinterFactory. Each QtDocumentPrinter keeps one QPrinter, so the
 * printer and page settings chosen in either dialog carry over to later calls on the same object.
 */
#include "projects/gui/DocumentPrinter.h"

#include <QObject>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace {

class QtDocumentPrinter : public TDocumentPrinter
{
public:
    Result print(QTextDocument *document, const QString &docName, const QString &title, QWidget *parent) override
    {
        QPrintDialog dialog(&m_printer, parent);
        dialog.setWindowTitle(title);
        if (dialog.exec() != QDialog::Accepted)
            return Result::Cancelled;
        m_printer.setDocName(docName);
        if (!m_printer.isValid())
            return Result::Failed;
        document->print(&m_printer);
        const QPrinter::PrinterState state = m_printer.printerState();
        // After print(), the printer state tells the outcome: Error or Aborted count as Failed,
        // and any other state as Printed.
        return state == QPrinter::Error || state == QPrinter::Aborted ? Result::Failed : Result::Printed;
    }

    bool pageSetup(QWidget *parent) override
    {
        // With no installed printer there is no dialog and the result is false; otherwise the
        // result is true whatever the user chose.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            return false;
        QPageSetupDialog dialog(&m_printer, parent);
        dialog.exec();
        return true;
    }

private:
    QPrinter m_printer { QPrinter::HighResolution };
};

} // namespace

class QtDocumentPrinterPlugin : public QObject, public TDocumentPrinterFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TDocumentPrinterFactory_iid)
    Q_INTERFACES(TDocumentPrinterFactory)

public:
    TDocumentPrinter *create() override { return new QtDocumentPrinter; }
};

#include "QtDocumentPrinter.moc"
