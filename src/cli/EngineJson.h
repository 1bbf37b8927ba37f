#pragma once

#include "engines/EngineEntry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Engines as JSON for the db commands: one object per engine with every
// stored field under its own name, in record order.
namespace EngineJson {

void appendString(QByteArray &out, const QString &text);
// One engine object; with action, an "Action" field leads.
void appendEngine(QByteArray &out, const TEngineEntry &e, const int *action);
// {"date": ..., "engines": [...]}, keys in record order.
QByteArray dump(const QString &date, const TEngineList &list);
// Reads one engine object; every field but Name may be left out, and no
// field is allowed but the stored ones and extraFields.
bool readEngine(const QJsonObject &object, const QString &where, const QStringList &extraFields,
    TEngineEntry &e, QString &error);

} // namespace EngineJson
