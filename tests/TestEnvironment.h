#pragma once

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <ctime>

// Every test program starts from the same environment, whatever the machine
// or the caller set: its own home and XDG folders, one locale, one time zone
// and no proxy variables (a test that wants one sets it itself).
namespace TestEnvironment {

inline void setUp(const QString &home)
{
    for (const char *name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
             "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" })
        qunsetenv(name);
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LANGUAGE");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/run")).toUtf8());
}

} // namespace TestEnvironment
