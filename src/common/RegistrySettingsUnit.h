#pragma once

#include "common/DateTimeUtils.h"
#include "common/POP3Settings.h"
#include "common/TheRegIniFile.h"
#include "common/TypeDef.h"

#include <QString>
#include <QVector>

// Program-wide options: the default personal data for new projects
// ("Address\Personals"), the extensions of HTML files ("Options\FileExtensions")
// and the general options ("Options").
struct TProgramSettings
{
    QString Anrede;
    QString Firma;
    QString Vorname;
    QString Nachname;
    QString Strasse;
    QString Ort;
    QString PLZ;
    QString Bundesland;
    QString Land;
    QString Sprache;
    QString VorwahlInternational;
    QString VorwahlNational;
    QString Telefonnummer;
    QString FAXNum;
    QString UserName;
    QString Password; // plain in memory, protected in the store

    TStringArray FileExtensions; // with their leading dots

    TDateTime LastUpdate = 0;
    int ProgramStyle = 0;
    QString MenuFont;
    int BackupType = 0; // 0 none, 1 recycle bin, 2 copy with BackupFileExt
    QString BackupFileExt;
    bool ShowToolbar = false;
    bool ShowFolderList = false;
    bool FirstHelp = false;
    bool FirstAssistentVisible = false;
    QString DataPath;
    bool SchedulerEnabled = false;
    int AutoCatWidth = 0;
    int ManCatWidth = 0;
    bool VelmaraBrowserWarn = false;
    // The online update: the product's server the updater downloads from,
    // and the base64 Ed25519 key that update files must be signed with.
    // Both belong to the installer and are never written by the program.
    QString UpdateServer;
    QString UpdatePublicKey;
};

// Proxy, submission channels, sounds and the mailbox defaults ("Internet
// Settings"). Every submission job works on a copy.
struct TInternetSettings
{
    bool UserProxy = false;
    QString ProxyServer;
    int ProxyPort = 0;
    QString ProxyUserName;
    QString ProxyPassword; // plain in memory, protected in the store
    int Timeout = 0;       // seconds
    int Threads = 0;
    int UserAgent = 0; // 0 the program's own, 1 Internet Explorer, 2 Netscape
    QString SndSuccessful;
    QString SndFailure;
    QString SndAllDone;
    TPOP3Settings POP3;
    // Base address (scheme, host, optional port) of the server that takes error reports.
    QString ErrorReportServer;
};

// The user's parts of submission reports ("Report Settings").
struct TBusinessServiceReportSettings
{
    QString LogoGif;
    QString FirmText;
    bool IsHTML = false;
    QString URL;
    QString ReportDirectory;
};

// Dial-up use of scheduled runs ("Connection").
struct TRASOptions
{
    bool UseDialupNetwork = false;
    QString RASConnection;
    int Redial = 0;
    QString UserName;
    QString Password; // plain in memory, protected in the store
    bool ShutDown = false;
};

// One entry of the recent-projects list.
struct TRecentFileEntry
{
    QString Caption;
    QString FileName;
};

// The program's one settings object. Every group is loaded once, on
// construction; afterwards the records in memory are the reference and each
// save writes its group whole.
class TRegistrySettings
{
public:
    static constexpr const char *kRegistryPath = "Software\\Velmara\\1.0";
    // Where the company link of reports points unless the user sets another.
    static constexpr const char *kDefaultReportUrl = "https://www.velmara.de/";
    // The product's web server, where error reports go unless the user sets another.
    static constexpr const char *kDefaultErrorReportServer = "https://www.velmara.de";
    // Where the updater downloads from unless the installer sets another.
    static constexpr const char *kDefaultUpdateServer = "https://www.velmara.de";
    // The product's update signing key (public half).
    static constexpr const char *kDefaultUpdatePublicKey = "bZdi/+31fKwB3bdjMG+7hBodSRK3qLXzcrQI+NYDTqk=";

    TRegistrySettings();

    TProgramSettings ProgramSettings;
    TInternetSettings InternetSettings;
    TBusinessServiceReportSettings ReportSettings;
    TRASOptions RASOptions;

    // Each save writes its group at once; false when the store could not be
    // written (the values in memory stay as they are).
    bool SaveProgramSettings();
    bool SaveSchedulerEnabled();
    bool SaveInternetSettings();
    bool SaveReportSettings();
    bool SaveRASOptions();

    // The scheduler's entries as their stored texts, "S0" first.
    void LoadSchedulerEntries(TStringArray &list);
    // Replaces every stored entry by the list.
    bool SaveSchedulerEntries(const TStringArray &list);
    // Empties the list and the store.
    void ClearSchedulerEntries(TStringArray &list);

    // The recent-projects list, the most recent entry first.
    QVector<TRecentFileEntry> LoadRecentFiles();
    bool SaveRecentFiles(const QVector<TRecentFileEntry> &entries);

    // "DataPath" with its trailing separator, or empty.
    QString DataPath() const;

    // True when a stored password could not be opened (another user's or a
    // damaged value); it reads as empty.
    bool hasUnreadablePasswords() const { return m_unreadablePasswords; }

    // The default of "ProgramStyle" on this system.
    static int defaultProgramStyle();

private:
    void loadProgramSettings();
    void loadInternetSettings();
    void loadReportSettings();
    void loadRASOptions();

    void target(const QString &area, const QString &section);
    QString readText(const QString &name, const QString &def);
    int readInt(const QString &name, int def);
    bool readBool(const QString &name, bool def);
    QString readPassword(const QString &name, bool runningSumForm);
    void writePassword(const QString &name, const QString &plain);
    // The values of the current key named prefix + index, in index order.
    TStringArray readNumbered(const QString &prefix);

    TTheRegIniFile m_reg;
    bool m_unreadablePasswords = false;
};
