#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct TBusinessServiceReportSettings;
class TRegistrySettings;

// "Reporteinstellungen": the report folder, the company's home page and
// logo, and the text or HTML shown after the logo in submission reports.
class TReportSettingsDlg : public QDialog
{
    Q_OBJECT

public:
    // openProjectName: the open project's name, empty while none is open
    // (then its report folder cannot be emptied).
    explicit TReportSettingsDlg(const TBusinessServiceReportSettings &current, const QString &openProjectName,
                                QWidget *parent = nullptr);
    ~TReportSettingsDlg() override;

    // Fills the dialog from the report settings, shows it and, after "OK",
    // copies it back and saves the group. True after "OK".
    static bool execute(QWidget *parent, TRegistrySettings &settings, const QString &openProjectName = QString());

    void fillFrom(const TBusinessServiceReportSettings &s);
    void copyTo(TBusinessServiceReportSettings &s) const;

    // "Reportordner jetzt leeren".
    void clearReportFolder();

    QLineEdit *reportFolderEdit() const { return m_folder; }
    QPushButton *clearFolderButton() const { return m_clear; }
    QLineEdit *urlEdit() const { return m_url; }
    QLineEdit *logoEdit() const { return m_logo; }
    QPlainTextEdit *firmTextMemo() const { return m_memo; }
    QCheckBox *isHtmlBox() const { return m_isHtml; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_help; }

private:
    void focusMoved(QWidget *from, QWidget *to);
    bool leaveFolder();
    bool leaveLogo();
    void browseFolder();
    void browseLogo();

    const TBusinessServiceReportSettings &m_current;
    QString m_projectName;
    bool m_checking = false;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_clear = nullptr;
    QLineEdit *m_url = nullptr;
    QLineEdit *m_logo = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QCheckBox *m_isHtml = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};
