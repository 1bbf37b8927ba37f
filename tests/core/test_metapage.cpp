// The META page's rules: the table over the file list, search, list values,
// date masks, and the save run, locally and over FTP.
#include "FtpTestServer.h"
#include "TestSupport.h"

#include "metatags/MetaCatalogueRules.h"
#include "metatags/MetaEditModel.h"
#include "metatags/MetaSaveRun.h"
#include "metatags/MetaSearch.h"
#include "metatags/MetaTagsClassUnit.h"
#include "metatags/MetaValueRules.h"
#include "common/FtpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Builds one catalogue entry with a comma as its list separator. Entries are shown unless told
// otherwise, and only shown entries get a table column.
TMetaTagEntry entry(const QString &name, bool shown = true, bool httpEquiv = false)
{
    TMetaTagEntry e;
    e.Name = name;
    e.Shown = shown;
    e.HttpEquiv = httpEquiv;
    e.Separator = QStringLiteral(",");
    return e;
}

// Entries: 0 description, 1 hidden (generator), 2 keywords, 3 robots.
void fill(TMetaTagsClass &c)
{
    // The order here fixes the column numbers the tests use. Column 0 is the file name, and the
    // three shown entries follow in catalogue order: 1 description, 2 keywords, 3 robots.
    // Generator gets no column because it is hidden, but it still sits at index 1 of each file's
    // Tags.
    c.Add(entry(QStringLiteral("description")));
    c.Add(entry(QStringLiteral("generator"), false));
    c.Add(entry(QStringLiteral("keywords")));
    c.Add(entry(QStringLiteral("robots")));
}

// A page with a description tag and the hidden generator tag, and no keywords or robots tags, so
// those cells start empty. The extra bytes go right after the title; one test uses this to add a
// charset tag. The fixed CRLF text lets tests compare whole files byte for byte to prove a file
// was left untouched.
QByteArray page(const QByteArray &description, const QByteArray &extra = QByteArray())
{
    return "<html><head>\r\n<title>T</title>" + extra + "\r\n<meta name=\"description\" content=\""
        + description + "\">\r\n<meta name=\"generator\" content=\"ed\">\r\n</head><body>x</body></html>";
}

class PageTest : public ::testing::Test
{
protected:
    // Clears the recorded message boxes so a test can later check that none were shown. The
    // catalogue is filled here, before any test builds a model on it.
    void SetUp() override
    {
        resetMsgBoxes();
        ASSERT_TRUE(m_dir.isValid());
        fill(m_cat);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Writes the pages and reads them the way the page does.
    TMetaFileList readPages(const QList<QPair<QString, QByteArray>> &pages)
    {
        // Uses EXPECT, not ASSERT, inside the loop because gtest's ASSERT macros can only return
        // from void functions, and this helper returns the list.
        TMetaFileList files;
        for (const auto &[name, bytes] : pages) {
            EXPECT_TRUE(writeAll(path(name), bytes));
            files.append(TMetaFile { path(name) });
        }
        TLocalMetaFiles access(0, QString());
        // read fills each TMetaFile's Tags in place, as the second read in the encoding test also
        // shows. That is why the list is returned only after this call.
        MetaFileRun::read(m_cat, files, access);
        return files;
    }
    // Builds the save input in the model's current row order. Each item carries the row's file
    // name, its tags and the model's changed flag, so the save run can report untouched files as
    // Unchanged and leave them alone.
    static QList<TMetaSaveItem> itemsOf(const TMetaEditModel &model)
    {
        QList<TMetaSaveItem> items;
        for (int r = 0; r < model.fileCount(); ++r)
            items.append(TMetaSaveItem { model.file(r).Name, model.file(r).Tags, model.isFileChanged(r) });
        return items;
    }

    QTemporaryDir m_dir;
    // The catalogue is filled in SetUp and shared by every model a test builds. Tests that rebuild
    // it must call rebuildColumns on the model afterwards.
    TMetaTagsClass m_cat { QString() };
};

// ---------------------------------------------------------------- the table

TEST_F(PageTest, EditsMarkOnlyFilesWhoseValuesDifferFromWhatWasRead)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "a.html", page("A") }, { "b.html", page("B") } }));
    // Four columns: the name column plus description, keywords and robots. The hidden generator
    // entry gets no column.
    ASSERT_EQ(model.columnCount(), 4); // name + three shown entries
    EXPECT_EQ(model.columnName(0), QStringLiteral("HTML-Datei"));
    EXPECT_EQ(model.columnName(2), QStringLiteral("keywords"));
    EXPECT_EQ(model.value(1, 0), QStringLiteral("b.html"));
    EXPECT_EQ(model.value(1, 1), QStringLiteral("B"));

    int modifiedSignals = 0;
    QObject::connect(
        &model, &TMetaEditModel::modifiedChanged, [&modifiedSignals](bool) { ++modifiedSignals; });
    // setValue returns false and marks nothing when the new text equals the current one. Here the
    // current text is "A", the value read from the file.
    EXPECT_FALSE(model.setValue(0, 1, QStringLiteral("A")));
    EXPECT_FALSE(model.isModified());
    EXPECT_TRUE(model.setValue(0, 1, QStringLiteral("neu")));
    EXPECT_TRUE(model.isModified());
    // Once a tag cell changes, that cell and the row's name cell both report ChangedRole. Other
    // cells in the row do not.
    EXPECT_TRUE(model.index(0, 1).data(TMetaEditModel::ChangedRole).toBool());
    EXPECT_TRUE(model.index(0, 0).data(TMetaEditModel::ChangedRole).toBool());
    EXPECT_FALSE(model.index(0, 2).data(TMetaEditModel::ChangedRole).toBool());
    EXPECT_FALSE(model.isFileChanged(1));
    // Typing the old value back is no change.
    model.setValue(0, 1, QStringLiteral("A"));
    EXPECT_FALSE(model.isModified());
    // Two signals: one when the edit made the model modified, and one when typing "A" back cleared
    // it. The first, no-op setValue emitted none.
    EXPECT_EQ(modifiedSignals, 2);

    model.setValue(1, 3, QStringLiteral("noindex"));
    // revert drops every edit and returns to the values read. The robots cell goes back to empty
    // because neither page has a robots tag.
    model.revert();
    EXPECT_FALSE(model.isModified());
    EXPECT_EQ(model.value(1, 3), QString());

    // The value dialog's answer goes into every selected row.
    EXPECT_TRUE(model.applyValues({ 0, 1 }, { 1, 3 }, { QStringLiteral("D"), QStringLiteral("all") }));
    for (int r : { 0, 1 }) {
        EXPECT_EQ(model.value(r, 1), QStringLiteral("D"));
        EXPECT_EQ(model.value(r, 3), QStringLiteral("all"));
    }
    // A rebuilt catalogue keeps what was typed.
    model.rebuildColumns();
    EXPECT_EQ(model.value(1, 3), QStringLiteral("all"));
    // The model stays modified because the typed values still differ from what was read.
    EXPECT_TRUE(model.isModified());
}

TEST_F(PageTest, SortedRowsStillSaveTheirOwnValues)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "1.html", page("b") }, { "2.html", page("c") }, { "3.html", page("a") } }));
    // Sorting descending by description (c, b, a) orders the rows 2.html, 1.html, 3.html. The next
    // two checks confirm that order.
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(model.value(0, 0), QStringLiteral("2.html"));
    EXPECT_EQ(model.value(2, 0), QStringLiteral("3.html"));
    // Each row's robots value is built from its own description. If sorting broke the link between
    // a row and its file, a file would receive another file's text, and the content checks below
    // would catch it.
    for (int r = 0; r < 3; ++r)
        model.setValue(r, 3, model.value(r, 1) + QStringLiteral("-robots"));
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(model.value(0, 0), QStringLiteral("1.html"));

    TLocalMetaFiles access(0, QString());
    // The rows are now sorted by name again, and each item must still carry its own file's tags.
    const QList<TMetaFileOutcome> out = MetaFileRun::save(m_cat, itemsOf(model), access);
    for (const TMetaFileOutcome &o : out)
        EXPECT_EQ(o.result, TMetaFileResult::Written) << o.file.toStdString();
    EXPECT_TRUE(readAll(path("1.html")).contains("content=\"b-robots\""));
    EXPECT_TRUE(readAll(path("2.html")).contains("content=\"c-robots\""));
    EXPECT_TRUE(readAll(path("3.html")).contains("content=\"a-robots\""));
    // The hidden entry's value went back as it was read.
    EXPECT_TRUE(readAll(path("3.html")).contains("<meta name=\"generator\" content=\"ed\">"));
}

struct PasteCase
{
    const char *label;
    QString text;
    QStringList expected; // description, keywords, robots after pasting into "x", "y", "z"
    // The value pasteRows is expected to return. False means the text gave nothing to paste.
    bool read;
};

class Paste : public PageTest, public ::testing::WithParamInterface<PasteCase>
{
};

TEST_P(Paste, FillsTheTagColumnsInOrder)
{
    TMetaEditModel model(m_cat);
    // Both rows start with description x, keywords y and robots z, so a column the paste leaves
    // alone stays visibly at its old value.
    model.setFiles(readPages({ { "a.html", page("x") }, { "b.html", page("x") } }));
    for (int r = 0; r < 2; ++r) {
        model.setValue(r, 2, QStringLiteral("y"));
        model.setValue(r, 3, QStringLiteral("z"));
    }
    const PasteCase &p = GetParam();
    // The same tab-separated text goes into every selected row, filling the tag columns from
    // column 1 onward.
    EXPECT_EQ(model.pasteRows({ 0, 1 }, p.text), p.read);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ((QStringList { model.value(r, 1), model.value(r, 2), model.value(r, 3) }), p.expected);
}

// A trailing empty field leaves robots untouched, while an empty field in the middle clears
// keywords. Fields beyond the three tag columns are dropped, and empty text returns false. Each
// label becomes the test name, so it must stay a unique identifier of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Page, Paste,
    ::testing::Values(PasteCase { "all_three", QStringLiteral("a\tb\tc"), { "a", "b", "c" }, true },
        PasteCase { "last_empty_dropped", QStringLiteral("a\tb\t"), { "a", "b", "z" }, true },
        PasteCase { "middle_empty_pasted", QStringLiteral("a\t\tc"), { "a", "", "c" }, true },
        PasteCase { "extra_fields_ignored", QStringLiteral("a\tb\tc\td\te"), { "a", "b", "c" }, true },
        PasteCase { "nothing", QString(), { "x", "y", "z" }, false }),
    [](const ::testing::TestParamInfo<PasteCase> &info) { return std::string(info.param.label); });

TEST_F(PageTest, CopiedRowHasNoTabInsideAValue)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "a.html", page("x") } }));
    model.setValue(0, 2, QStringLiteral("k\t1"));
    // The copied row holds only the tag columns, not the file name. The tab inside a value becomes
    // a space, so pasting the row back lands each value in its own column. The empty robots cell
    // leaves the trailing tab.
    EXPECT_EQ(model.copyRow(0), QStringLiteral("x\tk 1\t"));
}

// ---------------------------------------------------------------- search

struct FindCase
{
    const char *label;
    MetaSearch::TCell from;
    QString text;
    bool matchCase;
    MetaSearch::TCell expected; // row -1: not found
};

class Find : public PageTest, public ::testing::WithParamInterface<FindCase>
{
};

TEST_P(Find, GoesInReadingOrderFromTheCellAfterTheCurrentOne)
{
    // Row 0: abc | ABC | -     Row 1: - | xabc | abc
    TMetaEditModel model(m_cat);
    // b.html is read with an empty description, which gives the empty cell (1,1) in the layout
    // above.
    model.setFiles(readPages({ { "a.html", page("abc") }, { "b.html", page("") } }));
    model.setValue(0, 2, QStringLiteral("ABC"));
    model.setValue(1, 2, QStringLiteral("xabc"));
    model.setValue(1, 3, QStringLiteral("abc"));
    const FindCase &p = GetParam();
    // The search starts at the cell after `from` and goes across each row, then down to the next
    // row. It returns row -1 when nothing follows and does not wrap around.
    const MetaSearch::TCell c = MetaSearch::findNext(model, p.from, p.text, p.matchCase);
    EXPECT_EQ(c.row, p.expected.row);
    EXPECT_EQ(c.column, p.expected.column);
}

// With case matching, ABC at (0,2) is skipped and "xabc" at (1,2) matches as a substring. Starting
// at (-1,-1) finds the very first tag cell, and starting on a name cell moves on to that row's tag
// cells.
INSTANTIATE_TEST_SUITE_P(Page, Find,
    ::testing::Values(FindCase { "from_header", { -1, -1 }, QStringLiteral("abc"), false, { 0, 1 } },
        FindCase { "next_in_row", { 0, 1 }, QStringLiteral("abc"), false, { 0, 2 } },
        FindCase { "match_case_skips_upper", { 0, 1 }, QStringLiteral("abc"), true, { 1, 2 } },
        FindCase { "match_case_finds_upper", { 0, 1 }, QStringLiteral("ABC"), true, { 0, 2 } },
        // A column-first order would skip (1,2) here and go to (1,3).
        FindCase { "next_row_first_column_on", { 0, 3 }, QStringLiteral("abc"), false, { 1, 2 } },
        FindCase { "from_name_cell", { 1, 0 }, QStringLiteral("abc"), false, { 1, 2 } },
        FindCase { "nothing_after_the_last", { 1, 3 }, QStringLiteral("abc"), false, { -1, -1 } },
        FindCase { "nowhere", { -1, -1 }, QStringLiteral("zzz"), false, { -1, -1 } }),
    [](const ::testing::TestParamInfo<FindCase> &info) { return std::string(info.param.label); });

TEST_F(PageTest, ReplaceTakesOneOccurrenceAndReplaceAllCountsEvery)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "a.html", page("a a A") }, { "b.html", page("b") } }));
    model.setValue(1, 3, QStringLiteral("xax"));
    // replaceInCell replaces only the first match, turning "a a A" into "o a A". It returns false
    // for (0,2), the empty keywords cell.
    EXPECT_TRUE(MetaSearch::replaceInCell(model, { 0, 1 }, QStringLiteral("a"), QStringLiteral("o"), true));
    EXPECT_EQ(model.value(0, 1), QStringLiteral("o a A"));
    EXPECT_FALSE(MetaSearch::replaceInCell(model, { 0, 2 }, QStringLiteral("a"), QStringLiteral("o"), true));

    // Ignoring case, "o a A" has two matches and "xax" has one, giving 3. The inserted "aa" is not
    // searched again, and the A is replaced with lowercase "aa".
    EXPECT_EQ(MetaSearch::replaceAll(model, QStringLiteral("a"), QStringLiteral("aa"), false), 3);
    EXPECT_EQ(model.value(0, 1), QStringLiteral("o aa aa"));
    EXPECT_EQ(model.value(1, 3), QStringLiteral("xaax"));
    // Matching case, "AA" no longer occurs anywhere, so the count is 0 and nothing changes.
    EXPECT_EQ(MetaSearch::replaceAll(model, QStringLiteral("AA"), QStringLiteral("-"), true), 0);
}

// ---------------------------------------------------------------- value dialog rules

TEST(MetaValues, ListValuesSelectAndJoinAsTheyCame)
{
    TMetaTagEntry e = entry(QStringLiteral("robots"));
    // Options hold one item per CRLF line. The trailing line break yields no empty fourth item.
    e.Options = QStringLiteral("a\r\nb\r\nc\r\n");
    const QStringList items = MetaValueRules::listItems(e);
    EXPECT_EQ(items, (QStringList { "a", "b", "c" }));
    struct Case
    {
        QString cell;
        QList<int> selected;
    };
    // The selected indices follow item order, not the order in the cell, and unknown values such
    // as x are dropped. A cell split on the wrong separator matches nothing, so "a;b" with ","
    // selects no items.
    for (const Case &c : { Case { "a,c", { 0, 2 } }, Case { "c", { 2 } }, Case { "c,a,x", { 0, 2 } },
             Case { "", {} }, Case { "a;b", {} } }) {
        EXPECT_EQ(MetaValueRules::multiSelection(items, c.cell, QStringLiteral(",")), c.selected)
            << c.cell.toStdString();
    }
    // The indices come back in item order, and only the ';' of the ";x" separator appears between
    // the items.
    EXPECT_EQ(MetaValueRules::joinSelection(items, { 2, 0 }, QStringLiteral(";x")), QStringLiteral("a;c"));
    EXPECT_EQ(MetaValueRules::multiSelection(items, QStringLiteral("a;b"), QStringLiteral(";")),
        (QList<int> { 0, 1 }));
    // The fixed-list lookup ignores case ("B" finds b). A value not in the list gives -1.
    EXPECT_EQ(MetaValueRules::fixedPickIndex(items, QStringLiteral("B")), 1);
    EXPECT_EQ(MetaValueRules::fixedPickIndex(items, QStringLiteral("d")), -1);

    e.EditType = etSingleLine;
    e.Options = QStringLiteral("vorgabe");
    // For a single-line entry, an empty cell starts with the Options text. A cell that has a value
    // keeps it.
    EXPECT_EQ(MetaValueRules::initialText(e, QString()), QStringLiteral("vorgabe"));
    EXPECT_EQ(MetaValueRules::initialText(e, QStringLiteral("wert")), QStringLiteral("wert"));
    e.EditType = etRefresh;
    // A refresh entry starts empty even though Options still holds text.
    EXPECT_EQ(MetaValueRules::initialText(e, QString()), QString());
}

struct MaskCase
{
    const char *label;
    QString mask;
    const char *german; // nullptr: not usable
    const char *c;
    // Selects buttonText instead of format for this case.
    bool button;
};

class Masks : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(Masks, FormatUnderGermanAndC)
{
    // Both millisecond and second digits are set, so the zzz and ss fields show padding.
    const QDateTime at(QDate(2008, 6, 5), QTime(14, 3, 9, 7));
    const MaskCase &p = GetParam();
    const auto run = [&](const QLocale &l) {
        return p.button ? DateMask::buttonText(p.mask, at, l) : DateMask::format(p.mask, at, l);
    };
    const std::optional<QString> de = run(QLocale(QLocale::German, QLocale::Germany));
    const std::optional<QString> c = run(QLocale::c());
    // A case without expected text must be refused under both locales.
    if (!p.german) {
        EXPECT_FALSE(de.has_value());
        EXPECT_FALSE(c.has_value());
        return;
    }
    // ASSERT here stops the test before the dereferences below can touch an empty optional.
    ASSERT_TRUE(de && c);
    EXPECT_EQ(*de, QString::fromUtf8(p.german));
    EXPECT_EQ(*c, QString::fromUtf8(p.c));
}

// buttonText uses English day and month names under both locales, while format uses the locale's
// names. "m" right after an hour field means minutes, and zzz gives milliseconds. Quoted text is
// copied as is; an unclosed quote or an empty mask yields no result.
INSTANTIATE_TEST_SUITE_P(Page, Masks,
    ::testing::Values(MaskCase { "button_english_names", QStringLiteral("dddd, dd mmm yyyy"),
                          "Thursday, 05 Jun 2008", "Thursday, 05 Jun 2008", true },
        MaskCase {
            "button_short_names", QStringLiteral("ddd d mmmm yy"), "Thu 5 June 08", "Thu 5 June 08", true },
        MaskCase { "locale_names", QStringLiteral("dddd mmmm"), "Donnerstag Juni", "Thursday June", false },
        MaskCase { "default_mask", QStringLiteral("yyyy\"/\"mm\"/\"dd hh\":\"mm\":\"ss"),
            "2008/06/05 14:03:09", "2008/06/05 14:03:09", false },
        MaskCase { "minutes_after_hours", QStringLiteral("h:m zzz"), "14:3 007", "14:3 007", false },
        MaskCase { "quoted_literal", QStringLiteral("'dd' dd"), "dd 05", "dd 05", true },
        MaskCase { "open_quote", QStringLiteral("dd 'x"), nullptr, nullptr, true },
        MaskCase { "empty", QString(), nullptr, nullptr, false }),
    [](const ::testing::TestParamInfo<MaskCase> &info) { return std::string(info.param.label); });

TEST(MetaValues, DateSeparatorComesFromTheLocale)
{
    const QDateTime at(QDate(2008, 6, 5), QTime(14, 3, 9));
    // A '/' in the mask becomes the locale's date separator, here the German dot.
    EXPECT_EQ(*DateMask::format(QStringLiteral("dd/mm/yyyy"), at, QLocale(QLocale::German, QLocale::Germany)),
        QStringLiteral("05.06.2008"));
    // For the C locale only the length is checked: ten characters, as with any single-character
    // separator.
    EXPECT_EQ(DateMask::format(QStringLiteral("dd/mm/yyyy"), at, QLocale::c())->size(), 10);
}

// ---------------------------------------------------------------- catalogue dialog rules

TEST(MetaCatalogue, NamesDescriptionsAndItemsThatCannotBeStoredAreRefused)
{
    using namespace MetaCatalogueRules;
    struct Case
    {
        QString name;
        bool ok;
    };
    // Names already in the catalogue. The cases below show the comparison ignores case, so ROBOTS
    // and author are refused.
    const QStringList others { QStringLiteral("robots"), QStringLiteral("Author") };
    // Names of 299 characters pass, but 300 are refused. Empty names and names with a quote, angle
    // brackets or a tab are refused. A sign that CP1252 holds passes, while one it lacks is
    // refused.
    for (const Case &c : { Case { "description", true }, Case { "DC.Description", true },
             Case { QString(299, QLatin1Char('n')), true }, Case { QString(300, QLatin1Char('n')), false },
             Case { "", false }, Case { "a\"b", false }, Case { "a<b", false }, Case { "a>b", false },
             Case { "a\tb", false }, Case { "ROBOTS", false }, Case { "author", false },
             Case { QStringLiteral("\u20AC-Preis"), true }, Case { QStringLiteral("\u4E2D"), false } }) {
        EXPECT_EQ(nameProblem(c.name, others).isEmpty(), c.ok) << c.name.toStdString();
    }
    // 299 bytes of CP1252: the euro sign is one byte there.
    EXPECT_TRUE(descriptionProblem(QString(299, QChar(0x20AC))).isEmpty());
    // Descriptions share the 300 limit.
    EXPECT_FALSE(descriptionProblem(QString(300, QLatin1Char('d'))).isEmpty());
    // A list item that contains the separator is refused only for multi-select lists. A pick list,
    // or a different separator, accepts it. A line break is refused even with no separator.
    EXPECT_FALSE(listItemProblem(QStringLiteral("a,b"), etMultiSelectList, QStringLiteral(",")).isEmpty());
    EXPECT_TRUE(listItemProblem(QStringLiteral("a,b"), etPickList, QStringLiteral(",")).isEmpty());
    EXPECT_TRUE(listItemProblem(QStringLiteral("a,b"), etMultiSelectList, QStringLiteral(";")).isEmpty());
    EXPECT_FALSE(listItemProblem(QStringLiteral("a\nb"), etPickList, QString()).isEmpty());
}

TEST(MetaCatalogue, OptionsFollowTheEditType)
{
    using namespace MetaCatalogueRules;
    // There must be one label for each edit type.
    EXPECT_EQ(editTypeLabels().size(), kMetaTagEditTypeCount);
    EXPECT_EQ(defaultShownNames().size(), 17);
    // Single line with abc to date: abc is the mask; to keywords: cleared.
    EXPECT_EQ(optionsForType(etDateTime, QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(optionsSummary(etDateTime, QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(optionsForType(etKeywords, QStringLiteral("abc")), QString());
    EXPECT_EQ(optionsSummary(etKeywords, QString()), QStringLiteral("Velmara"));
    // A date entry with empty options gets the default mask.
    EXPECT_EQ(optionsForType(etDateTime, QString()), QString::fromLatin1(kDefaultDateTimeMask));
    // Pick-list summaries show a fixed word, not the items. Empty options summarize as "leer" for
    // each of the types checked here.
    EXPECT_EQ(optionsSummary(etPickList, QStringLiteral("a\r\n")), QStringLiteral("festgelegt"));
    EXPECT_EQ(optionsSummary(etFixedPickList, QString()), QStringLiteral("leer"));
    EXPECT_EQ(optionsSummary(etSingleLine, QString()), QStringLiteral("leer"));
    EXPECT_EQ(optionsSummary(etMultiLine, QStringLiteral("x")), QStringLiteral("x"));
}

TEST_F(PageTest, ReorderedCatalogueKeepsEveryValueInItsPlace)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "a.html", page("A") } }));
    model.setValue(0, 3, QStringLiteral("typed"));
    // The same entries in another order, robots hidden now.
    QList<TMetaTagEntry> entries = m_cat.Entries();
    std::reverse(entries.begin(), entries.end());
    entries[0].Shown = false;
    m_cat.Clear();
    for (const TMetaTagEntry &e : entries)
        m_cat.Add(e);
    model.rebuildColumns();
    EXPECT_EQ(model.columnName(1), QStringLiteral("keywords"));
    EXPECT_EQ(model.columnName(2), QStringLiteral("description"));
    // The description value read from the file moves with its entry to column 2.
    EXPECT_EQ(model.value(0, 2), QStringLiteral("A"));
    // Tags follow the new catalogue order. robots, now hidden, still holds the typed text, and the
    // generator value read from the page sits at index 2.
    EXPECT_EQ(model.file(0).Tags.at(0).Name, QStringLiteral("robots"));
    EXPECT_EQ(model.file(0).Tags.at(0).Content, QStringLiteral("typed"));
    EXPECT_EQ(model.file(0).Tags.at(2).Content, QStringLiteral("ed"));
    EXPECT_TRUE(model.isModified());
}

// ---------------------------------------------------------------- save runs, local

TEST_F(PageTest, UntouchedFilesStayByteAndTimeIdenticalWithoutBackup)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "a.html", page("A") }, { "b.html", page("B") } }));
    // Taken before the save so the test can show the untouched file was not rewritten at all.
    const QDateTime before = QFileInfo(path("b.html")).lastModified();
    model.setValue(0, 1, QStringLiteral("neu"));
    // With 2 and ".bak", a changed file's old text is copied to a file whose name swaps .html for
    // .bak.
    TLocalMetaFiles access(2, QStringLiteral(".bak"));
    const QList<TMetaFileOutcome> out = MetaFileRun::save(m_cat, itemsOf(model), access);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out.at(0).result, TMetaFileResult::Written);
    // The unchanged file is neither written nor backed up, so its bytes and its time both stay the
    // same.
    EXPECT_EQ(out.at(1).result, TMetaFileResult::Unchanged);
    EXPECT_EQ(readAll(path("a.bak")), page("A"));
    EXPECT_FALSE(QFileInfo::exists(path("b.bak")));
    EXPECT_EQ(readAll(path("b.html")), page("B"));
    EXPECT_EQ(QFileInfo(path("b.html")).lastModified(), before);
    // The report is empty when no file failed, and no message box is shown.
    EXPECT_TRUE(MetaFileRun::saveReport(out).isEmpty());
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

TEST_F(PageTest, Cp1252AndUtf8PagesInOneRunAndQuotesSurvive)
{
    // The first page has no charset tag. The second declares UTF-8 and stores the same word in
    // that encoding.
    const QByteArray cp = page("K\xE4se");
    const QByteArray utf = page("K\xC3\xA4se", "<meta charset=\"utf-8\">");
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "cp.html", cp }, { "utf.html", utf } }));
    EXPECT_EQ(model.value(0, 1), QStringLiteral("K\u00E4se"));
    EXPECT_EQ(model.value(1, 1), QStringLiteral("K\u00E4se"));
    // Quotes and '>' must come out as entities so the attribute value is not cut short.
    const QString typed = QStringLiteral("Gr\u00FC\u00DFe \"a > b\"");
    model.setValue(0, 1, typed);
    model.setValue(1, 1, typed);
    TLocalMetaFiles access(0, QString());
    MetaFileRun::save(m_cat, itemsOf(model), access);
    // Each file is written back in its own encoding.
    EXPECT_TRUE(readAll(path("cp.html"))
                    .contains("content=\"Gr\xFC\xDF"
                              "e &quot;a &gt; b&quot;\""));
    EXPECT_TRUE(readAll(path("utf.html"))
                    .contains("content=\"Gr\xC3\xBC\xC3\x9F"
                              "e &quot;a &gt; b&quot;\""));
    // Read back, both show what was typed.
    TMetaFileList again { TMetaFile { path("cp.html") }, TMetaFile { path("utf.html") } };
    // A fresh read proves both files decode back to exactly the typed text.
    MetaFileRun::read(m_cat, again, access);
    EXPECT_EQ(again.at(0).Tags.at(0).Content, typed);
    EXPECT_EQ(again.at(1).Tags.at(0).Content, typed);
}

TEST_F(PageTest, FileDeletedAfterReadingEndsTheRunAndIsReported)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "1.html", page("1") }, { "2.html", page("2") }, { "3.html", page("3") } }));
    for (int r = 0; r < 3; ++r)
        model.setValue(r, 3, QStringLiteral("all"));
    // The file disappears between reading and saving.
    QFile::remove(path("2.html"));
    TLocalMetaFiles access(0, QString());
    const QList<TMetaFileOutcome> out = MetaFileRun::save(m_cat, itemsOf(model), access);
    EXPECT_EQ(out.at(0).result, TMetaFileResult::Written);
    // The second file fails while it is being read. The run then ends, so the third file is
    // reported as NotAttempted and keeps its old bytes.
    EXPECT_EQ(out.at(1).result, TMetaFileResult::Failed);
    EXPECT_TRUE(out.at(1).reason.startsWith(
        QStringLiteral("Kann Datei ") + path("2.html") + QStringLiteral(" nicht zum Lesen öffnen!")));
    EXPECT_EQ(out.at(2).result, TMetaFileResult::NotAttempted);
    EXPECT_EQ(readAll(path("3.html")), page("3"));
    EXPECT_FALSE(QFileInfo::exists(path("2.html")));
    // The report opens with the error line, then lists the files per outcome.
    const QString report = MetaFileRun::saveReport(out);
    EXPECT_TRUE(report.startsWith(QStringLiteral("Fehler beim Schreiben der META-Tag Informationen!")));
    EXPECT_TRUE(report.contains(QStringLiteral("Geschrieben:\n") + path("1.html")));
    EXPECT_TRUE(report.contains(QStringLiteral("Nicht versucht:\n") + path("3.html")));
}

TEST_F(PageTest, CancelStopsBeforeTheNextFile)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "1.html", page("1") }, { "2.html", page("2") }, { "3.html", page("3") } }));
    for (int r = 0; r < 3; ++r)
        model.setValue(r, 3, QStringLiteral("all"));
    // The run checks this flag between files.
    std::atomic_bool cancel { false };
    QList<int> seen;
    TLocalMetaFiles access(0, QString());
    const QList<TMetaFileOutcome> out
        = MetaFileRun::save(m_cat, itemsOf(model), access, &cancel, [&](int k, int n, const QString &) {
              seen << k << n;
              if (k == 2)
                  cancel = true;
          });
    EXPECT_EQ(seen, (QList<int> { 1, 3, 2, 3 }));
    EXPECT_EQ(out.at(1).result, TMetaFileResult::Written);
    EXPECT_EQ(out.at(2).result, TMetaFileResult::NotAttempted);
    EXPECT_EQ(readAll(path("3.html")), page("3"));
}

TEST_F(PageTest, FailedWriteKeepsTheOldTextAndLeavesNoTemporaryFile)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "3.html", page("3") } }));
    model.setValue(0, 3, QStringLiteral("all"));
    // The backup copy cannot be made: a folder stands where it would go.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("3.bak/x")));
    TLocalMetaFiles access(2, QStringLiteral(".bak"));
    const QList<TMetaFileOutcome> out = MetaFileRun::save(m_cat, itemsOf(model), access);
    EXPECT_EQ(out.at(0).result, TMetaFileResult::Failed);
    EXPECT_TRUE(out.at(0).reason.startsWith(
        QStringLiteral("Kann Datei ") + path("3.html") + QStringLiteral(" nicht ändern!")));
    EXPECT_EQ(readAll(path("3.html")), page("3"));
    // Only 3.html appears, since the 3.bak directory is not a file. Hidden files are listed too,
    // so any leftover temporary file would show here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "3.html" });
}

// ---------------------------------------------------------------- save runs over FTP

class FtpSaveTest : public PageTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Four changed pages in /site of a server started with the given faults.
    void startWith(const QStringList &faults)
    {
        // The fault arguments make the test server misbehave in a chosen way.
        ASSERT_TRUE(m_server.start(faults)) << "the FTP test server (python3-pyftpdlib) did not start";
        ASSERT_TRUE(QDir().mkpath(m_server.local(QStringLiteral("/site"))));
        for (int i = 1; i <= 4; ++i)
            ASSERT_TRUE(writeAll(
                m_server.local(QStringLiteral("/site/%1.html").arg(i)), page(QByteArray::number(i))));
        m_ftp.setHost(QStringLiteral("127.0.0.1"), m_server.port());
        m_ftp.setUserName(QStringLiteral("user"));
        m_ftp.setPassword(QStringLiteral("secret"));
        // The test parameter picks passive or active mode.
        m_ftp.setPassive(GetParam());
        m_ftp.setTimeouts(5, 10);
    }
    // Reads the four pages over FTP, sets robots in each and saves them all. A read that succeeds
    // reports Unchanged.
    QList<TMetaFileOutcome> changeAllAndSave()
    {
        TMetaFileList files;
        for (int i = 1; i <= 4; ++i)
            files.append(TMetaFile { QStringLiteral("/site/%1.html").arg(i) });
        TFtpMetaFiles access(m_ftp);
        const QList<TMetaFileOutcome> read = MetaFileRun::read(m_cat, files, access);
        for (const TMetaFileOutcome &o : read)
            EXPECT_EQ(o.result, TMetaFileResult::Unchanged) << o.reason.toStdString();
        QList<TMetaSaveItem> items;
        for (TMetaFile &f : files) {
            // Index 3 is robots. Tags follow catalogue order, and the hidden generator entry still
            // takes index 1.
            f.Tags[3].Content = QStringLiteral("neu");
            // Each item is marked changed, so every file is saved.
            items.append(TMetaSaveItem { f.Name, f.Tags, true });
        }
        return MetaFileRun::save(m_cat, items, access);
    }
    QStringList siteFiles() const
    {
        // Hidden files are listed so a leftover temporary upload would fail the check.
        return QDir(m_server.local(QStringLiteral("/site"))).entryList(QDir::Files | QDir::Hidden);
    }

    FtpTestServer m_server;
    FtpClient m_ftp;
};

TEST_P(FtpSaveTest, CutUploadLeavesThatFileOldAndNoTemporaryFile)
{
    // The fault makes the third upload fail. Unlike a failed read, a failed write does not end the
    // run, so the fourth file is still written.
    startWith({ QStringLiteral("--cut-upload"), QStringLiteral("3") });
    const QList<TMetaFileOutcome> out = changeAllAndSave();
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out.at(0).result, TMetaFileResult::Written);
    EXPECT_EQ(out.at(1).result, TMetaFileResult::Written);
    EXPECT_EQ(out.at(2).result, TMetaFileResult::Failed);
    EXPECT_TRUE(out.at(2).reason.startsWith(QStringLiteral("Kann Datei /site/3.html nicht ändern!")));
    EXPECT_EQ(out.at(3).result, TMetaFileResult::Written) << out.at(3).reason.toStdString();
    EXPECT_EQ(readAll(m_server.local(QStringLiteral("/site/3.html"))), page("3"));
    EXPECT_TRUE(readAll(m_server.local(QStringLiteral("/site/4.html"))).contains("content=\"neu\""));
    // The failed upload leaves no temporary file on the server.
    EXPECT_EQ(siteFiles(), (QStringList { "1.html", "2.html", "3.html", "4.html" }));
}

TEST_P(FtpSaveTest, ServerRefusingRenameOntoAFileStillGetsEveryFile)
{
    // The server refuses to rename onto an existing file, yet the run still writes all four files
    // and leaves no extra ones.
    startWith({ QStringLiteral("--refuse-rename-onto-file") });
    const QList<TMetaFileOutcome> out = changeAllAndSave();
    for (const TMetaFileOutcome &o : out)
        EXPECT_EQ(o.result, TMetaFileResult::Written) << o.reason.toStdString();
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(
            readAll(m_server.local(QStringLiteral("/site/%1.html").arg(i))).contains("content=\"neu\""));
    EXPECT_EQ(siteFiles(), (QStringList { "1.html", "2.html", "3.html", "4.html" }));
}

INSTANTIATE_TEST_SUITE_P(
    Page, FtpSaveTest, ::testing::Values(true, false), [](const ::testing::TestParamInfo<bool> &info) {
        // These names become the test-name suffixes.
        return std::string(info.param ? "passive" : "active");
    });

} // namespace

TEST_F(PageTest, FailedBackupCopyKeepsItsFileOldWhileTheOthersAreWritten)
{
    TMetaEditModel model(m_cat);
    model.setFiles(readPages({ { "a.html", page("A") }, { "b.html", page("B") } }));
    model.setValue(0, 1, QStringLiteral("neu"));
    model.setValue(1, 1, QStringLiteral("neu"));
    // A folder where a.html's copy would go: the copy cannot be made.
    ASSERT_TRUE(QDir().mkpath(path("a.bak") + QStringLiteral("/inside")));
    TLocalMetaFiles access(2, QStringLiteral(".bak"));
    const QList<TMetaFileOutcome> out = MetaFileRun::save(m_cat, itemsOf(model), access);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out.at(0).result, TMetaFileResult::Failed);
    // The reason names the backup copy, and a.html keeps its old bytes.
    EXPECT_TRUE(out.at(0).reason.contains(QStringLiteral("Sicherungskopie")));
    EXPECT_EQ(readAll(path("a.html")), page("A"));
    // A failed backup, like a failed write, does not end the run: b.html is written and its backup
    // is made.
    EXPECT_EQ(out.at(1).result, TMetaFileResult::Written);
    EXPECT_TRUE(readAll(path("b.html")).contains("content=\"neu\""));
    EXPECT_EQ(readAll(path("b.bak")), page("B"));
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        QStringList({ QStringLiteral("a.html"), QStringLiteral("b.bak"), QStringLiteral("b.html") }));
}
