/*
 * Installs Qt's German translations and, where the system locale is C, a German default locale.
 * installGerman does nothing without an application object; in that case it leaves its guard
 * unset, so a later call can still install them.
 */
#include "common/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtTranslations {

void installGerman()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    // Without a configured locale, dates follow the program's language.
    if (QLocale::system().name() == QLatin1String("C"))
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Parented to the application so it lives as long as it; deleted right away when no qtbase
    // file for German is found in Qt's translations directory.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace QtTranslations
