/*
 * Tests the engine-selection helpers and two category-popup helpers. It covers the filter tree and
 * which engines each filter shows, flag images, column texts, tick commands, choosing by country
 * and date, the extended selection, the automatic category choice, quick search and popup
 * placement. A local Engines helper turns compact Spec rows into owned TEngineEntry objects. It
 * also builds the Lines that the selection functions take and return. Each test then reads the
 * ticked boxes back as engine names in list order.
 */
#include "engines/EngineSelection.h"
#include "engines/Engines.h"
#include "projects/CategorySelection.h"

#include <gtest/gtest.h>

#include <memory>

using namespace EngineSelection;

namespace {

// One engine row for the Engines helper. Only name has no default, so a short brace list such as {
// "tenth", 3, -10 } sets name, kind and topRank and leaves country 0, no categories, categoryIndex
// -1 and last 0.
struct Spec
{
    const char *name;
    // Copied into SpecialType through quint8, so values must stay within 0..255; the filter and
    // command tests use it as the engine's kind.
    int kind = 0;
    // Copied to TopRank as qint8. Ranks are given as negative places (-1 first, -10 tenth); 0 or a
    // positive value counts as unranked for the Top filters.
    int topRank = 0;
    int country = 0;
    QStringList categories = {};
    // Used only when categories is non-empty; the constructor forces 0 for an engine without
    // categories, whatever is given here.
    int categoryIndex = -1;
    // LastSubmission as a TDateTime day number; 0 means never submitted, which lastSubmissionText
    // and byDate treat apart.
    TDateTime last = 0;
};

// A list of engines in the order given; names only identify them.
class Engines
{
public:
    // Each Spec becomes a heap TEngineEntry owned through list. Raw pointers handed out by lines()
    // and taken by the tests stay valid while this object lives.
    explicit Engines(const QList<Spec> &specs)
    {
        for (const Spec &s : specs) {
            auto e = std::make_unique<TEngineEntry>();
            e->Name = QString::fromUtf8(s.name);
            e->SpecialType = quint8(s.kind);
            e->TopRank = qint8(s.topRank);
            e->CountryIndex = quint8(s.country);
            e->Categories = s.categories;
            // An engine without categories gets index 0 rather than the Spec's -1; the automatic
            // choice test expects the engine "none" to keep exactly this 0.
            e->CategoryIndex = s.categories.isEmpty() ? 0 : s.categoryIndex;
            e->LastSubmission = s.last;
            list.push_back(std::move(e));
        }
    }

    // Builds one line per engine in list order. checked.value(i) yields false past the end, so the
    // default empty list leaves every box unticked; the third member is the category column text
    // as it stands now.
    Lines lines(const QList<bool> &checked = {}) const
    {
        Lines out;
        for (int i = 0; i < int(list.size()); ++i)
            out.append({ list[i].get(), checked.value(i), categoryText(*list[i]) });
        return out;
    }

    // Maps entries back to names in the order given, for comparing what filtered() returns.
    QStringList names(const QList<TEngineEntry *> &entries) const
    {
        QStringList out;
        for (const TEngineEntry *e : entries)
            out << e->Name;
        return out;
    }

    // The names of the lines a command ticks.
    QStringList ticked(const QList<bool> &checks) const
    {
        QStringList out;
        // Index i of checks is read against list[i] without a bound check, so checks must be no
        // longer than list; every selection result here keeps one entry per line.
        for (int i = 0; i < checks.size(); ++i) {
            if (checks.at(i))
                out << list[i]->Name;
        }
        return out;
    }

    // Owns the entries; tests also pass &list to filtered() and take raw pointers from it.
    TEngineList list;
};

// Turns literal names into a QStringList for expected values.
QStringList names(std::initializer_list<const char *> n)
{
    QStringList out;
    for (const char *s : n)
        out << QString::fromUtf8(s);
    return out;
}

} // namespace

// The tree has 23 nodes: node 0 for all engines, then nodes pairing a text with a filter and an
// image, with Top 10 and Top 30 last.
TEST(EngineSelection, TreeNodesAndFilters)
{
    const QList<TreeNode> &nodes = treeNodes();
    ASSERT_EQ(nodes.size(), 23);
    EXPECT_EQ(nodes.first().text, QStringLiteral("Alle Suchmaschinen"));
    EXPECT_EQ(nodes.at(1).text, QStringLiteral("Allgemein"));
    EXPECT_EQ(nodes.at(1).filter, 0);
    EXPECT_EQ(nodes.at(1).image, 1);
    EXPECT_EQ(nodes.at(20).text, QStringLiteral("Spider"));
    EXPECT_EQ(nodes.at(21).text, QStringLiteral("Top 10"));
    EXPECT_EQ(nodes.at(21).image, 21);
    EXPECT_EQ(nodes.at(22).filter, kFilterTop30);

    // Apart from the Top filters, a filter number picks engines whose kind equals it: filter 3
    // gives tenth and eleventh, and filter 7 matches no engine.
    Engines e({ { "first", 0, -1 }, { "tenth", 3, -10 }, { "eleventh", 3, -11 }, { "fifteenth", 11, -15 },
        { "thirtieth", 19, -30 }, { "unranked", 19, 0 }, { "positive", 0, 5 } });
    const struct
    {
        int filter;
        QStringList shown;
    } cases[] = {
        { kFilterAll,
            names({ "first", "tenth", "eleventh", "fifteenth", "thirtieth", "unranked", "positive" }) },
        { kFilterTop10, names({ "first", "tenth" }) },
        { kFilterTop30, names({ "first", "tenth", "eleventh", "fifteenth", "thirtieth" }) },
        { 0, names({ "first", "positive" }) },
        { 3, names({ "tenth", "eleventh" }) },
        { 19, names({ "thirtieth", "unranked" }) },
        { 7, {} },
    };
    // Each case compares the names filtered() returns, in list order, and prints the filter number
    // on failure.
    for (const auto &c : cases)
        EXPECT_EQ(e.names(filtered(&e.list, c.filter)), c.shown) << c.filter;
    // With no list, filtered() returns an empty result.
    EXPECT_TRUE(filtered(nullptr, kFilterAll).isEmpty());
}

// Country index i maps to image i + 1 while i is below 18; 18 and above, such as 99 or 250, fall
// to image 19.
TEST(EngineSelection, FlagImages)
{
    // Image 0, the 18 countries, the globe.
    EXPECT_EQ(flagImageCount(), 20);
    TEngineEntry e;
    const struct
    {
        int country;
        int image;
    } cases[] = { { 0, 1 }, { 17, 18 }, { 99, 19 }, { 18, 19 }, { 250, 19 } };
    for (const auto &c : cases) {
        e.CountryIndex = quint8(c.country);
        EXPECT_EQ(imageIndexFor(e), c.image) << c.country;
    }
    e.CountryIndex = 5;
    // With only 4 images, country 5 would give image 6, which is clamped to the last index, 3.
    EXPECT_EQ(imageIndexFor(e, 4), 3) << "beyond the last image: the last one";
    // Zero images leave no valid index, so -1.
    EXPECT_EQ(imageIndexFor(e, 0), -1) << "no images";
}

TEST(EngineSelection, ColumnTexts)
{
    TEngineEntry e;
    e.Comment = QStringLiteral("Verzeichnis");
    EXPECT_EQ(commentText(e), QStringLiteral("Verzeichnis"));
    e.IsNew = true;
    // IsNew prefixes the comment with NEU and a blank.
    EXPECT_EQ(commentText(e), QStringLiteral("NEU Verzeichnis"));

    EXPECT_EQ(categoryText(e), QString()) << "no categories: empty column";
    e.Categories
        = { QStringLiteral("Lesezeichen [bm]"), QStringLiteral("Auto [7]"), QStringLiteral("Kunst") };
    e.CategoryIndex = -1;
    // Index -1, like an index past the end of the list, shows the prompt to choose a category.
    EXPECT_EQ(categoryText(e), QStringLiteral("Kategorie wählen"));
    e.CategoryIndex = 0;
    // A valid index shows its entry with the bracketed value cut off, keeping the blank before it:
    // "Lesezeichen [bm]" gives "Lesezeichen ".
    EXPECT_EQ(categoryText(e), QStringLiteral("Lesezeichen "));
    e.CategoryIndex = 5; // a stored index the current list no longer has
    EXPECT_EQ(categoryText(e), QStringLiteral("Kategorie wählen"));

    e.SpecialType = 11;
    EXPECT_EQ(specialText(e), QStringLiteral("für Erotik und Sex"));
    e.SpecialType = 25;
    // A SpecialType without its own text, as 25 here, shows keine.
    EXPECT_EQ(specialText(e), QStringLiteral("keine"));

    // 0 gives the never-submitted text; any other value is formatted with the ddddd pattern.
    EXPECT_EQ(lastSubmissionText(0), QStringLiteral("Keine Eintragung erfolgt"));
    EXPECT_EQ(lastSubmissionText(39614.5), DateTimeUtils::formatDateTime(QStringLiteral("ddddd"), 39614.5));
    EXPECT_EQ(infoText(12, 3), QStringLiteral("12 Suchmaschinen davon 3 ausgewählt"));
    EXPECT_EQ(manualInfoText(4), QStringLiteral("4 Suchmaschinen"));

    // The chooser shows values only for engines named in NOVALUES (case ignored).
    e.Name = QStringLiteral("Roh");
    // Without NOVALUES names, each choice loses its bracketed value; once the engine's name is
    // listed, written ROH against Roh, the raw list is returned.
    EXPECT_EQ(categoryChoices(e, {}),
        (QStringList { QStringLiteral("Lesezeichen "), QStringLiteral("Auto "), QStringLiteral("Kunst") }));
    EXPECT_EQ(categoryChoices(e, { QStringLiteral("ROH") }), e.Categories);
}

TEST(EngineSelection, Commands)
{
    // Categories "A [a]" and "B"; withCat has chosen index 1, chooseCat none, and specialCat index
    // 0 with kind 3.
    const QStringList cats = { QStringLiteral("A [a]"), QStringLiteral("B") };
    Engines e({ { "plain", 0 }, { "spider", 19 }, { "erotic", 11 }, { "withCat", 0, 0, 0, cats, 1 },
        { "chooseCat", 0, 0, 0, cats, -1 }, { "specialCat", 3, 0, 0, cats, 0 } });
    // Ticks plain, erotic and chooseCat, so a plain Invert yields exactly the other three.
    const QList<bool> before = { true, false, true, false, true, false };
    const struct
    {
        Command command;
        QStringList ticked;
    } cases[] = {
        { Command::SelectAll, names({ "plain", "spider", "withCat", "chooseCat" }) },
        { Command::DeselectAll, {} },
        { Command::Invert, names({ "spider", "withCat", "specialCat" }) },
        { Command::InvertSelectable, names({ "spider", "withCat" }) },
        { Command::WithoutCategories, names({ "plain", "spider" }) },
        { Command::WithCategories, names({ "withCat", "chooseCat" }) },
    };
    // Commands replace the boxes rather than add to them. Every command but Invert leaves erotic
    // (kind 11) and specialCat unticked, while Invert flips all six boxes.
    for (const auto &c : cases)
        EXPECT_EQ(e.ticked(apply(e.lines(before), c.command)), c.ticked) << int(c.command);
}

TEST(EngineSelection, CountriesAndDates)
{
    // chErotic shares country 2 with ch, and world (99) and odd (60) have countries without a flag
    // of their own.
    Engines e({ { "de", 0, 0, 0, {}, -1, 40000.0 }, { "ch", 0, 0, 2, {}, -1, 40010.0 },
        { "world", 0, 0, 99, {}, -1, 0 }, { "odd", 0, 0, 60 }, { "chErotic", 11, 0, 2, {}, -1, 39000.0 } });
    // The last country line is the general one, which unknown countries count as.
    const int global = int(countryLines().size()) - 1;
    EXPECT_EQ(countryLines().value(2), QStringLiteral("Schweiz"));
    EXPECT_EQ(countryLines().value(global), QStringLiteral("allgemein"));
    // An engine's country line is its flag's: unknown countries show (and count as) the globe.
    EXPECT_EQ(e.ticked(byCountries(e.lines(), { 2 })), names({ "ch" }));
    // Choosing country 2 left chErotic unticked. Choosing country 0 and the general line ticks de
    // together with world and odd.
    EXPECT_EQ(e.ticked(byCountries(e.lines(), { 0, global })), names({ "de", "world", "odd" }));
    // An empty country set ticks nothing.
    EXPECT_EQ(e.ticked(byCountries(e.lines(), {})), QStringList());

    // Never submitted engines are not picked; the date itself is not before itself.
    EXPECT_EQ(e.ticked(byDate(e.lines(), 40010.0)), names({ "de", "chErotic" }));
    // Half a day later ch's own date is before the limit too. chErotic is ticked by date although
    // the country choice skipped it.
    EXPECT_EQ(e.ticked(byDate(e.lines(), 40010.5)), names({ "de", "ch", "chErotic" }));
}

TEST(EngineSelection, Extended)
{
    const QStringList autoCats = { QStringLiteral("Auto und Verkehr [12]"), QStringLiteral("Reisen") };
    const QStringList otherCats = { QStringLiteral("Kunst [auto]") };
    // Swiss engines are chPlain and chSport; world has country 99. chSport and world carry
    // categories with an Auto entry, and deOther's only entry has auto only inside its bracketed
    // value.
    Engines e({ { "chPlain", 0, 0, 2 }, { "chSport", 9, 0, 2, autoCats, -1 }, { "deSport", 9, 0, 0 },
        { "deOther", 3, 0, 0, otherCats, -1 }, { "world", 0, 0, 99, autoCats, -1 } });
    // Ticks chSport and deOther, the boxes an unknown country passes through.
    const QList<bool> some = { false, true, false, true, false };

    // A default Extended ticks every engine, replacing the boxes given.
    Extended all;
    EXPECT_EQ(e.ticked(extended(e.lines(some), all, {}, {}).checked),
        names({ "chPlain", "chSport", "deSport", "deOther", "world" }));

    // The project's country is found without regard to case.
    Extended mine;
    mine.scope = Extended::MyCountry;
    // MyCountry keeps only engines whose country line is the project's, here country 2, found from
    // the lower-case name.
    ExtendedResult r = extended(e.lines(some), mine, QStringLiteral("schweiz"), {});
    EXPECT_FALSE(r.countryUnknown);
    EXPECT_EQ(e.ticked(r.checked), names({ "chPlain", "chSport" }));
    // NotMyCountry keeps the rest, including world with its unknown country.
    mine.scope = Extended::NotMyCountry;
    EXPECT_EQ(e.ticked(extended(e.lines(some), mine, QStringLiteral("SCHWEIZ"), {}).checked),
        names({ "deSport", "deOther", "world" }));

    // An unknown country leaves the boxes to the later steps.
    r = extended(e.lines(some), mine, QStringLiteral("Atlantis"), {});
    // mine sets nothing but a scope, so there are no later steps and the result equals some:
    // chSport and deOther.
    EXPECT_TRUE(r.countryUnknown);
    EXPECT_EQ(e.ticked(r.checked), names({ "chSport", "deOther" }));

    // Only the chosen special kinds; kind 0 never passes.
    Extended special;
    special.onlySpecial = true;
    // With kinds {9, 0}, only the two kind-9 engines pass; the 0 in kinds adds none.
    special.kinds = { 9, 0 };
    EXPECT_EQ(e.ticked(extended(e.lines(), special, {}, {}).checked), names({ "chSport", "deSport" }));

    Extended without;
    // categories 0 keeps engines without a category list: chPlain and deSport.
    without.categories = 0;
    EXPECT_EQ(e.ticked(extended(e.lines(), without, {}, {}).checked), names({ "chPlain", "deSport" }));

    // The topic is looked for in the shown texts, case-sensitively.
    Extended topic;
    // categories 1 keeps engines with a list; with no topic set there is no further condition.
    topic.categories = 1;
    EXPECT_EQ(e.ticked(extended(e.lines(), topic, {}, {}).checked), names({ "chSport", "deOther", "world" }));
    topic.topic = QStringLiteral("Auto");
    // Auto is in the choices of chSport and world; deOther has it only inside its value, so it is
    // not found.
    EXPECT_EQ(e.ticked(extended(e.lines(), topic, {}, {}).checked), names({ "chSport", "world" }));
    topic.topic = QStringLiteral("auto");
    EXPECT_EQ(e.ticked(extended(e.lines(), topic, {}, {}).checked), QStringList())
        << "the value [auto] is not part of the shown text";
    // Naming deOther in NOVALUES makes its value part of the searched text, so lowercase auto now
    // finds it.
    EXPECT_EQ(
        e.ticked(extended(e.lines(), topic, {}, { QStringLiteral("deOther") }).checked), names({ "deOther" }))
        << "engines in NOVALUES are searched with their values";

    EXPECT_EQ(topicWords().size(), 41);
    EXPECT_EQ(topicWords().first(), QStringLiteral("Arbeit"));
    EXPECT_EQ(topicWords().last(), QStringLiteral("Wissenschaft"));
}

TEST(EngineSelection, AutomaticCategoryChoice)
{
    // Equal without regard to case wins over an earlier partial match.
    const QStringList choices
        = { QStringLiteral("Autoteile [t]"), QStringLiteral("Auto"), QStringLiteral("Motorrad") };
    // Auto equals AUTO apart from case, so index 1 is returned.
    EXPECT_EQ(matchCategory(choices, QStringLiteral("AUTO")), 1);
    // rad is a part of Motorrad in matching case, so index 2.
    EXPECT_EQ(matchCategory(choices, QStringLiteral("rad")), 2);
    EXPECT_EQ(matchCategory(choices, QStringLiteral("RAD")), -1) << "a part must match in case";
    EXPECT_EQ(matchCategory({}, QStringLiteral("x")), -1);

    // open has no index yet, chosen has 2, none has no categories, noMatch only Kunst, and
    // stripped has auto only inside a value.
    Engines e({ { "open", 0, 0, 0, choices, -1 }, { "chosen", 0, 0, 0, choices, 2 }, { "none", 0 },
        { "noMatch", 0, 0, 0, { QStringLiteral("Kunst") }, -1 },
        { "stripped", 0, 0, 0, { QStringLiteral("Teile [auto]"), QStringLiteral("Autoteile [x]") }, -1 } });
    QList<TEngineEntry *> all;
    for (auto &x : e.list)
        all << x.get();
    // The term is trimmed to auto. The return value counts engines whose index was set, here only
    // open.
    EXPECT_EQ(chooseCategories(all, QStringLiteral("  auto  "), {}), 1);
    EXPECT_EQ(e.list[0]->CategoryIndex, 1) << "the trimmed term equals \"Auto\"";
    EXPECT_EQ(e.list[1]->CategoryIndex, 2) << "a chosen category stays";
    EXPECT_EQ(e.list[2]->CategoryIndex, 0);
    EXPECT_EQ(e.list[3]->CategoryIndex, -1);
    // stripped's auto is inside a value, and Autoteile does not contain lowercase auto, so it
    // stays at -1.
    EXPECT_EQ(e.list[4]->CategoryIndex, -1) << "values are not searched";
    // Auto is a case-matching part of Autoteile, stripped's second choice, so it gets index 1.
    // open already has an index, so the count is 1 again.
    EXPECT_EQ(chooseCategories(all, QStringLiteral("Auto"), {}), 1);
    EXPECT_EQ(e.list[4]->CategoryIndex, 1);
    EXPECT_EQ(chooseCategories(all, QStringLiteral("Auto"), {}), 0) << "nothing left to choose";
    // A blank term, trimmed to nothing, chooses nothing.
    EXPECT_EQ(chooseCategories(all, QStringLiteral("   "), {}), 0);
}

TEST(CategorySelection, QuickSearch)
{
    const QStringList entries
        = { QStringLiteral("Arbeit"), QStringLiteral("Auto"), QStringLiteral("Autoteile") };
    const struct
    {
        const char *text;
        int current;
        int expected;
    } cases[] = {
        { "au", -1, 1 },
        { "AUTO", 0, 1 },
        { "autot", 1, 2 },
        { "x", 2, 2 },
        { "x", -1, -1 },
        { "", 1, -1 },
        { "arbeit", 2, 0 },
    };
    // Each row gives the typed text, the current index and the expected one. The first entry with
    // the text as a prefix apart from case wins, counted from the top and not from the current
    // index. No match keeps the current index, and empty text gives -1.
    for (const auto &c : cases)
        EXPECT_EQ(CategorySelection::quickSearch(entries, QString::fromUtf8(c.text), c.current), c.expected)
            << c.text;
}

TEST(CategorySelection, Placement)
{
    const QRect screen(0, 0, 1024, 768);
    // 350 x 200 on a 1024 x 768 screen.
    EXPECT_EQ(CategorySelection::placement(QPoint(100, 100), screen), QRect(100, 100, 350, 200));
    // Near the lower right corner it moves back onto the screen.
    const QRect corner = CategorySelection::placement(QPoint(1000, 700), screen);
    // Moved to 2 pixels inside the right edge and 5 above the bottom: 1024 - 350 - 2 = 672, 768 -
    // 200 - 5 = 563.
    EXPECT_EQ(corner, QRect(1024 - 350 - 2, 768 - 200 - 5, 350, 200));
    EXPECT_TRUE(screen.contains(corner));
    // Sizes follow the screen; a second screen to the right keeps its own edges.
    const QRect wide(1920, 0, 2048, 1536);
    const QRect r = CategorySelection::placement(QPoint(3950, 10), wide);
    // A 2048 x 1536 screen doubles both sides of the 1024 x 768 case, giving 700 x 400.
    EXPECT_EQ(r.size(), QSize(700, 400));
    EXPECT_TRUE(wide.contains(r));
    // A click left of the screen (a neighbouring screen's point) starts at its left edge.
    EXPECT_EQ(CategorySelection::placement(QPoint(-50, 10), screen).topLeft(), QPoint(0, 10));
}
