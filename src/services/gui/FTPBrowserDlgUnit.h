#pragma once

#include "common/FtpClient.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct TFTPSettings;

// "Verzeichnis auf FTP-Server wählen": a small browser of the project's FTP
// server. Every FTP operation runs on a worker thread, so the dialog keeps
// painting and can be closed at any time; an operation still running then
// ends on its own.
class TFTPBrowserDlg : public QDialog
{
    Q_OBJECT

public:
    TFTPBrowserDlg(const TFTPSettings &ftp, const QString &startFolder, QWidget *parent = nullptr);
    ~TFTPBrowserDlg() override;

    // Shows the dialog modally; the chosen folder, or the start folder when
    // it was closed without "Übernehmen".
    static QString execute(QWidget *parent, const TFTPSettings &ftp, const QString &startFolder);

    QString chosenFolder() const { return m_result; }
    QString currentFolder() const { return m_folder; }
    // An FTP operation is running.
    bool busy() const { return m_busy; }

    QTreeWidget *list() const { return m_list; }
    QLineEdit *folderEdit() const { return FTPDirEdit; }
    QPushButton *button(const char *name) const;

    // The answer of the "Neues Verzeichnis" box; tests replace it.
    std::function<QString(bool *ok)> askFolderName;

    void openSelected();
    void goUp();
    void makeFolder();
    void removeSelected();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Result
    {
        bool ok = false;
        QString error;
        QString folder;
        QList<FtpEntry> entries;
    };
    using Operation = std::function<Result(FtpClient &ftp)>;
    void run(Operation op, std::function<void(const Result &)> done);
    void listFolder(const QString &folder, const QString &errorPrefix);
    void showListing(const Result &r);
    // Makes or removes the folder name below the one shown, then lists it anew.
    void changeChildFolder(const QString &name, bool (FtpClient::*change)(const QString &),
                           const QString &errorText);
    void accessFailed(const QString &error);
    void updateButtons();
    const FtpEntry *selectedEntry() const;

    std::shared_ptr<FtpClient> m_ftp;
    QString m_start;
    QString m_result;
    QString m_folder = QStringLiteral("/");
    QList<FtpEntry> m_entries;
    bool m_busy = false;
    bool m_started = false;
    bool m_failed = false;

    QTreeWidget *m_list;
    QLineEdit *FTPDirEdit;
    QPushButton *CloseBtn;
    QPushButton *OpenDirBtn;
    QPushButton *DirUpBtn;
    QPushButton *NewDirBtn;
    QPushButton *RMDirBtn;
};
