// Dial-up, power-off and the sleep inhibitor against NetworkManager and
// logind played by python3-dbusmock on a private bus that this program
// starts. The machine's own services are never reached.

#include "DBusMockBus.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include "common/SettingsLocation.h"
#include "projects/ProjectClass.h"
#include "scheduler/LogindClient.h"
#include "scheduler/RASClassUnit.h"
#include "scheduler/SchedulerClassUnit.h"
#include "scheduler/SchedulerRules.h"
#include "common/RegistrySettingsUnit.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kNM = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNMPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kEth = QStringLiteral("/org/freedesktop/NetworkManager/Devices/eth0");

// Shared by every test in the process. BusEnvironment::SetUp creates it and TearDown deletes it,
// so helpers that use it work only between those two calls.
DBusMockBus *g_bus = nullptr;
// Handle that startMock returned for the NetworkManager mock, kept so the last test can stop
// exactly that mock. It stays -1 in a child process, which attaches to a bus instead of starting
// mocks.
int g_nmMock = -1;

class BusEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_bus = new DBusMockBus;
        // In the child process started by SigtermDuringARunHangsUpOurConnectionFirst,
        // VELMARA_CHILD_BUS carries the parent's bus address. The child attaches to that bus and
        // its already running mocks, so the parent can read the calls the child made. TNMSettings
        // is registered in both branches because addProfile and the tests marshal it.
        const QString parentBus = qEnvironmentVariable("VELMARA_CHILD_BUS");
        if (!parentBus.isEmpty()) {
            ASSERT_TRUE(g_bus->attach(parentBus)) << "the parent's bus is not there";
            g_bus->verify();
            qDBusRegisterMetaType<TNMSettings>();
            return;
        }
        // Only the parent starts dbus-daemon and the two mocks. A failed ASSERT returns from SetUp
        // at once, so the later mocks are then not started.
        ASSERT_TRUE(g_bus->start()) << "dbus-daemon did not start";
        g_bus->verify();
        qDBusRegisterMetaType<TNMSettings>();
        g_nmMock = g_bus->startMock(QStringLiteral("networkmanager"), kNM);
        ASSERT_GE(g_nmMock, 0) << "the NetworkManager mock did not start";
        ASSERT_GE(g_bus->startMock(QStringLiteral("logind"), kLogin), 0) << "the logind mock did not start";
    }
    void TearDown() override
    {
        delete g_bus;
        g_bus = nullptr;
    }
};

// Registration happens during static initialisation, before main runs the tests. gtest takes
// ownership of the environment object; the returned pointer itself is never used.
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

QDBusMessage busCall(const QString &service, const QString &path, const QString &iface, const QString &method,
    const QVariantList &args = {})
{
    // Sends one blocking call through QDBusConnection::systemBus(), after g_bus->verify(). A reply
    // that is not a normal return is recorded as a non-fatal failure naming the method and the
    // error text. The reply is returned either way, so callers can still look at it.
    g_bus->verify();
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, iface, method);
    m.setArguments(args);
    const QDBusMessage reply = QDBusConnection::systemBus().call(m);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}

void addMethod(const QString &service, const QString &path, const QString &iface, const QString &name,
    const QString &in, const QString &out, const QString &code)
{
    // Goes through the mock interface: in and out are D-Bus signatures, and code is a Python body
    // run on each call, with the call's arguments in args and the reply taken from ret.
    busCall(service, path, kMock, QStringLiteral("AddMethod"), { iface, name, in, out, code });
}

// The argument lists of the logged calls of a method.
QList<QVariantList> calls(const QString &service, const QString &path, const QString &method)
{
    // GetMethodCalls answers with an array of (timestamp, argument list) structs in logged order;
    // the timestamps are read and dropped. A reply without arguments, as after a failed call,
    // gives an empty list. For example, one ActivateConnection call gives one list of three object
    // paths.
    const QDBusMessage reply = busCall(service, path, kMock, QStringLiteral("GetMethodCalls"), { method });
    QList<QVariantList> out;
    if (reply.arguments().isEmpty())
        return out;
    const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
    // The array is walked by hand because each element is a struct of a uint64 and a variant list,
    // which has no ready-made qdbus_cast target here.
    arg.beginArray();
    while (!arg.atEnd()) {
        quint64 time = 0;
        QVariantList args;
        arg.beginStructure();
        arg >> time >> args;
        arg.endStructure();
        out.append(args);
    }
    arg.endArray();
    return out;
}

QString addProfile(const QString &id, const QString &type, const QVariantMap &typeSettings = {})
{
    TNMSettings s;
    s[QStringLiteral("connection")] = { { QStringLiteral("id"), id }, { QStringLiteral("type"), type } };
    // Only non-empty type settings make a group, so "Kabel" and "Firmen-VPN" get a connection
    // group alone.
    if (!typeSettings.isEmpty())
        s[type] = typeSettings;
    const QDBusMessage reply
        = busCall(kNM, kSettingsPath, QStringLiteral("org.freedesktop.NetworkManager.Settings"),
            QStringLiteral("AddConnection"), { QVariant::fromValue(s) });
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

void setSecrets(const QString &profilePath, const QString &python)
{
    // The template answers GetSecrets in a shape of its own; NetworkManager's is a{sa{sv}}.
    addMethod(kNM, profilePath, QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
        QStringLiteral("GetSecrets"), QStringLiteral("s"), QStringLiteral("a{sa{sv}}"),
        QStringLiteral("ret = ") + python);
}

void clearCalls()
{
    // Only the log of each root object is emptied. Calls logged on profile objects, such as
    // Update, are not cleared here.
    busCall(kNM, kNMPath, kMock, QStringLiteral("ClearCalls"));
    busCall(kLogin, kLoginPath, kMock, QStringLiteral("ClearCalls"));
}

void setNetworkState(uint state)
{
    // Sets the global State of the NetworkManager mock. The tests use 70 where a run may go ahead
    // and 20 where a run after a wake-up must wait.
    busCall(kNM, kNMPath, kMock, QStringLiteral("SetGlobalConnectionState"), { state });
}

// The stock activation: the connection comes up at once.
const QString kActivateAtOnce
    = QStringLiteral("ret = self.activate_connection(self, args[0], args[1], args[2])");

void setActivation(const QString &code)
{
    // Replaces ActivateConnection, which takes connection, device and specific object and returns
    // the active connection's path. SetUp restores kActivateAtOnce before each test, so a
    // replacement made by one test does not carry over into the next.
    addMethod(kNM, kNMPath, kNM, QStringLiteral("ActivateConnection"), QStringLiteral("ooo"),
        QStringLiteral("o"), code);
}

// Stands in for the project runner. It counts its calls and records whether the scheduler's logind
// client held the sleep inhibitor during the run. It then either fails with the project-load text
// or writes the report file that the PowerOff mock checks for.
class FakeHost : public TSchedulerHost
{
public:
    bool failOpen = false;
    QString reportFile;
    int ran = 0;
    bool inhibitedDuringRun = false;
    // makeScheduler sets this to the scheduler's own client. While it is null, inhibitedDuringRun
    // stays false.
    TLogindClient *logind = nullptr;
    bool runProject(const TSchedulerEntry &, QString &why) override
    {
        ++ran;
        inhibitedDuringRun = logind && logind->holdsSleepInhibitor();
        if (failOpen) {
            why = TProject::loadFailedText();
            return false;
        }
        // Writing the report here lets the PowerOff mock, which writes 'report' only if this file
        // exists, show that the power-off came after the run.
        TestSupport::writeAll(reportFile, "report");
        return true;
    }
};

class DialUpTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite, so the device and the five profiles stay on the mock across
    // tests. ListsTheDialUpProfilesAndTheirCredentials expects them in the order added here, with
    // "Kabel" left out.
    static void SetUpTestSuite()
    {
        ASSERT_NE(g_bus, nullptr);
        g_bus->verify();
        // The device's path is kEth, which the stuck activation and TearDown's
        // RemoveActiveConnection refer to.
        busCall(kNM, kNMPath, kMock, QStringLiteral("AddEthernetDevice"),
            { QStringLiteral("eth0"), QStringLiteral("eth0"), 30 });
        dsl = addProfile(QStringLiteral("DSL-Anschluss"), QStringLiteral("pppoe"),
            { { QStringLiteral("username"), QStringLiteral("kunde@provider") } });
        // "DSL-Anschluss" gets a stored password from GetSecrets. "Ohne Kennwort" gets an empty
        // pppoe group, which CredentialsGoIntoAVolatileCopyOnly relies on.
        setSecrets(dsl, QStringLiteral("{'pppoe': {'password': 'geheim'}}"));
        mobile = addProfile(QStringLiteral("Mobilfunk"), QStringLiteral("gsm"),
            { { QStringLiteral("apn"), QStringLiteral("web") } });
        addProfile(QStringLiteral("Kabel"), QStringLiteral("802-3-ethernet"));
        noPassword = addProfile(QStringLiteral("Ohne Kennwort"), QStringLiteral("pppoe"),
            { { QStringLiteral("username"), QStringLiteral("nur-name") } });
        setSecrets(noPassword, QStringLiteral("{'pppoe': {}}"));
        addProfile(QStringLiteral("Firmen-VPN"), QStringLiteral("vpn"));
    }

    void SetUp() override
    {
        g_bus->verify();
        ASSERT_TRUE(m_dir.isValid());
        // Removing the Scheduler group stops entries stored by an earlier test from becoming due
        // again in this one.
        SettingsLocation::open().remove(QStringLiteral("Scheduler"));
        setActivation(kActivateAtOnce);
        // The PowerOff mock writes a file "poweroff" that holds "report" if the report existed at
        // the moment of the call and "none" otherwise. It is reinstalled for each test because
        // m_dir is new each time, and because ARefusedPowerOffIsLoggedAndNotRetried replaces it
        // with one that raises.
        addMethod(kLogin, kLoginPath, QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PowerOff"), QStringLiteral("b"), QString(),
            QStringLiteral("open('%1', 'w').write('report' if os.path.exists('%2') else 'none')")
                .arg(m_dir.filePath(QStringLiteral("poweroff")), report()));
        setNetworkState(70);
        // Clearing the logs last keeps calls logged by earlier tests out of this test's counts.
        clearCalls();
        // Options start from their defaults, then turn on dial-up over "DSL-Anschluss" with
        // shut-down. Single tests switch parts off themselves.
        m_settings.RASOptions = TRASOptions();
        m_settings.RASOptions.UseDialupNetwork = true;
        m_settings.RASOptions.RASConnection = QStringLiteral("DSL-Anschluss");
        m_settings.RASOptions.ShutDown = true;
        m_host.reportFile = report();
    }

    void TearDown() override
    {
        // No activation of a test may outlive it.
        if (!QDBusConnection::systemBus().interface()->isServiceRegistered(kNM).value())
            return;
        // Reached only while the NetworkManager mock is still registered; the last test stops it.
        // ActiveConnections arrives as a variant that wraps an array of object paths, so it is
        // unwrapped in two steps. Each path is then removed from eth0.
        const QDBusMessage reply = busCall(kNM, kNMPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"), { kNM, QStringLiteral("ActiveConnections") });
        const QDBusArgument arg
            = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
        for (const QDBusObjectPath &p : qdbus_cast<QList<QDBusObjectPath>>(arg))
            busCall(kNM, kNMPath, kMock, QStringLiteral("RemoveActiveConnection"), { kEth, p.path() });
    }

    QString report() const { return m_dir.filePath(QStringLiteral("report.htm")); }

    void scheduleOneDueEntry()
    {
        const QString project = m_dir.filePath(QStringLiteral("a.vlp"));
        TestSupport::writeAll(project, "x");
        TSchedulerStore store(m_settings);
        ASSERT_TRUE(store.save({ SchedulerRules::makeEntry(project, 46000, true, true) }));
    }

    std::unique_ptr<TSchedulerClass> makeScheduler()
    {
        auto s = std::make_unique<TSchedulerClass>(m_settings, m_host);
        s->clock = [] { return 46001.0; };
        s->dialTimeoutMs = 3000;
        m_host.logind = s->Logind;
        return s;
    }

    // Profile paths are set once in SetUpTestSuite and shared by all tests.
    static QString dsl;
    static QString mobile;
    static QString noPassword;
    // A new directory for each test, holding the project, the report and the poweroff file.
    QTemporaryDir m_dir;
    TRegistrySettings m_settings;
    FakeHost m_host;
};

QString DialUpTest::dsl;
QString DialUpTest::mobile;
QString DialUpTest::noPassword;

TEST_F(DialUpTest, ListsTheDialUpProfilesAndTheirCredentials)
{
    TRASClass ras;
    ASSERT_TRUE(ras.Available());
    // Profiles of types pppoe, gsm and vpn are listed, in the order they were added; the ethernet
    // profile "Kabel" is not.
    EXPECT_EQ(ras.EntryNames,
        (QStringList { QStringLiteral("DSL-Anschluss"), QStringLiteral("Mobilfunk"),
            QStringLiteral("Ohne Kennwort"), QStringLiteral("Firmen-VPN") }));
    QString user;
    QString password;
    bool hasPassword = false;
    // The user comes from the profile's type group and the password from GetSecrets. hasPassword
    // follows whether the secrets held a password, so "Ohne Kennwort" gives a user name with an
    // empty password.
    ASSERT_TRUE(ras.GetDialParams(QStringLiteral("DSL-Anschluss"), user, password, hasPassword));
    EXPECT_EQ(user, QStringLiteral("kunde@provider"));
    EXPECT_EQ(password, QStringLiteral("geheim"));
    EXPECT_TRUE(hasPassword);
    ASSERT_TRUE(ras.GetDialParams(QStringLiteral("Ohne Kennwort"), user, password, hasPassword));
    EXPECT_EQ(user, QStringLiteral("nur-name"));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_FALSE(hasPassword);
    EXPECT_FALSE(ras.GetDialParams(QStringLiteral("Kabel"), user, password, hasPassword))
        << "not a dial-up profile";
}

TEST_F(DialUpTest, CredentialsGoIntoAVolatileCopyOnly)
{
    // The copy comes up at once on the mock; the stored profile stays as it is.
    addMethod(kNM, kNMPath, kNM, QStringLiteral("AddAndActivateConnection2"),
        QStringLiteral("a{sa{sv}}ooa{sv}"), QStringLiteral("ooa{sv}"),
        QStringLiteral(
            "ret = (dbus.ObjectPath('%1'), dbus.ObjectPath(self.AddActiveConnection([], '%1', '/', "
            "'Copy', 2)), dbus.Dictionary({}, signature='sv'))")
            .arg(noPassword));
    TRASClass ras;
    TRASOptions options;
    int code = -1;
    // Without a stored password or one in the options, Dial refuses and sets code to 0.
    EXPECT_FALSE(ras.Dial(QStringLiteral("Ohne Kennwort"), options, code)) << "no password: not dialled";
    EXPECT_EQ(code, 0);

    // A password given in the options fills in the one missing from the profile's secrets.
    options.Password = QStringLiteral("aus-den-Einstellungen");
    ASSERT_TRUE(ras.Dial(QStringLiteral("Ohne Kennwort"), options, code));
    EXPECT_TRUE(ras.ownsHandle());
    EXPECT_TRUE(ras.IsConnected());

    // By the in signature a{sa{sv}}ooa{sv}, argument 0 is the settings copy and argument 3 holds
    // the options. The copy takes the user name from the profile and the password from the
    // options, and has no uuid. The options ask for a volatile connection, and neither
    // ActivateConnection nor the profile's Update is called.
    const QList<QVariantList> added = calls(kNM, kNMPath, QStringLiteral("AddAndActivateConnection2"));
    ASSERT_EQ(added.size(), 1);
    const TNMSettings copy = qdbus_cast<TNMSettings>(added.at(0).at(0).value<QDBusArgument>());
    EXPECT_EQ(copy.value(QStringLiteral("pppoe")).value(QStringLiteral("username")).toString(),
        QStringLiteral("nur-name"));
    EXPECT_EQ(copy.value(QStringLiteral("pppoe")).value(QStringLiteral("password")).toString(),
        QStringLiteral("aus-den-Einstellungen"));
    EXPECT_FALSE(copy.value(QStringLiteral("connection")).contains(QStringLiteral("uuid")));
    const QVariantMap dialOptions = qdbus_cast<QVariantMap>(added.at(0).at(3).value<QDBusArgument>());
    EXPECT_EQ(dialOptions.value(QStringLiteral("persist")).toString(), QStringLiteral("volatile"));
    EXPECT_TRUE(calls(kNM, kNMPath, QStringLiteral("ActivateConnection")).isEmpty());
    EXPECT_TRUE(calls(kNM, noPassword, QStringLiteral("Update")).isEmpty())
        << "the stored profile was changed";

    // A profile without a login (mobile broadband with an APN only) dials without credentials.
    ASSERT_TRUE(ras.Dial(QStringLiteral("Mobilfunk"), TRASOptions(), code));
    // Only this dial went through ActivateConnection; the earlier one used
    // AddAndActivateConnection2. So the count is 1.
    EXPECT_EQ(calls(kNM, kNMPath, QStringLiteral("ActivateConnection")).size(), 1);
}

TEST_F(DialUpTest, AStuckActivationIsHungUpAfterTheWait)
{
    // Activating on the ethernet device, stuck at "needs authentication".
    setActivation(QStringLiteral(
        "ret = dbus.ObjectPath(self.AddActiveConnection(['%1'], args[0], '/', 'Stuck', 1))\n"
        "get_object('%1').Set('org.freedesktop.NetworkManager.Device', 'State', dbus.UInt32(60))\n"
        "get_object('%1').Set('org.freedesktop.NetworkManager.Device', 'StateReason', "
        "(dbus.UInt32(60), dbus.UInt32(7)))")
                      .arg(kEth));
    // The active connection never leaves the state it was created in. dialAndWait therefore gives
    // up after its 2500 ms and returns kTimeoutCode, having hung up exactly once.
    auto scheduler = makeScheduler();
    QList<int> states;
    // Collects each status the RAS object reports while it waits. The first one must read as
    // "Anmeldung...".
    scheduler->RAS->OnStatus = [&states](int s) { states << s; };
    int code = 0;
    EXPECT_FALSE(scheduler->dialAndWait(2500, code));
    EXPECT_EQ(code, TRASClass::kTimeoutCode);
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(TRASClass::stateText(states.first()), QStringLiteral("Anmeldung..."));
    const QList<QVariantList> hangUps = calls(kNM, kNMPath, QStringLiteral("DeactivateConnection"));
    ASSERT_EQ(hangUps.size(), 1);
    // The path ends in "/Stuck" because it is built from the name passed to AddActiveConnection
    // above.
    EXPECT_TRUE(hangUps.at(0).at(0).value<QDBusObjectPath>().path().endsWith(QLatin1String("/Stuck")));
}

TEST_F(DialUpTest, ARefusedActivationFailsTheEntryWithoutHangUpOrPowerOff)
{
    setActivation(QStringLiteral("raise dbus.exceptions.DBusException('no modem', "
                                 "name='org.freedesktop.NetworkManager.UnknownDevice')"));
    scheduleOneDueEntry();
    auto scheduler = makeScheduler();
    // Tick still reports Ran even though the dial was refused. The project is not opened, the
    // outcome is not ok and the stored entry stays Running. Nothing came up, so there is no
    // hang-up and no power-off.
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
    EXPECT_EQ(m_host.ran, 0) << "the project was opened without a connection";
    ASSERT_EQ(scheduler->lastOutcomes().size(), 1);
    EXPECT_FALSE(scheduler->lastOutcomes().at(0).ok);
    EXPECT_TRUE(TSchedulerStore(m_settings).load().at(0).Running);
    EXPECT_EQ(calls(kNM, kNMPath, QStringLiteral("ActivateConnection")).size(), 1);
    EXPECT_TRUE(calls(kNM, kNMPath, QStringLiteral("DeactivateConnection")).isEmpty());
    EXPECT_TRUE(calls(kLogin, kLoginPath, QStringLiteral("PowerOff")).isEmpty());
}

TEST_F(DialUpTest, ALineAlreadyUpIsNeitherDialledNorHungUp)
{
    // The line for the dsl profile is up before the scheduler starts. Tick runs the project
    // without dialling and WeDialed stays false. So there is no hang-up and no power-off either,
    // since both here follow only the scheduler's own dial.
    busCall(kNM, kNMPath, kMock, QStringLiteral("AddActiveConnection"),
        { QStringList(), dsl, QStringLiteral("/"), QStringLiteral("Schon"), 2u });
    // Cleared after AddActiveConnection, so the counts below hold only the scheduler's calls.
    clearCalls();
    scheduleOneDueEntry();
    auto scheduler = makeScheduler();
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
    EXPECT_EQ(m_host.ran, 1);
    EXPECT_FALSE(scheduler->WeDialed);
    EXPECT_TRUE(calls(kNM, kNMPath, QStringLiteral("ActivateConnection")).isEmpty());
    EXPECT_TRUE(calls(kNM, kNMPath, QStringLiteral("DeactivateConnection")).isEmpty());
    EXPECT_TRUE(calls(kLogin, kLoginPath, QStringLiteral("PowerOff")).isEmpty())
        << "not our connection: no power-off";
}

TEST_F(DialUpTest, HangsUpAfterAFailedOpenAndPowersOffOnceAfterTheReport)
{
    scheduleOneDueEntry();
    m_host.failOpen = true;
    auto scheduler = makeScheduler();
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
    const QList<QVariantList> activations = calls(kNM, kNMPath, QStringLiteral("ActivateConnection"));
    ASSERT_EQ(activations.size(), 1);
    EXPECT_EQ(activations.at(0).at(0).value<QDBusObjectPath>().path(), dsl);
    EXPECT_EQ(calls(kNM, kNMPath, QStringLiteral("DeactivateConnection")).size(), 1);
    const QList<QVariantList> powerOffs = calls(kLogin, kLoginPath, QStringLiteral("PowerOff"));
    ASSERT_EQ(powerOffs.size(), 1);
    // logind's PowerOff takes a single boolean, whether to ask interactively. The scheduler passes
    // false.
    EXPECT_EQ(powerOffs.at(0).at(0).toBool(), false) << "PowerOff must not be interactive";

    // With a good run: one power-off, after the report was written.
    clearCalls();
    scheduleOneDueEntry();
    m_host.failOpen = false;
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
    EXPECT_EQ(calls(kLogin, kLoginPath, QStringLiteral("PowerOff")).size(), 1);
    EXPECT_EQ(TestSupport::readAll(m_dir.filePath(QStringLiteral("poweroff"))), QByteArray("report"));
    EXPECT_TRUE(TSchedulerStore(m_settings).load().at(0).Done);
    EXPECT_EQ(calls(kNM, kNMPath, QStringLiteral("DeactivateConnection")).size(), 1);

    // Without "ShutDown", or with a direct line: never.
    for (bool dialUp : { true, false }) {
        clearCalls();
        scheduleOneDueEntry();
        // With dialUp true, ShutDown is off. With dialUp false, ShutDown is on but the line is
        // direct. In both cases no PowerOff call is logged.
        m_settings.RASOptions.ShutDown = !dialUp;
        m_settings.RASOptions.UseDialupNetwork = dialUp;
        EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
        EXPECT_TRUE(calls(kLogin, kLoginPath, QStringLiteral("PowerOff")).isEmpty()) << dialUp;
    }
}

TEST_F(DialUpTest, ARefusedPowerOffIsLoggedAndNotRetried)
{
    // PowerOff now raises AccessDenied. The scheduler calls it once within the Tick and writes
    // "power-off-refused" to its log.
    addMethod(kLogin, kLoginPath, QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PowerOff"), QStringLiteral("b"), QString(),
        QStringLiteral("raise dbus.exceptions.DBusException('not allowed', "
                       "name='org.freedesktop.DBus.Error.AccessDenied')"));
    scheduleOneDueEntry();
    auto scheduler = makeScheduler();
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
    EXPECT_EQ(calls(kLogin, kLoginPath, QStringLiteral("PowerOff")).size(), 1);
    EXPECT_TRUE(TestSupport::readAll(SchedulerLog::path()).contains("power-off-refused"));
}

TEST_F(DialUpTest, ARunHoldsASleepInhibitor)
{
    // A direct line, so no dial or hang-up takes part and only the inhibitor is in play.
    m_settings.RASOptions.UseDialupNetwork = false;
    scheduleOneDueEntry();
    auto scheduler = makeScheduler();
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
    EXPECT_TRUE(m_host.inhibitedDuringRun);
    EXPECT_FALSE(scheduler->Logind->holdsSleepInhibitor());
    // logind's Inhibit takes what, who, why and mode. Arguments 0 and 3 show a sleep lock in
    // blocking mode.
    const QList<QVariantList> inhibits = calls(kLogin, kLoginPath, QStringLiteral("Inhibit"));
    ASSERT_EQ(inhibits.size(), 1);
    EXPECT_EQ(inhibits.at(0).at(0).toString(), QStringLiteral("sleep"));
    EXPECT_EQ(inhibits.at(0).at(3).toString(), QStringLiteral("block"));
    // logind drops the inhibitor when our descriptor is closed.
    QEventLoop settle;
    // A short event loop gives the bus time to handle the closed descriptor before ListInhibitors
    // is asked.
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    const QDBusMessage list = busCall(kLogin, kLoginPath, QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("ListInhibitors"));
    // An array that is at its end right away has no entries, meaning no inhibitor is left.
    const QDBusArgument inhibitors = list.arguments().value(0).value<QDBusArgument>();
    inhibitors.beginArray();
    EXPECT_TRUE(inhibitors.atEnd()) << "the inhibitor is still held";
    inhibitors.endArray();
}

TEST_F(DialUpTest, AfterAWakeUpADirectLineWaitsForTheNetwork)
{
    m_settings.RASOptions.UseDialupNetwork = false;
    scheduleOneDueEntry();
    auto scheduler = makeScheduler();
    // The network is marked down before a PrepareForSleep(false) signal, which logind sends when
    // the machine has woken up.
    setNetworkState(20);
    busCall(kLogin, kLoginPath, kMock, QStringLiteral("EmitSignal"),
        { QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            QStringLiteral("b"), QVariantList { false } });
    QEventLoop loop;
    // Waits until the scheduler's client has received the signal, or at most 5 s, so Tick sees the
    // state after the wake-up. Tick then reports Busy until the network state is 70.
    QObject::connect(scheduler->Logind, &TLogindClient::prepareForSleep, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Busy);
    EXPECT_EQ(m_host.ran, 0);
    setNetworkState(70);
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
    EXPECT_EQ(m_host.ran, 1);

    // Not for ever: after the wait the entries run even without the network.
    scheduleOneDueEntry();
    // The wake-up wait is cut to 200 ms, so the 250 ms sleep below outlasts it.
    scheduler->wakeWaitMs = 200;
    setNetworkState(20);
    busCall(kLogin, kLoginPath, kMock, QStringLiteral("EmitSignal"),
        { QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            QStringLiteral("b"), QVariantList { false } });
    QEventLoop second;
    QObject::connect(scheduler->Logind, &TLogindClient::prepareForSleep, &second, &QEventLoop::quit);
    QTimer::singleShot(5000, &second, &QEventLoop::quit);
    second.exec();
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Busy);
    // No events are processed during the sleep, so only the elapsed time differs between the two
    // Ticks.
    QThread::msleep(250);
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
}

TEST_F(DialUpTest, SigtermDuringARunHangsUpOurConnectionFirst)
{
    // The child process dials, starts a run and is sent SIGTERM in the middle of it.
    QProcess child;
    // The child gets this process's bus address, so it attaches to these mocks (see
    // BusEnvironment::SetUp). It also gets a config directory inside m_dir, so its settings and
    // log land where this test reads them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMARA_CHILD_BUS"), g_bus->address());
    env.insert(QStringLiteral("VELMARA_CHILD_CONFIG"), m_dir.filePath(QStringLiteral("child")));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child runs this same binary, filtered down to the SigtermChild test.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=SigtermChild.*") });
    ASSERT_TRUE(child.waitForFinished(60000));
    // CrashExit means the child ended through the signal and did not return normally. Its standard
    // output is added to the failure message.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().constData();
    // The child's calls were made on the shared mocks, so they show up in this process's logs: one
    // activation and one hang-up.
    const QList<QVariantList> activations = calls(kNM, kNMPath, QStringLiteral("ActivateConnection"));
    ASSERT_EQ(activations.size(), 1);
    const QList<QVariantList> hangUps = calls(kNM, kNMPath, QStringLiteral("DeactivateConnection"));
    ASSERT_EQ(hangUps.size(), 1);
    // The log lies under child/Velmara because the child's XDG_CONFIG_HOME is that directory. Its
    // fields are separated by tabs.
    const QByteArray log
        = TestSupport::readAll(m_dir.filePath(QStringLiteral("child/Velmara/scheduler.log")));
    EXPECT_TRUE(log.contains("\thang-up\t")) << log.constData();
    EXPECT_TRUE(log.contains("\tterminated\t")) << log.constData();
}

// Not a test of its own: the child process of the test above.
TEST(SigtermChild, DiesInTheMiddleOfARun)
{
    // In a normal run of the suite this test only skips.
    if (qEnvironmentVariable("VELMARA_CHILD_BUS").isEmpty())
        GTEST_SKIP() << "only as a child process";
    // Redirected before any settings object exists, so the settings, the store and the log all use
    // the directory the parent gave.
    qputenv("XDG_CONFIG_HOME", qgetenv("VELMARA_CHILD_CONFIG"));
    TRegistrySettings settings;
    settings.RASOptions.UseDialupNetwork = true;
    // "Mobilfunk" dials through ActivateConnection without credentials, so the parent expects one
    // activation.
    settings.RASOptions.RASConnection = QStringLiteral("Mobilfunk");
    const QString project = qEnvironmentVariable("VELMARA_CHILD_CONFIG") + QStringLiteral("/a.vlp");
    ASSERT_TRUE(QDir().mkpath(qEnvironmentVariable("VELMARA_CHILD_CONFIG")));
    ASSERT_TRUE(TestSupport::writeAll(project, "x"));
    // Due at once, since the clock set below returns 46001.
    ASSERT_TRUE(TSchedulerStore(settings).save({ SchedulerRules::makeEntry(project, 46000, false, true) }));

    class TerminatedHost : public TSchedulerHost
    {
    public:
        // Raises SIGTERM inside the run, then runs an event loop for up to 10 s. The process is
        // expected to hang up, write its log and end during that time.
        bool runProject(const TSchedulerEntry &, QString &) override
        {
            ::raise(SIGTERM);
            QEventLoop loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
            return true;
        }
    } host;
    TSchedulerClass scheduler(settings, host);
    scheduler.clock = [] { return 46001.0; };
    scheduler.Tick(false);
    // Reached only if the process lived on after SIGTERM and the Tick returned.
    FAIL() << "the process outlived SIGTERM";
}

// Last: it stops the NetworkManager mock.
TEST_F(DialUpTest, ZWithoutNetworkManagerNothingIsAvailable)
{
    // Once the mock is stopped, RAS reports nothing available: no entries, a Dial that fails with
    // code 0, no connection, and a network state of -1.
    g_bus->stopMock(g_nmMock, kNM);
    TRASClass ras;
    EXPECT_FALSE(ras.Available());
    EXPECT_TRUE(ras.EntryNames.isEmpty());
    int code = -1;
    EXPECT_FALSE(ras.Dial(QStringLiteral("DSL-Anschluss"), TRASOptions(), code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(ras.IsConnected());
    EXPECT_EQ(ras.networkState(), -1);

    // A scheduled run with dial-up configured fails the entry quietly.
    scheduleOneDueEntry();
    auto scheduler = makeScheduler();
    // With dial-up configured and NetworkManager gone, Tick still reports Ran. The project is not
    // opened and the entry stays Running.
    EXPECT_EQ(scheduler->Tick(), TSchedulerClass::TickResult::Ran);
    EXPECT_EQ(m_host.ran, 0);
    EXPECT_TRUE(TSchedulerStore(m_settings).load().at(0).Running);
}

} // namespace
