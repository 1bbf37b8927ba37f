#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One entry of a parsed folder listing.
struct FtpEntry
{
    enum class Type { Directory, File, SymbolicLink, Unknown };
    QString name;
    Type type = Type::Unknown;
    qint64 size = -1; // -1 when the listing does not say
};

// An FTP client on one libcurl easy handle, so the operations of one window
// share one logged-in connection. Paths are remote paths: "/a/b" from the
// server's root, "a/b" from the folder the login ends in. Every path segment
// must be an acceptable remote name (no control character, no separator, not
// "." or ".."); listings drop entries whose names are not. No operation
// throws: each returns false and leaves the reason in errorString().
class FtpClient
{
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    void setHost(const QString &host, int port = 21);
    void setUserName(const QString &userName);
    void setPassword(const QString &password);
    void setPassive(bool passive);
    // Seconds to wait for the connection, and for any progress of a transfer or reply.
    void setTimeouts(int connectSeconds, int idleSeconds);
    // Seconds one operation (a download, an upload, a listing) may take in all.
    void setDeadline(int seconds);

    // A download larger than a web page may be is refused, as the HTTP side does.
    static constexpr qsizetype kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kMaxListingBytes = 4 * 1024 * 1024;
    static constexpr int kMaxListingEntries = 20000;
    static constexpr int kDefaultDeadlineSeconds = 300;

    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString userName() const { return m_userName; }
    bool passive() const { return m_passive; }

    // Logs in (a connection already open is reused).
    bool connectToServer();
    // Sends QUIT and closes the connection.
    void disconnectFromServer();
    bool isConnected() const { return m_connected; }
    // The folder the login ends in, as the server reports it ("/" mostly).
    QString loginFolder() const { return m_loginFolder; }

    bool list(const QString &folder, QList<FtpEntry> *entries);
    // True when the folder can be entered.
    bool folderExists(const QString &folder);
    bool download(const QString &path, QByteArray *data);
    // Stores data as the file path, replacing it.
    bool upload(const QString &path, const QByteArray &data);
    bool makeDirectory(const QString &path);
    bool removeDirectory(const QString &path);
    // RNFR/RNTO; whether an existing target is replaced is up to the server.
    bool rename(const QString &from, const QString &to);
    bool removeFile(const QString &path);

    // The reason of the last failure: the server's reply when there was one.
    QString errorString() const { return m_error; }

    static bool isAcceptablePath(const QString &path);
    // A LIST answer in Unix or DOS style; lines that are neither are skipped.
    static QList<FtpEntry> parseListing(const QByteArray &listing);

private:
    struct Request;
    bool perform(Request &request);
    // MKD or RMD on a folder path that has passed the name checks.
    bool folderCommand(const QByteArray &verb, const QString &path);
    // Commands after the login, each with an absolute path of one remote file.
    bool fileCommands(const QList<QPair<QByteArray, QString>> &commands);
    QString urlFor(const QString &path, bool folder) const;
    QString absolutePath(const QString &path) const;

    void *m_curl = nullptr;
    QString m_host;
    int m_port = 21;
    QString m_userName;
    QString m_password;
    bool m_passive = true;
    int m_connectTimeout = 30;
    int m_idleTimeout = 60;
    int m_deadline = kDefaultDeadlineSeconds;
    bool m_connected = false;
    QString m_loginFolder;
    QString m_error;
};
