#pragma once

#include "projects/NewProjectRules.h"
#include "projects/ProjectSettings.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TNumberEdit;
class TRegistrySettings;

// The project dialog: "Neues Projekt" collects a new project, "Projekteinstellungen
// ändern" edits the open one. It checks the required fields and helps to fill
// them from the program's defaults, an HTML file, a customer data file, a
// list of URLs or a page on the web, and prints the data for checking.
class TNewProjectDlg : public QDialog
{
    Q_OBJECT

public:
    enum Page { pgProject = 0, pgWebsite = 1, pgPersonal = 2, pgMail = 3 };

    TNewProjectDlg(TRegistrySettings &settings, QWidget *parent = nullptr);
    ~TNewProjectDlg() override;

    // "Neues Projekt...": the new record after "OK" (its file name empty,
    // its engine lists empty), null after "Abbrechen".
    static std::unique_ptr<TProjectSettings> createProject(QWidget *parent, TRegistrySettings &settings);
    // "Projekteinstellungen...": fills the dialog from project and, after "OK",
    // writes it back. *changes tells the caller whether the FTP connection must
    // be dropped and the folder view shown anew. False after "Abbrechen".
    static bool editProject(QWidget *parent, TRegistrySettings &settings, TProjectSettings &project,
                            NewProjectRules::TProjectEditChanges *changes = nullptr);

    // The FTP folder browser; while none is installed, "Ordner suchen" is
    // disabled for an FTP folder. Returns the chosen folder, or an empty text.
    using TFtpFolderBrowser =
        std::function<QString(QWidget *parent, const TFTPSettings &ftp, const QString &currentFolder)>;
    static void setFtpFolderBrowser(TFtpFolderBrowser browser);

    void fillFrom(const TProjectSettings &project);
    // Every value of the dialog into project (options, URLs, FTP, folder, mailbox).
    void copyTo(TProjectSettings &project) const;

    // The "OK" checks: shows the first problem, switches to its page and
    // focuses its control. True when the dialog may close.
    bool checkFields();

    // The commands behind the buttons, without their file and input dialogs.
    void addUrl(const QString &url, const QString &startPage);
    void changeUrl(const QString &url, const QString &startPage);
    void removeUrl();
    bool importHtmlFile(const QString &path);
    bool importCustomerData(const QString &path);
    // Reads a URL text file into the list (the question about the URLs
    // listed already comes before, in the button's handler).
    bool importUrlTextFile(const QString &path);
    bool importFromWeb(const QString &url);
    void fillPersonalDefaults();
    void fillMailDefaults();
    // The text "Projektdaten drucken..." prints.
    QString printHtml() const;

    const QList<TProjectURL> &urls() const { return m_urls; }
    const TFTPSettings &ftpSettings() const { return m_ftp; }

    QTabWidget *pages() const { return m_pages; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *commentEdit() const { return m_comment; }
    QLineEdit *emailEdit() const { return m_email; }
    // The wrong address named beside the field.
    QLabel *emailError() const { return m_emailError; }
    QRadioButton *privateButton() const { return m_private; }
    QRadioButton *commercialButton() const { return m_commercial; }
    QRadioButton *localButton() const { return m_local; }
    QRadioButton *ftpButton() const { return m_ftpChoice; }
    QLineEdit *folderEdit() const { return m_folder; }
    QPushButton *folderButton() const { return m_folderBtn; }
    QPushButton *ftpSettingsButton() const { return m_ftpBtn; }
    QComboBox *urlBox() const { return m_urlBox; }
    QPushButton *addUrlButton() const { return m_addUrl; }
    QPushButton *removeUrlButton() const { return m_removeUrl; }
    QPushButton *changeUrlButton() const { return m_changeUrl; }
    QLineEdit *titleEdit() const { return m_title; }
    QLabel *titleCounter() const { return m_titleCount; }
    QLineEdit *keywordsEdit() const { return m_keywords; }
    QLineEdit *shortDescriptionEdit() const { return m_shortDesc; }
    QLabel *shortDescriptionCounter() const { return m_shortDescCount; }
    QPlainTextEdit *descriptionEdit() const { return m_description; }
    QLabel *descriptionCounter() const { return m_descriptionCount; }
    QPushButton *localImportButton() const { return m_importLocal; }
    QPushButton *webImportButton() const { return m_importWeb; }
    QPushButton *urlFileButton() const { return m_importUrls; }
    QLineEdit *indexNowEdit() const { return m_indexNow; }
    QPushButton *indexNowButton() const { return m_indexNowBtn; }
    // The text field of a page-3 value ("Firma", "Vorname", "Nachname", ...).
    QLineEdit *personalField(const QString &name) const;
    QComboBox *anredeBox() const { return m_anrede; }
    QComboBox *landBox() const { return m_land; }
    QComboBox *spracheBox() const { return m_sprache; }
    QPushButton *personalFillButton() const { return m_fillPersonal; }
    QLineEdit *pop3ServerEdit() const { return m_pop3Server; }
    TNumberEdit *pop3PortEdit() const { return m_pop3Port; }
    QLineEdit *pop3UserEdit() const { return m_pop3User; }
    QCheckBox *pop3DeleteBox() const { return m_pop3Delete; }
    QPushButton *mailFillButton() const { return m_fillMail; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_help; }
    QPushButton *printButton() const { return m_print; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildProjectPage();
    QWidget *buildWebsitePage();
    QWidget *buildPersonalPage();
    QWidget *buildMailPage();

    void focusMoved(QWidget *from, QWidget *to);
    void checkEmail();
    // The fields that must be filled, with their labels, in the order they are checked.
    QList<QPair<QWidget *, NewProjectRules::TRequiredField>> requiredFields() const;
    // "*" after the label of every required field.
    void markRequiredFields();
    void checkKeywords();
    void updateFolderChoice();
    void updateUrlButtons();
    void refreshUrlBox(int select);
    void updateCounters();
    void okClicked();

    void chooseFolder();
    void editFtpSettings();
    void askAddUrl();
    void askChangeUrl();
    void askLocalImport();
    void askWebImport();
    void askUrlFile();
    void showPrintDialog();

    TRegistrySettings &m_settings;
    QList<TProjectURL> m_urls;
    TFTPSettings m_ftp;
    bool m_checking = false;

    QTabWidget *m_pages = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_comment = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_emailError = nullptr;
    QRadioButton *m_private = nullptr;
    QRadioButton *m_commercial = nullptr;
    QRadioButton *m_local = nullptr;
    QRadioButton *m_ftpChoice = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_folderBtn = nullptr;
    QPushButton *m_ftpBtn = nullptr;

    QComboBox *m_urlBox = nullptr;
    QPushButton *m_addUrl = nullptr;
    QPushButton *m_removeUrl = nullptr;
    QPushButton *m_changeUrl = nullptr;
    QLineEdit *m_title = nullptr;
    QLabel *m_titleCount = nullptr;
    QLineEdit *m_keywords = nullptr;
    QLineEdit *m_shortDesc = nullptr;
    QLabel *m_shortDescCount = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLabel *m_descriptionCount = nullptr;
    QPushButton *m_importLocal = nullptr;
    QPushButton *m_importWeb = nullptr;
    QPushButton *m_importUrls = nullptr;
    QLineEdit *m_indexNow = nullptr;
    QPushButton *m_indexNowBtn = nullptr;

    QList<QPair<QString, QLineEdit *>> m_personal;
    QComboBox *m_anrede = nullptr;
    QComboBox *m_land = nullptr;
    QComboBox *m_sprache = nullptr;
    QPushButton *m_fillPersonal = nullptr;

    QLineEdit *m_pop3Server = nullptr;
    TNumberEdit *m_pop3Port = nullptr;
    QLineEdit *m_pop3User = nullptr;
    QCheckBox *m_pop3Delete = nullptr;
    QPushButton *m_fillMail = nullptr;

    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
    QPushButton *m_print = nullptr;
};
