#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

// One instance per user. The first start holds a lock file in the user's
// runtime folder and listens on a local socket beside it; a second start
// finds the lock taken, asks the first to come to the front and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // key names the lock and the socket ("Velmara32").
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (and now holds the lock).
    bool tryBecomePrimary();
    // From a second instance: asks the first to come to the front.
    bool notifyPrimary(int timeoutMs = 2000);

    // The command a second instance sends.
    static constexpr int kRestoreCommand = 1537;

Q_SIGNALS:
    // The primary received the restore command from a peer of the same user.
    void restoreRequested();

private:
    void onNewConnection();

    QString m_key;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
