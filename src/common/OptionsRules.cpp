/*
 * Keeps the checks, fixed choice lists, number ranges and message texts of the option dialogs
 * apart from any window, so a dialog asks here and shows the answer itself. Each list is built
 * once in a function-local static and returned by reference, valid until the program ends. The
 * country list is sorted on its first use with NameOrder, the order of every list the user sees.
 * Number fields go through clampTyped with one of the header's TRange constants. checkNewExtension
 * decides whether a typed extension may join the list, and the text functions give the matching
 * messages.
 */
#include "common/OptionsRules.h"

#include "common/NameOrder.h"

#include <QLocale>

#include <algorithm>

namespace OptionsRules {

ExtensionCheck checkNewExtension(const QStringList &list, const QString &text)
{
    // The length test comes first, so ".", "htm" and an empty text are all Invalid before the list
    // is searched at all.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('.')))
        return ExtensionCheck::Invalid;
    // Both sides are upper-cased before comparing, so ".HTM" typed against a listed ".htm" gives
    // Exists. An empty list gives Ok for any valid text.
    const QString upper = text.toUpper();
    for (const QString &ext : list) {
        if (ext.toUpper() == upper)
            return ExtensionCheck::Exists;
    }
    return ExtensionCheck::Ok;
}

QString invalidExtensionText()
{
    return QStringLiteral("Die Dateierweiterung ist ungültig!");
}

QString existingExtensionText()
{
    return QStringLiteral("Die Dateierweiterung existiert bereits!");
}

const QStringList &backupExtensions()
{
    static const QStringList list = {QStringLiteral(".bak"), QStringLiteral(".old"), QStringLiteral(".sav")};
    return list;
}

const QStringList &salutations()
{
    static const QStringList list = {QStringLiteral("Herr"), QStringLiteral("Frau")};
    return list;
}

const QStringList &optionLanguages()
{
    static const QStringList list = {QStringLiteral("deutsch"), QStringLiteral("englisch"),
                                     QStringLiteral("spanisch"), QStringLiteral("französisch")};
    return list;
}

const QStringList &optionCountries()
{
    // The lambda runs once, on the first call; C++ guarantees that single run even when callers
    // arrive together from several threads.
    static const QStringList list = [] {
        QStringList names = {
            QStringLiteral("Ägypten"), QStringLiteral("Argentinien"), QStringLiteral("Australien"),
            QStringLiteral("Bangladesch"), QStringLiteral("Belgien"), QStringLiteral("Brasilien"),
            QStringLiteral("Bulgarien"), QStringLiteral("Burkina Faso"), QStringLiteral("Chile"),
            QStringLiteral("Dänemark"), QStringLiteral("Deutschland"), QStringLiteral("Dominik. Rep."),
            QStringLiteral("Ecuador"), QStringLiteral("El Salvador"), QStringLiteral("Fiji Inseln"),
            QStringLiteral("Finnland"), QStringLiteral("FL Liechtenstein"), QStringLiteral("Frankreich"),
            QStringLiteral("G.U.S."), QStringLiteral("Gabun"), QStringLiteral("Griechenland"),
            QStringLiteral("Großbritannien"), QStringLiteral("Guatemala"), QStringLiteral("Hong Kong"),
            QStringLiteral("Indien"), QStringLiteral("Indonesien"), QStringLiteral("Iran"),
            QStringLiteral("Irland"), QStringLiteral("Island"), QStringLiteral("Israel"),
            QStringLiteral("Italien"), QStringLiteral("Japan"), QStringLiteral("Jordanien"),
            QStringLiteral("Jugoslawien"), QStringLiteral("Kanada"), QStringLiteral("Kanarische Inseln"),
            QStringLiteral("Kenia"), QStringLiteral("Kolumbien"), QStringLiteral("Kuba"),
            QStringLiteral("Libanon"), QStringLiteral("Liechtenstein"), QStringLiteral("Luxemburg"),
            QStringLiteral("Malawi"), QStringLiteral("Malaysia"), QStringLiteral("Malta"),
            QStringLiteral("Marokko"), QStringLiteral("Mauritius"), QStringLiteral("Mexiko"),
            QStringLiteral("Neuseeland"), QStringLiteral("Niederlande"), QStringLiteral("Nigeria"),
            QStringLiteral("Nord Korea"), QStringLiteral("Norwegen"), QStringLiteral("Österreich"),
            QStringLiteral("Pakistan"), QStringLiteral("Panama"), QStringLiteral("Peru"),
            QStringLiteral("Philippinen"), QStringLiteral("Polen"), QStringLiteral("Portugal"),
            QStringLiteral("Rep. Südafrika"), QStringLiteral("Rumänien"), QStringLiteral("Russland"),
            QStringLiteral("Schweden"), QStringLiteral("Schweiz"), QStringLiteral("Singapur"),
            QStringLiteral("Slowakei"), QStringLiteral("Spanien"), QStringLiteral("Sri Lanka"),
            QStringLiteral("Süd Korea"), QStringLiteral("Syrien"), QStringLiteral("Taiwan"),
            QStringLiteral("Thailand"), QStringLiteral("Tschech. Republik"), QStringLiteral("Türkei"),
            QStringLiteral("Tunesien"), QStringLiteral("Ungarn"), QStringLiteral("Uruguay"),
            QStringLiteral("USA"), QStringLiteral("V.A. Emirate"), QStringLiteral("V.R. China"),
            QStringLiteral("Venezuela"), QStringLiteral("Vietnam"), QStringLiteral("Zypern"),
        };
        // NameOrder files "Ägypten" as "Agypten", ahead of "Argentinien", and ranks punctuation
        // below letters, so "G.U.S." lands before "Gabun". stable_sort keeps the written order of
        // names that compare equal, such as ones that differ only in letter case.
        std::stable_sort(names.begin(), names.end(), NameOrder::lessThan);
        return names;
    }();
    return list;
}

int clampTyped(const QString &digits, TRange range)
{
    bool ok = false;
    // Parsed as a 64-bit number, so "5000000000", too large for int, still compares against the
    // range without overflowing. A leading minus sign parses, and the negative value then clamps
    // to min.
    const qlonglong value = digits.trimmed().toLongLong(&ok);
    if (!ok) {
        // More digits than a number holds lie above every range.
        const QString t = digits.trimmed();
        // Parsing fails for text with letters, for empty text and for digit strings too long for
        // 64 bits; only the last kind counts as above the range. With kTimeoutRange,
        // "99999999999999999999" gives 999, while "12a" and "" give 20.
        const bool allDigits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
        return allDigits ? range.max : range.min;
    }
    if (value < range.min)
        return range.min;
    if (value > range.max)
        return range.max;
    // Reached only for values inside [min, max], so the cast to int cannot lose digits.
    return int(value);
}

int userAgentButton(int setting)
{
    // A stored 7 or -1 gives 1, the middle button; 0 and 2 stay as they are.
    return setting >= 0 && setting <= 2 ? setting : 1;
}

bool effectiveUserProxy(bool checked, const QString &server)
{
    // A ticked box with an empty server counts as no proxy, as loadInternetSettings also decides
    // when it reads the stored settings.
    return checked && !server.isEmpty();
}

QString soundFailedText()
{
    return QStringLiteral("Konnte WAV-Datei nicht wiedergeben!");
}

QString createFolderQuestion()
{
    return QStringLiteral("Der angegebene Ordner existiert nicht oder wurde nicht im korrekten Format eingegeben!"
                          "\r\rSoll Velmara versuchen den Ordner anzulegen?");
}

QString folderNotCreatedText()
{
    return QStringLiteral("Der Ordner konnte nicht angelegt werden!");
}

QString fileMissingText()
{
    return QStringLiteral("Die angegebene Datei existiert nicht!");
}

QString clearReportFolderQuestion()
{
    return QStringLiteral(
        "Möchten Sie den Reportordner jetzt wirklich leeren? Alle bisherigen Reports gehen damit verloren!");
}

QString reportFolderClearedText()
{
    return QStringLiteral("Dateien im Reportordner wurden gelöscht!");
}

} // namespace OptionsRules
