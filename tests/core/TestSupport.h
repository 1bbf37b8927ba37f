/*
 * Reads and writes whole files for the core tests; a read that cannot open the file gives an empty
 * array, and a write reports whether every byte was written.
 */
#pragma once

#include "MsgBoxRecorder.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Shared by the core tests.
namespace TestSupport {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace TestSupport
