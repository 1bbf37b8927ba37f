#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

typedef void CURL;

// The account of one retrieval. The password stays in this struct and goes
// to curl's password option only: never into a URL, a command log or a trace.
struct TPop3Account
{
    QString host; // a name or address, optionally "pop3://" or "pop3s://" in front
    QString port; // decimal text; anything else, or outside 1..65535, gives the default
    QString user;
    QString password;
    QString caFile; // extra trusted certificates (PEM); empty: the system's
    long timeoutSeconds = 60;
};

// One POP3 session over libcurl. Every command goes over the one connection
// the first command opened: once that is gone (a failure, -ERR, a drop)
// nothing opens another, so a DELE can only reach the session that fetched
// the mail. Port 995 or "pop3s://" speak TLS from the start; otherwise STLS
// is used whenever the server offers it. Certificates are verified.
class TPop3Client
{
public:
    using Trace = std::function<void(const QString &line)>;
    using Sink = std::function<bool(const char *data, size_t size)>;

    static constexpr qsizetype kHeaderLimit = 1 << 20;

    // trace, when set, gets curl's protocol conversation with every secret blanked.
    explicit TPop3Client(const TPop3Account &account, Trace trace = {});
    ~TPop3Client();
    TPop3Client(const TPop3Client &) = delete;
    TPop3Client &operator=(const TPop3Client &) = delete;

    static int portOf(const QString &text, bool secure);
    static bool secureOf(const TPop3Account &account);
    // "pop3[s]://host:port/"; empty for a host that is not a plain name or address.
    static QString baseUrl(const TPop3Account &account);

    // Connects, logs in and lists: the numbers of the messages.
    bool list(QList<int> *numbers);
    // TOP n 0: the header block of message n.
    bool top(int n, QByteArray *header);
    // RETR n into sink; a sink that returns false ends the transfer (sinkFailed()).
    bool retrieve(int n, const Sink &sink);
    bool remove(int n);
    // NOOP: the session still stands. curl takes a connection closed in the
    // middle of a message for its end, so a fetch counts only after this.
    bool noop();
    // QUIT (which commits the deletions) and close.
    void quit();

    QString errorText() const { return m_error; }
    bool connectionLost() const { return m_lost; }
    bool sinkFailed() const { return m_sinkFailed; }
    // The last failure was the server's -ERR: curl then still said QUIT.
    bool serverRefused() const { return m_refused; }

    // For the curl callbacks.
    QString redacted(QString line) const;
    bool mayOpenSocket();
    void traceLine(const QString &line) const;
    bool feed(const char *data, size_t size);

private:
    bool perform(const QString &path, const char *custom, bool noBody, const Sink *sink);

    TPop3Account m_account;
    Trace m_trace;
    CURL *m_curl = nullptr;
    QByteArray m_base;
    QString m_error;
    bool m_opened = false;
    bool m_lost = false;
    bool m_sinkFailed = false;
    bool m_refused = false;
    const Sink *m_sink = nullptr;
    char m_errorBuffer[256] = {};
};
