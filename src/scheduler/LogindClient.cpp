/*
 * Talks to logind over the system bus, using blocking calls limited to ten seconds each. The
 * constructor subscribes to PrepareForSleep and re-emits it as prepareForSleep. inhibitSleep keeps
 * the returned file descriptor in m_inhibitor; the block lasts as long as that descriptor is held,
 * so releaseSleepInhibitor and the destructor end it.
 */
#include "scheduler/LogindClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kCallTimeoutMs = 10000;
} // namespace

TLogindClient::TLogindClient(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus nothing is subscribed, and m_subscribed stays false.
    if (bus.isConnected())
        m_subscribed = bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
}

TLogindClient::~TLogindClient() { releaseSleepInhibitor(); }

bool TLogindClient::available() const
{
    QDBusConnection bus = QDBusConnection::systemBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

bool TLogindClient::powerOff(QString *error)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("PowerOff"));
    m << false; // not interactive: no password prompt on an unattended machine
    const QDBusMessage reply = QDBusConnection::systemBus().call(m, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (error)
        *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return false;
}

bool TLogindClient::inhibitSleep(const QString &why)
{
    // A second call while a block is held takes no new one.
    if (m_inhibitor.isValid())
        return true;
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    // Inhibit's arguments are, in order: what, who, why and mode.
    m << QStringLiteral("sleep") << QStringLiteral("Velmara") << why << QStringLiteral("block");
    const QDBusMessage reply = QDBusConnection::systemBus().call(m, QDBus::Block, kCallTimeoutMs);
    // A refused call or an empty reply leaves m_inhibitor invalid.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    m_inhibitor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    return m_inhibitor.isValid();
}

void TLogindClient::releaseSleepInhibitor()
{
    // Closing our copy of the descriptor ends the block.
    m_inhibitor = QDBusUnixFileDescriptor();
}

void TLogindClient::onPrepareForSleep(bool start) { Q_EMIT prepareForSleep(start); }
