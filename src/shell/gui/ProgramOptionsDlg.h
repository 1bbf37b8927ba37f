#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
struct TProgramSettings;
class TRegistrySettings;

// "Programmeinstellungen": which files count as HTML files, the backup made
// before an HTML file is rewritten, and the default personal data of new
// projects.
class TProgramOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TProgramOptionsDlg(QWidget *parent = nullptr);

    // Fills the dialog from the settings, shows it and, after "OK", copies it
    // back and saves the program settings. True after "OK".
    static bool execute(QWidget *parent, TRegistrySettings &settings);

    void fillFrom(const TProgramSettings &s);
    void copyTo(TProgramSettings &s) const;

    // "Erweiterung hinzufügen" with the text the input box would give
    // (cancelled: a null text).
    void addExtension(const QString &text);
    void removeExtension();

    QTabWidget *pages() const { return m_pages; }
    QListWidget *extensionList() const { return m_extensions; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *removeButton() const { return m_remove; }
    QRadioButton *backupButton(int type) const;
    QComboBox *backupExtBox() const { return m_backupExt; }
    QComboBox *anredeBox() const { return m_anrede; }
    QComboBox *landBox() const { return m_land; }
    QComboBox *spracheBox() const { return m_sprache; }
    // The text field of a "Personals" value ("Firma", "Vorname", ...).
    QLineEdit *field(const QString &name) const;
    QPushButton *okButton() const { return m_ok; }
    QPushButton *helpButton() const { return m_help; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildMetaPage();
    QWidget *buildPersonalPage();
    void updateRemoveButton();
    void updateBackupExt();
    void askForExtension();

    QTabWidget *m_pages = nullptr;
    QListWidget *m_extensions = nullptr;
    QToolButton *m_add = nullptr;
    QToolButton *m_remove = nullptr;
    QButtonGroup *m_backup = nullptr;
    QComboBox *m_backupExt = nullptr;
    QComboBox *m_anrede = nullptr;
    QComboBox *m_land = nullptr;
    QComboBox *m_sprache = nullptr;
    QList<QPair<QString, QLineEdit *>> m_fields;
    QPushButton *m_ok = nullptr;
    QPushButton *m_help = nullptr;
};
