#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TProjectSettings;

// The project data that the program hands to the browser library, in the
// order of SetData's parameters.
struct TBrowserProjectData
{
    QStringList urls;
    QString title;
    QString keywords;
    QString shortDescription;
    QString longDescription;
    QString email;
    QString company;
    QString salutation;
    QString lastName;
    QString firstName;
    QString street;
    QString postalCode;
    QString city;
    QString region;
    QString country;
    QString countryCode;
    QString areaCode;
    QString phone;
    QString fax;
    QString userName;
    QString password;
    QString language;
    // Derived: firstName + " " + lastName, and areaCode followed by phone.
    QString fullName;
    QString fullPhone;

    // The 22 CP1252 strings of SetData; a null pointer reads as empty.
    static TBrowserProjectData fromFields(const char *const fields[22]);
    // What the open project holds; empty URLs are left out.
    static TBrowserProjectData fromProject(const TProjectSettings &project);
    // The 22 fields as SetData takes them (urls joined by 0xFF), CP1252.
    QList<QByteArray> toFields() const;
};

namespace BrowserData {

// The URL list joined by the byte 0xFF; empty URLs are left out.
QByteArray joinUrls(const QStringList &urls);
// Splits at every 0xFF byte; empty parts between two separators are kept,
// an empty text or an empty last part gives no entry.
QStringList splitUrls(const QByteArray &urls);

} // namespace BrowserData
