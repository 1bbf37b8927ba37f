/*
 * Tests the meta-tag catalogue and the rewriting of HTML heads, from the binary catalogue format
 * up to whole files on disk. Catalogue tests build raw files with the count-prefixed field
 * helpers, then check loading, saving and the one message box each failure must raise. Text-level
 * tests call ExtractTagContent, DecodeEntities and RewriteText directly on bytes. File tests run
 * ReadFiles and WriteFiles over copies in a temporary folder and compare results byte for byte,
 * including encoding detection, UTF-16 pages and backup copies. MetaTest gives each test its own
 * temporary folder, a cleared message-box log and a six-entry catalogue; tag lists are indexed by
 * catalogue position, so index 2 is description, 3 keywords and 5 robots.
 */
#include "TestSupport.h"

#include "common/Folders.h"
#include "metatags/HtmlEncoding.h"
#include "metatags/MetaCatalogueFile.h"
#include "metatags/MetaTagsClassUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

using namespace TestSupport;

namespace {

// Folder of head fixtures: each case reads name.html from here and compares the rewritten copy
// with name.expected.
const QString kFixtures = QStringLiteral(VELMARA_SOURCE_DIR "/tests/core/fixtures/metatags/");

// Builds a catalogue entry with a comma separator; by default it is shown and uses the name
// attribute, and every other field keeps its default value.
TMetaTagEntry entry(const QString &name, bool httpEquiv = false, bool shown = true)
{
    TMetaTagEntry e;
    e.Name = name;
    e.Shown = shown;
    e.HttpEquiv = httpEquiv;
    e.Separator = QStringLiteral(",");
    return e;
}

// The catalogue the head tests run on, in this order.
void fillTestCatalogue(TMetaTagsClass &c)
{
    // The insertion order fixes the indices the tests use: 0 content-language, 1 DC.Description, 2
    // description, 3 keywords, 4 refresh, 5 robots. Two entries are hidden, so ShownCount is 4.
    c.Add(entry(QStringLiteral("content-language"), true));
    c.Add(entry(QStringLiteral("DC.Description"), false, false));
    c.Add(entry(QStringLiteral("description")));
    c.Add(entry(QStringLiteral("keywords")));
    c.Add(entry(QStringLiteral("refresh"), true, false));
    c.Add(entry(QStringLiteral("robots")));
}

// Returns an empty string when no box was shown, so comparisons don't index into an empty list.
QString lastBoxText()
{
    return msgBoxes().shown.isEmpty() ? QString() : msgBoxes().shown.last().text;
}

class MetaTest : public ::testing::Test
{
protected:
    // The log is cleared before anything else, so boxes left over from an earlier test are not
    // counted; the ASSERT stops the test if no temporary folder could be made.
    void SetUp() override
    {
        resetMsgBoxes();
        ASSERT_TRUE(m_dir.isValid());
        fillTestCatalogue(m_cat);
    }
    // Resolves a name inside this test's own temporary folder, which is removed when the fixture
    // is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // An empty path gives an empty catalogue and no message box, which the save-order test relies
    // on when it checks that the log stays empty.
    TMetaTagsClass m_cat{QString()};
};

// ---------------------------------------------------------------- catalogue

QByteArray field(const QByteArray &bytes)
{
    // Each catalogue field is a two-byte little-endian count followed by that many bytes; for a
    // 300-byte name the count bytes are 0x2C then 0x01.
    QByteArray out;
    out.append(char(bytes.size() & 0xFF));
    out.append(char(bytes.size() >> 8));
    return out + bytes;
}

QByteArray rawEntry(const QByteArray &name, char editType = 0, const QByteArray &options = QByteArray(),
                    const QByteArray &reserved = QByteArray(13, '\0'))
{
    // Builds one raw catalogue entry as eight fields in the order the byte-exact test shows: name,
    // shown flag, edit type, options, separator, the http-equiv field, description and a 13-byte
    // reserved block.
    return field(name) + field("\x01") + field(QByteArray(1, editType)) + field(options) + field(",")
        + field("\x00" + QByteArray()) + field("desc") + field(reserved);
}

// Saving sorts without regard to case, so "Author" comes before "keywords" and "robots"; the
// hand-written file below shows that loading keeps whatever order the file has.
TEST_F(MetaTest, SaveSortsCaseInsensitivelyAndLoadKeepsFileOrder)
{
    TMetaTagsClass c{QString()};
    c.Add(entry(QStringLiteral("robots")));
    c.Add(entry(QStringLiteral("Author")));
    c.Add(entry(QStringLiteral("keywords")));
    const QString file = path(QStringLiteral("Velmara.vlg"));
    ASSERT_TRUE(c.SaveToFile(file));
    TMetaTagsClass back(file);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Entry(0).Name, QStringLiteral("Author"));
    EXPECT_EQ(back.Entry(1).Name, QStringLiteral("keywords"));
    EXPECT_EQ(back.Entry(2).Name, QStringLiteral("robots"));

    // An unsorted file loads in its own order.
    const QByteArray unsorted = rawEntry("zeta") + rawEntry("alpha") + rawEntry("Mid");
    // The saved file is overwritten with the unsorted entries, and LoadFromFile on the same object
    // replaces its three entries instead of adding to them.
    ASSERT_TRUE(writeAll(file, unsorted));
    ASSERT_TRUE(back.LoadFromFile(file));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Entry(0).Name, QStringLiteral("zeta"));
    EXPECT_EQ(back.Entry(1).Name, QStringLiteral("alpha"));
    EXPECT_EQ(back.Entry(2).Name, QStringLiteral("Mid"));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

TEST_F(MetaTest, EntryIsWrittenByteExactAndReadBack)
{
    TMetaTagEntry e;
    e.Name = QStringLiteral("Größe");
    e.Shown = true;
    e.EditType = etDateTime;
    e.HttpEquiv = true;
    // The reserved block must be exactly 13 bytes; the reserved_14 case shows that a longer one
    // makes the whole file unreadable.
    e.Reserved = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D", 13);
    QByteArray bytes;
    // Writes into a byte array, so the exact layout can be checked without touching the disk.
    ASSERT_TRUE(MetaCatalogueFile::write({e}, &bytes));
    // Empty Options, Separator and Description are three zero counts.
    const QByteArray expected = QByteArray("\x05\x00Gr\xF6\xDF" "e" "\x01\x00\x01" "\x01\x00\x06" "\x00\x00" "\x00\x00"
                                           "\x01\x00\x01" "\x00\x00" "\x0D\x00",
                                           24)
        + e.Reserved;
    // Comparing hex dumps makes a failure print both byte sequences in readable form.
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
    QList<TMetaTagEntry> back;
    // Reading the written bytes back must give an entry equal to the one written, with the empty
    // text fields still empty.
    ASSERT_TRUE(MetaCatalogueFile::read(bytes, &back));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first(), e);
    EXPECT_TRUE(back.first().Options.isEmpty());
    EXPECT_TRUE(back.first().Separator.isEmpty());
    EXPECT_TRUE(back.first().Description.isEmpty());
}

struct DamagedCase
{
    // The label becomes the suffix of the generated test name.
    const char *label;
    QByteArray bytes;
};

class DamagedCatalogue : public ::testing::TestWithParam<DamagedCase>
{
};

// This suite does not use MetaTest, so it clears the message-box log and makes its own folder.
// Every damaged file must leave the catalogue empty and raise exactly one box with the reinstall
// text.
TEST_P(DamagedCatalogue, IsReportedAndLeavesTheCatalogueEmpty)
{
    resetMsgBoxes();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Velmara.vlg"));
    ASSERT_TRUE(writeAll(file, GetParam().bytes));
    TMetaTagsClass c(file);
    EXPECT_EQ(c.Count(), 0);
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(msgBoxes().shown.first().text,
              QStringLiteral("Kann Standard META-Tags nicht auslesen, installieren Sie die Anwendung neu!"));
    EXPECT_EQ(msgBoxes().shown.first().caption, QStringLiteral("Velmara"));
}

// A single well-formed entry; cut_last_entry appends a copy missing its last three bytes, so the
// first entry parses and the second runs out, yet the load must still keep no entries at all.
const QByteArray kGood = rawEntry("robots");

// Cases: an empty file, a lone byte too short for a count, a count of 0xFFFF with only three bytes
// behind it, a 300-byte name, a flag field two bytes long, edit type 8, and a 14-byte reserved
// block.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, DamagedCatalogue,
    ::testing::Values(DamagedCase{"empty", QByteArray()}, DamagedCase{"one_byte", QByteArray("\x05", 1)},
                      DamagedCase{"count_past_end", QByteArray("\xFF\xFF" "abc", 5)},
                      DamagedCase{"cut_last_entry", kGood + kGood.left(kGood.size() - 3)},
                      DamagedCase{"name_300_bytes", rawEntry(QByteArray(300, 'n'))},
                      DamagedCase{"flag_two_bytes", field("n") + field("\x01\x01")},
                      DamagedCase{"edit_type_8", rawEntry("n", 8)},
                      DamagedCase{"reserved_14", rawEntry("n", 0, QByteArray(), QByteArray(14, '\0'))}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return std::string(info.param.label); });

TEST_F(MetaTest, MissingCatalogueIsReported)
{
    // A file that does not exist is reported with the same reinstall message as a damaged one.
    TMetaTagsClass c(path(QStringLiteral("nowhere.vlg")));
    EXPECT_EQ(c.Count(), 0);
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Kann Standard META-Tags nicht auslesen, installieren Sie die Anwendung neu!"));
}

TEST_F(MetaTest, ShortFieldsReadAsZeroFilled)
{
    // A flag with count 0 and a short reserved field read as zeros.
    const QByteArray bytes = field("n") + field("") + field("\x07") + field("opt") + field("") + field("")
        + field("d") + field("\x09");
    QList<TMetaTagEntry> back;
    ASSERT_TRUE(MetaCatalogueFile::read(bytes, &back));
    ASSERT_EQ(back.size(), 1);
    // A flag field with a zero count reads as false rather than failing.
    EXPECT_FALSE(back.first().Shown);
    // Edit type byte 7 is accepted and gives etKeywords, while byte 8 was rejected in the damaged
    // cases.
    EXPECT_EQ(back.first().EditType, etKeywords);
    // The one-byte reserved field is padded with twelve zero bytes to the full 13.
    EXPECT_EQ(back.first().Reserved, QByteArray("\x09") + QByteArray(12, '\0'));
}

TEST_F(MetaTest, SaveFailureKeepsTheCatalogueAndWritesNothing)
{
    TMetaTagsClass c{QString()};
    c.Add(entry(QStringLiteral("robots")));
    c.Add(entry(QStringLiteral("author")));
    // The folder does not exist, so the save fails with the administrator message, and the entries
    // in memory stay in their added order with robots first.
    EXPECT_FALSE(c.SaveToFile(path(QStringLiteral("missing/folder/Velmara.vlg"))));
    EXPECT_EQ(lastBoxText(), QStringLiteral("Speicherung fehlgeschlagen. Zur Änderung der Datei müssen Sie Velmara als "
                                            "Administrator ausführen."));
    EXPECT_EQ(c.Entry(0).Name, QStringLiteral("robots"));

    // Options past the 16-bit count are refused instead of stored with a wrong length.
    const QString file = path(QStringLiteral("long.vlg"));
    ASSERT_TRUE(writeAll(file, "old"));
    TMetaTagEntry big = entry(QStringLiteral("big"));
    // 70000 characters cannot fit a 16-bit count, which tops out at 65535. The save is refused
    // with a message naming the entry in quotes, and the old file content is kept, so the check
    // runs before the file is opened for writing.
    big.Options = QString(70000, QLatin1Char('x'));
    c.Add(big);
    EXPECT_FALSE(c.SaveToFile(file));
    EXPECT_TRUE(lastBoxText().contains(QStringLiteral("\"big\"")));
    EXPECT_EQ(readAll(file), QByteArray("old"));
}

// The default constructor reads the copy in the program folder only while no user copy exists, and
// the parameterless SaveToFile writes the user copy, leaving the program copy as it was.
TEST_F(MetaTest, DefaultPlaceIsTheUserCopyOverTheProgramFolder)
{
    QTemporaryDir program;
    Folders::setProgramFolderOverride(program.path());
    // Removes any user copy left by an earlier run, which would otherwise be loaded instead of the
    // shipped one.
    QFile::remove(TMetaTagsClass::UserCatalogueFileName());
    ASSERT_TRUE(writeAll(program.filePath(QStringLiteral("Velmara.vlg")), rawEntry("shipped")));
    {
        TMetaTagsClass c;
        ASSERT_EQ(c.Count(), 1);
        EXPECT_EQ(c.Entry(0).Name, QStringLiteral("shipped"));
        c.Add(entry(QStringLiteral("added")));
        ASSERT_TRUE(c.SaveToFile());
    }
    EXPECT_EQ(readAll(program.filePath(QStringLiteral("Velmara.vlg"))), rawEntry("shipped"));
    TMetaTagsClass again;
    ASSERT_EQ(again.Count(), 2);
    // "added" comes first because the save sorted the two names.
    EXPECT_EQ(again.Entry(0).Name, QStringLiteral("added"));
    // The user copy lives outside the temporary folder, so it is removed here, and the
    // program-folder override is cleared for the tests that follow.
    QFile::remove(TMetaTagsClass::UserCatalogueFileName());
    Folders::setProgramFolderOverride(QString());
}

TEST_F(MetaTest, ShippedCatalogueHoldsTheDefaultNames)
{
    // The catalogue file made by the build; the test is skipped when that target has not been
    // built.
    const QString shipped = QStringLiteral(VELMARA_BIN_DIR "/Velmara.vlg");
    if (!QFileInfo::exists(shipped))
        GTEST_SKIP() << "build the target meta_catalogue first";
    TMetaTagsClass c(shipped);
    const QStringList defaults = {"audience", "author", "content-language", "content-type", "copyright",
                                  "createDate", "date", "description", "expires", "generator", "keywords",
                                  "page-topic", "page-type", "pragma", "publisher", "revisit-after", "robots",
                                  "DC.Description"};
    for (const QString &name : defaults)
        EXPECT_EQ(c.FindByName(name)->Name, name);
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

TEST_F(MetaTest, FindByNameIsExactAndValueOfIgnoresCase)
{
    // EmptyTagList gives one tag per catalogue entry in catalogue order, so index 5 is robots.
    TMetaTagList tags = m_cat.EmptyTagList();
    tags[5].Content = QStringLiteral("all");
    // The name match is exact: "Robots" does not match robots, and on a non-empty catalogue the
    // test expects the first entry, content-language, back.
    EXPECT_EQ(m_cat.FindByName(QStringLiteral("Robots"))->Name, QStringLiteral("content-language"));
    EXPECT_EQ(m_cat.FindByName(QStringLiteral("robots"))->Name, QStringLiteral("robots"));
    // ValueOf ignores case and gives an empty string for a name the catalogue lacks.
    EXPECT_EQ(m_cat.ValueOf(QStringLiteral("Robots"), tags), QStringLiteral("all"));
    EXPECT_EQ(m_cat.ValueOf(QStringLiteral("unknown"), tags), QString());
    EXPECT_EQ(m_cat.ShownCount(), 4);
    TMetaTagsClass empty{QString()};
    // Only an empty catalogue makes FindByName return nullptr.
    EXPECT_EQ(empty.FindByName(QStringLiteral("robots")), nullptr);
}

TEST_F(MetaTest, EntitiesTable)
{
    // The table holds 99 entity names, keyed with the trailing semicolon and without the
    // ampersand; keys differ by case, as auml and Auml show.
    const QHash<QString, QChar> &e = m_cat.Entities();
    EXPECT_EQ(e.size(), 99);
    EXPECT_EQ(e.value(QStringLiteral("auml;")), QChar(0xE4));
    EXPECT_EQ(e.value(QStringLiteral("Auml;")), QChar(0xC4));
    EXPECT_EQ(e.value(QStringLiteral("nbsp;")), QChar(0xA0));
    EXPECT_EQ(e.value(QStringLiteral("yuml;")), QChar(0xFF));
    EXPECT_EQ(e.value(QStringLiteral("amp;")), QLatin1Char('&'));
    // quot is not in the table, even though the decode cases show &quot; being turned back into a
    // quote.
    EXPECT_FALSE(e.contains(QStringLiteral("quot;")));
    EXPECT_FALSE(e.contains(QStringLiteral("&auml;")));
}

// ---------------------------------------------------------------- text level

struct ExtractCase
{
    const char *label;
    QByteArray head;
    const char *name;
    bool httpEquiv;
    QByteArray expected;
};

class Extract : public ::testing::TestWithParam<ExtractCase>
{
};

// ExtractTagContent works on raw head bytes; the flag chooses whether the name is looked for in
// http-equiv or in name.
TEST_P(Extract, TakesTheContent)
{
    TMetaTagsClass c{QString()};
    const ExtractCase &p = GetParam();
    EXPECT_EQ(c.ExtractTagContent(p.head, QString::fromLatin1(p.name), p.httpEquiv), p.expected);
}

// The expected results show the rules: a content value that comes before name runs on to the end
// of the tag with quotes dropped; line breaks inside a value become spaces; single quotes around
// content are kept; the value is trimmed; the attribute kind must match; a missing content, an
// unassigned name or a missing closing bracket gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Head, Extract,
    ::testing::Values(
        ExtractCase{"upper_case_tag", R"(<META NAME="Keywords" CONTENT="a, b">)", "keywords", false, "a, b"},
        ExtractCase{"content_first", R"(<meta content="abc" name="description">)", "description", false,
                    "abc name=description"},
        ExtractCase{"two_lines", "<meta name=\"d\"\r\ncontent=\"one\r\ntwo\r\nthree\">", "d", false,
                    "one  two three"},
        ExtractCase{"unquoted", "<meta name=robots content=noindex>", "robots", false, "noindex"},
        ExtractCase{"single_quotes_stay", "<meta name=\"robots\" content='all'>", "robots", false, "'all'"},
        ExtractCase{"trimmed", "<meta name=\"r\" content=\"  a b \t\">", "r", false, "a b"},
        ExtractCase{"equiv_wanted_name_given", R"(<meta name="refresh" content="5">)", "refresh", true, ""},
        ExtractCase{"name_wanted_equiv_given", R"(<meta http-equiv="refresh" content="5">)", "refresh", false, ""},
        ExtractCase{"equiv", R"(<meta http-equiv="refresh" content="5; URL=x">)", "refresh", true, "5; URL=x"},
        ExtractCase{"no_content", R"(<meta name="robots">)", "robots", false, ""},
        ExtractCase{"no_closing_bracket", R"(<meta name="robots" content="all")", "robots", false, ""},
        ExtractCase{"not_assigned", R"(<meta robots content="all">)", "robots", false, ""},
        // A name counts only as a whole attribute value.
        ExtractCase{"title_mention_skipped", R"(<title>robots</title><meta name="robots" content="all">)", "robots",
                    false, "all"},
        ExtractCase{"longer_name_skipped", R"(<meta name="DC.Description" content="dc"><meta name='description' content="d">)",
                    "description", false, "d"},
        ExtractCase{"equiv_after_name_tag", R"(<meta name="refresh" content="1"><meta http-equiv=refresh content="5">)",
                    "refresh", true, "5"},
        ExtractCase{"tab_before_content", "<meta name=\"robots\"\tcontent=\"noindex\">", "robots", false,
                    "noindex"},
        ExtractCase{"quote_before_content", "<meta name=\"robots\"content=\"noindex\">", "robots", false,
                    "noindex"},
        ExtractCase{"content_word_without_value", "<meta name=\"robots\" contents>", "robots", false, ""},
        ExtractCase{"cp1252_case_folding", "<meta name=\"\xD6KO\" content=\"ja\">", "\xF6ko", false, "ja"}),
    [](const ::testing::TestParamInfo<ExtractCase> &info) { return std::string(info.param.label); });

struct DecodeCase
{
    const char *label;
    QString text;
    QString expected;
};

class Decode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(Decode, ReplacesKnownEntitiesOnly)
{
    TMetaTagsClass c{QString()};
    // Only named entities from the table and &quot; are replaced, in one pass; numeric references,
    // unknown names and bare ampersands stay as written.
    EXPECT_EQ(c.DecodeEntities(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Head, Decode,
    ::testing::Values(DecodeCase{"auml", QStringLiteral("K&auml;se"), QStringLiteral("K\u00E4se")},
                      DecodeCase{"case_matters", QStringLiteral("&Auml;&AUML;"), QStringLiteral("\u00C4&AUML;")},
                      DecodeCase{"numeric_stays", QStringLiteral("&#228;"), QStringLiteral("&#228;")},
                      // The writer turns a quote into &quot;, so the reader turns it back.
                      DecodeCase{"quot_decoded", QStringLiteral("&quot;x&quot;"), QStringLiteral("\"x\"")},
                      DecodeCase{"at_and_t", QStringLiteral("AT&T;"), QStringLiteral("AT&T;")},
                      DecodeCase{"lone_ampersand", QStringLiteral("a & b"), QStringLiteral("a & b")},
                      DecodeCase{"one_pass", QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
                      DecodeCase{"lone_then_entity", QStringLiteral("a & b &auml;"), QStringLiteral("a & b &auml;")},
                      DecodeCase{"trailing_ampersand", QStringLiteral("x&nbsp;&"), QStringLiteral("x\u00A0&")}),
    [](const ::testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- files

struct FixtureCase
{
    const char *file;                          // input; the expected output is file.expected
    std::map<std::string, std::string> read;   // non-empty values read
    std::map<std::string, std::string> change; // new values before writing
    // The title ReadFiles is expected to return, given as UTF-8.
    const char *title;
};

class HeadFixture : public MetaTest, public ::testing::WithParamInterface<FixtureCase>
{
};

TEST_P(HeadFixture, ReadsAndWritesByteExact)
{
    const FixtureCase &p = GetParam();
    const QString name = QString::fromLatin1(p.file);
    const QString file = path(name + QStringLiteral(".html"));
    // Works on a copy, so the fixture itself is never rewritten.
    ASSERT_TRUE(QFile::copy(kFixtures + name + QStringLiteral(".html"), file));
    // Backup type 0 writes no backup, so the temporary folder holds only the rewritten page.
    m_cat.BackupType = 0;

    // The encoding starts as UTF-8, so the Cp1252 check below proves that ReadFiles replaces it
    // with what it detects.
    TMetaFileList files{TMetaFile{file, {}, HtmlFileEncoding::Utf8, false}};
    const QString title = m_cat.ReadFiles(files);
    EXPECT_EQ(title, QString::fromUtf8(p.title));
    // Each file gets one tag per catalogue entry, even for names the page does not use.
    ASSERT_EQ(files.first().Tags.size(), m_cat.Count());
    EXPECT_EQ(files.first().Encoding, HtmlFileEncoding::Cp1252);
    // Only non-empty values are collected, so each case lists just the tags the page really sets.
    std::map<std::string, std::string> read;
    for (const TMetaTagInHTMLFile &t : files.first().Tags) {
        if (!t.Content.isEmpty())
            read[t.Name.toStdString()] = t.Content.toStdString();
    }
    EXPECT_EQ(read, p.read);

    // Changes are applied by tag name; tags not in the change map keep the values read, and
    // WriteFiles rewrites them too.
    for (TMetaTagInHTMLFile &t : files.first().Tags) {
        const auto it = p.change.find(t.Name.toStdString());
        if (it != p.change.end())
            t.Content = QString::fromStdString(it->second);
    }
    ASSERT_TRUE(m_cat.WriteFiles(files));
    // The whole output must match the expected file byte for byte, and no box may appear.
    EXPECT_EQ(readAll(file), readAll(kFixtures + name + QStringLiteral(".expected")));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Head, HeadFixture,
    ::testing::Values(
        // Every tag with a value moves to the end of the head in catalogue order.
        FixtureCase{"keywords", {{"keywords", "a, b"}, {"robots", "index, follow"}, {"description", "Alt"}},
                    {{"keywords", "x, y"}}, "Test"},
        FixtureCase{"content_first", {{"description", "abc name=description"}}, {{"robots", "all"}}, ""},
        FixtureCase{"two_lines", {{"description", "Erste Zeile  zweite Zeile"}}, {{"description", "Neu"}}, ""},
        // Commented tags are neither read nor removed; the real one is replaced.
        FixtureCase{"comment", {{"description", "Alt"}}, {{"description", "Neu"}}, ""},
        FixtureCase{"equiv", {}, {{"refresh", "10"}, {"robots", "all"}}, ""},
        FixtureCase{"clear", {{"description", "weg damit"}}, {{"description", ""}}, "T"},
        FixtureCase{"no_head", {}, {{"description", "D"}, {"keywords", "K"}}, ""},
        FixtureCase{"doctype", {}, {{"description", "D"}}, ""},
        FixtureCase{"script", {{"robots", "all"}}, {{"robots", "noindex"}}, ""},
        FixtureCase{"entities", {{"description", "K\u00E4se &#228; \"x\" AT&T; a & b"}},
                    {{"keywords", "k"}}, ""},
        // DC.Description is not description, reading or writing.
        FixtureCase{"dc_description", {{"DC.Description", "dc"}, {"description", "plain"}},
                    {{"description", "neu"}}, ""}),
    [](const ::testing::TestParamInfo<FixtureCase> &info) { return std::string(info.param.file); });

TEST_F(MetaTest, TitleOnlyForASingleFileAndTheTextEndsAtAZeroByte)
{
    // The title's &amp; is decoded when it is returned.
    ASSERT_TRUE(writeAll(path("a.html"), "<head><title>A &amp; B</title></head>"));
    // The explicit length of 55 keeps the zero byte; the robots tag after it must not be read.
    ASSERT_TRUE(writeAll(path("b.html"), QByteArray("<head><title>B</title>\0<meta name=\"robots\" content=\"x\">", 55)));
    TMetaFileList one{TMetaFile{path("a.html")}};
    EXPECT_EQ(m_cat.ReadFiles(one), QStringLiteral("A & B"));
    TMetaFileList two{TMetaFile{path("a.html")}, TMetaFile{path("b.html")}};
    // With two files no title is returned, and in the second file the robots tag past the zero
    // byte reads as empty.
    EXPECT_EQ(m_cat.ReadFiles(two), QString());
    EXPECT_EQ(two.at(1).Tags.at(5).Content, QString());
    TMetaFileList reversed{TMetaFile{path("b.html")}};
    // Read alone, the page with the zero byte still gives its title.
    EXPECT_EQ(m_cat.ReadFiles(reversed), QStringLiteral("B"));
}

TEST_F(MetaTest, UnreadableFileIsReportedAndNeverRewritten)
{
    const QByteArray page = "<html><head><meta name=\"robots\" content=\"all\"></head></html>";
    ASSERT_TRUE(writeAll(path("a.html"), page));
    TMetaFileList files{TMetaFile{path("gone.html")}, TMetaFile{path("a.html")}};
    // A file that cannot be opened raises one box naming its path, is marked ReadFailed and still
    // gets a full list of empty tags; the next file is read as usual.
    m_cat.ReadFiles(files);
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Kann Datei ") + path("gone.html") + QStringLiteral(" nicht zum Lesen öffnen!"));
    EXPECT_EQ(msgBoxes().shown.first().caption, QStringLiteral("Velmara"));
    EXPECT_TRUE(files.at(0).ReadFailed);
    ASSERT_EQ(files.at(0).Tags.size(), m_cat.Count());
    EXPECT_EQ(files.at(1).Tags.at(5).Content, QStringLiteral("all"));

    // The file appears afterwards: its empty values must not strip its tags.
    ASSERT_TRUE(writeAll(path("gone.html"), page));
    m_cat.BackupType = 0;
    files[1].Tags[5].Content = QStringLiteral("none");
    // The first file now exists, but being marked ReadFailed it is skipped, so its empty values do
    // not remove its robots tag; the run still returns true.
    EXPECT_TRUE(m_cat.WriteFiles(files));
    EXPECT_EQ(readAll(path("gone.html")), page);
    EXPECT_TRUE(readAll(path("a.html")).contains("content=\"none\""));
}

TEST_F(MetaTest, WriteRunStopsAtAFileThatCannotBeLoaded)
{
    for (const char *n : {"1.html", "2.html", "3.html"})
        ASSERT_TRUE(writeAll(path(n), "<head></head>"));
    TMetaFileList files{TMetaFile{path("1.html")}, TMetaFile{path("2.html")}, TMetaFile{path("3.html")}};
    m_cat.ReadFiles(files);
    for (TMetaFile &f : files)
        f.Tags[5].Content = QStringLiteral("all");
    QFile::remove(path("2.html"));
    m_cat.BackupType = 0;
    // The first file is written, the missing second one stops the run with false, and the third is
    // left exactly as it was.
    EXPECT_FALSE(m_cat.WriteFiles(files));
    // With no tags to replace, the new tag goes just before </head>, led by CR LF.
    EXPECT_EQ(readAll(path("1.html")), QByteArray("<head>\r\n<meta name=\"robots\" content=\"all\"></head>"));
    EXPECT_EQ(readAll(path("3.html")), QByteArray("<head></head>"));
    EXPECT_FALSE(QFileInfo::exists(path("2.html")));
}

TEST_F(MetaTest, FileThatCannotBeWrittenIsReportedAndTheRunGoesOn)
{
    // Root may write any file; a /proc file reads but refuses every write.
    QString target = QStringLiteral("/proc/version");
    // As a normal user the file is made read-only and its folder is left with only read and enter
    // rights, so the file can be neither written nor replaced.
    if (geteuid() != 0) {
        target = path("readonly.html");
        ASSERT_TRUE(writeAll(target, "<head></head>"));
        ASSERT_TRUE(QFile::setPermissions(path(QString()), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QFile::setPermissions(target, QFileDevice::ReadOwner);
    }
    // The second file goes to the system temp folder, because the test folder is now read-only.
    const QString other = QDir::temp().filePath(QStringLiteral("velmara-other.html"));
    ASSERT_TRUE(writeAll(other, "<head></head>"));
    m_cat.BackupType = 0;
    TMetaTagList tags = m_cat.EmptyTagList();
    tags[5].Content = QStringLiteral("all");
    TMetaFileList files{TMetaFile{target, tags}, TMetaFile{other, tags}};
    // A file that cannot be written raises a box but does not stop the run or make it return
    // false, unlike a file that cannot be loaded.
    EXPECT_TRUE(m_cat.WriteFiles(files));
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Kann Datei ") + target + QStringLiteral(" nicht ändern!"));
    EXPECT_TRUE(readAll(other).contains("content=\"all\""));
    // Write rights come back so the temporary folder can be removed.
    QFile::setPermissions(path(QString()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::remove(other);
}

// ---------------------------------------------------------------- encodings

struct DetectCase
{
    const char *label;
    QByteArray bytes;
    HtmlFileEncoding expected;
};

class Detect : public ::testing::TestWithParam<DetectCase>
{
};

TEST_P(Detect, ChoosesTheEncoding)
{
    // The cases set the order of precedence: a byte order mark wins over any declaration, a
    // charset declared in the head wins over content, valid UTF-8 without a declaration counts as
    // UTF-8, and anything else falls back to Cp1252.
    EXPECT_EQ(HtmlEncoding::detect(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Encoding, Detect,
    ::testing::Values(DetectCase { "ascii", "<html><head></head></html>", HtmlFileEncoding::Cp1252 },
        DetectCase { "cp1252_umlaut",
            "<p>Gr\xFC\xDF"
            "e</p>",
            HtmlFileEncoding::Cp1252 },
        DetectCase { "valid_utf8_undeclared",
            "<p>Gr\xC3\xBC\xC3\x9F"
            "e</p>",
            HtmlFileEncoding::Utf8 },
        DetectCase { "meta_charset", "<head><META CHARSET=UTF-8></head>", HtmlFileEncoding::Utf8 },
        DetectCase { "content_type",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; Charset = 'utf8'\">",
            HtmlFileEncoding::Utf8 },
        DetectCase { "declared_latin1_wins",
            "<meta charset=\"iso-8859-1\"><p>Gr\xC3\xBC\xC3\x9F"
            "e</p>",
            HtmlFileEncoding::Cp1252 },
        DetectCase { "bom", "\xEF\xBB\xBFhello", HtmlFileEncoding::Utf8 },
        DetectCase { "utf16le_bom", QByteArray("\xFF\xFE<\0h\0", 6), HtmlFileEncoding::Utf16Le },
        DetectCase { "utf16be_bom_beats_declaration", QByteArray("\xFE\xFF\0<\0m", 6) + "charset=utf-8",
            HtmlFileEncoding::Utf16Be },
        DetectCase {
            "bom_beats_declaration", "\xEF\xBB\xBF<meta charset=\"windows-1252\">", HtmlFileEncoding::Utf8 },
        DetectCase { "overlong_is_not_utf8", "<p>\xC0\xAF</p>", HtmlFileEncoding::Cp1252 },
        DetectCase { "surrogate_is_not_utf8", "<p>\xED\xA0\x80</p>", HtmlFileEncoding::Cp1252 },
        DetectCase { "cut_sequence", "<p>\xC3", HtmlFileEncoding::Cp1252 },
        DetectCase { "declaration_in_body_ignored", "<head></head><p>charset=utf-8 \xE4</p>",
            HtmlFileEncoding::Cp1252 }),
    [](const ::testing::TestParamInfo<DetectCase> &info) { return std::string(info.param.label); });

TEST_F(MetaTest, Utf8FileIsReadAndWrittenInUtf8)
{
    const QByteArray head = "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                            "<title>Gr\xC3\xBC\xC3\x9F" "e &amp; mehr</title>\n"
                            "<meta name=\"description\" content=\"Sch\xC3\xB6ne &Auml;pfel\">\n"
                            "<meta name=\"keywords\" content=\"\xC3\xA4pfel, birnen\">\n";
    const QByteArray rest = "</head>\n<body>\n<p>\xC3\x9C" "berall \xE2\x82\xAC und \xC3\xA4</p>\n</body>\n</html>\n";
    ASSERT_TRUE(writeAll(path("u.html"), head + rest));
    TMetaFileList files{TMetaFile{path("u.html")}};
    // The meta charset makes the page count as UTF-8, and the title and contents come back with
    // their entities decoded.
    EXPECT_EQ(m_cat.ReadFiles(files), QStringLiteral("Grüße & mehr"));
    EXPECT_EQ(files.first().Encoding, HtmlFileEncoding::Utf8);
    EXPECT_EQ(files.first().Tags.at(2).Content, QStringLiteral("Schöne Äpfel"));
    EXPECT_EQ(files.first().Tags.at(3).Content, QStringLiteral("äpfel, birnen"));

    // The en dash is written as UTF-8 bytes, not as a reference.
    files.first().Tags[2].Content = QStringLiteral("Größere Äpfel – frisch");
    m_cat.BackupType = 0;
    ASSERT_TRUE(m_cat.WriteFiles(files));
    // The two old tags leave their LF line breaks where they stood, and both tags, including the
    // unchanged keywords, are written again before </head>, each led by CR LF.
    const QByteArray expected = "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                                "<title>Gr\xC3\xBC\xC3\x9F" "e &amp; mehr</title>\n\n\n\r\n"
                                "<meta name=\"description\" content=\"Gr\xC3\xB6\xC3\x9F" "ere \xC3\x84pfel \xE2\x80\x93 frisch\">\r\n"
                                "<meta name=\"keywords\" content=\"\xC3\xA4pfel, birnen\">"
        + rest;
    EXPECT_EQ(readAll(path("u.html")), expected);
}

TEST_F(MetaTest, ByteOrderMarkStaysFirst)
{
    // With no head or html tag the new tag goes at the start of the text, but after the byte order
    // mark.
    ASSERT_TRUE(writeAll(path("bom.html"), "\xEF\xBB\xBF<p>\xC3\xA4</p>"));
    TMetaTagList tags = m_cat.EmptyTagList();
    tags[2].Content = QStringLiteral("ä");
    EXPECT_EQ(m_cat.RewriteText(readAll(path("bom.html")), tags),
              QByteArray("\xEF\xBB\xBF\r\n<meta name=\"description\" content=\"\xC3\xA4\"><p>\xC3\xA4</p>"));
}

TEST_F(MetaTest, Cp1252FileKeepsWhatItCannotHoldAsReferences)
{
    TMetaTagList tags = m_cat.EmptyTagList();
    tags[2].Content = QStringLiteral("Pfeil → und €");
    // The arrow has no Cp1252 byte and becomes a decimal reference, while the euro sign, which the
    // code page holds, is written as a single byte.
    EXPECT_EQ(m_cat.RewriteText("<head></head>", tags),
              QByteArray("<head>\r\n<meta name=\"description\" content=\"Pfeil &#8594; und \x80\"></head>"));
}

struct StartTagCase
{
    const char *label;
    QByteArray page;
    QByteArray expected; // with description "D" written
};

class StartTag : public MetaTest, public ::testing::WithParamInterface<StartTagCase>
{
};

// Every case writes description "D". The tag goes before </head> when there is a head, else right
// after the html start tag, else at the very start; a bare <HTML> tag is written in lower case,
// and header and htmlx are not taken for head or html.
TEST_P(StartTag, NewTagsGoIntoTheHead)
{
    TMetaTagList tags = m_cat.EmptyTagList();
    tags[2].Content = QStringLiteral("D");
    EXPECT_EQ(m_cat.RewriteText(GetParam().page, tags), GetParam().expected);
}

// Each inserted tag begins with CR LF.
#define META_D "\r\n<meta name=\"description\" content=\"D\">"

INSTANTIATE_TEST_SUITE_P(Head, StartTag,
    ::testing::Values(
        StartTagCase { "head_with_attribute", "<!DOCTYPE html>\n<head data-x=\"1\">\n</head><p>",
            "<!DOCTYPE html>\n<head data-x=\"1\">\n" META_D "</head><p>" },
        StartTagCase { "head_upper_case_with_attribute", "<!DOCTYPE html><HTML><HEAD PROFILE=x></Head>",
            "<!DOCTYPE html><HTML><HEAD PROFILE=x>" META_D "</Head>" },
        StartTagCase { "html_with_attribute_no_head",
            "<!DOCTYPE html>\n<html lang=\"de\"><body>x</body></html>",
            "<!DOCTYPE html>\n<html lang=\"de\">" META_D "<body>x</body></html>" },
        StartTagCase { "html_tab_attribute", "<!DOCTYPE html><HTML\tLANG=de><body>",
            "<!DOCTYPE html><HTML\tLANG=de>" META_D "<body>" },
        StartTagCase {
            "bare_html_lower_cased", "<!DOCTYPE html><HTML><body>", "<!DOCTYPE html><html>" META_D "<body>" },
        StartTagCase { "header_is_no_head", "<!DOCTYPE html><html><header>x</header></html>",
            "<!DOCTYPE html><html>" META_D "<header>x</header></html>" },
        StartTagCase { "htmlx_is_no_html", "<!DOCTYPE html><htmlx>", META_D "<!DOCTYPE html><htmlx>" },
        // Every repeated old tag goes, and so do the empty lines they leave.
        StartTagCase { "repeated_tags",
            "<head><meta name=\"description\" content=\"1\"><META NAME=description content=2>\r\n\r\n"
            "<meta name=\"description\" content=\"3\"></head>",
            "<head>\r\n"
            "<meta name=\"description\" content=\"D\"></head>" },
        StartTagCase { "repeated_around_a_comment",
            "<head><meta name=\"description\" content=\"1\"><!-- <meta name=\"description\"> -->"
            "<meta name=\"description\" content=\"3\"></head>",
            "<head><!-- <meta name=\"description\"> -->" META_D "</head>" }),
    [](const ::testing::TestParamInfo<StartTagCase> &info) { return std::string(info.param.label); });

#undef META_D

struct Utf16Case
{
    const char *label;
    HtmlFileEncoding encoding;
};

class Utf16Page : public MetaTest, public ::testing::WithParamInterface<Utf16Case>
{
protected:
    // Turns UTF-8 text into the case's UTF-16 byte order; the startsWith check below shows the
    // result begins with a byte order mark.
    QByteArray utf16(const QString &text) const
    {
        return HtmlEncoding::fromWorkingText(text.toUtf8(), GetParam().encoding);
    }
};

TEST_P(Utf16Page, IsReadAndWrittenInUtf16WithItsMark)
{
    const QString before = QStringLiteral("<html><head><title>Grüße</title>\r\n"
                                          "<meta name=\"description\" content=\"Äpfel &amp; mehr\">\r\n"
                                          "</head><body>ü €</body></html>");
    const QByteArray page = utf16(before);
    ASSERT_TRUE(
        page.startsWith(GetParam().encoding == HtmlFileEncoding::Utf16Le ? "\xFF\xFE<\0" : "\xFE\xFF\0<"));
    ASSERT_TRUE(writeAll(path("p.html"), page));
    TMetaFileList files { TMetaFile { path("p.html") } };
    EXPECT_EQ(m_cat.ReadFiles(files), QStringLiteral("Grüße"));
    EXPECT_EQ(files.first().Encoding, GetParam().encoding);
    EXPECT_EQ(files.first().Tags.at(2).Content, QStringLiteral("Äpfel & mehr"));

    // The emoji needs a surrogate pair, so writing must handle characters outside the basic plane.
    files.first().Tags[2].Content = QStringLiteral("Birnen – frisch 😀");
    files.first().Tags[3].Content = QStringLiteral("k");
    m_cat.BackupType = 0;
    ASSERT_TRUE(m_cat.WriteFiles(files));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
    const QString after
        = QStringLiteral("<html><head><title>Grüße</title>\r\n"
                         "<meta name=\"description\" content=\"Birnen – frisch 😀\">\r\n"
                         "<meta name=\"keywords\" content=\"k\"></head><body>ü €</body></html>");
    // Comparing with the encoded expected text shows the output keeps both the byte order and the
    // mark.
    EXPECT_EQ(readAll(path("p.html")), utf16(after));
}

TEST_P(Utf16Page, DamagedOneIsReadButNeverRewritten)
{
    // A lone high surrogate, and a cut last character.
    for (const QByteArray &tail : { utf16(QStringLiteral("x")).mid(2)
                 + QByteArray(GetParam().encoding == HtmlFileEncoding::Utf16Le ? "\x00\xD8" : "\xD8\x00", 2),
             QByteArray("<") }) {
        resetMsgBoxes();
        const QByteArray page
            = utf16(QStringLiteral("<head><meta name=\"robots\" content=\"all\"></head>")) + tail;
        ASSERT_TRUE(writeAll(path("d.html"), page));
        TMetaFileList files { TMetaFile { path("d.html") } };
        m_cat.ReadFiles(files);
        EXPECT_EQ(files.first().Tags.at(5).Content, QStringLiteral("all"));
        files.first().Tags[5].Content = QStringLiteral("none");
        m_cat.BackupType = 2;
        // Even with backup type 2 the damaged page is not rewritten and no backup is made; the run
        // still returns true and raises one box whose text begins with the can't-change line and
        // mentions UTF-16.
        EXPECT_TRUE(m_cat.WriteFiles(files));
        EXPECT_EQ(readAll(path("d.html")), page);
        EXPECT_FALSE(QFileInfo::exists(path("d.bak")));
        ASSERT_EQ(msgBoxes().shown.size(), 1);
        EXPECT_TRUE(lastBoxText().startsWith(
            QStringLiteral("Kann Datei ") + path("d.html") + QStringLiteral(" nicht ändern!\n")))
            << lastBoxText().toStdString();
        EXPECT_TRUE(lastBoxText().contains(QStringLiteral("UTF-16")));
    }
}

INSTANTIATE_TEST_SUITE_P(Encoding, Utf16Page,
    ::testing::Values(
        Utf16Case { "le", HtmlFileEncoding::Utf16Le }, Utf16Case { "be", HtmlFileEncoding::Utf16Be }),
    [](const ::testing::TestParamInfo<Utf16Case> &info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- backups

TEST_F(MetaTest, BackupCopyWithAnotherExtension)
{
    ASSERT_TRUE(writeAll(path("index.html"), "<head>old</head>"));
    ASSERT_TRUE(writeAll(path("index.bak"), "stale copy"));
    TMetaTagList tags = m_cat.EmptyTagList();
    tags[5].Content = QStringLiteral("all");
    // Type 2 copies the old page to a name with the extension swapped, replacing the stale copy
    // already there.
    m_cat.BackupType = 2;
    m_cat.BackupFileExt = QStringLiteral(".bak");
    EXPECT_EQ(m_cat.WriteFile(path("index.html"), tags), TWriteOutcome::Written);
    EXPECT_EQ(readAll(path("index.bak")), QByteArray("<head>old</head>"));
    EXPECT_EQ(readAll(path("index.html")), QByteArray("<head>old\r\n<meta name=\"robots\" content=\"all\"></head>"));

    // Invalid type counts as 2, an empty extension as ".bak"; a .bak file keeps its own backup apart.
    m_cat.BackupType = 7;
    m_cat.BackupFileExt.clear();
    // A dot in a folder name is not taken as an extension, so ".bak" is appended; otherwise only
    // the last extension is replaced.
    EXPECT_EQ(m_cat.BackupFileName(QStringLiteral("/x.y/page")), QStringLiteral("/x.y/page.bak"));
    EXPECT_EQ(m_cat.BackupFileName(QStringLiteral("/a/p.b.htm")), QStringLiteral("/a/p.b.bak"));
    // A .bak file gets .bak.bak, so its backup cannot overwrite the file itself.
    EXPECT_EQ(m_cat.BackupFileName(QStringLiteral("/a/p.bak")), QStringLiteral("/a/p.bak.bak"));
    ASSERT_TRUE(writeAll(path("page.htm"), "<head></head>"));
    // Type 7 behaves like 2 here and makes page.bak.
    EXPECT_EQ(m_cat.WriteFile(path("page.htm"), tags), TWriteOutcome::Written);
    EXPECT_EQ(readAll(path("page.bak")), QByteArray("<head></head>"));

    // Type 0 makes none.
    m_cat.BackupType = 0;
    ASSERT_TRUE(writeAll(path("plain.html"), "<head></head>"));
    EXPECT_EQ(m_cat.WriteFile(path("plain.html"), tags), TWriteOutcome::Written);
    EXPECT_FALSE(QFileInfo::exists(path("plain.bak")));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

TEST_F(MetaTest, FailedBackupCopyLeavesTheFileAlone)
{
    ASSERT_TRUE(writeAll(path("index.html"), "<head></head>"));
    // A folder with content sits where the backup should go, so the copy fails; WriteFile returns
    // WriteFailed and the page is left as it was, so the backup must succeed before the page is
    // rewritten.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("index.bak/inner")));
    TMetaTagList tags = m_cat.EmptyTagList();
    tags[5].Content = QStringLiteral("all");
    m_cat.BackupType = 2;
    EXPECT_EQ(m_cat.WriteFile(path("index.html"), tags), TWriteOutcome::WriteFailed);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Kann Datei ") + path("index.html") + QStringLiteral(" nicht ändern!"));
    EXPECT_EQ(readAll(path("index.html")), QByteArray("<head></head>"));
}

TEST_F(MetaTest, RecycleBinBackup)
{
    // The files lie below the home folder, so the user's trash is the one used.
    const QByteArray savedHome = qgetenv("HOME");
    // HOME points at the test folder, so the trash location derived from GenericDataLocation lies
    // under it.
    qputenv("HOME", m_dir.path().toUtf8());
    const QByteArray old = "<head></head>";
    const QByteArray fresh = "<head>\r\n<meta name=\"robots\" content=\"all\"></head>";
    ASSERT_TRUE(writeAll(path("t.html"), old));
    TMetaTagList tags = m_cat.EmptyTagList();
    tags[5].Content = QStringLiteral("all");
    // Type 1 moves the old file to the trash before writing the new one.
    m_cat.BackupType = 1;
    EXPECT_EQ(m_cat.WriteFile(path("t.html"), tags), TWriteOutcome::Written);
    EXPECT_EQ(readAll(path("t.html")), fresh);
    const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash/files/t.html");
    // Either the old content turns up in the trash, or a box with the error caption reports the
    // failure; in both cases the page has been written.
    if (msgBoxes().shown.isEmpty()) {
        EXPECT_EQ(readAll(trashed), old);
    } else {
        // Without a usable trash folder the failure is reported and the file is still written.
        EXPECT_EQ(lastBoxText(), QStringLiteral("Konnte ") + path("t.html") + QStringLiteral(" nicht in den Papierkorb werfen!"));
        EXPECT_EQ(msgBoxes().shown.last().caption, QStringLiteral("Fehler"));
    }

    // A trash folder that cannot be made: the failure path, always.
    resetMsgBoxes();
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    ASSERT_TRUE(writeAll(path("blocker"), "a file, not a folder"));
    // The data folder would have to lie below a plain file, so no trash folder can be made and the
    // failure path is taken every time.
    qputenv("XDG_DATA_HOME", path("blocker/data").toUtf8());
    ASSERT_TRUE(writeAll(path("u.html"), old));
    EXPECT_EQ(m_cat.WriteFile(path("u.html"), tags), TWriteOutcome::Written);
    // The environment is restored before the assertions, so a failing ASSERT cannot leave it
    // changed for the tests that follow.
    qputenv("XDG_DATA_HOME", savedData);
    qputenv("HOME", savedHome);
    EXPECT_EQ(readAll(path("u.html")), fresh);
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(lastBoxText(), QStringLiteral("Konnte ") + path("u.html") + QStringLiteral(" nicht in den Papierkorb werfen!"));
}

TEST_F(MetaTest, ProgressCanCancel)
{
    for (const char *n : {"1.html", "2.html"})
        ASSERT_TRUE(writeAll(path(n), "<head><meta name=\"robots\" content=\"all\"></head>"));
    TMetaFileList files{TMetaFile{path("1.html")}, TMetaFile{path("2.html")}};
    QList<int> seen;
    // The callback gets the file index and the total before each file; it returns true for index 0
    // only, so reading goes on after the first call and stops at the second.
    m_cat.ReadFiles(files, [&seen](int index, int count) {
        seen << index << count;
        return index == 0;
    });
    EXPECT_EQ(seen, (QList<int>{0, 2, 1, 2}));
    EXPECT_EQ(files.at(0).Tags.at(5).Content, QStringLiteral("all"));
    // The cancelled second file is never read and keeps an empty tag list, while the first has its
    // robots value.
    EXPECT_TRUE(files.at(1).Tags.isEmpty());
}

} // namespace
