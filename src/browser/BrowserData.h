#pragma once

#include "common/TypeDef.h"

#include <QString>

struct TProjectSettings;

// The project data the browser works with, in the order the host hands it
// over, plus the two data derived from it.
struct TBrowserData
{
    TStringArray urls; // non-empty URLs, in list order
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

    // The non-empty names, first name first, joined by one blank.
    QString fullName() const;
    // Area code and number with nothing between them.
    QString fullPhone() const;

    // The data of a project record; empty URLs are left out.
    static TBrowserData fromProject(const TProjectSettings &project);
};
