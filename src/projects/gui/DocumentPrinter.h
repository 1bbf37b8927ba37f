#pragma once

#include <QString>
#include <QtPlugin>

class QTextDocument;
class QWidget;

// Printing a document. It lives in a plug-in beside the program, so Qt's
// print support is loaded with the first print rather than by every start.
class TDocumentPrinter
{
public:
    virtual ~TDocumentPrinter() = default;

    enum class Result { Printed, Cancelled, Failed };

    // Asks for the printer in a dialog titled title, then prints the
    // document as the job docName. Failed: the printer is not usable or
    // reported an error.
    virtual Result print(QTextDocument *document, const QString &docName, const QString &title, QWidget *parent) = 0;
    // The page set-up dialog; false when no printer is installed.
    virtual bool pageSetup(QWidget *parent) = 0;
};

class TDocumentPrinterFactory
{
public:
    virtual ~TDocumentPrinterFactory() = default;
    // One printer; it keeps its settings between print() and pageSetup().
    virtual TDocumentPrinter *create() = 0;
};

#define TDocumentPrinterFactory_iid "de.velmara.DocumentPrinterFactory/1"
Q_DECLARE_INTERFACE(TDocumentPrinterFactory, TDocumentPrinterFactory_iid)

namespace DocumentPrinter {

// A new printer owned by the caller; nullptr, with the reason in error, when
// the plug-in cannot be loaded.
TDocumentPrinter *create(QString *error);

} // namespace DocumentPrinter
