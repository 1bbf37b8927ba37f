#pragma once

#include "browser/BrowserData.h"
#include "common/TypeDef.h"

#include <QList>
#include <QString>

// One field category: its keywords (lower case) and the text it fills in.
struct TManInfos
{
    TStringArray Keywords;
    QString Value;
};

// The numbers of the categories the program gives a meaning.
enum TBrowserCategory : int {
    bcCompany = 0,
    bcSalutation = 1,
    bcLastName = 2,
    bcFirstName = 3,
    bcStreet = 4,
    bcPostalCode = 5,
    bcCity = 6,
    bcRegion = 7,
    bcCountry = 8,
    bcCountryCode = 9,
    bcAreaCode = 10,
    bcPhone = 11,
    bcFax = 12,
    bcUserName = 13,
    bcPassword = 14,
    bcLanguage = 15,
    bcUrl = 16,
    bcTitle = 17,
    bcKeywords = 18,
    bcShortDescription = 19,
    bcLongDescription = 20,
    bcEmail = 21,
    bcFullName = 22,
    bcFullPhone = 23,
};

// The field categories of "Browser.ini": section "INDEX" names one section
// per category, in key order; each category section lists its keywords.
class TBrowserCategories
{
public:
    // The insert buttons cover categories 0 to 21.
    static constexpr int kButtonCount = 22;

    // The file in the program's data folder.
    static QString defaultPath();
    // "Fehler Velmara Browser kann Datei Browser.ini nicht öffnen, ..."
    static QString missingFileText();
    // The caption of category n's insert button; empty above 21.
    static QString buttonCaption(int category);

    // The non-empty names, first name first, joined by one blank.
    static QString fullName(const TBrowserProjectData &data);

    // Reads the categories of the file at path; false (no categories) when
    // the file is missing or unreadable.
    bool load(const QString &path);
    // Puts the data into the categories' values; categories without a
    // meaning keep an empty value. The URL category's value stays empty:
    // the fill takes the first URL itself.
    void setValues(const TBrowserProjectData &data);

    int count() const { return int(m_infos.size()); }
    const TManInfos &at(int category) const { return m_infos.at(category); }
    // The value of category n, empty when there is no such category.
    QString value(int category) const;
    // The first category, in number order, with a keyword (in its order) that
    // occurs in the lower-case name; -1 when none does. An empty keyword never
    // matches. from: the category to start with.
    int match(const QString &name, int from = 0) const;
    // Tests build categories directly.
    void setInfos(const QList<TManInfos> &infos) { m_infos = infos; }

private:
    QList<TManInfos> m_infos;
};
