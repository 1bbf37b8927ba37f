#pragma once

#include "common/LocalSocket.h"

#include <QLockFile>
#include <QObject>

#include <memory>

// One instance per user. The first start holds a lock file in the user's
// runtime folder and listens on a local socket beside it; a second start
// finds the lock taken, asks the first to come to the front (and to open the
// project file it was started with) and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // key names the lock and the socket ("Velmara32").
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (and now holds the lock).
    bool tryBecomePrimary();
    // From a second instance: asks the first to come to the front and, when
    // projectFile is given (an absolute path), to open it.
    bool notifyPrimary(int timeoutMs = 2000, const QString &projectFile = QString());

    // The command a second instance sends.
    static constexpr int kRestoreCommand = 1537;
    // Followed by a blank and the file's path, UTF-8 in base64 (a path may hold a line break).
    static constexpr const char *kOpenCommand = "open";

Q_SIGNALS:
    // The primary received the restore command from a peer of the same user.
    void restoreRequested();
    // The primary was asked by such a peer to open a project file.
    void openRequested(const QString &projectFile);

private:
    void onNewConnection();

    QString m_key;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    LocalServer m_server;
};
