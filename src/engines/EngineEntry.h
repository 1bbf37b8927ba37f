#pragma once

#include "common/DateTimeUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The result of submitting one project URL to one engine.
struct TSubmitReport
{
    QString Url;        // the project URL submitted
    int Code = 0;       // result code
    QString StatusText;
    QString Request;    // the request text that was built
    QString Answer;     // the answer page
    QString Reason;     // why it failed, in German ("Verbindung abgelehnt"); empty on success
};

// One engine of the database. The stored fields come first, in file order of
// meaning; the rest is run-time and per-project state.
struct TEngineEntry
{
    // Stored in the database file.
    QString Name;
    quint8 Reserved1 = 0;
    QString PageUrl;
    QString RequestTemplate;
    quint8 CountryIndex = 99;     // 0..17 into the country table, 99 international
    QStringList Categories;       // empty: the engine has no categories
    QString Comment;
    quint8 SpecialType = 0;       // 0..19 into the special-kind table
    quint8 ManualOnly = 0;
    quint16 KeywordCountLimit = 0;
    quint16 KeywordLengthLimit = 0;
    quint16 DescriptionWordLimit = 0;
    quint16 DescriptionLengthLimit = 0;
    quint8 Reserved2 = 0;
    quint8 DeselectAfterSuccess = 0;
    char KeywordSeparator = 0;    // 0 keeps commas; '^' makes line breaks
    quint16 TitleLengthLimit = 0;
    qint8 TopRank = 0;            // -1 is the most important engine; >= 0 unranked

    // Run-time and per-project state.
    int ListIndex = 0;
    bool IsNew = false;
    bool Selected = false;
    int CategoryIndex = -1;       // -1 none chosen; 0 for engines without categories
    TDateTime LastSubmission = 0; // 0 = never
    QList<TSubmitReport> Reports;

    bool hasCategories() const { return !Categories.isEmpty(); }
};

// An engine list owns its entries; entries keep their address when the list is sorted.
using TEngineList = std::vector<std::unique_ptr<TEngineEntry>>;

// The table of special-engine kinds: the list column's and the tree node's
// text. An index outside the table lists as "keine" and has no tree node.
namespace SpecialKinds {
inline constexpr int kCount = 20;
QString listText(int index);
QString treeText(int index);
// The kind the lists show for an engine: "IndexNow" for an engine that is
// told with the site's IndexNow key, else the list text of its SpecialType.
QString engineText(const TEngineEntry &entry);
} // namespace SpecialKinds
