#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// What the scheduler asks of logind on the system bus: power off after the
// runs, keep the machine awake during a run, and notice a wake-up.
class TLogindClient : public QObject
{
    Q_OBJECT

public:
    explicit TLogindClient(QObject *parent = nullptr);
    ~TLogindClient() override;

    bool available() const;
    // PowerOff without interaction. False (with error) when logind refuses;
    // no forced retry.
    bool powerOff(QString *error = nullptr);
    // Takes a "sleep" block inhibitor until releaseSleepInhibitor(); false
    // when logind gave none.
    bool inhibitSleep(const QString &why);
    void releaseSleepInhibitor();
    bool holdsSleepInhibitor() const { return m_inhibitor.isValid(); }

Q_SIGNALS:
    // logind's PrepareForSleep: true before a suspend, false after the wake-up.
    void prepareForSleep(bool start);

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_subscribed = false;
};
