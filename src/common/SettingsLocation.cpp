/*
 * Maps registry-style key paths onto a native user-scope QSettings store, with fixed organisation
 * and application names for the program's own key.
 */
#include "common/SettingsLocation.h"

#include <QStringList>

namespace SettingsLocation {

QSettings open()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmara"), QStringLiteral("1.0"));
}

Target fromRegistryPath(const QString &path)
{
    // Both separators count and empty parts are dropped; "Software\Org\App\Options\Sub" gives
    // organization "Org", application "App" and group "Options/Sub".
    QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    Target t;
    if (!parts.isEmpty())
        t.organization = parts.takeFirst();
    if (!parts.isEmpty())
        t.application = parts.takeFirst();
    t.group = parts.join(QLatin1Char('/'));
    return t;
}

} // namespace SettingsLocation
