/*
 * Runs a POP3 session through one libcurl easy handle, which the first command creates and every
 * later command reuses. Each public command picks a path or a custom request and goes through
 * perform, which sets the URL, installs a sink for the returned bytes and records the error text.
 * The free callbacks get the client as their user pointer. writeData hands data to feed,
 * openSocket lets only one socket be opened, and debugData passes lines to the trace. Once a
 * command fails, m_lost blocks every later command; quit, or the destructor, closes the handle.
 */
#include "services/Pop3Client.h"

#include "common/CurlSetup.h"

#include <QUrl>

#include <curl/curl.h>

namespace {

// Returning fewer bytes than curl passed makes curl abort the transfer, so a sink's refusal
// becomes a write error: 0 instead of n.
size_t writeData(char *data, size_t size, size_t count, void *p)
{
    const size_t n = size * count;
    return static_cast<TPop3Client *>(p)->feed(data, n) ? n : 0;
}

// Every socket curl opens is requested here. The first request is allowed; any later one is
// refused, and the session is marked lost instead of reconnecting.
curl_socket_t openSocket(void *p, curlsocktype, curl_sockaddr *address)
{
    if (!static_cast<TPop3Client *>(p)->mayOpenSocket())
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

// Only curl's info text, received lines and sent lines reach the trace, each with a marker. Sent
// lines first lose their secrets in redacted.
int debugData(CURL *, curl_infotype type, char *data, size_t size, void *p)
{
    const auto *client = static_cast<TPop3Client *>(p);
    const char *prefix = nullptr;
    switch (type) {
    case CURLINFO_TEXT:
        prefix = "* ";
        break;
    case CURLINFO_HEADER_IN:
        prefix = "< ";
        break;
    case CURLINFO_HEADER_OUT:
        prefix = "> ";
        break;
    default:
        return 0; // message bodies and TLS records stay out of the trace
    }
    const QString text = QString::fromUtf8(data, qsizetype(size));
    // One debug chunk may hold several lines. Empty ones are skipped and a trailing carriage
    // return is cut, so "+OK\r\n" is traced as "< +OK".
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString l = line;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (type == CURLINFO_HEADER_OUT)
            l = client->redacted(l);
        client->traceLine(QLatin1String(prefix) + l);
    }
    return 0;
}

// The sent verbs that carry no secret and stay readable in the trace; redacted masks any other
// verb as a SASL answer.
const QStringList &plainCommands()
{
    static const QStringList commands { QStringLiteral("CAPA"), QStringLiteral("STLS"),
        QStringLiteral("USER"), QStringLiteral("STAT"), QStringLiteral("LIST"), QStringLiteral("UIDL"),
        QStringLiteral("RETR"), QStringLiteral("TOP"), QStringLiteral("DELE"), QStringLiteral("NOOP"),
        QStringLiteral("RSET"), QStringLiteral("QUIT") };
    return commands;
}

} // namespace

TPop3Client::TPop3Client(const TPop3Account &account, Trace trace)
    : m_account(account)
    , m_trace(std::move(trace))
{
    CurlSetup::globalInit();
    // The base URL is computed once. An empty one makes every command fail in perform with the
    // invalid-name text.
    m_base = baseUrl(account).toUtf8();
}

TPop3Client::~TPop3Client() { quit(); }

bool TPop3Client::secureOf(const TPop3Account &account)
{
    // The port text is read with the non-secure default here, so an unusable text gives 110 and
    // only an explicit 995 or the pop3s prefix selects TLS.
    return account.host.trimmed().startsWith(QLatin1String("pop3s://"), Qt::CaseInsensitive)
        || portOf(account.port, false) == 995;
}

int TPop3Client::portOf(const QString &text, bool secure)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Text that is no number or is out of range gives the default: "abc" gives 995 when secure and
    // 110 otherwise.
    if (!ok || port < 1 || port > 65535)
        return secure ? 995 : 110;
    return port;
}

QString TPop3Client::baseUrl(const TPop3Account &account)
{
    QString host = account.host.trimmed();
    // The prefix is stripped case-insensitively; the scheme of the result comes from secureOf, not
    // from the prefix alone.
    const bool explicitTls = host.startsWith(QLatin1String("pop3s://"), Qt::CaseInsensitive);
    if (explicitTls)
        host = host.mid(8);
    else if (host.startsWith(QLatin1String("pop3://"), Qt::CaseInsensitive))
        host = host.mid(7);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // Brackets around an IPv6 address are removed because QUrl::setHost takes the bare address and
    // adds them again when encoding.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // Only a host: a path, a user part or a port in the name would change what curl does.
    for (const QChar c : host)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char('?')
            || c == QLatin1Char('#') || c == QLatin1Char('\\') || c == QLatin1Char('%'))
            return QString();
    QUrl url;
    url.setScheme(secureOf(account) ? QStringLiteral("pop3s") : QStringLiteral("pop3"));
    url.setHost(host, QUrl::StrictMode);
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty())
        return QString();
    url.setPort(portOf(account.port, secureOf(account)));
    url.setPath(QStringLiteral("/"));
    return QString::fromLatin1(url.toEncoded());
}

QString TPop3Client::redacted(QString line) const
{
    // The verb is the uppercased first word, so "pass x" is caught too. AUTH and APOP keep only
    // their second word and mask the rest.
    const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
    if (verb == QLatin1String("PASS"))
        line = QStringLiteral("PASS ****");
    else if (verb == QLatin1String("AUTH"))
        line = QStringLiteral("AUTH ") + line.section(QLatin1Char(' '), 1, 1) + QStringLiteral(" ****");
    else if (verb == QLatin1String("APOP"))
        line = QStringLiteral("APOP ") + line.section(QLatin1Char(' '), 1, 1) + QStringLiteral(" ****");
    else if (!plainCommands().contains(verb))
        line = QStringLiteral("****"); // a SASL answer
    return line;
}

void TPop3Client::traceLine(const QString &line) const
{
    if (!m_trace)
        return;
    QString l = line;
    // A server may echo anything back: the password never leaves this object.
    if (!m_account.password.isEmpty()) {
        l.replace(m_account.password, QStringLiteral("****"));
        l.replace(QString::fromLatin1(m_account.password.toUtf8().toBase64()), QStringLiteral("****"));
    }
    m_trace(l);
}

bool TPop3Client::mayOpenSocket()
{
    // A second socket request means curl lost the first connection. Refusing it keeps commands
    // from reaching a different session.
    if (m_opened) {
        m_lost = true;
        return false;
    }
    m_opened = true;
    return true;
}

bool TPop3Client::feed(const char *data, size_t size)
{
    // Without a sink, as for DELE and NOOP, data is accepted and dropped. A sink that returns
    // false sets sinkFailed and stops curl.
    if (m_sink && !(*m_sink)(data, size)) {
        m_sinkFailed = true;
        return false;
    }
    return true;
}

bool TPop3Client::perform(const QString &path, const char *custom, bool noBody, const Sink *sink)
{
    // Per-command state is reset so the accessors describe this command only; m_lost is kept.
    m_sinkFailed = false;
    m_refused = false;
    m_error.clear();
    if (m_base.isEmpty()) {
        m_error = QStringLiteral("Ungültiger Servername.");
        return false;
    }
    if (m_lost) {
        m_error = QStringLiteral("Die Verbindung zum Server besteht nicht mehr.");
        return false;
    }
    if (!m_curl) {
        m_curl = curl_easy_init();
        if (!m_curl) {
            m_error = QStringLiteral("Kein Speicher.");
            return false;
        }
        CURL *h = m_curl;
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
        // CURLUSESSL_TRY uses STLS when the server offers it and goes on without TLS when it does
        // not.
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_account.caFile.isEmpty())
            curl_easy_setopt(h, CURLOPT_CAINFO, m_account.caFile.toLocal8Bit().constData());
        curl_easy_setopt(h, CURLOPT_USERNAME, m_account.user.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_account.password.toUtf8().constData());
        // Mail goes straight to its server, never through a proxy of the environment.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
        // One cached connection at most, matching the single-socket rule in mayOpenSocket.
        curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
        // A long mail may take long; only silence ends it.
        CurlSetup::setTimeouts(h, m_account.timeoutSeconds, CurlSetup::SlowTransfer::EndedByCaller);
        // Less than 1 byte per second over the whole timeout ends the transfer: with 60 seconds, a
        // minute of silence.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_account.timeoutSeconds);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeData);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorBuffer);
        // The debug callback is installed only when there is a trace, so nothing is formatted or
        // redacted otherwise.
        if (m_trace) {
            curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &debugData);
            curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
            curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        }
    }
    // The path follows the base, which ends in "/": an empty path lists or runs the custom
    // command, and "3" addresses message 3.
    const QByteArray url = m_base + path.toUtf8();
    curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
    // nullptr clears an earlier custom request, so a RETR after DELE is not sent as DELE.
    curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, custom);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, noBody ? 1L : 0L);
    // The sink pointer is valid only during curl_easy_perform and is cleared right after it.
    m_sink = sink;
    // Cleared so that an empty buffer after a failure means curl wrote nothing and its generic
    // code text is used.
    m_errorBuffer[0] = 0;
    const CURLcode result = curl_easy_perform(m_curl);
    m_sink = nullptr;
    if (result == CURLE_OK)
        return true;
    // curl closes the connection after any failed command, -ERR included.
    m_lost = true;
    // CURLE_WEIRD_SERVER_REPLY is the result treated here as the server's -ERR.
    m_refused = result == CURLE_WEIRD_SERVER_REPLY;
    m_error = QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(result));
    if (!m_account.password.isEmpty())
        m_error.replace(m_account.password, QStringLiteral("****"));
    return false;
}

bool TPop3Client::list(QList<int> *numbers)
{
    QByteArray listing;
    const Sink sink = [&listing](const char *data, size_t size) {
        // A listing over 64 MiB is refused mid-transfer, which fails the command.
        if (listing.size() + qsizetype(size) > (64 << 20))
            return false;
        listing.append(data, qsizetype(size));
        return true;
    };
    if (!perform(QString(), nullptr, false, &sink))
        return false;
    numbers->clear();
    // Each line starts with a message number: "2 4711" gives 2. Lines without a positive number
    // are skipped.
    for (const QByteArray &line : listing.split('\n')) {
        bool ok = false;
        const int n = line.trimmed().split(' ').value(0).toInt(&ok);
        if (ok && n > 0)
            numbers->append(n);
    }
    return true;
}

bool TPop3Client::top(int n, QByteArray *header)
{
    header->clear();
    const Sink sink = [header](const char *data, size_t size) {
        if (header->size() + qsizetype(size) > kHeaderLimit)
            return false;
        header->append(data, qsizetype(size));
        return true;
    };
    // TOP with 0 body lines returns only the header block, capped at kHeaderLimit (1 MiB).
    const QByteArray command = "TOP " + QByteArray::number(n) + " 0";
    return perform(QString(), command.constData(), false, &sink);
}

bool TPop3Client::retrieve(int n, const Sink &sink)
{
    return perform(QString::number(n), nullptr, false, &sink);
}

bool TPop3Client::remove(int n) { return perform(QString::number(n), "DELE", true, nullptr); }

bool TPop3Client::noop() { return perform(QString(), "NOOP", true, nullptr); }

void TPop3Client::quit()
{
    // After quit, a new command builds a new handle, but mayOpenSocket refuses its socket since
    // m_opened stays true.
    if (m_curl) {
        // Closing the cached connection sends QUIT.
        curl_easy_cleanup(m_curl);
        m_curl = nullptr;
    }
}
