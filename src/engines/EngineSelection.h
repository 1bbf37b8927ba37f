#pragma once

#include "common/DateTimeUtils.h"
#include "engines/EngineEntry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The rules behind the engine pages of the project window: which engines a
// tree node shows, what the columns read, and how the selection commands
// tick lines. The pages only carry the results into their widgets.
namespace EngineSelection {

// Filter values of the category tree's nodes.
inline constexpr int kFilterAll = -1;
inline constexpr int kFilterTop10 = -10;
inline constexpr int kFilterTop30 = -30;
// A remembered value that makes the tree select "Alle Suchmaschinen".
inline constexpr int kFilterShowAll = -2;
// Remembered before the first filling: no node shows it.
inline constexpr int kFilterNone = -1000;

struct TreeNode
{
    QString text;
    int image = 0;
    int filter = kFilterAll;
};

// "Alle Suchmaschinen", the 20 kinds, "Top 10", "Top 30", in tree order.
const QList<TreeNode> &treeNodes();

bool passesFilter(const TEngineEntry &entry, int filter);
// The engines of list that a node with filter shows, in list order.
QList<TEngineEntry *> filtered(const TEngineList *list, int filter);

// The flag images: 0 is not used for engines, c + 1 is country c of the
// country table, the last one stands for international engines.
int flagImageCount();
// The flag of an engine; -1 when there are no images.
int imageIndexFor(const TEngineEntry &entry, int imageCount);
int imageIndexFor(const TEngineEntry &entry);

// Column texts.
QString chooseCategoryText(); // "Kategorie wählen"
QString newMark(); // "NEU "
QString neverSubmittedText(); // "Keine Eintragung erfolgt"
QString commentText(const TEngineEntry &entry);
QString categoryText(const TEngineEntry &entry);
QString specialText(const TEngineEntry &entry);
QString lastSubmissionText(TDateTime lastSubmission);
QString infoText(int lines, int checked); // InfoLabel
QString manualInfoText(int lines); // ManInfoLabel

// The categories as the chooser and the selection by category see them:
// stripped of their values unless the engine is named in noValuesNames.
bool showsRawCategories(const TEngineEntry &entry, const QStringList &noValuesNames);
QStringList categoryChoices(const TEngineEntry &entry, const QStringList &noValuesNames);

// Kinds 0 ("keine") and 19 ("Spider-SM") may be ticked without asking.
bool selectableWithoutAsking(const TEngineEntry &entry);

// One line of the automatic list as the commands see it.
struct Line
{
    TEngineEntry *entry = nullptr;
    bool checked = false;
    QString categoryColumn; // the "Kategorie" column's text
};
using Lines = QList<Line>;

enum class Command
{
    SelectAll, // selectable without asking
    DeselectAll,
    Invert, // every line
    InvertSelectable, // lines not selectable without asking stay unchecked
    WithoutCategories, // empty category column, selectable
    WithCategories, // non-empty category column, selectable
};

// The check boxes after a command, one per line.
QList<bool> apply(const Lines &lines, Command command);
// Lines whose flag's country line is in checkedCountryLines (line i: image
// i + 1) and that are selectable without asking.
QList<bool> byCountries(const Lines &lines, const QSet<int> &checkedCountryLines);
// Lines with a last submission that is not 0 and before date.
QList<bool> byDate(const Lines &lines, TDateTime date);

// The country dialog's lines: the table's countries and "allgemein".
QStringList countryLines();

// The topic words of the extended selection, after "<keine Auswahl>".
const QStringList &topicWords();

struct Extended
{
    enum Scope
    {
        AllEngines = 0,
        MyCountry = 1,
        NotMyCountry = 2
    };
    int scope = AllEngines;
    bool onlySpecial = false;
    QSet<int> kinds; // 1..19
    int categories = -1; // -1 no choice, 0 "ohne Kategorien", 1 "mit Kategorien"
    QString topic; // empty: "<keine Auswahl>"
};

struct ExtendedResult
{
    QList<bool> checked;
    bool countryUnknown = false; // "Kann Ihr Land nicht bestimmen!" is due
};

// The three steps of the extended selection. projectCountry is looked up in
// the country table without regard to case.
ExtendedResult extended(const Lines &lines, const Extended &choice, const QString &projectCountry,
    const QStringList &noValuesNames);
int countryIndexIgnoringCase(const QString &country);

// The automatic category choice: for every given engine with categories and
// none chosen, the first category equal to term (case ignored), else the
// first that contains it. Returns how many engines got one.
int chooseCategories(
    const QList<TEngineEntry *> &engines, const QString &term, const QStringList &noValuesNames);
int matchCategory(const QStringList &choices, const QString &term);

} // namespace EngineSelection
