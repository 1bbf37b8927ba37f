/*
 * Drives NetworkManager over the system bus for dial-up style connections, meaning profiles whose
 * type isDialUpType accepts, listed by id in EntryNames. Dial looks a profile up by id and
 * activates it; when options carry credentials, it activates a volatile copy holding them instead.
 * Handle then holds the active connection's object path, and m_owned marks it as started here.
 * IsConnected and QueryStatus follow that path, or adopt an active dial-up connection, through
 * followHandle. followHandle turns device or connection states into the numbers stateText
 * describes and reports them through OnStatus.
 */
#include "scheduler/RASClassUnit.h"

#include "common/RegistrySettingsUnit.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManagerIface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettingsIface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kConnectionIface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActiveIface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kDeviceIface = QStringLiteral("org.freedesktop.NetworkManager.Device");
constexpr int kCallTimeoutMs = 10000;

// Active connection states of NetworkManager.
enum : uint
{
    // These are the values of NetworkManager's active-connection State property, used when no
    // device state is at hand.
    acActivating = 1,
    acActivated = 2,
    acDeactivating = 3,
    acDeactivated = 4
};

QDBusConnection bus() { return QDBusConnection::systemBus(); }

QDBusMessage call(
    const QString &path, const QString &iface, const QString &method, const QVariantList &args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, iface, method);
    m.setArguments(args);
    // Blocks for the reply; a timeout comes back as an error message, which failed() treats like
    // any other error.
    return bus().call(m, QDBus::Block, kCallTimeoutMs);
}

// Returns true for anything but a method reply; when error is given, it receives the D-Bus error
// name and message.
bool failed(const QDBusMessage &reply, QString *error = nullptr)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return false;
    if (error)
        *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return true;
}

bool dbusProperty(const QString &path, const QString &iface, const QString &name, QVariant &value)
{
    const QDBusMessage reply = call(
        path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), { iface, name });
    if (failed(reply) || reply.arguments().isEmpty())
        return false;
    // Properties.Get returns the value wrapped in a variant, which is unwrapped here.
    value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return true;
}

QList<QDBusObjectPath> paths(const QVariant &v)
{
    // Compound D-Bus values arrive as QDBusArgument and must be demarshalled; a list that is
    // already converted is taken as it is.
    if (v.canConvert<QDBusArgument>())
        return qdbus_cast<QList<QDBusObjectPath>>(v.value<QDBusArgument>());
    return v.value<QList<QDBusObjectPath>>();
}

TNMSettings settingsOf(const QVariant &v)
{
    if (v.canConvert<QDBusArgument>())
        return qdbus_cast<TNMSettings>(v.value<QDBusArgument>());
    return v.value<TNMSettings>();
}

// TNMSettings is read as section, then key, e.g. connection.type; a missing section or key gives
// an empty string.
QString typeOf(const TNMSettings &s)
{
    return s.value(QStringLiteral("connection")).value(QStringLiteral("type")).toString();
}

QString idOf(const TNMSettings &s)
{
    return s.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString();
}

void registerTypes()
{
    // A function-local static is initialised once, so TNMSettings is registered with D-Bus once,
    // however many TRASClass objects are made.
    static const bool done = [] {
        qDBusRegisterMetaType<TNMSettings>();
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

TRASClass::TRASClass(QObject *parent)
    : QObject(parent)
{
    registerTypes();
    RefreshEntries();
}

TRASClass::~TRASClass() = default;

bool TRASClass::Available() const
{
    QDBusConnection b = bus();
    if (!b.isConnected() || !b.interface())
        return false;
    return b.interface()->isServiceRegistered(kService).value();
}

bool TRASClass::isDialUpType(const QString &type)
{
    // Mobile broadband, DSL, Bluetooth and VPN types count as dial-up; a profile of any other type
    // is neither listed nor dialled.
    static const QStringList kinds
        = { QStringLiteral("gsm"), QStringLiteral("cdma"), QStringLiteral("pppoe"), QStringLiteral("adsl"),
              QStringLiteral("bluetooth"), QStringLiteral("vpn"), QStringLiteral("wireguard") };
    return kinds.contains(type);
}

void TRASClass::RefreshEntries()
{
    // The list is emptied first, so a missing service or a failed call leaves it empty.
    EntryNames.clear();
    if (!Available())
        return;
    const QDBusMessage reply = call(kSettingsPath, kSettingsIface, QStringLiteral("ListConnections"));
    if (failed(reply, &m_lastError) || reply.arguments().isEmpty())
        return;
    for (const QDBusObjectPath &p : paths(reply.arguments().constFirst())) {
        const QDBusMessage s = call(p.path(), kConnectionIface, QStringLiteral("GetSettings"));
        // A profile whose settings cannot be read is skipped rather than treated as an error.
        if (failed(s) || s.arguments().isEmpty())
            continue;
        const TNMSettings settings = settingsOf(s.arguments().constFirst());
        // A profile without an id could not be chosen by name, so it is left out.
        if (isDialUpType(typeOf(settings)) && !idOf(settings).isEmpty())
            EntryNames.append(idOf(settings));
    }
}

bool TRASClass::findProfile(const QString &entry, Profile &profile)
{
    if (entry.isEmpty() || !Available())
        return false;
    const QDBusMessage reply = call(kSettingsPath, kSettingsIface, QStringLiteral("ListConnections"));
    if (failed(reply, &m_lastError) || reply.arguments().isEmpty())
        return false;
    for (const QDBusObjectPath &p : paths(reply.arguments().constFirst())) {
        const QDBusMessage s = call(p.path(), kConnectionIface, QStringLiteral("GetSettings"));
        if (failed(s) || s.arguments().isEmpty())
            continue;
        TNMSettings settings = settingsOf(s.arguments().constFirst());
        // The first profile with this id and a dial-up type wins; a duplicate id further on is
        // never reached.
        if (idOf(settings) == entry && isDialUpType(typeOf(settings))) {
            profile.path = p.path();
            profile.settings = std::move(settings);
            return true;
        }
    }
    m_lastError = QStringLiteral("no profile ") + entry;
    return false;
}

bool TRASClass::needsCredentials(const TNMSettings &settings) const
{
    const QString type = typeOf(settings);
    // PPPoE and ADSL always need a login.
    if (type == QLatin1String("pppoe") || type == QLatin1String("adsl"))
        return true;
    // Mobile broadband asks for a login only where the provider gave one.
    return (type == QLatin1String("gsm") || type == QLatin1String("cdma"))
        && !settings.value(type).value(QStringLiteral("username")).toString().isEmpty();
}

bool TRASClass::GetDialParams(const QString &entry, QString &userName, QString &password, bool &hasPassword)
{
    userName.clear();
    password.clear();
    hasPassword = false;
    Profile profile;
    if (!findProfile(entry, profile))
        return false;
    const QString type = typeOf(profile.settings);
    // The user name comes from the type's own section, e.g. settings["pppoe"]["username"]; the
    // password is a secret and has to be fetched with GetSecrets for that section.
    userName = profile.settings.value(type).value(QStringLiteral("username")).toString();
    const QDBusMessage reply = call(profile.path, kConnectionIface, QStringLiteral("GetSecrets"), { type });
    // Missing secrets still return true, with an empty password and hasPassword false; only a
    // missing profile gives false.
    if (!failed(reply, &m_lastError) && !reply.arguments().isEmpty()) {
        password = settingsOf(reply.arguments().constFirst())
                       .value(type)
                       .value(QStringLiteral("password"))
                       .toString();
        hasPassword = !password.isEmpty();
    }
    return true;
}

bool TRASClass::Dial(const QString &entry, const TRASOptions &options, int &errorCode)
{
    // Any earlier handle and reason are dropped first, so a failed dial leaves no handle behind.
    Handle.clear();
    m_owned = false;
    m_lastReason = 0;
    errorCode = 0;
    Profile profile;
    if (!findProfile(entry, profile))
        return false;

    QDBusMessage reply;
    if (needsCredentials(profile.settings)) {
        QString userName;
        QString password;
        bool hasPassword = false;
        // The stored login is the base, and non-empty options override it field by field.
        GetDialParams(entry, userName, password, hasPassword);
        if (!options.UserName.isEmpty())
            userName = options.UserName;
        if (!options.Password.isEmpty()) {
            password = options.Password;
            hasPassword = true;
        }
        // A user name and a password are both needed; this failure leaves errorCode at 0 and puts
        // the text only in m_lastError.
        if (!hasPassword || userName.isEmpty()) {
            m_lastError = QStringLiteral("no user name or password");
            return false;
        }
        // Without overrides, the stored profile is activated as it is, further below.
        if (!options.UserName.isEmpty() || !options.Password.isEmpty()) {
            // The settings' credentials go into a copy that ends with the connection.
            TNMSettings copy = profile.settings;
            const QString type = typeOf(copy);
            // Without the uuid, NetworkManager gives the copy a new one, so it does not clash with
            // the stored profile; turning autoconnect off and persisting as volatile keep the copy
            // from starting again or being saved.
            copy[QStringLiteral("connection")].remove(QStringLiteral("uuid"));
            copy[QStringLiteral("connection")][QStringLiteral("autoconnect")] = false;
            copy[type][QStringLiteral("username")] = userName;
            copy[type][QStringLiteral("password")] = password;
            QVariantMap dialOptions;
            dialOptions.insert(QStringLiteral("persist"), QStringLiteral("volatile"));
            // The two "/" paths let NetworkManager choose the device and the specific object.
            reply = call(kManagerPath, kManagerIface, QStringLiteral("AddAndActivateConnection2"),
                { QVariant::fromValue(copy), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))),
                    QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))), dialOptions });
            if (failed(reply, &m_lastError) || reply.arguments().size() < 2) {
                errorCode = 1;
                return false;
            }
            // AddAndActivateConnection2 returns the new profile's path first and the active
            // connection's path second; Handle takes the second.
            Handle = reply.arguments().at(1).value<QDBusObjectPath>().path();
            m_owned = !Handle.isEmpty();
            return m_owned;
        }
    }
    // Activates the stored profile by its path, with the same automatic device choice.
    reply = call(kManagerPath, kManagerIface, QStringLiteral("ActivateConnection"),
        { QVariant::fromValue(QDBusObjectPath(profile.path)),
            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))),
            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))) });
    if (failed(reply, &m_lastError) || reply.arguments().isEmpty()) {
        errorCode = 1; // NetworkManager's "unknown" reason: it refused
        return false;
    }
    Handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    m_owned = !Handle.isEmpty();
    return m_owned;
}

bool TRASClass::HangUp()
{
    // HangUp also deactivates an adopted connection that was not started here.
    if (Handle.isEmpty())
        return false;
    const QDBusMessage reply = call(kManagerPath, kManagerIface, QStringLiteral("DeactivateConnection"),
        { QVariant::fromValue(QDBusObjectPath(Handle)) });
    // On failure, Handle is kept, so a later HangUp can try again.
    const bool ok = !failed(reply, &m_lastError);
    if (ok) {
        Handle.clear();
        m_owned = false;
    }
    return ok;
}

bool TRASClass::IsConnected()
{
    int state = kNoState;
    // With a handle, QueryStatus follows it; without one, it looks for an active dial-up
    // connection to adopt.
    bool connected = !Handle.isEmpty();
    QueryStatus(state, connected);
    if (!connected) {
        Handle.clear();
        m_owned = false;
    }
    return connected;
}

int TRASClass::stateFromDevice(uint deviceState)
{
    // Maps a device state to the numbers stateText knows, e.g. 60 becomes 5 ("Anmeldung...") and
    // 70 becomes 14 ("Anmeldung erfolgreich."); the states 30, 110 and 120 become kDisconnected.
    switch (deviceState) {
    case 40:
        return 0;
    case 50:
        return 2;
    case 60:
        return 5;
    case 70:
        return 14;
    case 80:
        return 21;
    case 100:
        return kConnected;
    case 30:
    case 110:
    case 120:
        return kDisconnected;
    default:
        // Any other device state is passed on raw, offset by kNoTextBase.
        return kNoTextBase + int(deviceState);
    }
}

void TRASClass::report(int state)
{
    if (OnStatus)
        OnStatus(state);
}

void TRASClass::followHandle(int &state, bool &connected, bool reportAlways)
{
    QVariant acState;
    if (!dbusProperty(Handle, kActiveIface, QStringLiteral("State"), acState)) {
        // The activation has gone: NetworkManager removed it, or never made it.
        connected = false;
        Handle.clear();
        m_owned = false;
        LastState = kNoState;
        state = kHandleInvalid;
        report(kHandleInvalid);
        return;
    }
    QVariant devices;
    // Only the first device of the activation is looked at; a failed read leaves devs empty.
    dbusProperty(Handle, kActiveIface, QStringLiteral("Devices"), devices);
    const QList<QDBusObjectPath> devs = paths(devices);
    if (!devs.isEmpty()) {
        QVariant deviceState;
        if (dbusProperty(devs.constFirst().path(), kDeviceIface, QStringLiteral("State"), deviceState))
            state = stateFromDevice(deviceState.toUInt());
        QVariant reason;
        if (dbusProperty(devs.constFirst().path(), kDeviceIface, QStringLiteral("StateReason"), reason)
            && reason.canConvert<QDBusArgument>()) {
            const QDBusArgument arg = reason.value<QDBusArgument>();
            uint s = 0;
            uint r = 0;
            // StateReason is a (state, reason) structure; only the reason is kept, in
            // m_lastReason.
            arg.beginStructure();
            arg >> s >> r;
            arg.endStructure();
            m_lastReason = int(r);
        }
    }
    // The connection's own state decides when there is no device or the device state could not be
    // read, e.g. acActivating gives 0 ("Öffne Anschluss...").
    if (devs.isEmpty() || state == kNoState) {
        switch (acState.toUInt()) {
        case acActivating:
            state = 0;
            break;
        case acActivated:
            state = kConnected;
            break;
        case acDeactivating:
        case acDeactivated:
            state = kDisconnected;
            break;
        default:
            state = kNoTextBase + int(acState.toUInt());
        }
    }
    // Adopting a connection reports its first state at once; otherwise only a change from
    // LastState is reported.
    if (reportAlways) {
        LastState = state;
        report(state);
    } else if (OnStatus && state != LastState) {
        LastState = state;
        report(state);
    }
    if (state == kConnected) {
        connected = true;
    } else {
        connected = false;
        // Only a finished connection loses its handle; a connection still being set up keeps it
        // for the next query.
        if (state == kDisconnected) {
            Handle.clear();
            m_owned = false;
        }
    }
}

void TRASClass::QueryStatus(int &state, bool &connected)
{
    // connected is an input as well as an output: true follows Handle, while false searches for an
    // active dial-up connection.
    state = kNoState;
    if (connected) {
        if (Handle.isEmpty()) {
            connected = false;
            return;
        }
        followHandle(state, connected, false);
        return;
    }
    if (!Available())
        return;
    QVariant active;
    if (!dbusProperty(kManagerPath, kManagerIface, QStringLiteral("ActiveConnections"), active))
        return;
    // The first active connection of a dial-up type is taken, and any further one is ignored.
    for (const QDBusObjectPath &p : paths(active)) {
        QVariant type;
        if (!dbusProperty(p.path(), kActiveIface, QStringLiteral("Type"), type)
            || !isDialUpType(type.toString()))
            continue;
        // An adopted connection was not dialled here, so m_owned is false; LastState is reset so
        // that its state counts as new.
        Handle = p.path();
        m_owned = false;
        LastState = kNoState;
        followHandle(state, connected, OnStatus != nullptr);
        return;
    }
}

int TRASClass::networkState() const
{
    // -1 stands for no answer; otherwise the result is NetworkManager's overall State as a number.
    if (!Available())
        return -1;
    QVariant state;
    if (!dbusProperty(kManagerPath, kManagerIface, QStringLiteral("State"), state))
        return -1;
    return int(state.toUInt());
}

QString TRASClass::stateText(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Öffne Anschluss...");
    case 1:
        return QStringLiteral("Anschluss geöffnet.");
    case 2:
        return QStringLiteral("Verbinde mit Gerät...");
    case 3:
        return QStringLiteral("Verbindung mit Gerät hergestellt.");
    case 4:
        return QStringLiteral("Alle Geräte angeschlossen.");
    case 5:
        return QStringLiteral("Anmeldung...");
    case 7:
    case 4097:
        return QStringLiteral("Wiederhole Anmeldung...");
    case 14:
        return QStringLiteral("Anmeldung erfolgreich.");
    case 16:
        return QStringLiteral("Warte auf Modemreset...");
    case 17:
        return QStringLiteral("Warte auf Rückruf...");
    case 19:
        return QStringLiteral("Beginne Anmeldung...");
    case 20:
        return QStringLiteral("Rückruf abgeschlossen.");
    case 21:
        return QStringLiteral("Netzwerk Login...");
    case 600:
        return QStringLiteral("Unbekannter Zustand.");
    case 4096:
        return QStringLiteral("Verbindung unterbrochen.");
    case 4099:
        return QStringLiteral("Passwort bereits abgelaufen.");
    case kDisconnected:
        return QStringLiteral("Verbindung beendet.");
    case kHandleInvalid:
        return QStringLiteral("Verbindungshandle wurde aus unbekannten Grund für ungültig erklärt!");
    default:
        return QString();
    }
}
