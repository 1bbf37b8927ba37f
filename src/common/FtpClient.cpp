/*
 * Runs FTP operations through one lazily created libcurl easy handle, with every operation going
 * through perform. Each public call checks its paths, fills a Request with a URL from urlFor and
 * any sink, source or post-login commands, and perform then sets all options afresh, runs the
 * transfer, resets the handle and turns a failure into m_error. m_connected and m_loginFolder
 * record the session. Changing the host, user or password drops the handle. Commands that need
 * absolute paths log in first, so the login folder is known.
 */
#include "common/FtpClient.h"

#include "common/Cp1252.h"
#include "common/CurlSetup.h"
#include "common/Tools.h"
#include "common/Utf8.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>

namespace {

// m_curl is kept as void*; this turns it back into the curl handle type.
CURL *handle(void *p)
{
    return static_cast<CURL *>(p);
}

// Bounds a download: limit is the most bytes data may hold. tooLarge records that the write
// callback refused a chunk, so perform can report a size message instead of curl's generic write
// error.
struct DownloadSink
{
    QByteArray *data = nullptr;
    qsizetype limit = 0;
    bool tooLarge = false;
};

size_t appendToBuffer(char *data, size_t size, size_t count, void *userdata)
{
    auto *sink = static_cast<DownloadSink *>(userdata);
    const size_t n = size * count;
    // Example: with the 4 MiB limit of 4,194,304 bytes, a buffer holding 4,190,000 bytes and a
    // chunk of 16,384 would reach 4,206,384. The chunk is refused whole, and none of it is
    // appended.
    if (sink->data->size() + qsizetype(n) > sink->limit) {
        sink->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    sink->data->append(data, qsizetype(n));
    return n;
}

// Whole mebibytes, rounded down: 4 * 1024 * 1024 gives "4".
QString megabytes(qsizetype bytes) { return QString::number(bytes / (1024 * 1024)); }

struct UploadSource
{
    const QByteArray *data = nullptr;
    qsizetype pos = 0;
};

// Hands curl the next part of the upload buffer. Once pos reaches the end it returns 0, which
// tells curl the upload is complete.
size_t readFromBuffer(char *buffer, size_t size, size_t count, void *userdata)
{
    auto *src = static_cast<UploadSource *>(userdata);
    const size_t left = size_t(src->data->size() - src->pos);
    const size_t n = qMin(left, size * count);
    std::memcpy(buffer, src->data->constData() + src->pos, n);
    src->pos += qsizetype(n);
    return n;
}

// Keeps the server's last reply line for error messages.
size_t keepReply(char *data, size_t size, size_t count, void *userdata)
{
    QByteArray line(data, qsizetype(size * count));
    line = line.trimmed();
    // Blank lines are skipped and every later line with text overwrites the earlier one, so the
    // last non-empty reply line is kept.
    if (!line.isEmpty())
        *static_cast<QByteArray *>(userdata) = line;
    return size * count;
}

// Server names and replies arrive as raw bytes: valid UTF-8 is read as UTF-8, and anything else
// goes through Cp1252::toUnicode.
QString decodeName(const QByteArray &bytes)
{
    return Utf8::isValid(bytes) ? QString::fromUtf8(bytes)
                                                                      : Cp1252::toUnicode(bytes);
}

} // namespace

// One transfer for perform. The pointers belong to the caller and must stay valid until perform
// returns. Listings lower sinkLimit to kMaxListingBytes.
struct FtpClient::Request
{
    QString url;
    bool noBody = false;
    QByteArray *sink = nullptr;           // download or listing
    qsizetype sinkLimit = FtpClient::kMaxFileBytes;
    bool listing = false;
    const QByteArray *source = nullptr;   // upload
    QList<QByteArray> quote;              // commands sent after the login
};

// libcurl (and with it the TLS library) starts with the first transfer,
// not with every window that may one day make one.
FtpClient::FtpClient() = default;

FtpClient::~FtpClient()
{
    disconnectFromServer();
}

// The stored host is trimmed, but the comparison uses the text as given, so a host that differs
// only by surrounding spaces still disconnects. Any disconnect makes the next operation log in
// with the new settings.
void FtpClient::setHost(const QString &host, int port)
{
    if (host != m_host || port != m_port)
        disconnectFromServer();
    m_host = host.trimmed();
    m_port = port;
}

void FtpClient::setUserName(const QString &userName)
{
    if (userName != m_userName)
        disconnectFromServer();
    m_userName = userName;
}

void FtpClient::setPassword(const QString &password)
{
    if (password != m_password)
        disconnectFromServer();
    m_password = password;
}

void FtpClient::setPassive(bool passive)
{
    m_passive = passive;
}

// Values below one are raised to one, so a zero or negative setting never reaches curl.
void FtpClient::setTimeouts(int connectSeconds, int idleSeconds)
{
    m_connectTimeout = qMax(1, connectSeconds);
    m_idleTimeout = qMax(1, idleSeconds);
}

void FtpClient::setDeadline(int seconds) { m_deadline = qMax(1, seconds); }

// Example: "/pub/docs/" is reduced to "pub/docs", and each of "pub" and "docs" must pass
// Tools::isAcceptableRemoteName. "" and "/" reduce to nothing and are accepted.
bool FtpClient::isAcceptablePath(const QString &path)
{
    QString p = path;
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p.isEmpty())
        return true;
    const QStringList parts = p.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!Tools::isAcceptableRemoteName(part))
            return false;
    }
    return true;
}

QString FtpClient::urlFor(const QString &path, bool folder) const
{
    QString hostPart = m_host;
    if (hostPart.contains(QLatin1Char(':')) && !hostPart.startsWith(QLatin1Char('[')))
        hostPart = QLatin1Char('[') + hostPart + QLatin1Char(']');
    QString url = QStringLiteral("ftp://") + hostPart + QLatin1Char(':') + QString::number(m_port) + QLatin1Char('/');
    QString p = path;
    if (p.startsWith(QLatin1Char('/'))) {
        // "%2F" makes curl start from the server's root instead of the login folder.
        url += QStringLiteral("%2F");
        p.remove(0, 1);
    }
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (!p.isEmpty()) {
        const QStringList parts = p.split(QLatin1Char('/'));
        QStringList encoded;
        for (const QString &part : parts)
            encoded << QString::fromLatin1(QUrl::toPercentEncoding(part));
        if (url.endsWith(QStringLiteral("%2F")))
            url += QLatin1Char('/');
        url += encoded.join(QLatin1Char('/'));
    }
    // A trailing '/' makes curl treat the target as a folder to enter or list, not a file to
    // fetch.
    if (folder && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

// Example: with login folder "/home/u", "x.txt" becomes "/home/u/x.txt". Before any login folder
// is known, the base is "/".
QString FtpClient::absolutePath(const QString &path) const
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    QString base = m_loginFolder.isEmpty() ? QStringLiteral("/") : m_loginFolder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + path;
}

// Runs one Request on the shared handle and returns true on success. The curl library and the
// handle are created on the first call. Every option is set again on each call because the reset
// clears them all.
bool FtpClient::perform(Request &request)
{
    m_error.clear();
    if (m_host.isEmpty()) {
        m_error = QStringLiteral("Kein FTP-Server angegeben.");
        return false;
    }
    if (!m_curl) {
        CurlSetup::globalInit();
        m_curl = curl_easy_init();
    }
    CURL *c = handle(m_curl);
    if (!c) {
        m_error = QStringLiteral("libcurl could not be initialised.");
        return false;
    }
    // A reset keeps the open connection; only the options start anew.
    curl_easy_reset(c);
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    QByteArray lastReply;
    const QByteArray url = request.url.toUtf8();
    // An empty user name logs in as "anonymous".
    const QByteArray user = m_userName.isEmpty() ? QByteArrayLiteral("anonymous") : m_userName.toUtf8();
    const QByteArray password = m_password.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Only the ftp scheme is allowed on this handle.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // The site's server directly: ftp_proxy and friends from the environment never apply.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(m_connectTimeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_idleTimeout));
    // Together with LOW_SPEED_TIME, a transfer that moves less than one byte per second for the
    // idle time is aborted as timed out.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_idleTimeout));
    // A server that trickles its bytes would otherwise keep the transfer alive for ever.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(m_deadline));
    // A null FTPPORT keeps passive mode; "-" selects active mode on the default local address.
    curl_easy_setopt(c, CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    // The data connection goes to the control connection's address, and the address in the
    // server's PASV reply is ignored.
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, keepReply);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &lastReply);

    // Each quote entry is sent in order after the login and before the transfer. The list is freed
    // only after the reset below has detached it.
    curl_slist *quote = nullptr;
    for (const QByteArray &command : request.quote)
        quote = curl_slist_append(quote, command.constData());
    if (quote)
        curl_easy_setopt(c, CURLOPT_QUOTE, quote);

    UploadSource source;
    DownloadSink sink;
    // NOBODY makes the request log in and change folder without moving data. connectToServer,
    // folderExists and the quote commands use it.
    if (request.noBody)
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (request.sink) {
        sink.data = request.sink;
        sink.limit = request.sinkLimit;
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendToBuffer);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        // Refused before the first byte when the server announces the size.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.sinkLimit));
    }
    if (request.source) {
        source.data = request.source;
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readFromBuffer);
        curl_easy_setopt(c, CURLOPT_READDATA, &source);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.source->size()));
    }

    QElapsedTimer clock;
    clock.start();
    const CURLcode rc = curl_easy_perform(c);
    const qint64 elapsedMs = clock.elapsed();
    QString entryPath;
    char *entry = nullptr;
    // The entry path, which is the folder the login ended in, is read only after a success.
    if (rc == CURLE_OK && curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
        entryPath = decodeName(QByteArray(entry));
    // The options point into this frame; the QUIT of a later cleanup must not reach them.
    curl_easy_reset(c);
    if (quote)
        curl_slist_free_all(quote);
    if (rc == CURLE_OK) {
        m_connected = true;
        // Only the first success after connectToServer or a disconnect records the login folder;
        // later calls keep it.
        if (m_loginFolder.isEmpty())
            m_loginFolder = entryPath;
        return true;
    }
    // curl's detailed message from the error buffer is preferred over the generic text for the
    // code.
    const QString curlText = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
    const bool timedOut = rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_FTP_ACCEPT_TIMEOUT;
    // The message is chosen in this order, shown here with the default 300 s deadline. A size
    // overrun wins. A time-out after 300,412 ms reports the deadline, and one after 60,000 ms
    // reports a silent server. Any other failure shows the server's last reply, or curl's text
    // when there was none.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        m_error = request.listing
            ? QStringLiteral("Die Verzeichnisliste ist größer als %1 MB.").arg(megabytes(request.sinkLimit))
            : QStringLiteral("Die Datei ist größer als %1 MB und wird nicht geladen.")
                  .arg(megabytes(request.sinkLimit));
    } else if (timedOut && elapsedMs >= qint64(m_deadline) * 1000) {
        m_error = QStringLiteral("Die FTP-Übertragung dauerte länger als %1 Sekunden und wurde abgebrochen.")
                      .arg(m_deadline);
    } else if (timedOut) {
        // The last reply may be the greeting of a server that then fell silent: it says nothing about this.
        m_error = QStringLiteral("FTP-Server antwortet nicht");
    } else {
        m_error = lastReply.isEmpty() ? curlText : decodeName(lastReply);
    }
    // After a time-out or a transfer cut short the connection's state is unknown.
    if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_LOGIN_DENIED
        || timedOut || rc == CURLE_WEIRD_SERVER_REPLY || sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        m_connected = false;
    return false;
}

// Clears the login folder first so this login records it anew. The request only logs in at the
// login folder's URL.
bool FtpClient::connectToServer()
{
    Request r;
    r.url = urlFor(QString(), true);
    r.noBody = true;
    m_loginFolder.clear();
    return perform(r);
}

// Cleaning up the handle closes its connection. The next operation creates a new handle and logs
// in again.
void FtpClient::disconnectFromServer()
{
    if (m_curl) {
        curl_easy_cleanup(handle(m_curl));
        m_curl = nullptr;
    }
    m_connected = false;
    m_loginFolder.clear();
}

// The raw listing is capped at kMaxListingBytes and the parsed entries at kMaxListingEntries. On
// either overrun, entries is left empty.
bool FtpClient::list(const QString &folder, QList<FtpEntry> *entries)
{
    entries->clear();
    if (!isAcceptablePath(folder)) {
        m_error = QStringLiteral("Ungültiger Pfad: %1").arg(folder);
        return false;
    }
    QByteArray listing;
    Request r;
    r.url = urlFor(folder, true);
    r.sink = &listing;
    r.sinkLimit = kMaxListingBytes;
    r.listing = true;
    if (!perform(r))
        return false;
    *entries = parseListing(listing);
    if (entries->size() > kMaxListingEntries) {
        entries->clear();
        m_error = QStringLiteral("Das Verzeichnis enthält mehr als %1 Einträge.").arg(kMaxListingEntries);
        return false;
    }
    return true;
}

bool FtpClient::folderExists(const QString &folder)
{
    if (!isAcceptablePath(folder)) {
        m_error = QStringLiteral("Ungültiger Pfad: %1").arg(folder);
        return false;
    }
    Request r;
    r.url = urlFor(folder, true);
    r.noBody = true;
    return perform(r);
}

// "" and paths ending in '/' are refused because they name folders. On failure data is cleared, so
// a transfer cut short leaves no partial bytes behind.
bool FtpClient::download(const QString &path, QByteArray *data)
{
    data->clear();
    if (!isAcceptablePath(path) || path.endsWith(QLatin1Char('/')) || path == QLatin1String("")) {
        m_error = QStringLiteral("Ungültiger Pfad: %1").arg(path);
        return false;
    }
    Request r;
    r.url = urlFor(path, false);
    r.sink = data;
    if (!perform(r)) {
        data->clear();
        return false;
    }
    return true;
}

// The upload reads straight from data, which must stay unchanged until the call returns.
bool FtpClient::upload(const QString &path, const QByteArray &data)
{
    if (!isAcceptablePath(path) || path.endsWith(QLatin1Char('/')) || path == QLatin1String("")) {
        m_error = QStringLiteral("Ungültiger Pfad: %1").arg(path);
        return false;
    }
    Request r;
    r.url = urlFor(path, false);
    r.source = &data;
    return perform(r);
}

bool FtpClient::makeDirectory(const QString &path)
{
    return folderCommand("MKD ", path);
}

bool FtpClient::removeDirectory(const QString &path)
{
    return folderCommand("RMD ", path);
}

bool FtpClient::rename(const QString &from, const QString &to)
{
    return fileCommands({ { "RNFR ", from }, { "RNTO ", to } });
}

bool FtpClient::removeFile(const QString &path)
{
    return fileCommands({ { "DELE ", path } });
}

// Every path is checked before anything is sent, so one bad path stops the whole sequence.
// Connecting first makes the login folder known for absolutePath. Example: renaming "a.txt" to
// "b.txt" under login folder "/home/u" sends "RNFR /home/u/a.txt" and then "RNTO /home/u/b.txt",
// both in one request to "/".
bool FtpClient::fileCommands(const QList<QPair<QByteArray, QString>> &commands)
{
    Request r;
    for (const auto &[verb, path] : commands) {
        if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || !isAcceptablePath(path)) {
            m_error = QStringLiteral("Ungültiger Pfad: %1").arg(path);
            return false;
        }
    }
    if (!m_connected && !connectToServer())
        return false;
    for (const auto &[verb, path] : commands)
        r.quote << verb + absolutePath(path).toUtf8();
    r.url = urlFor(QStringLiteral("/"), true);
    r.noBody = true;
    return perform(r);
}

// One trailing '/' is dropped. An empty path or the root itself is refused, so neither ever
// reaches MKD or RMD.
bool FtpClient::folderCommand(const QByteArray &verb, const QString &path)
{
    QString p = path;
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p.isEmpty() || p == QLatin1String("/") || !isAcceptablePath(p)) {
        m_error = QStringLiteral("Ungültiger Pfad: %1").arg(path);
        return false;
    }
    if (!m_connected && !connectToServer())
        return false;
    Request r;
    r.url = urlFor(QStringLiteral("/"), true);
    r.noBody = true;
    r.quote << verb + absolutePath(p).toUtf8();
    return perform(r);
}

// Each line is tried first as a Unix listing and then as a DOS listing. Lines that match neither,
// such as a "total" header, are skipped.
QList<FtpEntry> FtpClient::parseListing(const QByteArray &listing)
{
    // Unix form: a type letter and the rest of the permissions, then two to four fields such as
    // links, owner and group, taken as few as possible. After those come the size, a month name, a
    // day, a time or year and one space. The name runs to the end of the line, so names with
    // spaces survive.
    static const QRegularExpression unixLine(QStringLiteral(
        "^([-dlbcps])\\S*\\s+(?:\\S+\\s+){2,4}?(\\d+)\\s+"
        "(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\s+\\d{1,2}\\s+(?:\\d{1,2}:\\d{2}|\\d{4})\\s(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    // DOS form: a numeric date, a time with an optional AM or PM, then either <DIR> or a size,
    // then the name.
    static const QRegularExpression dosLine(QStringLiteral(
        "^\\d{1,2}-\\d{1,2}-\\d{2,4}\\s+\\d{1,2}:\\d{2}\\s*(?:[AP]M)?\\s+(<DIR>|\\d+)\\s+(.+)$"),
        QRegularExpression::CaseInsensitiveOption);

    QList<FtpEntry> out;
    const QList<QByteArray> lines = listing.split('\n');
    for (QByteArray raw : lines) {
        // Servers may end lines with CRLF; without this the '\r' would end up in the name.
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        const QString line = decodeName(raw);
        FtpEntry e;
        QRegularExpressionMatch m = unixLine.match(line);
        if (m.hasMatch()) {
            const QChar kind = m.captured(1).at(0);
            e.type = kind == QLatin1Char('d') ? FtpEntry::Type::Directory
                : kind == QLatin1Char('-')    ? FtpEntry::Type::File
                : kind == QLatin1Char('l')    ? FtpEntry::Type::SymbolicLink
                                              : FtpEntry::Type::Unknown;
            e.size = m.captured(2).toLongLong();
            e.name = m.captured(3);
            // A link line carries "name -> target"; only the part before the first " -> " is kept.
            if (e.type == FtpEntry::Type::SymbolicLink) {
                const qsizetype arrow = e.name.indexOf(QStringLiteral(" -> "));
                if (arrow >= 0)
                    e.name.truncate(arrow);
            }
        } else if ((m = dosLine.match(line)).hasMatch()) {
            // A DOS folder line has no size, so size stays -1.
            if (m.captured(1).compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0) {
                e.type = FtpEntry::Type::Directory;
            } else {
                e.type = FtpEntry::Type::File;
                e.size = m.captured(1).toLongLong();
            }
            e.name = m.captured(2);
        } else {
            continue;
        }
        // Entries whose names fail the remote-name check are dropped silently.
        if (!Tools::isAcceptableRemoteName(e.name))
            continue;
        out.append(e);
    }
    return out;
}
