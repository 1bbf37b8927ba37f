#include "shell/StartArguments.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace StartArguments {

QString projectFile(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.isEmpty() || argument == QLatin1String("/Spion") || argument.startsWith(QLatin1Char('-')))
            continue;
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            path = QUrl(argument).toLocalFile();
            if (path.isEmpty())
                continue;
        }
        // A second start runs in another folder than the first: hand over the whole path.
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return QString();
}

} // namespace StartArguments
