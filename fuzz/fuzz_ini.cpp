// The INI reader on any file content: every section and value can be read,
// and a value written is read back as written.
#include "common/TheIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Made once per process; every input overwrites the same file, and Truncate drops bytes that a
    // longer earlier input left behind.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // Each section gets a fresh reader, so no reader state carries over between passes; the key
    // written in an earlier pass does stay in the file.
    for (const QString &section : {QStringLiteral("Options"), QStringLiteral("Search"), QStringLiteral("a")}) {
        TTheIniFile ini;
        ini.setIniLocation(loUser);
        ini.setIniFileName(path);
        ini.setSection(section);
        ini.setOpen(true);
        TStringArray keys;
        ini.ReadSection(keys);
        for (const QString &key : std::as_const(keys))
            ini.ReadString(key, QString());
        ini.ReadSectionValues(keys, false);
        ini.WriteString(QStringLiteral("fuzzkey"), QStringLiteral("Wert äöü = 1"));
        // The round trip is only checked when the reader reports no error; a value with blanks,
        // '=' and non-ASCII letters must come back exactly as written.
        if (ini.ErrorCode() == 0 && ini.ReadString(QStringLiteral("fuzzkey"), QString()) != QStringLiteral("Wert äöü = 1"))
            std::abort();
    }
    return 0;
}
