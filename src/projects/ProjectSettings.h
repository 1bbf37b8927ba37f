#pragma once

#include "common/Cp1252.h"
#include "common/DateTimeUtils.h"
#include "common/POP3Settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <cstring>

// The record of a project. The fixed text fields hold CP1252 bytes ended by a
// zero byte, so a field of n bytes keeps at most n-1 characters; their layout
// is the project file's (blocks 1, 3 to 7 and 11 copy ranges of it).

inline constexpr int kMaxProjectUrls = 10;
// Names in the engine and profile blocks have room for this many bytes.
inline constexpr int kMaxProjectNameBytes = 299;
// The account password's protected form must fit its 300-byte field.
inline constexpr int kMaxAccountPasswordBytes = 180;

enum TFolderLocation : quint8 {
    flLocal = 1,
    flFtp = 2,
};

enum TSiteType : quint8 {
    stPrivate = 1,
    stCommercial = 2,
};

#pragma pack(push, 1)

struct TProjectURL
{
    char URL[300] = {};
    quint8 StartPageInURL = 0; // 1: URL names the start page itself
    char StartPage[300] = {};
};

// The fixed part of TProjectOptions, byte for byte as the file holds it.
struct TProjectOptionsImage
{
    char ProjectName[300] = {};
    char Comment[300] = {};
    char WebFolder[300] = {};
    char FileName[300] = {};
    char URLsSlot[4] = {}; // where the URL list's pointer once lay; in no block
    char EMail[300] = {};
    char PageTitle[513] = {};
    char ShortDescription[513] = {};
    char Description[513] = {};
    char Keywords[513] = {};
    quint8 SiteType = 0;
    char Anrede[300] = {};
    char Firma[300] = {};
    char Vorname[300] = {};
    char Nachname[300] = {};
    char Strasse[300] = {};
    char Ort[300] = {};
    char PLZ[300] = {};
    char Bundesland[300] = {};
    char Land[300] = {};
    char VorwahlInternational[300] = {};
    char VorwahlNational[300] = {};
    char Telefonnummer[300] = {};
    char FAXNum[300] = {};
    char UserName[300] = {};
    char Password[300] = {};
    char Sprache[300] = {};
    char EngineDatabaseDate[10] = {}; // DDMMYYYY
    char Reserved1[290] = {};         // starts with the IndexNow key, zero-terminated
    char Reserved2[3600] = {};
};

#pragma pack(pop)

static_assert(sizeof(TProjectURL) == 601, "TProjectURL is stored as it is");
static_assert(offsetof(TProjectURL, StartPage) == 301, "TProjectURL layout");
static_assert(offsetof(TProjectOptionsImage, URLsSlot) == 1200, "project image layout");
static_assert(offsetof(TProjectOptionsImage, EMail) == 1204, "project image layout");
static_assert(offsetof(TProjectOptionsImage, SiteType) == 3556, "project image layout");
static_assert(offsetof(TProjectOptionsImage, Anrede) == 3557, "project image layout");
static_assert(offsetof(TProjectOptionsImage, Password) == 7757, "project image layout");
static_assert(offsetof(TProjectOptionsImage, Sprache) == 8057, "project image layout");
static_assert(offsetof(TProjectOptionsImage, EngineDatabaseDate) == 8357, "project image layout");
static_assert(offsetof(TProjectOptionsImage, Reserved1) == 8367, "project image layout");
static_assert(offsetof(TProjectOptionsImage, Reserved2) == 8657, "project image layout");
static_assert(sizeof(TProjectOptionsImage) == 12257, "project image layout");

// Fixed text fields.
template <std::size_t N>
QByteArray fieldBytes(const char (&field)[N])
{
    return QByteArray(field, qsizetype(qstrnlen(field, N)));
}

template <std::size_t N>
QString fieldText(const char (&field)[N])
{
    return Cp1252::toUnicode(field, qsizetype(qstrnlen(field, N)));
}

// Stores bytes cut to N-1 and clears the rest of the field.
template <std::size_t N>
void setFieldBytes(char (&field)[N], const QByteArray &bytes)
{
    const std::size_t n = qMin<std::size_t>(std::size_t(qstrnlen(bytes.constData(), bytes.size())), N - 1);
    std::memcpy(field, bytes.constData(), n);
    std::memset(field + n, 0, N - n);
}

template <std::size_t N>
void setFieldText(char (&field)[N], const QString &text)
{
    setFieldBytes(field, Cp1252::fromUnicode(text));
}

struct TFTPSettings
{
    QString Server;
    QString UserName;
    QString Password; // plain in memory, protected in the file
    bool Passive = false;

    bool operator==(const TFTPSettings &o) const
    {
        return Server == o.Server && UserName == o.UserName && Password == o.Password && Passive == o.Passive;
    }
    bool operator!=(const TFTPSettings &o) const { return !(*this == o); }
};

struct TProjectOptions : TProjectOptionsImage
{
    QList<TProjectURL> URLs;
    TFTPSettings FTP;
    quint8 FolderLocation = flLocal;

    TProjectOptionsImage &image() { return *this; }
    const TProjectOptionsImage &image() const { return *this; }

    // The project file's path. Kept whole here: the FileName field holds only
    // what fits 299 CP1252 bytes and is written for information.
    QString projectFilePath() const;
    void setProjectFilePath(const QString &path);

    // The key this site publishes for IndexNow; empty when it has none.
    QString indexNowKey() const;
    // False (and nothing changed) for a text that is neither empty nor a valid key.
    bool setIndexNowKey(const QString &key);
    static bool isValidIndexNowKey(const QString &key);
    // Where the site publishes the key file when not as /<key>.txt: a path
    // on the site beginning with "/" (kept in Reserved1 behind the key's room);
    // empty when the file lies in the site's root.
    QString indexNowKeyLocation() const;
    bool setIndexNowKeyLocation(const QString &path);
    static bool isValidIndexNowKeyLocation(const QString &path);
    // "an jeden Endpunkt einzeln senden": every selected IndexNow engine gets
    // its own request instead of the first one reaching them all.
    bool indexNowEachEndpoint() const;
    void setIndexNowEachEndpoint(bool each);

    bool isFtpFolder() const { return FolderLocation == flFtp; }

private:
    QString m_filePath;
};

struct TSelectedSearchEngine
{
    QString Name;
    bool Selected = false;
    qint32 CategoryIndex = -1;
    TDateTime LastSubmission = 0;
};
using TSelectedSearchEnginesArray = QList<TSelectedSearchEngine>;

struct TManualSearchEngineInfo
{
    QString Name;
    TDateTime LastSubmission = 0;
    std::array<QString, 13> Reserved;
};
using TManualSearchEngineInfos = QList<TManualSearchEngineInfo>;

inline constexpr int kSEInfoReservedBytes = 52;

struct TSEInfo
{
    QString Name;
    bool Selected = false;
    qint32 CategoryIndex = -1;
    QByteArray Reserved = QByteArray(kSEInfoReservedBytes, '\0');
};
using TSEInfoArray = QList<TSEInfo>;

struct TSEProfile
{
    QString Name;
    TSEInfoArray Engines;
};
using TSEProfileArray = QList<TSEProfile>;

struct TProjectSettings : TProjectOptions
{
    TSelectedSearchEnginesArray SelectedEngines;
    TManualSearchEngineInfos ManualEngines;
    TSEProfileArray Profiles;
    TPOP3Settings POP3;

    // Set by a load that met a protected password it could not open (a file
    // of another user); those passwords read as empty.
    bool PasswordsUnreadable = false;
};
