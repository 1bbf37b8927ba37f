#pragma once

#include <QString>

// Describes the running system for the error report's "Betriebssystem" line.
class TSystemInfo
{
public:
    // "Linux Version 6.01 [Build 0-18-amd64]" for the kernel release 6.1.0-18-amd64.
    static QString FullVersionText();
    // name, " Version ", major, ".", minor, " [Build ", build, suffix, "]"; the
    // minor version and the build get a leading "0" when they have one digit
    // other than 0.
    static QString VersionText(const QString &name, int major, int minor, int build, const QString &suffix);
    // The line for a Linux kernel release text ("6.1.0-18-amd64").
    static QString LinuxVersionText(const QString &kernelRelease);
};
