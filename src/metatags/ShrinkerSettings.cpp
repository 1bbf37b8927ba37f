/*
 * Stores the shrinker's code replacement list and window options in an INI file, either the
 * default one or a path the caller gives. Search and replacement texts live in two sections whose
 * values pair up by position. Keys are ignored when reading and rewritten as 0, 1, 2 and so on
 * when saving. Each function opens its own TTheIniFile through openIni, so no state is kept
 * between calls.
 */
#include "metatags/ShrinkerSettings.h"

#include "common/TheIniFile.h"
#include "common/WMsgBox.h"

namespace ShrinkerSettings {

namespace {

const QString kFindSection = QStringLiteral("Find HTML Code");
const QString kReplaceSection = QStringLiteral("Replace HTML Code");
const QString kOptionsSection = QStringLiteral("Options");
const QString kEmpty = QStringLiteral("(leer)");
constexpr int kActionCount = 7;

void openIni(TTheIniFile &ini, const QString &iniPath, const QString &section)
{
    // An empty path selects the default file name with loWinDir; any other path is used as given
    // with loUser.
    if (iniPath.isEmpty()) {
        ini.setIniLocation(loWinDir);
        ini.setIniFileName(defaultIniName());
    } else {
        ini.setIniLocation(loUser);
        ini.setIniFileName(iniPath);
    }
    ini.setSection(section);
    ini.setOpen(true);
}

QStringList readValues(const QString &iniPath, const QString &section)
{
    TTheIniFile ini;
    openIni(ini, iniPath, section);
    TStringArray lines;
    ini.ReadSectionValues(lines, false);
    QStringList values;
    // Everything after the first '=' is the value, which may itself contain '='. A line without
    // '=' is kept whole, and values keep the section's order.
    for (const QString &line : lines)
        values.append(line.mid(line.indexOf(QLatin1Char('=')) + 1));
    return values;
}

// Profile reads drop blanks around a value and one pair of quotes; a value
// that would lose either is written inside quotes so that it reads back as is.
QString storable(const QString &value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const QChar last = value.back();
    const bool blankEdge = first.isSpace() || last.isSpace();
    const bool quoted = value.size() >= 2 && (first == QLatin1Char('"') || first == QLatin1Char('\''))
        && last == first;
    // " a" and "'x'" are stored as "\" a\"" and "\"'x'\"". A lone "\"" is too short to count as
    // quoted and is stored as it is.
    return (blankEdge || quoted) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

bool writeValues(const QString &iniPath, const QString &section, const QStringList &values)
{
    TTheIniFile ini;
    openIni(ini, iniPath, section);
    if (!ini.Open())
        return false;
    // Old keys are erased first, so a shorter list leaves no stale entries. Writing stops at the
    // first error.
    ini.EraseSection();
    for (int i = 0; i < values.size(); ++i) {
        ini.WriteString(QString::number(i), storable(values.at(i)));
        if (ini.ErrorCode() != 0)
            return false;
    }
    return true;
}

} // namespace

QString defaultIniName()
{
    return QStringLiteral("DizeraR.ini");
}

namespace {

void readSections(const QString &iniPath, QStringList *search, QStringList *replace)
{
    *search = readValues(iniPath, kFindSection);
    *replace = readValues(iniPath, kReplaceSection);
    for (QString &r : *replace) {
        // saveCodeReplacementList stores an empty replacement as this marker, and it is turned
        // back into an empty string here.
        if (r == kEmpty)
            r.clear();
    }
}

} // namespace

bool readCodeReplacementList(const QString &iniPath, TCodeReplacementList *list, QString *error)
{
    QStringList search;
    QStringList replace;
    readSections(iniPath, &search, &replace);
    // The list is emptied before the check, so on a mismatch the caller gets an empty list along
    // with the error.
    list->clear();
    if (search.size() != replace.size()) {
        *error = QStringLiteral(
            "%1: %2 Einträge im Abschnitt [%3], aber %4 im Abschnitt [%5]; die Liste wird nicht "
            "verwendet.")
                     .arg(iniPath.isEmpty() ? defaultIniName() : iniPath)
                     .arg(search.size())
                     .arg(kFindSection)
                     .arg(replace.size())
                     .arg(kReplaceSection);
        return false;
    }
    for (int i = 0; i < search.size(); ++i)
        list->append({ search.at(i), replace.at(i) });
    return true;
}

TCodeReplacementList loadCodeReplacementList(const QString &iniPath)
{
    QStringList search;
    QStringList replace;
    readSections(iniPath, &search, &replace);
    const bool adjust = search.size() != replace.size();
    if (adjust) {
        WMsgBox(QStringLiteral("Die Anzahl Einträge in der Liste, des zu suchenden HTML Codes unterscheidet sich "
                               "von der Liste, des zu ersetzenden HTML Codes. Listenlängen werden angepasst!"));
        // The shorter list is filled from the same positions of the longer one. Search a, b, c
        // with replace x gives replace x, b, c, so each added pair replaces a code with itself.
        while (search.size() < replace.size())
            search.append(replace.at(search.size()));
        while (replace.size() < search.size())
            replace.append(search.at(replace.size()));
    }
    TCodeReplacementList list;
    for (int i = 0; i < search.size(); ++i)
        list.append({search.at(i), replace.at(i)});
    // Only a repaired list is written back; a file whose sections match is left untouched.
    if (adjust)
        saveCodeReplacementList(list, iniPath);
    return list;
}

bool saveCodeReplacementList(const TCodeReplacementList &list, const QString &iniPath)
{
    QStringList search;
    QStringList replace;
    for (const TCodeReplacement &entry : list) {
        search.append(entry.search);
        replace.append(entry.replacement.isEmpty() ? kEmpty : entry.replacement);
    }
    const bool searchOk = writeValues(iniPath, kFindSection, search);
    // Both sections are written even when the first one fails.
    const bool replaceOk = writeValues(iniPath, kReplaceSection, replace);
    return searchOk && replaceOk;
}

TShrinkerOptions loadOptions(const QString &iniPath)
{
    TTheIniFile ini;
    openIni(ini, iniPath, kOptionsSection);
    TShrinkerOptions options;
    options.CreateBak = ini.ReadBool(QStringLiteral("CreateBak"), false);
    options.IgnoreMetaTags = ini.ReadBool(QStringLiteral("IgnoreMetaTags"), false);
    const int index = ini.ReadInteger(QStringLiteral("OptCB.ItemIndex"), 0);
    // A stored index outside 0..6 falls back to action 0.
    options.OptCBItemIndex = (index >= 0 && index < kActionCount) ? index : 0;
    options.LastFolder = ini.ReadString(QStringLiteral("LastFolder"), QString());
    return options;
}

void saveOptions(const TShrinkerOptions &options, const QString &iniPath)
{
    TTheIniFile ini;
    openIni(ini, iniPath, kOptionsSection);
    ini.WriteBool(QStringLiteral("CreateBak"), options.CreateBak);
    ini.WriteBool(QStringLiteral("IgnoreMetaTags"), options.IgnoreMetaTags);
    ini.WriteInteger(QStringLiteral("OptCB.ItemIndex"), options.OptCBItemIndex);
    // An empty folder is not written, so the LastFolder already in the file stays.
    if (!options.LastFolder.isEmpty())
        ini.WriteString(QStringLiteral("LastFolder"), options.LastFolder);
}

} // namespace ShrinkerSettings
