#pragma once

#include "projects/ProjectSettings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Asks the user for the site's folder when the stored one has gone. The
// folder window implements it; an unattended open passes none.
class TFolderPrompt
{
public:
    virtual ~TFolderPrompt() = default;
    // Shows the folder dialog with title, starting at startFolder; returns the
    // chosen folder, or an empty text when the user cancelled. The project
    // cannot open without its folder, so it is asked again until it gives one.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
};

// The folder tree's hold on the open project: it owns the record from
// ShowProject until CloseProject, and tells the folder window what to show.
class TProjectTree
{
public:
    TProjectSettings *project() const { return m_project.get(); }
    bool hasProject() const { return bool(m_project); }
    QString ProjectFileName() const;
    QString ProjectName() const;

    // The texts of the root node and of the web-folder node below it; empty
    // while no project is shown.
    QString rootText() const { return m_rootText; }
    QString folderNodeText() const { return m_folderText; }

    // The window empties its tree (with its change notifications off).
    std::function<void()> onCleared;
    // The window shows the root node and the web-folder node below it.
    std::function<void(const QString &rootText, const QString &folderText)> onShown;

private:
    friend class TProject;
    std::unique_ptr<TProjectSettings> m_project;
    QString m_rootText;
    QString m_folderText;
};

// The operations on projects; holds no project itself.
class TProject
{
public:
    // Reads the file named by the record's path and shows it. Takes the record
    // in every case: it belongs to the tree on success and is freed on failure.
    // Without a prompt (an unattended open) a missing web folder fails the open.
    bool LoadProject(std::unique_ptr<TProjectSettings> record, TProjectTree &tree, TFolderPrompt *prompt = nullptr);
    // Writes the record to its path, replacing the old file only once the new one is whole.
    bool SaveProject(TProjectSettings &record);
    // Reads only the name, comment and folders of the file named by the record's path.
    bool ReadProjectHeader(TProjectSettings &record);
    // Shows a record that the new-project dialog filled.
    bool OpenNewProject(std::unique_ptr<TProjectSettings> record, TProjectTree &tree, TFolderPrompt *prompt = nullptr);
    // Makes record the open project, closing the one shown before.
    bool ShowProject(std::unique_ptr<TProjectSettings> record, TProjectTree &tree, TFolderPrompt *prompt = nullptr);
    // Frees the open record and empties the tree.
    void CloseProject(TProjectTree &tree);

    // Called with true before and false after a load or save (the hourglass).
    std::function<void(bool busy)> OnBusy;

    // The file format, without files or windows.
    // Reads data into record (cleared first); false for a damaged file.
    static bool parseProjectData(const QByteArray &data, TProjectSettings &record);
    // The file's bytes; false (nothing written) when a password cannot be protected.
    static bool projectData(const TProjectSettings &record, QByteArray &data);
    // Reads the file at record's path into it without showing it.
    static bool readProjectFile(TProjectSettings &record);
    // Puts a zero into the last byte of every fixed text field.
    static void cutTexts(TProjectOptions &options);
    // Clears the record as a load starts: empty lists and texts, false flags, a local folder.
    static void clearRecord(TProjectSettings &record);

    // The project file's text for the open command's and the save command's failures.
    static QString loadFailedText(); // "Fehler beim Laden des Projektes!"
    static QString saveFailedText(); // "Speicherung fehlgeschlagen!"

    // The DDMMYYYY form of a DatabaseDate ("15.06.2008" gives "15062008").
    static QString databaseDateDigits(const QString &databaseDate);

    // The project's IndexNow key, made and stored in the record on first need
    // (*generated then true: the project has changed).
    static QString ensureIndexNowKey(TProjectOptions &options, bool *generated = nullptr);

private:
    bool showRecord(std::unique_ptr<TProjectSettings> record, TProjectTree &tree, TFolderPrompt *prompt);
    void setBusy(bool busy);
};
