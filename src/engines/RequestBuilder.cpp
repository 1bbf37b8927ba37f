/*
 * Fills an engine's request template with a project's data. BuildRequest first resolves the
 * country and language map directives. It then walks kPlaceholders in order and replaces each
 * occurrence with the value from valueOf, encoded by EncodeValue unless the template is raw or the
 * placeholder is Unencoded. Directives with a parameter insert a random number or the formatted
 * current date and time instead. WorkingText records which bytes came from the template, so the
 * account placeholders are filled only there. TRequestLimits, ShortenText and ShortenKeywords cut
 * texts to the engine's limits.
 */
#include "engines/RequestBuilder.h"

#include "common/Cp1252.h"
#include "common/DateTimeUtils.h"
#include "projects/CountryLanguage.h"
#include "engines/EngineEntry.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cstring>

namespace {

const char kHex[] = "0123456789ABCDEF";

void appendPercent(QByteArray &out, unsigned char b)
{
    out.append('%');
    out.append(kHex[b >> 4]);
    out.append(kHex[b & 0x0F]);
}

bool isAsciiAlnum(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// White space and control characters, as the classic Trim sees them.
bool isTrimmed(char c)
{
    // Every byte up to 0x20 counts, including tabs, line ends and NUL.
    return static_cast<unsigned char>(c) <= ' ';
}

QByteArray trimBoth(const QByteArray &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isTrimmed(text.at(b)))
        ++b;
    while (e > b && isTrimmed(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

void trimRight(QByteArray &text)
{
    qsizetype e = text.size();
    while (e > 0 && isTrimmed(text.at(e - 1)))
        --e;
    text.truncate(e);
}

// Cuts text just before the (limit+1)-th occurrence of c and trims it, when
// it holds more than limit of them.
QByteArray cutAtCount(const QByteArray &text, int limit, char c)
{
    // A limit of 0 or less means no limit.
    if (limit <= 0)
        return text;
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Example: for "a b c d" with limit 2 and c ' ', the third blank is at index 5, giving "a
        // b c".
        if (text.at(i) == c && ++seen == limit + 1)
            return trimBoth(text.left(i));
    }
    return text;
}

// A map directive ("&<COUNTRYSTR=0=de;2=ch;>") maps the project's table index
// to the engine's code. Removes the directive from templ; value keeps the
// project's own text unless an item gives a non-empty code.
void applyMapDirective(QByteArray &templ, const QByteArray &directive, int index, QByteArray &value)
{
    // Only the first occurrence of the directive is read and removed.
    const qsizetype at = templ.indexOf(directive);
    if (at < 0)
        return;
    // A directive without a closing '>' is cut off together with everything after it.
    const qsizetype close = templ.indexOf('>', at);
    if (close < 0) {
        templ.truncate(at);
        return;
    }
    const qsizetype listStart = at + directive.size();
    QByteArray list = templ.mid(listStart, close - listStart);
    templ.remove(at, close - at + 1);
    // The trailing ';' is dropped so the split does not end in an empty item.
    if (list.endsWith(';'))
        list.chop(1);
    // The prefix includes '=', so index 1 does not match the item "12=xx". Example: index 2 with
    // the list "0=de;2=ch" sets value to "ch", while index 5 matches nothing and leaves the
    // project's text.
    const QByteArray prefix = QByteArray::number(index) + '=';
    for (const QByteArray &item : list.split(';')) {
        if (!item.startsWith(prefix))
            continue;
        // A matching item with an empty code, such as "2=", still ends the search and leaves the
        // project's text in value.
        const QByteArray code = item.mid(item.indexOf('=') + 1);
        if (!code.isEmpty())
            value = code;
        return;
    }
}

enum class Kind {
    Plain,        // the value, encoded
    Unencoded,    // the value as it is
    TemplateOnly, // the value, encoded, only where the template itself names it
    RandomNumber, // directives with a parameter up to the next '>'
    // The date and time directives both format the current date and time, using their parameter as
    // the pattern; only the placeholder name tells them apart.
    CurrentDate,
    CurrentTime,
};

struct Placeholder
{
    const char *name;
    Kind kind;
};

// In the order of replacement: a value inserted for one placeholder is seen by
// those that follow it, which the engines' templates rely on.
const Placeholder kPlaceholders[] = {
    {"<NAMETITLE>", Kind::Plain},        // 1
    {"<DESCRIPTION>", Kind::Plain},      // 2
    {"<DESCRIPTIONSHORT>", Kind::Plain}, // 3
    {"<PROVINCE>", Kind::Plain},         // 4
    {"<EMAIL>", Kind::Plain},            // 5
    {"<FAXNUM>", Kind::Plain},           // 6
    {"<FIRM>", Kind::Plain},             // 7
    {"<FULLNAME>", Kind::Plain},         // 8
    {"<CATEGORY>", Kind::Plain},         // 9
    {"<CATEGORYNUM>", Kind::Unencoded},  // 10
    {"<COUNTRY>", Kind::Plain},          // 11
    {"<LASTNAME>", Kind::Plain},         // 12
    {"<CITY>", Kind::Plain},             // 13
    {"<ZIP>", Kind::Plain},              // 14
    {"<KEYWORDS>", Kind::Plain},         // 15
    {"<STREET>", Kind::Plain},           // 16
    {"<STRING>", Kind::Unencoded},       // 17
    {"<SEARCHCATEGORY>", Kind::Plain},   // 18
    {"<PHONEINTCODE>", Kind::Plain},     // 19
    {"<PHONELOCCODE>", Kind::Plain},     // 20
    {"<PHONENUMBER>", Kind::Plain},      // 21
    {"<PAGETITLE>", Kind::Plain},        // 22
    {"<URL>", Kind::Plain},              // 23
    {"<FIRSTNAME>", Kind::Plain},        // 24
    {"<STARTPAGE>", Kind::Plain},        // 25
    // The account's name and password go only where the engine asks for them,
    // never where a project text happens to contain the placeholder.
    {"<USERNAME>", Kind::TemplateOnly},  // 26
    {"<PASSWORD>", Kind::TemplateOnly},  // 27
    {"<RANDOMNUMBER=", Kind::RandomNumber}, // 28
    {"<CURRDATE=", Kind::CurrentDate},   // 29
    {"<CURRTIME=", Kind::CurrentTime},   // 30
    {"<LANGUAGE>", Kind::Plain},         // 31
    {"<INDEXNOWKEY>", Kind::Plain},      // after 31: the site's IndexNow key
};
// There are 32 entries, and entry i gets the value that valueOf gives for number i + 1.
constexpr int kPlaceholderCount = int(sizeof kPlaceholders / sizeof kPlaceholders[0]);

// Holds references to BuildRequest's arguments and locals, so it is used only within one call.
struct BuildInput
{
    const TProjectURL &url;
    const TProjectOptions &project;
    const TRequestLimits &limits;
    int categoryNumber;
    const QByteArray &categoryValue;
    const QByteArray &country;
    const QByteArray &language;
};

QByteArray valueOf(int number, const BuildInput &in)
{
    const TProjectOptions &p = in.project;
    const TRequestLimits &l = in.limits;
    // Numbers 28 to 30 are directives and never reach this switch; 32 is the IndexNow key.
    switch (number) {
    case 1: return fieldBytes(p.Anrede);
    // Both descriptions are cut first by length and then by blank count.
    case 2: return ShortenText(fieldBytes(p.Description), l.DescriptionLengthLimit, l.DescriptionWordLimit);
    case 3: return ShortenText(fieldBytes(p.ShortDescription), l.DescriptionLengthLimit, l.DescriptionWordLimit);
    case 4: return fieldBytes(p.Bundesland);
    case 5: return fieldBytes(p.EMail);
    case 6: return fieldBytes(p.FAXNum);
    case 7: return fieldBytes(p.Firma);
    case 8: return fieldBytes(p.Vorname) + ' ' + fieldBytes(p.Nachname);
    case 9: return in.categoryValue;
    case 10: return QByteArray::number(in.categoryNumber);
    case 11: return in.country;
    case 12: return fieldBytes(p.Nachname);
    case 13: return fieldBytes(p.Ort);
    case 14: return fieldBytes(p.PLZ);
    case 15:
        return ShortenKeywords(fieldBytes(p.Keywords), l.KeywordLengthLimit, l.KeywordCountLimit, l.KeywordSeparator);
    case 16: return fieldBytes(p.Strasse);
    case 17: return QByteArrayLiteral("[STRING]");
    case 18: return in.categoryValue;
    case 19: return fieldBytes(p.VorwahlInternational);
    case 20: return fieldBytes(p.VorwahlNational);
    case 21: return fieldBytes(p.Telefonnummer);
    case 22: {
        QByteArray title = fieldBytes(p.PageTitle);
        if (l.TitleLengthLimit > 0)
            title.truncate(l.TitleLengthLimit);
        return title;
    }
    case 23: return fieldBytes(in.url.URL);
    case 24: return fieldBytes(p.Vorname);
    // When StartPageInURL is nonzero, the start page value is empty.
    case 25: return in.url.StartPageInURL != 0 ? QByteArray() : fieldBytes(in.url.StartPage);
    case 26: return fieldBytes(p.UserName);
    case 27: return fieldBytes(p.Password);
    case 31: return in.language;
    // The key is converted as Latin-1, not Cp1252.
    case 32: return p.indexNowKey().toLatin1();
    default: return QByteArray();
    }
}

// The value of a directive with a parameter.
QByteArray directiveValue(Kind kind, QByteArray parameter)
{
    if (kind == Kind::RandomNumber) {
        // A leading '=' is dropped, so "<RANDOMNUMBER==4>" works like "<RANDOMNUMBER=4>".
        if (parameter.startsWith('='))
            parameter.remove(0, 1);
        bool ok = false;
        const int n = parameter.trimmed().toInt(&ok, 10);
        if (!ok)
            return QByteArray();
        // The count passes through quint8, so 265 becomes 9 and 300 becomes 44. Counts that end up
        // outside 1 to 9 get the full range.
        return QByteArray::number(RandomNumber(quint8(n)));
    }
    // The parameter is the format pattern; it is converted from Cp1252 and the result back to
    // Cp1252.
    return Cp1252::fromUnicode(
        DateTimeUtils::formatDateTime(Cp1252::toUnicode(parameter), QDateTime::currentDateTime()));
}

// Where needle first occurs in text from position from, -1 if nowhere. The
// placeholders all start with '<', which templates hold seldom: looking for
// that byte first is much quicker than a general substring search.
qsizetype findLiteral(const QByteArray &text, const char *needle, qsizetype needleLen, qsizetype from)
{
    const char *begin = text.constData();
    const char *end = begin + text.size();
    const char *p = begin + from;
    // memchr looks only at start positions where the whole needle still fits. Example: for "ab<X>"
    // and the needle "<X>", it scans the 3 bytes "ab<" and finds position 2.
    while (end - p >= needleLen) {
        p = static_cast<const char *>(std::memchr(p, needle[0], size_t(end - p - needleLen + 1)));
        if (!p)
            return -1;
        if (std::memcmp(p, needle, size_t(needleLen)) == 0)
            return p - begin;
        ++p;
    }
    return -1;
}

// The working text, and for each of its bytes whether it comes from the
// template (1) or was inserted (0).
struct WorkingText
{
    QByteArray text;
    QByteArray fromTemplate;

    void replace(qsizetype pos, qsizetype len, const QByteArray &value)
    {
        text.replace(pos, len, value);
        // Inserted bytes are marked 0, and the marker array shifts with the text so the two stay
        // aligned.
        fromTemplate.replace(pos, len, QByteArray(value.size(), '\0'));
    }

    bool isTemplateText(qsizetype pos, qsizetype len) const
    {
        // A single inserted byte inside the span is enough to reject it.
        for (qsizetype i = pos; i < pos + len; ++i) {
            if (fromTemplate.at(i) == 0)
                return false;
        }
        return true;
    }
};

} // namespace

// Copies the engine's five limits and its keyword separator, so the builder needs no engine entry.
TRequestLimits TRequestLimits::of(const TEngineEntry &engine)
{
    TRequestLimits l;
    l.TitleLengthLimit = engine.TitleLengthLimit;
    l.KeywordCountLimit = engine.KeywordCountLimit;
    l.KeywordLengthLimit = engine.KeywordLengthLimit;
    l.KeywordSeparator = engine.KeywordSeparator;
    l.DescriptionWordLimit = engine.DescriptionWordLimit;
    l.DescriptionLengthLimit = engine.DescriptionLengthLimit;
    return l;
}

// Unlike the form body encoder, this one leaves '&', '+', '<', '>' and '\' as they are. Example:
// "a=b c/d" gives "a%3Db+c%2Fd". A raw call returns the text unchanged.
QByteArray EncodeValue(const QByteArray &text, bool raw)
{
    if (raw)
        return text;
    QByteArray out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c))
            out.append(ch);
        else if (c == ' ')
            out.append('+');
        else if (c >= 0x21 && c <= 0x7E && c != '/' && c != ':' && c != ';' && c != '=' && c != '?')
            out.append(ch);
        else
            appendPercent(out, c);
    }
    return out;
}

QByteArray ShortenText(const QByteArray &text, int lengthLimit, int blankLimit)
{
    // The length cut comes before the blank count. Example: "one two three" with lengthLimit 9 and
    // blankLimit 1 becomes "one two t", and the second blank then cuts it to "one two".
    QByteArray result = lengthLimit > 0 ? text.left(lengthLimit) : text;
    return cutAtCount(result, blankLimit, ' ');
}

QByteArray ShortenKeywords(const QByteArray &text, int lengthLimit, int commaLimit, char separator)
{
    QByteArray result = lengthLimit > 0 ? text.left(lengthLimit) : text;
    // Example: "a,b,c" with commaLimit 1 gives "a,b", which becomes "a;b" with separator ';' and
    // "a\r\nb" with '^'. A separator of 0 or ',' leaves the commas.
    result = cutAtCount(result, commaLimit, ',');
    if (separator == '^')
        result.replace(',', "\r\n");
    else if (separator != 0 && separator != ',')
        result.replace(',', separator);
    return result;
}

// With 1 to 9 digits: from max(2, 10^(d-1)) to 10^d + 1 (the classic formula
// counts down from 10^d + 1). Any other count: from 2 to 4294967295.
quint32 RandomNumber(int digits)
{
    QRandomGenerator *rng = QRandomGenerator::global();
    // Example with 3 digits: range is 1000 and floor is 100. r from 0 to 999 gives v from 1001
    // down to 2, values below 100 are drawn again, and the result lies between 100 and 1001.
    if (digits >= 1 && digits <= 9) {
        quint32 range = 1;
        for (int i = 0; i < digits; ++i)
            range *= 10;
        const quint32 floor = range / 10;
        quint32 v;
        do {
            const quint32 r = rng->bounded(range);
            v = range - r + 1;
        } while (v < floor);
        return v;
    }
    // bounded() yields 0 to 4294967293, so the result lies between 2 and 4294967295.
    const quint32 r = quint32(rng->bounded(quint64(4294967294ULL)));
    return 4294967295U - r;
}

QByteArray BuildRequest(const QByteArray &templateText, const TProjectURL &urlEntry, const TProjectOptions &project,
                        const TRequestLimits &limits, int categoryNumber, const QByteArray &categoryValue)
{
    // In a template that starts with kPostPrefix, EncodeValue passes every value through
    // unchanged.
    const bool raw = templateText.startsWith(kPostPrefix);

    QByteArray templ = templateText;
    QByteArray country = fieldBytes(project.Land);
    QByteArray language = fieldBytes(project.Sprache);
    // The map directives are removed before the placeholder search, so their lists are never
    // filled. The table indexes come from the project's country and language texts.
    applyMapDirective(templ, QByteArrayLiteral("&<COUNTRYSTR="),
                      CountryLanguage::countryIndex(fieldText(project.Land)), country);
    applyMapDirective(templ, QByteArrayLiteral("&<LANGUAGESTR="),
                      CountryLanguage::languageIndex(fieldText(project.Sprache)), language);
    // Mapping codes write blanks as '_'.
    country.replace('_', ' ');
    language.replace('_', ' ');
    // Trailing blanks and line ends are trimmed after the directives are removed, so a directive
    // at the end leaves no gap.
    trimRight(templ);

    // Every byte of the template starts out marked as template text.
    WorkingText work{templ, QByteArray(templ.size(), '\1')};
    const BuildInput input{urlEntry, project, limits, categoryNumber, categoryValue, country, language};

    for (int i = 0; i < kPlaceholderCount; ++i) {
        const Placeholder &ph = kPlaceholders[i];
        const qsizetype nameLen = qsizetype(qstrlen(ph.name));
        const bool isDirective =
            ph.kind == Kind::RandomNumber || ph.kind == Kind::CurrentDate || ph.kind == Kind::CurrentTime;
        QByteArray value;
        bool haveValue = false;
        qsizetype pos = findLiteral(work.text, ph.name, nameLen, 0);
        while (pos >= 0) {
            // An occurrence inside inserted text is skipped, and the search resumes one byte
            // further on.
            if (ph.kind == Kind::TemplateOnly && !work.isTemplateText(pos, nameLen)) {
                pos = findLiteral(work.text, ph.name, nameLen, pos + 1);
                continue;
            }
            if (isDirective) {
                // The parameter runs to the next '>'; without one it takes the
                // rest of the text and yields nothing.
                const qsizetype paramStart = pos + nameLen;
                const qsizetype close = work.text.indexOf('>', paramStart);
                const qsizetype paramEnd = close < 0 ? work.text.size() : close;
                const QByteArray parameter = work.text.mid(paramStart, paramEnd - paramStart);
                const qsizetype removed = (close < 0 ? paramEnd : close + 1) - pos;
                QByteArray v;
                if (close >= 0 && !parameter.isEmpty())
                    v = EncodeValue(directiveValue(ph.kind, parameter), raw);
                work.replace(pos, removed, v);
                pos = findLiteral(work.text, ph.name, nameLen, pos + v.size());
                continue;
            }
            // The value is computed only when the placeholder occurs, and only once; every later
            // occurrence reuses it.
            if (!haveValue) {
                const QByteArray plain = valueOf(i + 1, input);
                // Unencoded placeholders (<CATEGORYNUM>, <STRING>) go in as they are, even in a
                // template that is not raw.
                value = ph.kind == Kind::Unencoded ? plain : EncodeValue(plain, raw);
                haveValue = true;
            }
            work.replace(pos, nameLen, value);
            // Resuming after the inserted value keeps a value that contains its own placeholder
            // from being expanded again. Placeholders later in the table still see the value,
            // except the TemplateOnly ones.
            pos = findLiteral(work.text, ph.name, nameLen, pos + value.size());
        }
    }
    return work.text;
}

QByteArray BuildRequest(const QString &templateText, const TProjectURL &urlEntry, const TProjectOptions &project,
                        const TRequestLimits &limits, int categoryNumber, const QString &categoryValue)
{
    // Both texts are converted to Cp1252 bytes before the byte version fills the template.
    return BuildRequest(Cp1252::fromUnicode(templateText), urlEntry, project, limits, categoryNumber,
                        Cp1252::fromUnicode(categoryValue));
}
