#pragma once

#include <QString>
#include <QStringList>

// The rules of the program, internet and report option dialogs that need no
// window: the extension list, the number ranges, the proxy and browser choices.
namespace OptionsRules {

// ---- Program options ----

enum class ExtensionCheck {
    Ok,
    Invalid, // does not begin with '.' or is shorter than two characters
    Exists,  // already listed, letter case ignored
};
// The text is taken as typed: neither trimmed nor changed in case.
ExtensionCheck checkNewExtension(const QStringList &list, const QString &text);
QString invalidExtensionText();  // "Die Dateierweiterung ist ungültig!"
QString existingExtensionText(); // "Die Dateierweiterung existiert bereits!"

// The choices of the backup extension and of the form of address.
const QStringList &backupExtensions(); // ".bak", ".old", ".sav"
const QStringList &salutations();      // "Herr", "Frau"
// The languages the program options offer for a site.
const QStringList &optionLanguages();
// The 84 countries of the personal defaults, in alphabetical order.
const QStringList &optionCountries();

// ---- Internet options ----

struct TRange
{
    int min;
    int max;
};
inline constexpr TRange kTimeoutRange{20, 999};
inline constexpr TRange kThreadsRange{5, 30};
inline constexpr TRange kPop3PortRange{0, 9999};
inline constexpr TRange kProxyPortRange{0, 65535};

// A typed whole number brought into its range: below becomes min, above
// becomes max; a text without digits gives min.
int clampTyped(const QString &digits, TRange range);

// The browser button of a stored "UserAgent": 0, 1 or 2; any other value is 1.
int userAgentButton(int setting);
// A proxy is used only with a server to use.
bool effectiveUserProxy(bool checked, const QString &server);

QString soundFailedText(); // "Konnte WAV-Datei nicht wiedergeben!"

// ---- Report settings ----

QString createFolderQuestion();  // the question for a report folder that does not exist
QString folderNotCreatedText();  // "Der Ordner konnte nicht angelegt werden!"
QString fileMissingText();       // "Die angegebene Datei existiert nicht!"
QString clearReportFolderQuestion();
QString reportFolderClearedText();

} // namespace OptionsRules
