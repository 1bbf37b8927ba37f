/*
 * Loads the print plug-in, passing error on to the loader, and asks its factory for a new printer;
 * nullptr when loading fails.
 */
#include "projects/gui/DocumentPrinter.h"

#include "common/PrivatePlugin.h"

namespace DocumentPrinter {

TDocumentPrinter *create(QString *error)
{
    auto *factory = PrivatePlugin::load<TDocumentPrinterFactory>(QStringLiteral("libvelmara_print.so"), error);
    return factory ? factory->create() : nullptr;
}

} // namespace DocumentPrinter
