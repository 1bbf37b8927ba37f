#include "common/PrivatePlugin.h"

#include "common/Folders.h"

#include <QPluginLoader>

namespace PrivatePlugin {

QObject *instance(const QString &fileName, QString *error)
{
    // Only by absolute path: never a file of the same name elsewhere.
    QPluginLoader loader(Folders::privateLibraryFolder() + fileName);
    QObject *root = loader.instance();
    if (!root && error)
        *error = loader.errorString();
    return root;
}

} // namespace PrivatePlugin
