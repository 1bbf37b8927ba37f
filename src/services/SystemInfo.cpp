/*
 * Builds the operating system line from the kernel type and release that QSysInfo reports. A Linux
 * release goes through LinuxVersionText; any other kernel's release is split by the same pattern
 * under the name "Unbekanntes System". Both paths end in VersionText's fixed layout.
 */
#include "services/SystemInfo.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace {

// Pads only 1 to 9: 5 gives "05", while 0 stays "0", 12 stays "12" and a negative value keeps its
// sign unpadded.
QString twoDigits(int value)
{
    return value > 0 && value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

} // namespace

QString TSystemInfo::VersionText(const QString &name, int major, int minor, int build, const QString &suffix)
{
    return name + QStringLiteral(" Version ") + QString::number(major) + QLatin1Char('.') + twoDigits(minor)
           + QStringLiteral(" [Build ") + twoDigits(build) + suffix + QLatin1Char(']');
}

QString TSystemInfo::LinuxVersionText(const QString &kernelRelease)
{
    // Major and minor are required, the third number is optional (empty, so toInt gives 0) and the
    // rest becomes the suffix; "6.1.0-18-amd64" gives 6, 1, 0, "-18-amd64", then "Linux Version
    // 6.01 [Build 0-18-amd64]".
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?(.*)$"));
    const QRegularExpressionMatch m = re.match(kernelRelease.trimmed());
    // A release not starting with "n.n" keeps its whole trimmed text after a space, with every
    // number 0: "xyz" gives "Linux Version 0.0 [Build 0 xyz]".
    if (!m.hasMatch())
        return VersionText(QStringLiteral("Linux"), 0, 0, 0, QLatin1Char(' ') + kernelRelease.trimmed());
    return VersionText(QStringLiteral("Linux"), m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                       m.captured(4));
}

QString TSystemInfo::FullVersionText()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("linux"))
        return LinuxVersionText(QSysInfo::kernelVersion());
    // Another platform: its kernel's name and release in the same form.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?(.*)$"));
    const QRegularExpressionMatch m = re.match(QSysInfo::kernelVersion());
    if (!m.hasMatch())
        return QStringLiteral("Unbekanntes System Version ") + QSysInfo::kernelVersion();
    return VersionText(QStringLiteral("Unbekanntes System"), m.captured(1).toInt(), m.captured(2).toInt(),
                       m.captured(3).toInt(), m.captured(4));
}
