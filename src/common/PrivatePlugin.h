#pragma once

#include <QObject>
#include <QString>

// The program's own plug-ins lie in its private library folder (beside the
// browser library). Each carries what only some windows need, so its
// libraries are loaded with the first use rather than by every start.
namespace PrivatePlugin {

// The plug-in's root object: loaded once, then the same object; nullptr,
// with the reason in error, when the file is missing or does not load.
QObject *instance(const QString &fileName, QString *error = nullptr);

template<typename Interface>
Interface *load(const QString &fileName, QString *error = nullptr)
{
    QObject *root = instance(fileName, error);
    auto *found = qobject_cast<Interface *>(root);
    if (root && !found && error)
        *error = QStringLiteral("%1 bietet die erwartete Schnittstelle nicht an").arg(fileName);
    return found;
}

} // namespace PrivatePlugin
