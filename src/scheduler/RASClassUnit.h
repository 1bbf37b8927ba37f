#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

struct TRASOptions;

// A connection profile's settings as NetworkManager hands them out (a{sa{sv}}).
using TNMSettings = QMap<QString, QVariantMap>;

// Dial-up connections through NetworkManager on the system bus. The entries
// are the ids of the user's profiles of the dial-up kinds (mobile broadband,
// PPPoE, DSL, Bluetooth, VPN, WireGuard); a connection is an active
// connection of NetworkManager, identified by its object path. Without
// NetworkManager nothing is available and every operation fails quietly.
class TRASClass : public QObject
{
    Q_OBJECT

public:
    // The program's own state codes, and the connection states with texts.
    enum : int
    {
        kNoState = -9000,
        kHandleInvalid = -9999,
        kConnected = 8192,
        kDisconnected = 8193,
        kNoTextBase = 20000, // + a NetworkManager state that has no text
    };
    // The error code of a dial that did not come up in time.
    static constexpr int kTimeoutCode = 6;

    explicit TRASClass(QObject *parent = nullptr);
    ~TRASClass() override;

    QStringList EntryNames;
    QString Handle; // active connection path; empty for none
    int LastState = kNoState;
    std::function<void(int state)> OnStatus;

    bool Available() const;
    void RefreshEntries();
    // The profile's user name and stored password. False when the profile is
    // not there or NetworkManager refuses.
    bool GetDialParams(const QString &entry, QString &userName, QString &password, bool &hasPassword);
    // Starts the profile's activation. "UserName"/"Password" of the options,
    // when set, go into a volatile copy, never into the stored profile. A
    // profile that needs credentials is not dialled without both (code 0).
    // On success Handle is the new activation and ownsHandle() is true.
    bool Dial(const QString &entry, const TRASOptions &options, int &errorCode);
    // Ends the connection of Handle.
    bool HangUp();
    // Follows Handle when set, else looks for any active dial-up connection
    // (which is then adopted, not owned).
    bool IsConnected();
    void QueryStatus(int &state, bool &connected);

    // True when Handle is a connection this object activated itself.
    bool ownsHandle() const { return m_owned && !Handle.isEmpty(); }
    // NetworkManager's reason for the last state change of the connection's device.
    int lastReason() const { return m_lastReason; }
    QString lastError() const { return m_lastError; }
    // NetworkManager's global "State" (70 connected); -1 without it.
    int networkState() const;

    static QString stateText(int state);
    // The text code of a device state (40..80 the dialling steps, 100
    // connected, 30/110/120 ended).
    static int stateFromDevice(uint deviceState);
    static bool isDialUpType(const QString &type);

private:
    struct Profile
    {
        QString path;
        TNMSettings settings;
    };
    bool findProfile(const QString &entry, Profile &profile);
    bool needsCredentials(const TNMSettings &settings) const;
    void followHandle(int &state, bool &connected, bool report);
    void report(int state);

    bool m_owned = false;
    int m_lastReason = 0;
    QString m_lastError;
};
