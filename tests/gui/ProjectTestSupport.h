/*
 * Creates a saved project for GUI tests: a "<name>-site" folder under dir serves as its local web
 * folder, and a cleared project record pointing at it is saved as "<name>.vlp" in dir. A failed
 * save stops the whole test run through qFatal.
 */
#pragma once

#include "projects/ProjectClass.h"
#include "projects/ProjectSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

// A saved project named name in dir whose local web folder exists; its path.
inline QString makeLocalProject(const QTemporaryDir &dir, const QString &name)
{
    const QString site = dir.filePath(name + QStringLiteral("-site"));
    QDir().mkpath(site);
    TProjectSettings record;
    TProject::clearRecord(record);
    setFieldText(record.ProjectName, name);
    setFieldText(record.WebFolder, site);
    record.FolderLocation = flLocal;
    const QString path = dir.filePath(name + QStringLiteral(".vlp"));
    record.setProjectFilePath(path);
    TProject project;
    if (!project.SaveProject(record))
        qFatal("cannot write the test project");
    return path;
}
