// velmara-cli project: a project file as JSON and back.
//
// "project dump FILE.vlp" prints every field of the record under its own
// name: the fixed texts as strings, the reserved byte ranges as hexadecimal
// (trailing zero bytes left out), both passwords in plain form. "project build
// FILE.json OUT.vlp" writes a project file from such a JSON object; fields
// that are left out keep their defaults.

#include "common/BoundedFile.h"
#include "cli/CliCommand.h"

#include "common/Cp1252.h"
#include "projects/ProjectClass.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Turns a project record into the JSON object that "project dump" prints, and reads such an object
// back into a record for "project build". dumpProject walks the record field by field.
// ProjectReader reverses it with one small checker per JSON type; the text, boolean, date and list
// checkers return true and leave their target alone when the key is absent. On any failure a
// checker stores a message prefixed with the field's path, such as "Profiles[1].Engines[0].Name",
// and returns false, so the whole read stops. runBuild fills a cleared record through the reader
// and saves only when every check passed, and the registrar at the end hands runProject to the
// "project" command.
template <std::size_t N>
QByteArray trimmedHex(const char (&bytes)[N])
{
    // Drops trailing zero bytes before hex-encoding, so the bytes 41 00 42 00 00 give "410042" and
    // an all-zero range gives an empty string; zeros inside the range are kept.
    qsizetype n = qsizetype(N);
    while (n > 0 && bytes[n - 1] == 0)
        --n;
    return QByteArray(bytes, n).toHex();
}

// The same trimming for byte arrays whose size is known only at run time, such as the per-engine
// Reserved bytes of a profile.
QByteArray trimmedHex(const QByteArray &bytes)
{
    qsizetype n = bytes.size();
    while (n > 0 && bytes.at(n - 1) == 0)
        --n;
    return bytes.left(n).toHex();
}

// X-macro over the fixed-size text fields: the dump, the reader's list of known keys and the
// reader's field loop all expand it, so a field added here is printed, accepted and read without
// further edits. The reader checks the fields in this order, which decides which error is reported
// first.
#define TEXT_FIELDS(X)                                                                                                 \
    X(ProjectName) X(Comment) X(WebFolder) X(EMail) X(PageTitle) X(ShortDescription) X(Description) X(Keywords)         \
        X(Anrede) X(Firma) X(Vorname) X(Nachname) X(Strasse) X(Ort) X(PLZ) X(Bundesland) X(Land)                        \
            X(VorwahlInternational) X(VorwahlNational) X(Telefonnummer) X(FAXNum) X(UserName) X(Password) X(Sprache)    \
                X(EngineDatabaseDate)

// Builds the JSON form key by key; QJsonObject keeps its keys sorted, so the printed order does
// not follow the order of the inserts.
QJsonObject dumpProject(const TProjectSettings &r)
{
    QJsonObject o;
// fieldText turns each fixed byte field into a string under its own member name, so r.Comment is
// printed as "Comment".
#define DUMP_TEXT(field) o.insert(QStringLiteral(#field), fieldText(r.field));
    TEXT_FIELDS(DUMP_TEXT)
#undef DUMP_TEXT
    o.insert(QStringLiteral("FileName"), r.projectFilePath());
    o.insert(QStringLiteral("SiteType"), int(r.SiteType));
    // The key is shown on its own; Reserved1 shows the rest of its range.
    char reserved1[sizeof r.Reserved1];
    std::memcpy(reserved1, r.Reserved1, sizeof reserved1);
    const QString key = r.indexNowKey();
    // Blanks the key's characters and the byte after them at the start of the copy, so an
    // 8-character key clears bytes 0 to 8; with no key the copy stays as read.
    if (!key.isEmpty())
        std::memset(reserved1, 0, size_t(key.size() + 1));
    o.insert(QStringLiteral("Reserved1"), QString::fromLatin1(trimmedHex(reserved1)));
    o.insert(QStringLiteral("Reserved2"), QString::fromLatin1(trimmedHex(r.Reserved2)));
    o.insert(QStringLiteral("IndexNowKey"), key);
    o.insert(QStringLiteral("FolderLocation"), int(r.FolderLocation));

    QJsonArray urls;
    for (const TProjectURL &u : r.URLs) {
        // Each URL entry becomes an object of its two texts and the StartPageInURL byte as a
        // number.
        urls.append(QJsonObject{{QStringLiteral("URL"), fieldText(u.URL)},
                                {QStringLiteral("StartPageInURL"), int(u.StartPageInURL)},
                                {QStringLiteral("StartPage"), fieldText(u.StartPage)}});
    }
    o.insert(QStringLiteral("URLs"), urls);

    // Account data is printed as the record holds it; the POP3 port is a string here and must be
    // one on build.
    o.insert(QStringLiteral("FTP"), QJsonObject{{QStringLiteral("Server"), r.FTP.Server},
                                                {QStringLiteral("UserName"), r.FTP.UserName},
                                                {QStringLiteral("Password"), r.FTP.Password},
                                                {QStringLiteral("Passive"), r.FTP.Passive}});
    o.insert(QStringLiteral("POP3"), QJsonObject{{QStringLiteral("HostName"), r.POP3.HostName},
                                                 {QStringLiteral("Port"), r.POP3.Port},
                                                 {QStringLiteral("Username"), r.POP3.Username},
                                                 {QStringLiteral("DeleteMails"), r.POP3.DeleteMails}});

    QJsonArray selected;
    for (const TSelectedSearchEngine &e : r.SelectedEngines) {
        selected.append(QJsonObject{{QStringLiteral("Name"), e.Name},
                                    {QStringLiteral("Selected"), e.Selected},
                                    {QStringLiteral("CategoryIndex"), e.CategoryIndex},
                                    {QStringLiteral("LastSubmission"), e.LastSubmission}});
    }
    o.insert(QStringLiteral("SelectedEngines"), selected);

    // Manual engines carry a fixed list of reserved texts; trailing empty texts are left out, so a
    // list whose first two texts are set dumps as a two-element array, and build fills the rest
    // from a fresh entry.
    QJsonArray manual;
    for (const TManualSearchEngineInfo &e : r.ManualEngines) {
        int used = int(e.Reserved.size());
        while (used > 0 && e.Reserved[size_t(used - 1)].isEmpty())
            --used;
        QJsonArray reserved;
        for (int i = 0; i < used; ++i)
            reserved.append(e.Reserved[size_t(i)]);
        manual.append(QJsonObject{{QStringLiteral("Name"), e.Name},
                                  {QStringLiteral("LastSubmission"), e.LastSubmission},
                                  {QStringLiteral("Reserved"), reserved}});
    }
    o.insert(QStringLiteral("ManualEngines"), manual);

    QJsonArray profiles;
    for (const TSEProfile &p : r.Profiles) {
        QJsonArray engines;
        for (const TSEInfo &e : p.Engines) {
            // The Reserved bytes of each profile engine go out as trimmed hex; build pads them
            // back with zeros to kSEInfoReservedBytes.
            engines.append(QJsonObject{{QStringLiteral("Name"), e.Name},
                                       {QStringLiteral("Selected"), e.Selected},
                                       {QStringLiteral("CategoryIndex"), e.CategoryIndex},
                                       {QStringLiteral("Reserved"), QString::fromLatin1(trimmedHex(e.Reserved))}});
        }
        profiles.append(QJsonObject{{QStringLiteral("Name"), p.Name}, {QStringLiteral("Engines"), engines}});
    }
    o.insert(QStringLiteral("Profiles"), profiles);
    return o;
}

// Reads the JSON form into a record; every check names the field it failed on.
class ProjectReader
{
public:
    // Message of the failure that stopped the last read, in the form "path: reason"; empty before
    // any failure.
    QString error() const { return m_error; }

    // Fills r from o in a fixed order and stops at the first failed check; on failure r may
    // already hold the values read before it, so it must not be saved.
    bool read(const QJsonObject &o, TProjectSettings &r)
    {
        // Built once on first use; any other top-level key fails the read.
        static const QStringList known = {
#define KNOWN(field) QStringLiteral(#field),
            TEXT_FIELDS(KNOWN)
#undef KNOWN
            QStringLiteral("FileName"), QStringLiteral("SiteType"), QStringLiteral("Reserved1"),
            QStringLiteral("Reserved2"), QStringLiteral("IndexNowKey"), QStringLiteral("FolderLocation"),
            QStringLiteral("URLs"), QStringLiteral("FTP"), QStringLiteral("POP3"),
            QStringLiteral("SelectedEngines"), QStringLiteral("ManualEngines"), QStringLiteral("Profiles"),
        };
        // An empty prefix gives messages like "Foo: unknown field" for top-level keys.
        if (!onlyKnown(o, known, QString()))
            return false;
// Each text field goes through fixedText, which checks encoding, size and zero characters before
// it writes the field.
#define READ_TEXT(field)                                                                                               \
    if (!fixedText(o, #field, r.field))                                                                                \
        return false;
        TEXT_FIELDS(READ_TEXT)
#undef READ_TEXT
        if (fieldBytes(r.Password).size() > kMaxAccountPasswordBytes)
            return fail(QStringLiteral("Password"),
                        QStringLiteral("longer than %1 bytes").arg(kMaxAccountPasswordBytes));
        // Unlike the text checks, number writes its fallback when a key is absent: SiteType
        // becomes 0 and FolderLocation flLocal, whatever the cleared record held.
        int n = 0;
        if (!number(o, "SiteType", 0, 255, 0, n))
            return false;
        r.SiteType = quint8(n);
        if (!number(o, "FolderLocation", 0, 255, flLocal, n))
            return false;
        r.FolderLocation = quint8(n);
        // A reserved range is replaced only when its key is present; a shorter hex string is
        // padded with zeros, so "ab" over a 4-byte range writes ab 00 00 00.
        if (!hexRange(o, "Reserved1", r.Reserved1) || !hexRange(o, "Reserved2", r.Reserved2))
            return false;
        // The key is read after Reserved1, matching dump, which cuts the key's bytes out of the
        // Reserved1 hex and prints them under IndexNowKey.
        QString key;
        if (!text(o, "IndexNowKey", key))
            return false;
        // An empty or absent key leaves the record's key as it is; any other text must pass
        // setIndexNowKey.
        if (!key.isEmpty() && !r.setIndexNowKey(key))
            return fail(QStringLiteral("IndexNowKey"), QStringLiteral("not 8 to 128 of a-z, A-Z, 0-9 and '-'"));

        // The lists and account objects are read in this order; && stops at the first one that
        // fails, whose message is then in m_error.
        return urls(o, r) && ftp(o, r) && pop3(o, r) && selectedEngines(o, r) && manualEngines(o, r)
            && profiles(o, r);
    }

private:
    // Returns false so each check can end with "return fail(...)"; only the latest message is
    // kept, and reading stops at the first.
    bool fail(const QString &where, const QString &what)
    {
        m_error = QStringLiteral("%1: %2").arg(where, what);
        return false;
    }

    // where is the path prefix for nested objects, so "URLs[2]." gives "URLs[2].Foo: unknown
    // field".
    bool onlyKnown(const QJsonObject &o, const QStringList &known, const QString &where)
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!known.contains(it.key()))
                return fail(where + it.key(), QStringLiteral("unknown field"));
        }
        return true;
    }

    // An absent key is not an error and leaves out unchanged; a present value must be a string
    // that Windows-1252 can encode, since the record's byte fields hold that encoding.
    bool text(const QJsonObject &o, const char *field, QString &out, const QString &where = QString())
    {
        const QJsonValue v = o.value(QLatin1String(field));
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return fail(where + QLatin1String(field), QStringLiteral("must be a string"));
        out = v.toString();
        if (!Cp1252::canEncode(out))
            return fail(where + QLatin1String(field), QStringLiteral("holds characters outside Windows-1252"));
        return true;
    }

    // Names are limited in Windows-1252 bytes, not characters; with the key absent the limit is
    // checked on whatever out already holds.
    bool name(const QJsonObject &o, QString &out, const QString &where)
    {
        if (!text(o, "Name", out, where))
            return false;
        if (Cp1252::fromUnicode(out).size() > kMaxProjectNameBytes)
            return fail(where + QStringLiteral("Name"), QStringLiteral("longer than 299 bytes"));
        return true;
    }

    // A text is accepted when it fits in N-1 bytes, leaving at least one byte of the N-byte array
    // free: a char[51] field takes up to 50 bytes.
    template <std::size_t N>
    bool fixedText(const QJsonObject &o, const char *field, char (&out)[N], const QString &where = QString())
    {
        QString value;
        if (!text(o, field, value, where))
            return false;
        const QByteArray bytes = Cp1252::fromUnicode(value);
        if (bytes.size() > qsizetype(N - 1))
            return fail(where + QLatin1String(field), QStringLiteral("longer than %1 bytes").arg(N - 1));
        if (bytes.contains('\0'))
            return fail(where + QLatin1String(field), QStringLiteral("holds a zero character"));
        setFieldBytes(out, bytes);
        return true;
    }

    // An absent key takes fallback, which must itself lie in [low, high]. JSON numbers arrive as
    // doubles, so 3.0 passes as 3 while 3.5 fails; the message shows the bounds as whole numbers,
    // e.g. "from 0 to 255".
    bool number(const QJsonObject &o, const char *field, double low, double high, int fallback, int &out,
                const QString &where = QString())
    {
        const QJsonValue v = o.value(QLatin1String(field));
        double d = fallback;
        if (!v.isUndefined()) {
            if (!v.isDouble())
                return fail(where + QLatin1String(field), QStringLiteral("must be a number"));
            d = v.toDouble();
        }
        if (d != std::floor(d) || d < low || d > high)
            return fail(where + QLatin1String(field), QStringLiteral("must be a whole number from %1 to %2")
                                                          .arg(qint64(low))
                                                          .arg(qint64(high)));
        // The range check makes this conversion exact, since high never exceeds INT_MAX in the
        // calls here.
        out = int(d);
        return true;
    }

    // A date is stored as the raw number; any finite number is accepted, there is no range.
    bool date(const QJsonObject &o, const char *field, double &out, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(field));
        if (v.isUndefined())
            return true;
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return fail(where + QLatin1String(field), QStringLiteral("must be a number"));
        out = v.toDouble();
        return true;
    }

    // Only JSON true and false count; 0, 1 or "true" fail.
    bool boolean(const QJsonObject &o, const char *field, bool &out, const QString &where = QString())
    {
        const QJsonValue v = o.value(QLatin1String(field));
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return fail(where + QLatin1String(field), QStringLiteral("must be true or false"));
        out = v.toBool();
        return true;
    }

    // Unlike the other checkers, an absent key here yields an empty string and so a run of zeros,
    // which is why callers test for the key first.
    bool hexBytes(const QJsonObject &o, const char *field, qsizetype size, QByteArray &out, const QString &where)
    {
        QString hex;
        if (!text(o, field, hex, where))
            return false;
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        // fromHex skips characters it cannot read, so the result is encoded again and compared:
        // "0g" or "abc" fails, while "AB01" passes as ab 01 because the comparison is lower-cased.
        if (hex.size() % 2 != 0 || bytes.toHex() != hex.toLatin1().toLower())
            return fail(where + QLatin1String(field), QStringLiteral("must be hexadecimal"));
        if (bytes.size() > size)
            return fail(where + QLatin1String(field), QStringLiteral("longer than %1 bytes").arg(size));
        // Pads to exactly size bytes, which hexRange relies on when it copies N bytes.
        out = bytes + QByteArray(size - bytes.size(), '\0');
        return true;
    }

    template <std::size_t N>
    bool hexRange(const QJsonObject &o, const char *field, char (&out)[N])
    {
        QByteArray bytes;
        if (!o.contains(QLatin1String(field)))
            return true;
        if (!hexBytes(o, field, qsizetype(N), bytes, QString()))
            return false;
        std::memcpy(out, bytes.constData(), N);
        return true;
    }

    // An absent key leaves out as it is, an empty list for the local arrays the callers pass.
    bool array(const QJsonObject &o, const char *field, QJsonArray &out, const QString &where = QString())
    {
        const QJsonValue v = o.value(QLatin1String(field));
        if (v.isUndefined())
            return true;
        if (!v.isArray())
            return fail(where + QLatin1String(field), QStringLiteral("must be a list"));
        out = v.toArray();
        return true;
    }

    // where is the full path here, e.g. "URLs[0]." or "FTP".
    bool object(const QJsonValue &v, const QString &where, QJsonObject &out)
    {
        if (!v.isObject())
            return fail(where, QStringLiteral("must be an object"));
        out = v.toObject();
        return true;
    }

    // At most kMaxProjectUrls entries, tested before any entry is read; each entry is appended
    // only after all its checks pass.
    bool urls(const QJsonObject &o, TProjectSettings &r)
    {
        QJsonArray list;
        if (!array(o, "URLs", list))
            return false;
        if (list.size() > kMaxProjectUrls)
            return fail(QStringLiteral("URLs"), QStringLiteral("more than %1 entries").arg(kMaxProjectUrls));
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Path prefix for every message about this entry, e.g. "URLs[3].StartPage: longer than
            // ... bytes".
            const QString where = QStringLiteral("URLs[%1].").arg(i);
            QJsonObject u;
            TProjectURL url;
            int inUrl = 0;
            if (!object(list.at(i), where, u)
                || !onlyKnown(u, {QStringLiteral("URL"), QStringLiteral("StartPageInURL"), QStringLiteral("StartPage")},
                              where)
                || !fixedText(u, "URL", url.URL, where) || !fixedText(u, "StartPage", url.StartPage, where)
                || !number(u, "StartPageInURL", 0, 255, 0, inUrl, where))
                return false;
            // StartPageInURL is 0 when absent; the 0 to 255 check keeps the cast to quint8 exact.
            url.StartPageInURL = quint8(inUrl);
            r.URLs.append(url);
        }
        return true;
    }

    // A missing FTP object keeps the record's values; inside it each absent key keeps its value,
    // so {"Passive": true} changes only Passive.
    bool ftp(const QJsonObject &o, TProjectSettings &r)
    {
        if (!o.contains(QLatin1String("FTP")))
            return true;
        const QString where = QStringLiteral("FTP.");
        QJsonObject f;
        return object(o.value(QLatin1String("FTP")), QStringLiteral("FTP"), f)
            && onlyKnown(f,
                         {QStringLiteral("Server"), QStringLiteral("UserName"), QStringLiteral("Password"),
                          QStringLiteral("Passive")},
                         where)
            && text(f, "Server", r.FTP.Server, where) && text(f, "UserName", r.FTP.UserName, where)
            && text(f, "Password", r.FTP.Password, where) && boolean(f, "Passive", r.FTP.Passive, where);
    }

    // Same pattern as ftp; Port is read as text, so a JSON number 110 fails with "POP3.Port: must
    // be a string".
    bool pop3(const QJsonObject &o, TProjectSettings &r)
    {
        if (!o.contains(QLatin1String("POP3")))
            return true;
        const QString where = QStringLiteral("POP3.");
        QJsonObject p;
        return object(o.value(QLatin1String("POP3")), QStringLiteral("POP3"), p)
            && onlyKnown(p,
                         {QStringLiteral("HostName"), QStringLiteral("Port"), QStringLiteral("Username"),
                          QStringLiteral("DeleteMails")},
                         where)
            && text(p, "HostName", r.POP3.HostName, where) && text(p, "Port", r.POP3.Port, where)
            && text(p, "Username", r.POP3.Username, where) && boolean(p, "DeleteMails", r.POP3.DeleteMails, where);
    }

    // No count limit here; CategoryIndex accepts any int and becomes -1 when absent.
    bool selectedEngines(const QJsonObject &o, TProjectSettings &r)
    {
        QJsonArray list;
        if (!array(o, "SelectedEngines", list))
            return false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("SelectedEngines[%1].").arg(i);
            QJsonObject e;
            TSelectedSearchEngine s;
            int category = -1;
            if (!object(list.at(i), where, e)
                || !onlyKnown(e,
                              {QStringLiteral("Name"), QStringLiteral("Selected"), QStringLiteral("CategoryIndex"),
                               QStringLiteral("LastSubmission")},
                              where)
                || !name(e, s.Name, where) || !boolean(e, "Selected", s.Selected, where)
                || !number(e, "CategoryIndex", INT_MIN, INT_MAX, -1, category, where)
                || !date(e, "LastSubmission", s.LastSubmission, where))
                return false;
            s.CategoryIndex = category;
            r.SelectedEngines.append(s);
        }
        return true;
    }

    // Each entry's Reserved list may hold up to as many texts as the entry's own array; slots
    // beyond those given keep a fresh entry's values.
    bool manualEngines(const QJsonObject &o, TProjectSettings &r)
    {
        QJsonArray list;
        if (!array(o, "ManualEngines", list))
            return false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("ManualEngines[%1].").arg(i);
            QJsonObject e;
            TManualSearchEngineInfo m;
            QJsonArray reserved;
            if (!object(list.at(i), where, e)
                || !onlyKnown(e, {QStringLiteral("Name"), QStringLiteral("LastSubmission"), QStringLiteral("Reserved")},
                              where)
                || !name(e, m.Name, where) || !date(e, "LastSubmission", m.LastSubmission, where)
                || !array(e, "Reserved", reserved, where))
                return false;
            if (reserved.size() > qsizetype(m.Reserved.size()))
                return fail(where + QStringLiteral("Reserved"), QStringLiteral("more than 13 texts"));
            for (qsizetype j = 0; j < reserved.size(); ++j) {
                // Wraps the element in {"Name": value} so name() checks its type, encoding and
                // length; an error reads like "ManualEngines[0].Reserved[2].Name: must be a
                // string".
                const QJsonObject holder{{QStringLiteral("Name"), reserved.at(j)}};
                if (!name(holder, m.Reserved[size_t(j)], where + QStringLiteral("Reserved[%1].").arg(j)))
                    return false;
            }
            r.ManualEngines.append(m);
        }
        return true;
    }

    // Profiles nest a list of engines; both levels prefix their paths, giving e.g.
    // "Profiles[1].Engines[4].CategoryIndex".
    bool profiles(const QJsonObject &o, TProjectSettings &r)
    {
        QJsonArray list;
        if (!array(o, "Profiles", list))
            return false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString where = QStringLiteral("Profiles[%1].").arg(i);
            QJsonObject p;
            TSEProfile profile;
            QJsonArray engines;
            if (!object(list.at(i), where, p)
                || !onlyKnown(p, {QStringLiteral("Name"), QStringLiteral("Engines")}, where)
                || !name(p, profile.Name, where) || !array(p, "Engines", engines, where))
                return false;
            for (qsizetype j = 0; j < engines.size(); ++j) {
                const QString at = where + QStringLiteral("Engines[%1].").arg(j);
                QJsonObject e;
                TSEInfo info;
                int category = -1;
                if (!object(engines.at(j), at, e)
                    || !onlyKnown(e,
                                  {QStringLiteral("Name"), QStringLiteral("Selected"),
                                   QStringLiteral("CategoryIndex"), QStringLiteral("Reserved")},
                                  at)
                    || !name(e, info.Name, at) || !boolean(e, "Selected", info.Selected, at)
                    || !number(e, "CategoryIndex", INT_MIN, INT_MAX, -1, category, at)
                    || (e.contains(QLatin1String("Reserved"))
                        && !hexBytes(e, "Reserved", kSEInfoReservedBytes, info.Reserved, at)))
                    return false;
                info.CategoryIndex = category;
                profile.Engines.append(info);
            }
            r.Profiles.append(profile);
        }
        return true;
    }

    QString m_error;
};

// Expects exactly the file path; a read failure exits with cliBadInput.
int runDump(const QStringList &args)
{
    if (args.size() != 1) {
        cliErr(QStringLiteral("usage: velmara-cli project dump FILE.vlp"));
        return cliBadInput;
    }
    TProjectSettings record;
    record.setProjectFilePath(args.at(0));
    if (!TProject::readProjectFile(record)) {
        cliErr(args.at(0) + QStringLiteral(": ") + TProject::loadFailedText());
        return cliBadInput;
    }
    // Passwords that could not be read are reported but not fatal: the dump still prints, with
    // them empty, and exits cliOk.
    if (record.PasswordsUnreadable)
        cliErr(args.at(0) + QStringLiteral(": the passwords were protected for another user and read as empty"));
    cliOutRaw(QJsonDocument(dumpProject(record)).toJson(QJsonDocument::Indented));
    return cliOk;
}

// Expects FILE.json and OUT.vlp; bad input exits cliBadInput, a failed save cliFailed.
int runBuild(const QStringList &args)
{
    if (args.size() != 2) {
        cliErr(QStringLiteral("usage: velmara-cli project build FILE.json OUT.vlp"));
        return cliBadInput;
    }
    // The source is read through BoundedFile, capped at kJsonSourceLimit.
    const BoundedFile::Result in = BoundedFile::read(args.at(0), BoundedFile::kJsonSourceLimit);
    if (!in.ok()) {
        cliErr(in.error);
        return cliBadInput;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(in.data, &parseError);
    // A well-formed JSON document whose top level is an array or a scalar is refused too.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        cliErr(args.at(0) + QStringLiteral(": not a JSON object: ") + parseError.errorString());
        return cliBadInput;
    }
    TProjectSettings record;
    // Clearing first gives every field its default, so keys missing from the JSON leave those
    // defaults in place except where a checker writes a fallback.
    TProject::clearRecord(record);
    ProjectReader reader;
    if (!reader.read(doc.object(), record)) {
        cliErr(args.at(0) + QStringLiteral(": ") + reader.error());
        return cliBadInput;
    }
    // The output path is set only after reading succeeds and comes from the argument.
    record.setProjectFilePath(args.at(1));
    TProject project;
    if (!project.SaveProject(record)) {
        cliErr(args.at(1) + QStringLiteral(": ") + TProject::saveFailedText());
        return cliFailed;
    }
    return cliOk;
}

// args.value(0) is empty when no subcommand is given, which falls through to the usage text.
int runProject(const QStringList &args)
{
    const QString sub = args.value(0);
    if (sub == QLatin1String("dump"))
        return runDump(args.mid(1));
    if (sub == QLatin1String("build"))
        return runBuild(args.mid(1));
    cliErr(QStringLiteral("usage: velmara-cli project dump FILE.vlp | project build FILE.json OUT.vlp"));
    return cliBadInput;
}

// Its construction hands the command name, usage line and runProject to CliRegistrar.
const CliRegistrar registrar(CliCommand{
    QStringLiteral("project"),
    QStringLiteral("project dump FILE.vlp | project build FILE.json OUT.vlp"),
    runProject,
});

} // namespace
