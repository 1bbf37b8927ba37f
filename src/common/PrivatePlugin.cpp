#include "common/PrivatePlugin.h"

#include "common/Folders.h"

#include <QHash>
#include <QMutex>
#include <QPluginLoader>

namespace PrivatePlugin {

QObject *instance(const QString &fileName, QString *error)
{
    // A loaded plug-in stays, and so does its root: later calls (a sound per
    // engine) need not look for the file again. A failure is tried again.
    static QMutex mutex;
    static QHash<QString, QObject *> loaded;
    const QMutexLocker lock(&mutex);
    if (QObject *root = loaded.value(fileName))
        return root;
    // Only by absolute path: never a file of the same name elsewhere.
    QPluginLoader loader(Folders::privateLibraryFolder() + fileName);
    QObject *root = loader.instance();
    if (root)
        loaded.insert(fileName, root);
    else if (error)
        *error = loader.errorString();
    return root;
}

} // namespace PrivatePlugin
