#pragma once

#include "common/DateTimeUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>

class TIPCClass;

// The proxy values handed to the updater as stored, used or not.
struct TOUProxySettings
{
    QString Server;
    qint32 Port = 8080;
    QString UserName;
    QString Password;
};

// Runs the separate updater "Aktualis" once: it asks over the queues of
// TIPCClass for its parameters (message 256) and reports its result (257).
class TOURegisterHelper
{
public:
    static constexpr const char *kStartQueue = "QX_OnlineUpdate_StartIPC";
    static constexpr const char *kUpdaterName = "Aktualis";
    static constexpr quint32 kParameterRequest = 256;
    static constexpr quint32 kResult = 257;

    TOURegisterHelper();
    ~TOURegisterHelper();
    TOURegisterHelper(const TOURegisterHelper &) = delete;
    TOURegisterHelper &operator=(const TOURegisterHelper &) = delete;

    QString Language = QStringLiteral("Deutsch");
    QString DataFolder; // with its trailing separator
    QString ProgramFolder; // with its trailing separator; "Aktualis" lies here
    QString ProgramFile; // Velmara's own executable
    QString UpdateAddress; // the product's server + "/OU/130/"
    TOUProxySettings Proxy;

    // Results.
    bool RestartRequired = false;
    bool NewData = false;
    TDateTime DataDate = 0;
    bool Finished() const { return m_finished->load(); }

    // Opens the queues, starts the updater and waits (events running) until
    // it ends or the application quits. False, after its error box, when the
    // queues cannot be made or the updater cannot be started.
    bool Run();

    // The private queue name: process id, "Velmara", the time as
    // mmyyyyddhhnnss, repeated until 32 characters are there.
    static QString privateQueueName(qint64 pid, const QDateTime &now);
    QString privateName() const { return m_privateName; }

    // The queues' answers (also for tests).
    QByteArray startAnswer() const;
    QByteArray parameterAnswer() const;
    QByteArray handlePrivate(const QByteArray &message, quint32 answerSize);

private:
    bool openChannel();

    std::unique_ptr<TIPCClass> m_channel;
    QString m_privateName;
    std::shared_ptr<std::atomic<bool>> m_finished;
};
