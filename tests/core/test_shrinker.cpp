/*
 * Checks the HTML shrinker against fixed cases and against slow reference versions of its rules.
 * literalReplace, literalBlock and literalText restate the replacement and compression rules one
 * search at a time, and randomized tests with fixed seeds compare the library results with them
 * byte for byte. Further tests run whole files through ShrinkerRun with different action numbers
 * and check backups, the error message boxes, sizes and totals. The rest covers the size
 * formatting, the action captions, and the INI round trip of the code replacement list and
 * options. Each fixture empties the message box record in SetUp, so box counts start from zero.
 */
#include "TestSupport.h"

#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/TheIniFile.h"
#include "metatags/HtmlShrinker.h"
#include "metatags/ShrinkerRun.h"
#include "metatags/ShrinkerSettings.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>

using namespace TestSupport;
using HtmlShrinker::CompressResult;

namespace {

// The replacement rule written the literal way: search from the start after
// every replacement and stop at an occurrence inside the last replacement.
int literalReplace(QByteArray &text, const QByteArray &search, const QByteArray &replacement)
{
    // An empty search would match at every position without end, so it counts as zero replacements
    // and leaves the text as it is.
    if (search.isEmpty())
        return 0;
    int count = 0;
    // lastEnd is the end of the previous replacement. Each search starts again at index 0, and a
    // match that begins before lastEnd ends the loop. Example: "<br><br>" with "<br>" to "<br />":
    // the first match at 0 gives lastEnd 6, the next match at 6 is not below 6 and is replaced,
    // count 2. With "aaa", "a" to "ba": the first match gives "baaa" and lastEnd 2, the next match
    // at 1 is below 2, so the count stays 1.
    qsizetype lastEnd = 0;
    for (;;) {
        const qsizetype at = text.indexOf(search);
        if (at < 0 || at < lastEnd)
            return count;
        text.replace(at, search.size(), replacement);
        lastEnd = at + replacement.size();
        ++count;
    }
}

// True for the characters before which a removed line break leaves nothing behind; before any
// other character literalBlock puts a blank in place of the break.
bool keepsBlank(char c)
{
    return c == ' ' || c == '<' || c == '=' || c == '>';
}

// The block rules written the literal way, one search-and-delete at a time.
bool literalBlock(std::string &s)
{
    bool changed = false;
    size_t p;
    // Runs of blanks shrink by deleting one blank of the first pair again and again. This happens
    // before breaks and TABs go, so blanks that meet later stay double: "a \r\nb" ends as "a  b".
    while ((p = s.find("  ")) != std::string::npos) {
        s.erase(p, 1);
        changed = true;
    }
    // CR LF pairs go first, then lone CRs, then lone LFs. Example "a\r\r\nb": the pair at 2 is
    // erased and a blank goes in before 'b', giving "a\r b". Then the CR at 1 is erased, and since
    // a blank follows, nothing is inserted, giving "a b".
    for (const char *br : {"\r\n", "\r", "\n"}) {
        while ((p = s.find(br)) != std::string::npos) {
            s.erase(p, std::char_traits<char>::length(br));
            changed = true;
            // A break at the very end leaves nothing, because p then equals the size.
            if (p < s.size() && !keepsBlank(s[p]))
                s.insert(p, " ");
        }
    }
    // TABs are deleted without a replacement and after the blank collapse, so "> \t <" ends as ">
    // <", while "> \t<" ends as "><" through the next step.
    while ((p = s.find('\t')) != std::string::npos) {
        s.erase(p, 1);
        changed = true;
    }
    // A single blank between '>' and '<' is dropped unless the '<' is followed by 'a'. So "</td>
    // <td>" becomes "</td><td>", while "</td> <a" stays as it is.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] == '>' && s[i + 1] == ' ' && s[i + 2] == '<' && !(i + 3 < s.size() && s[i + 3] == 'a')) {
            s.erase(i + 1, 1);
            changed = true;
        }
    }
    // Trailing bytes up to blank are cut without setting changed. literalText then keeps its
    // original text when nothing else changed, which is why "abc " stays "abc " with the result
    // Unchanged.
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.pop_back();
    return changed;
}

// Drops control bytes and blanks from the chosen ends; literalText uses it to trim the parts
// around scripts.
QByteArray trimmedEnds(QByteArray b, bool left, bool right)
{
    while (left && !b.isEmpty() && static_cast<unsigned char>(b.front()) <= ' ')
        b.remove(0, 1);
    while (right && !b.isEmpty() && static_cast<unsigned char>(b.back()) <= ' ')
        b.chop(1);
    return b;
}

// Round trip through std::string keeps embedded zero bytes, because toStdString and fromStdString
// carry the size along.
bool literalBlockBytes(QByteArray &b)
{
    std::string s = b.toStdString();
    const bool changed = literalBlock(s);
    b = QByteArray::fromStdString(s);
    return changed;
}

// Compresses the text outside each <pre>...</pre> area and copies each area as it stands, ORing
// each block's result into changed. It returns false as soon as a "<pre" has no later "</pre>".
// Callers pass text whose tag names are already lower case.
bool literalPart(QByteArray &part, bool &changed)
{
    QByteArray out;
    qsizetype pos = 0;
    for (qsizetype p; (p = part.indexOf("<pre", pos)) >= 0;) {
        const qsizetype e = part.indexOf("</pre>", p);
        if (e < 0)
            return false;
        QByteArray block = part.mid(pos, p - pos);
        changed |= literalBlockBytes(block);
        // 6 is the length of "</pre>", so the kept area runs through its end tag.
        out += block + part.mid(p, e + 6 - p);
        pos = e + 6;
    }
    QByteArray block = part.mid(pos);
    changed |= literalBlockBytes(block);
    part = out + block;
    return true;
}

// The compression of a text written the literal way: rewrite the tags,
// cut into parts, compress and trim each.
CompressResult literalText(QByteArray &text)
{
    // Without any script or pre tag in any letter case, the whole text is one block and gets no
    // trimming beyond literalBlock's own.
    if (!text.toUpper().contains("<SCRIPT") && !text.toUpper().contains("<PRE")) {
        QByteArray b = text;
        if (!literalBlockBytes(b))
            return CompressResult::Unchanged;
        text = b;
        return CompressResult::Changed;
    }
    QByteArray src = text;
    // Only the tag names are lowered, in place, so "<SCRIPT>" becomes "<script>" while everything
    // else keeps its case. Each tag uses a fresh upper-case copy taken after the earlier rewrites.
    // Lowering alone sets no change, as the "<PRE>x</PRE>" case expects.
    for (const char *tag : {"<SCRIPT", "</SCRIPT", "<PRE", "</PRE"}) {
        const QByteArray upper = src.toUpper();
        for (qsizetype i = 0; (i = upper.indexOf(tag, i)) >= 0; ++i) {
            for (qsizetype k = 0; tag[k]; ++k)
                src[i + k] = char(std::tolower(static_cast<unsigned char>(src[i + k])));
        }
    }
    QByteArray out;
    bool changed = false;
    qsizetype pos = 0;
    // Scripts are cut out first, so a "<pre" inside a script is script text and opens no pre area.
    for (qsizetype s; (s = src.indexOf("<script", pos)) >= 0;) {
        const qsizetype e = src.indexOf("</script>", s);
        // An unclosed script fails the whole text before anything is written back to text.
        if (e < 0)
            return CompressResult::ScriptNotClosed;
        QByteArray part = src.mid(pos, s - pos);
        if (!literalPart(part, changed))
            return CompressResult::PreNotClosed;
        // A part before a script is trimmed at both ends, and the script is copied through its
        // 9-byte "</script>". Trimming alone never sets changed, so "<p>a</p> <script>x</script>"
        // reports Unchanged.
        out += trimmedEnds(part, true, true) + src.mid(s, e + 9 - s);
        pos = e + 9;
    }
    // The part after the last script is trimmed only at its start; literalBlock has already cut
    // its end.
    if (pos < src.size()) {
        QByteArray rest = src.mid(pos);
        if (!literalPart(rest, changed))
            return CompressResult::PreNotClosed;
        out += trimmedEnds(rest, true, false);
    }
    // The text is replaced only when some block changed, so lowered tags and trimmed ends are
    // thrown away in the Unchanged case.
    if (!changed)
        return CompressResult::Unchanged;
    text = out;
    return CompressResult::Changed;
}

// Gives 0 to maxLen bytes drawn evenly from the alphabet; a character listed twice, such as the
// blank in "  \r\n\t<>=ab", is drawn twice as often.
QByteArray randomText(QRandomGenerator &rng, const char *alphabet, int maxLen)
{
    const int len = int(rng.bounded(maxLen + 1));
    const int n = int(std::char_traits<char>::length(alphabet));
    QByteArray out;
    for (int i = 0; i < len; ++i)
        out.append(alphabet[rng.bounded(n)]);
    return out;
}

// Encodes a UTF-8 source literal through Cp1252::fromUnicode, so the tests can write accented text
// directly and get the single-byte form the shrinker works on.
QByteArray cp1252(const char *utf8)
{
    return Cp1252::fromUnicode(QString::fromUtf8(utf8));
}

} // namespace

// Each case runs compressText on a copy. The error and Unchanged cases expect the input back
// untouched, including the zero byte case, whose arrays are built with explicit sizes so the zero
// byte stays inside.
TEST(HtmlShrinker, CompressionCases)
{
    struct Case
    {
        const char *name;
        QByteArray in;
        QByteArray out;
        CompressResult result;
    };
    const Case cases[] = {
        {"two blanks", "a<b>  c</b>", "a<b> c</b>", CompressResult::Changed},
        {"blank between cells", "</td> <td>", "</td><td>", CompressResult::Changed},
        {"blank before a link stays", "</td> <a href=\"x\">", "</td> <a href=\"x\">", CompressResult::Unchanged},
        {"break between words", "word\r\nword", "word word", CompressResult::Changed},
        {"break before a tag", "word\r\n<p>", "word<p>", CompressResult::Changed},
        {"break before =", "x\r\n=y", "x=y", CompressResult::Changed},
        {"TAB between words", "word\tword", "wordword", CompressResult::Changed},
        {"blank then break keeps two blanks", "a \r\nb", "a  b", CompressResult::Changed},
        {"two breaks", "a\r\n\r\nb", "a  b", CompressResult::Changed},
        {"lone CR and LF", "a\rb\nc", "a b c", CompressResult::Changed},
        {"CR before CR LF", "a\r\r\nb", "a b", CompressResult::Changed},
        {"blank and tab before tag", "> \t<", "><", CompressResult::Changed},
        {"blanks joined by a deleted TAB", "> \t <", ">  <", CompressResult::Changed},
        {"trailing white space alone is no change", "abc ", "abc ", CompressResult::Unchanged},
        {"trailing break", "text  \r\n", "text", CompressResult::Changed},
        {"script kept, parts trimmed",
         "<p>a</p>\r\n<SCRIPT>\r\nvar  x;\r\n</Script>\r\n<p>b  c</p>",
         "<p>a</p><script>\r\nvar  x;\r\n</script><p>b c</p>", CompressResult::Changed},
        {"pre kept",
         "<p>x</p>\r\n<PRE>\r\n a  b\r\n</PRE>\r\n<p>y</p>",
         "<p>x</p><pre>\r\n a  b\r\n</pre><p>y</p>", CompressResult::Changed},
        {"pre inside a script is no pre area",
         "<script>document.write('<pre>')</script>\r\n<p>a</p>",
         "<script>document.write('<pre>')</script><p>a</p>", CompressResult::Changed},
        {"only trimming around a script is no change", "<p>a</p> <script>x</script>",
         "<p>a</p> <script>x</script>", CompressResult::Unchanged},
        {"upper-case tags alone are no change", "<PRE>x</PRE>", "<PRE>x</PRE>", CompressResult::Unchanged},
        {"script without end", "a  b<script>var x;", "a  b<script>var x;", CompressResult::ScriptNotClosed},
        {"pre without end", "a  b<pre>x", "a  b<pre>x", CompressResult::PreNotClosed},
        {"zero byte is ordinary", QByteArray("a\0b  c\r\nd", 9), QByteArray("a\0b c d", 7), CompressResult::Changed},
    };
    for (const Case &c : cases) {
        QByteArray text = c.in;
        EXPECT_EQ(HtmlShrinker::compressText(text), c.result) << c.name;
        EXPECT_EQ(text, c.out) << c.name;
    }
}

// The fixed seed makes the 20000 inputs repeatable. The alphabet is heavy on blanks, breaks and
// the characters keepsBlank tests, so the rules often act on each other's output. Failing inputs
// are printed percent-encoded, so breaks and TABs are visible.
TEST(HtmlShrinker, BlockMatchesTheLiteralRules)
{
    QRandomGenerator rng(4711);
    for (int i = 0; i < 20000; ++i) {
        const QByteArray in = randomText(rng, "  \r\n\t<>=ab", 40);
        QByteArray fast = in;
        std::string literal = in.toStdString();
        const bool fastChanged = HtmlShrinker::compressBlock(fast);
        const bool literalChanged = literalBlock(literal);
        ASSERT_EQ(fast.toStdString(), literal) << "input: " << in.toPercentEncoding().constData();
        ASSERT_EQ(fastChanged, literalChanged) << "input: " << in.toPercentEncoding().constData();
    }
}

// Each input is 0 to 19 random tokens, including mixed-case tags and the cut-off "</scr", so
// unclosed scripts and pre areas occur often. compressText must agree with literalText on both the
// result and the bytes.
TEST(HtmlShrinker, TextMatchesTheLiteralRules)
{
    const char *const tokens[] = {"<script>", "</script>", "<SCRIPT>", "</Script>", "<pre>", "</PRE>", "<p>",
                                  "</p>", " ", "  ", "\r\n", "\n", "\r", "\t", "x", "<a", ">", "<", "</scr"};
    QRandomGenerator rng(99);
    for (int i = 0; i < 30000; ++i) {
        QByteArray in;
        for (int k = int(rng.bounded(20)); k > 0; --k)
            in += tokens[rng.bounded(int(std::size(tokens)))];
        QByteArray fast = in;
        QByteArray literal = in;
        const CompressResult fastResult = HtmlShrinker::compressText(fast);
        const CompressResult literalResult = literalText(literal);
        ASSERT_EQ(fastResult, literalResult) << in.toPercentEncoding().constData();
        ASSERT_EQ(fast, literal) << in.toPercentEncoding().constData();
    }
}

TEST(HtmlShrinker, CodeReplacementCases)
{
    struct Case
    {
        const char *name;
        QByteArray text, search, replacement, out;
        int count;
    };
    // Expected counts follow literalReplace's rule. In "aabb" the replacement "a" forms a new "ab"
    // at index 1, which starts before the end of the replacement and ends the loop after one
    // replacement.
    const Case cases[] = {
        {"br to xhtml", "<br><br>", "<br>", "<br />", "<br /><br />", 2},
        {"replacement holds the search text", "aaa", "a", "ba", "baaa", 1},
        {"empty replacement", "axbxc", "x", "", "abc", 2},
        {"new occurrence inside the replacement", "aabb", "ab", "a", "aab", 1},
        {"case-sensitive", "<BR><br>", "<br>", "<br/>", "<BR><br/>", 1},
        {"empty search is skipped", "abc", "", "x", "abc", 0},
        {"no occurrence", "abc", "d", "x", "abc", 0},
    };
    for (const Case &c : cases) {
        QByteArray text = c.text;
        EXPECT_EQ(HtmlShrinker::replaceCode(text, c.search, c.replacement), c.count) << c.name;
        EXPECT_EQ(text, c.out) << c.name;
    }
}

// A three-letter alphabet and short search texts make overlaps and replacements that contain the
// search text common. randomText may return zero length, so empty search and empty replacement
// texts occur too.
TEST(HtmlShrinker, CodeReplacementMatchesTheLiteralRule)
{
    QRandomGenerator rng(1234);
    for (int i = 0; i < 20000; ++i) {
        const QByteArray text = randomText(rng, "abc", 16);
        const QByteArray search = randomText(rng, "abc", 3);
        const QByteArray replacement = randomText(rng, "abc", 4);
        QByteArray fast = text;
        QByteArray literal = text;
        const int fastCount = HtmlShrinker::replaceCode(fast, search, replacement);
        const int literalCount = literalReplace(literal, search, replacement);
        ASSERT_EQ(fast, literal) << text.constData() << " / " << search.constData() << " / " << replacement.constData();
        ASSERT_EQ(fastCount, literalCount) << text.constData() << " / " << search.constData();
    }
}

// The return value counts the characters turned into entities. '&', the quotes and the byte for €
// stay as they were, so "Größe" gives the count 2.
TEST(HtmlShrinker, SpecialCharacters)
{
    QByteArray text = cp1252("Größe & <b>\"€\"</b>");
    EXPECT_EQ(HtmlShrinker::convertSpecialChars(text, false, false), 2);
    EXPECT_EQ(text, QByteArray("Gr&ouml;&szlig;e & <b>\"\x80\"</b>"));

    QByteArray all;
    // All 96 bytes from 0xA0 to 0xFF have named entities, so each one is converted and counted.
    for (int b = 0xA0; b <= 0xFF; ++b)
        all.append(char(b));
    EXPECT_EQ(HtmlShrinker::convertSpecialChars(all, false, false), 96);
    EXPECT_TRUE(all.startsWith("&nbsp;&iexcl;&cent;"));
    EXPECT_TRUE(all.endsWith("&thorn;&yuml;"));
    EXPECT_TRUE(all.contains("&AElig;&Ccedil;") && all.contains("&times;&Oslash;") && all.contains("&divide;"));

    // META tags stay as they are when asked; text around them is converted.
    QByteArray meta = cp1252("ä<Meta name=\"description\" content=\"schön\">ö<META x=\"ü\">");
    // With the third argument true, a META tag in any letter case keeps its bytes, so only the two
    // characters outside the tags are counted.
    EXPECT_EQ(HtmlShrinker::convertSpecialChars(meta, false, true), 2);
    EXPECT_EQ(meta, cp1252("&auml;<Meta name=\"description\" content=\"schön\">&ouml;<META x=\"ü\">"));

    // A META tag that never closes ends the protection: the rest is converted once.
    QByteArray open = cp1252("ä<META content=ä");
    // The unclosed tag's content is converted along with the rest, and each character is converted
    // exactly once, giving 2.
    EXPECT_EQ(HtmlShrinker::convertSpecialChars(open, false, true), 2);
    EXPECT_EQ(open, QByteArray("&auml;<META content=&auml;"));

    // UTF-8: the characters, not their bytes; other characters stay.
    QByteArray utf8 = QByteArray("Gr\xC3\xB6\xC3\x9F" "e \xC2\xA0\xE2\x82\xAC \xC4\x81 \xC2\x80 \xC3");
    // With the second argument true the text is read as UTF-8, and the count is of characters,
    // here 3. Characters without a named entity, and the lone byte at the end, stay byte for byte.
    EXPECT_EQ(HtmlShrinker::convertSpecialChars(utf8, true, false), 3);
    EXPECT_EQ(utf8, QByteArray("Gr&ouml;&szlig;e &nbsp;\xE2\x82\xAC \xC4\x81 \xC2\x80 \xC3"));
}

// Each test gets a fresh temporary directory and an emptied message box record. file() writes the
// bytes there, records a failed write as a test failure, and returns the path.
class ShrinkerFiles : public ::testing::Test
{
protected:
    void SetUp() override { resetMsgBoxes(); }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeAll(path, bytes));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(ShrinkerFiles, WholeFileWithZeroBytesAndSizes)
{
    // The 32 bytes hold a zero byte, which processFile passes through like any other byte; only
    // white space is removed.
    const QByteArray bytes("<p>a</p>\0 <p>b  c</p>\r\n<p>d</p>", 32);
    const QString path = file(QStringLiteral("z.htm"), bytes);
    ShrinkerRun run;
    run.action = 2;
    const TShrinkRow row = run.processFile(path);
    EXPECT_EQ(readAll(path), QByteArray("<p>a</p>\0 <p>b c</p><p>d</p>", 28));
    EXPECT_EQ(row.oldSize, 32);
    EXPECT_EQ(row.newSize, 28);
    EXPECT_EQ(row.saving, 13); // 100 - 2800 / 32
    EXPECT_TRUE(row.error.isEmpty());
    EXPECT_TRUE(msgBoxes().shown.isEmpty());
}

// processFile chooses per file how to read characters. A byte-order mark, a charset in either META
// form, or well-formed UTF-8 make it convert UTF-8 characters. A declared latin-1 charset, or
// bytes that are not valid UTF-8 (overlong forms, surrogates, a sequence cut off at the end), make
// it convert byte by byte, as the expected outputs show.
TEST_F(ShrinkerFiles, EncodingDecidesHowCharactersConvert)
{
    const QByteArray umlautUtf8("\xC3\xB6");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray expected;
    };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" "a\xC3\xB6", "\xEF\xBB\xBF" "a&ouml;"},
        {"meta charset", "<head><meta charset=\"UTF-8\"></head>\xC3\xB6",
         "<head><meta charset=\"UTF-8\"></head>&ouml;"},
        {"content type", "<HEAD><META http-equiv=content-type content='text/html; Charset=utf-8'></HEAD>\xC3\xB6",
         "<HEAD><META http-equiv=content-type content='text/html; Charset=utf-8'></HEAD>&ouml;"},
        {"valid UTF-8, nothing declared", "<p>\xC3\xB6</p>", "<p>&ouml;</p>"},
        {"declared latin-1 wins over valid UTF-8", "<head><meta charset=iso-8859-1></head>\xC3\xB6",
         "<head><meta charset=iso-8859-1></head>&Atilde;&para;"},
        {"invalid UTF-8 is CP1252", "<p>\xF6\xC3</p>", "<p>&ouml;&Atilde;</p>"},
        {"overlong form is no UTF-8", "<p>\xC0\xB6</p>", "<p>&Agrave;&para;</p>"},
        {"surrogate is no UTF-8", "\xED\xA0\x80\xF6", "&iacute;&nbsp;\x80&ouml;"},
        {"sequence cut at the end", "\xC3\xB6\xC3", "&Atilde;&para;&Atilde;"},
        {"four-byte character", "\xF0\x9F\x98\x80 \xC3\xB6", "\xF0\x9F\x98\x80 &ouml;"},
    };
    for (const Case &c : cases) {
        // Every case rewrites the same file name, so each run reads only its own bytes.
        const QString path = file(QStringLiteral("e.htm"), c.bytes);
        ShrinkerRun run;
        run.action = 1;
        run.processFile(path);
        EXPECT_EQ(readAll(path), c.expected) << c.name;
    }

    // The replacement list is encoded like the page it works on.
    const QString path = file(QStringLiteral("r.htm"), "<meta charset=utf-8>Gr" + umlautUtf8 + "\xC3\x9F" "e");
    ShrinkerRun run;
    run.action = 0;
    run.codeList = {{QStringLiteral("ö"), QStringLiteral("oe")}, {QStringLiteral("ß"), QStringLiteral("ss")}};
    EXPECT_EQ(run.processFile(path).htmlCode, 2);
    EXPECT_EQ(readAll(path), QByteArray("<meta charset=utf-8>Groesse"));
}

TEST_F(ShrinkerFiles, BackupAndFailures)
{
    // An older .bak already exists; with createBak it must be overwritten by the page's bytes
    // before processing.
    const QString path = file(QStringLiteral("index.htm"), "<p>a  b</p>\xE4");
    file(QStringLiteral("index.htm.bak"), "old backup");
    ShrinkerRun run;
    run.action = 3;
    run.createBak = true;
    const TShrinkRow row = run.processFile(path);
    EXPECT_EQ(readAll(path + QStringLiteral(".bak")), QByteArray("<p>a  b</p>\xE4"));
    EXPECT_EQ(readAll(path), QByteArray("<p>a b</p>&auml;"));
    EXPECT_EQ(row.specialChars, 1);
    EXPECT_EQ(row.saving, -33); // 100 - 1600 / 12

    // An unclosed script: the compression leaves the file alone and says why.
    const QByteArray script("<p>a  b</p><SCRIPT>var x;");
    const QString open = file(QStringLiteral("s.htm"), script);
    run.action = 2;
    run.createBak = false;
    const TShrinkRow failed = run.processFile(open);
    EXPECT_EQ(readAll(open), script);
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_EQ(msgBoxes().shown.last().text,
              QStringLiteral("In ") + open + QStringLiteral(" fehlt das Ende des Scripts! Bearbeitung abgebrochen!"));
    // A failed step leaves newSize equal to oldSize; the totals below count this row with 25 bytes
    // on both sides.
    EXPECT_EQ(failed.newSize, failed.oldSize);

    // A missing file: the step's error, sizes 0, saving 0.
    run.action = 1;
    // A file that cannot be opened shows the step's message box and gives a row with sizes 0 and
    // saving 0.
    const QString missing = dir.filePath(QStringLiteral("missing.htm"));
    const TShrinkRow gone = run.processFile(missing);
    EXPECT_EQ(msgBoxes().shown.last().text, QStringLiteral("Konnte ") + missing + QStringLiteral(" nicht öffnen oder schreiben!"));
    EXPECT_EQ(gone.oldSize, 0);
    EXPECT_EQ(gone.saving, 0);

    // An empty file is left alone and saves 0 per cent.
    const QString empty = file(QStringLiteral("empty.htm"), QByteArray());
    // Even with a code list that could apply, an empty file gives newSize 0 and saving 0 instead
    // of a percentage of an empty size.
    run.action = 6;
    run.codeList = {{QStringLiteral("a"), QStringLiteral("b")}};
    const TShrinkRow none = run.processFile(empty);
    EXPECT_EQ(none.saving, 0);
    EXPECT_EQ(none.newSize, 0);

    // Totals count all four rows as files, and the missing and empty files add no bytes. Old size
    // is 12+25=37 and new size 16+25=41. The saving uses the same formula on the sums: 100 -
    // 4100/37 = 100 - 110 = -10 in integer division.
    const TShrinkTotals totals = shrinkTotals({row, failed, gone, none});
    EXPECT_EQ(totals.files, 4);
    EXPECT_EQ(totals.oldSize, 12 + 25);
    EXPECT_EQ(totals.newSize, 16 + 25);
    EXPECT_EQ(totals.saving, 100 - (41 * 100) / 37);
    EXPECT_EQ(totals.specialChars, 1);
}

// The cases show three ranges: below 1000000 the value is in bytes; from there up to 9999999 it is
// divided by 1024 and shown as KByte; from 10000000 on it is divided by 1048576 and shown as
// MByte. Each result is truncated and grouped by the locale, so 9999999 gives "9.765 KByte" in
// German and 1234567 gives "1,205 KByte" in English.
TEST(ShrinkerFormat, SizesUnderAGermanLocale)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 Byte"},
        {999, "999 Byte"},
        {999999, "999.999 Byte"},
        {1000000, "976 KByte"},
        {9999999, "9.765 KByte"},
        {10000000, "9 MByte"},
        {5368709120LL, "5.120 MByte"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatShrinkSize(c.bytes, de), QString::fromUtf8(c.text)) << c.bytes;
    EXPECT_EQ(formatShrinkSize(1234567, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("1,205 KByte"));
}

TEST(ShrinkerFormat, Actions)
{
    // The caption is compared with its double blank exactly as stored.
    EXPECT_EQ(shrinkActionCaption(5), QStringLiteral("HTML-Code in Dateien  ersetzen und Dateien komprimieren"));
    const TShrinkSteps six = shrinkSteps(6);
    EXPECT_TRUE(six.replaceCode && six.convert && six.compress);
    const TShrinkSteps three = shrinkSteps(3);
    EXPECT_TRUE(!three.replaceCode && three.convert && three.compress);
    // An action number outside those listed gives the replace step only.
    const TShrinkSteps invalid = shrinkSteps(9);
    EXPECT_TRUE(invalid.replaceCode && !invalid.convert && !invalid.compress);
}

// Works on the default INI file in the user config folder and deletes it before each test, so
// every load reads only what the test itself wrote.
class ShrinkerIni : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetMsgBoxes();
        path = Folders::userConfigFolder() + ShrinkerSettings::defaultIniName();
        QFile::remove(path);
    }
    QString path;
};

// Three search entries meet two replacements. The shorter list is padded with the search text
// itself, "(leer)" reads back as an empty replacement, one message box reports the adjustment, and
// the padded list is written back to the file.
TEST_F(ShrinkerIni, UnequalListsAreFilledUpAndSaved)
{
    ASSERT_TRUE(writeAll(path, "[Find HTML Code]\r\n0=<b>\r\n1=<i>\r\n2=<u>\r\n"
                               "[Replace HTML Code]\r\n0=<strong>\r\n1=(leer)\r\n"));
    const TCodeReplacementList list = ShrinkerSettings::loadCodeReplacementList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).replacement, QStringLiteral("<strong>"));
    EXPECT_EQ(list.at(1).replacement, QString());
    EXPECT_EQ(list.at(2).search, QStringLiteral("<u>"));
    EXPECT_EQ(list.at(2).replacement, QStringLiteral("<u>"));
    ASSERT_EQ(msgBoxes().shown.size(), 1);
    EXPECT_TRUE(msgBoxes().shown.first().text.endsWith(QStringLiteral("Listenlängen werden angepasst!")));
    EXPECT_TRUE(readAll(path).contains("[Replace HTML Code]\r\n0=<strong>\r\n1=(leer)\r\n2=<u>\r\n"));

    // The other way round the fill-up can give an empty search text, which
    // a run skips instead of looping.
    ASSERT_TRUE(writeAll(path, "[Find HTML Code]\r\n0=<b>\r\n[Replace HTML Code]\r\n0=<strong>\r\n1=(leer)\r\n"));
    // Padding the search side adds an empty search text at index 1.
    const TCodeReplacementList filled = ShrinkerSettings::loadCodeReplacementList();
    ASSERT_EQ(filled.size(), 2);
    EXPECT_EQ(filled.at(1).search, QString());
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("p.htm"));
    ASSERT_TRUE(writeAll(page, "<b>x</b>"));
    // Only codeList is set, and action keeps its default. The first pair replaces the one "<b>",
    // and the empty search is skipped, so the count is 1.
    ShrinkerRun run;
    run.codeList = filled;
    EXPECT_EQ(run.processFile(page).htmlCode, 1);
    EXPECT_EQ(readAll(page), QByteArray("<strong>x</b>"));
}

// An empty replacement is stored as "(leer)" and read back as empty. Non-ASCII text is written in
// the single-byte form the byte check expects and still returns equal, and no message box is
// shown.
TEST_F(ShrinkerIni, ListAndOptionsRoundTrip)
{
    const TCodeReplacementList list = {
        {QStringLiteral("&nbsp;"), QStringLiteral(" ")},
        {QStringLiteral("<font>"), QString()},
        {QStringLiteral("\"q\""), QStringLiteral("Größe")},
    };
    ASSERT_TRUE(ShrinkerSettings::saveCodeReplacementList(list));
    const TCodeReplacementList back = ShrinkerSettings::loadCodeReplacementList();
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.at(i).search, list.at(i).search) << i;
        EXPECT_EQ(back.at(i).replacement, list.at(i).replacement) << i;
    }
    EXPECT_TRUE(readAll(path).contains("1=(leer)"));
    EXPECT_TRUE(readAll(path).contains("2=Gr\xF6\xDF" "e"));
    EXPECT_TRUE(msgBoxes().shown.isEmpty());

    TShrinkerOptions options;
    options.CreateBak = true;
    options.OptCBItemIndex = 4;
    ShrinkerSettings::saveOptions(options);
    const TShrinkerOptions read = ShrinkerSettings::loadOptions();
    EXPECT_TRUE(read.CreateBak);
    EXPECT_FALSE(read.IgnoreMetaTags);
    EXPECT_EQ(read.OptCBItemIndex, 4);

    // An item index of 7 is saved but read back as 0, so loadOptions falls back to 0 for a value
    // it does not accept.
    options.OptCBItemIndex = 7;
    ShrinkerSettings::saveOptions(options);
    EXPECT_EQ(ShrinkerSettings::loadOptions().OptCBItemIndex, 0);
}
