/*
 * Reads field categories from an INI file and maps page field names to them. load builds the
 * category list from the sections listed in "INDEX". setValues then puts the project's texts into
 * the categories by number. match finds the first category with a keyword that occurs in a field
 * name, and value returns that category's text. setValues and value only reach categories that
 * load or setInfos created, so one of them must run first.
 */
#include "browser/BrowserCategories.h"

#include "common/Folders.h"
#include "common/TheIniFile.h"

#include <QFileInfo>

QString TBrowserCategories::defaultPath() { return Folders::programDataFolder() + QStringLiteral("Browser.ini"); }

QString TBrowserCategories::missingFileText()
{
    return QStringLiteral("Fehler Velmara Browser kann Datei Browser.ini nicht öffnen, diese Datei ist zum "
                          "Ausführen erforderlich!");
}

QString TBrowserCategories::buttonCaption(int category)
{
    static const char *const captions[kButtonCount] = { "Firma", "Anrede", "Name", "Vorname", "Straße", "PLZ",
        "Ort", "Bundesland", "Land", "Landesvorwahl", "Ortsvorwahl", "Telefonnummer", "Faxnummer", "Benutzername",
        "Kennwort", "Sprache", "URL der Webseite", "Titel der Webseite", "Stichworte", "Kurzbeschreibung",
        "Langbeschreibung", "E-Mail-Adresse" };
    // Negative or too large numbers give an empty caption instead of reading past the table.
    if (category < 0 || category >= kButtonCount)
        return QString();
    return QString::fromUtf8(captions[category]);
}

bool TBrowserCategories::load(const QString &path)
{
    // Cleared first, so a failed load leaves no categories from an earlier file.
    m_infos.clear();
    if (!QFileInfo(path).isFile())
        return false;
    TTheIniFile ini;
    ini.setIniLocation(loUser);
    ini.setIniFileName(path);
    ini.setOpen(true);
    if (!ini.Open() || ini.ErrorCode() != 0)
        return false;
    ini.setSection(QStringLiteral("INDEX"));
    TStringArray sections;
    // Each entry read from "INDEX" is used as a section name, and its position in this list
    // becomes the category number.
    ini.ReadSectionValues(sections, true);
    for (const QString &section : sections) {
        TManInfos info;
        ini.setSection(section);
        ini.ReadSectionValues(info.Keywords, true);
        // Lowered here because match looks for these keywords in the lower-cased name.
        for (QString &keyword : info.Keywords)
            keyword = keyword.toLower();
        m_infos << info;
    }
    return true;
}

QString TBrowserCategories::fullName(const TBrowserProjectData &d)
{
    QStringList parts;
    for (const QString *part : { &d.firstName, &d.lastName }) {
        if (!part->isEmpty())
            parts << *part;
    }
    return parts.join(QLatin1Char(' '));
}

void TBrowserCategories::setValues(const TBrowserProjectData &d)
{
    // Positions follow the TBrowserCategory numbers: index 16 (bcUrl) stays empty, 22 is the
    // joined name and 23 is area code plus phone, e.g. "030" and "1234" give "0301234".
    const QString values[] = { d.company, d.salutation, d.lastName, d.firstName, d.street, d.postalCode, d.city,
        d.region, d.country, d.countryCode, d.areaCode, d.phone, d.fax, d.userName, d.password, d.language,
        QString(), d.title, d.keywords, d.shortDescription, d.longDescription, d.email, fullName(d),
        d.areaCode + d.phone };
    constexpr int known = int(sizeof(values) / sizeof(values[0]));
    // Categories past the 24 known positions get an empty value; when there are fewer categories,
    // the extra values are not used.
    for (int i = 0; i < count(); ++i)
        m_infos[i].Value = i < known ? values[i] : QString();
}

QString TBrowserCategories::value(int category) const
{
    return category >= 0 && category < count() ? m_infos.at(category).Value : QString();
}

int TBrowserCategories::match(const QString &name, int from) const
{
    const QString lower = name.toLower();
    // A negative from starts at 0; a from at or past count() returns -1 at once.
    for (int i = qMax(0, from); i < count(); ++i) {
        for (const QString &keyword : m_infos.at(i).Keywords) {
            if (!keyword.isEmpty() && lower.contains(keyword))
                return i;
        }
    }
    return -1;
}
