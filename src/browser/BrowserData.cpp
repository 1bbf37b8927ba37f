#include "browser/BrowserData.h"

#include "projects/ProjectSettings.h"

QString TBrowserData::fullName() const
{
    QStringList parts;
    for (const QString &part : { firstName, lastName }) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

QString TBrowserData::fullPhone() const { return areaCode + phone; }

TBrowserData TBrowserData::fromProject(const TProjectSettings &p)
{
    TBrowserData d;
    for (const TProjectURL &u : p.URLs) {
        const QString url = fieldText(u.URL);
        if (!url.isEmpty())
            d.urls << url;
    }
    d.title = fieldText(p.PageTitle);
    d.keywords = fieldText(p.Keywords);
    d.shortDescription = fieldText(p.ShortDescription);
    d.longDescription = fieldText(p.Description);
    d.email = fieldText(p.EMail);
    d.company = fieldText(p.Firma);
    d.salutation = fieldText(p.Anrede);
    d.lastName = fieldText(p.Nachname);
    d.firstName = fieldText(p.Vorname);
    d.street = fieldText(p.Strasse);
    d.postalCode = fieldText(p.PLZ);
    d.city = fieldText(p.Ort);
    d.region = fieldText(p.Bundesland);
    d.country = fieldText(p.Land);
    d.countryCode = fieldText(p.VorwahlInternational);
    d.areaCode = fieldText(p.VorwahlNational);
    d.phone = fieldText(p.Telefonnummer);
    d.fax = fieldText(p.FAXNum);
    d.userName = fieldText(p.UserName);
    d.password = fieldText(p.Password);
    d.language = fieldText(p.Sprache);
    return d;
}
