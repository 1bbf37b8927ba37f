/*
 * Converts the browser project data between the 22 CP1252 C strings of SetData, the open project's
 * settings and a field list for output. The URL list travels as one field whose entries are
 * separated by the byte 0xFF; joinUrls and splitUrls convert it to a list and back. fromFields and
 * toFields use the same field order: URLs first, then title through language, so fields built by
 * toFields read back through fromFields into the same members.
 */
#include "browser/BrowserData.h"

#include "common/Cp1252.h"
#include "projects/ProjectSettings.h"

namespace {

// A null field gives empty text rather than being dereferenced.
QString text(const char *s) { return s ? Cp1252::toUnicode(QByteArray(s)) : QString(); }

} // namespace

namespace BrowserData {

QByteArray joinUrls(const QStringList &urls)
{
    QByteArray out;
    for (const QString &url : urls) {
        // Empty URLs are skipped so they never produce two adjacent separators, e.g. {"a", "",
        // "b"} gives "a" 0xFF "b".
        if (url.isEmpty())
            continue;
        // The separator goes only between entries, never after the last one.
        if (!out.isEmpty())
            out += char(0xFF);
        out += Cp1252::fromUnicode(url);
    }
    return out;
}

QStringList splitUrls(const QByteArray &urls)
{
    QStringList list;
    if (urls.isEmpty())
        return list;
    const QList<QByteArray> parts = urls.split(char(0xFF));
    for (int i = 0; i < parts.size(); ++i) {
        // Only a trailing empty part is dropped: "a" 0xFF gives {"a"}, while "a" 0xFF 0xFF "b"
        // gives {"a", "", "b"}.
        if (i == parts.size() - 1 && parts[i].isEmpty())
            break;
        list << Cp1252::toUnicode(parts[i]);
    }
    return list;
}

} // namespace BrowserData

TBrowserProjectData TBrowserProjectData::fromFields(const char *const fields[22])
{
    TBrowserProjectData d;
    // Field 0 is the joined URL list; fields 1 to 21 fill the targets below in order.
    d.urls = BrowserData::splitUrls(fields[0] ? QByteArray(fields[0]) : QByteArray());
    QString *const targets[] = { &d.title, &d.keywords, &d.shortDescription, &d.longDescription, &d.email,
        &d.company, &d.salutation, &d.lastName, &d.firstName, &d.street, &d.postalCode, &d.city, &d.region,
        &d.country, &d.countryCode, &d.areaCode, &d.phone, &d.fax, &d.userName, &d.password, &d.language };
    for (int i = 0; i < 21; ++i)
        *targets[i] = text(fields[i + 1]);
    // The blank is added even when a name is empty, so an empty first name with "Smith" gives "
    // Smith", with a leading blank.
    d.fullName = d.firstName + QLatin1Char(' ') + d.lastName;
    d.fullPhone = d.areaCode + d.phone;
    return d;
}

QList<QByteArray> TBrowserProjectData::toFields() const
{
    // The URLs go through joinUrls, so empty ones are dropped; the member order below matches the
    // targets in fromFields.
    QList<QByteArray> out { BrowserData::joinUrls(urls) };
    for (const QString *s : { &title, &keywords, &shortDescription, &longDescription, &email, &company,
             &salutation, &lastName, &firstName, &street, &postalCode, &city, &region, &country, &countryCode,
             &areaCode, &phone, &fax, &userName, &password, &language })
        out << Cp1252::fromUnicode(*s);
    return out;
}

TBrowserProjectData TBrowserProjectData::fromProject(const TProjectSettings &p)
{
    TBrowserProjectData d;
    for (const TProjectURL &u : p.URLs) {
        // URLs whose text is empty are left out, so the list can be shorter than p.URLs.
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
    d.fullName = d.firstName + QLatin1Char(' ') + d.lastName;
    d.fullPhone = d.areaCode + d.phone;
    return d;
}
