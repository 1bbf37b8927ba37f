/*
 * Declares the internet options dialog, which edits a TInternetSettings through fillFrom() and
 * copyTo() and is normally run through the static execute(). The controls are built once in the
 * constructor and exposed through accessors, so callers can reach each field, button and page
 * directly. The three sound rows share one index across the field, browse button and play button
 * arrays. The proxy check box decides which proxy rows are enabled, both when the dialog is filled
 * and each time it is shown.
 */
#pragma once

#include <QDialog>


class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TNumberEdit;
struct TInternetSettings;
class TRegistrySettings;

// "Interneteinstellungen": proxy, submission time-out and channels, sounds,
// browser identification and the mailbox defaults of new projects.
class TInternetOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TInternetOptionsDlg(QWidget *parent = nullptr);
    ~TInternetOptionsDlg() override;

    // Fills the dialog from the settings, shows it and, after "OK", copies it
    // back and saves the internet settings. True after "OK".
    static bool execute(QWidget *parent, TRegistrySettings &settings);

    // Copies the settings into the controls and sets the proxy rows' enabled state; it does not
    // show the dialog.
    void fillFrom(const TInternetSettings &s);
    // Writes every control back into s in place, with numbers clamped to their ranges.
    void copyTo(TInternetSettings &s);

    // "Probe hören" for one of the three sound fields (0 success, 1 failure, 2 all done).
    void trySound(int index);

    QTabWidget *pages() const { return m_pages; }
    QCheckBox *proxyBox() const { return m_useProxy; }
    QLineEdit *proxyServer() const { return m_proxyServer; }
    TNumberEdit *proxyPort() const { return m_proxyPort; }
    QLineEdit *proxyUser() const { return m_proxyUser; }
    QLineEdit *proxyPassword() const { return m_proxyPassword; }
    TNumberEdit *timeout() const { return m_timeout; }
    TNumberEdit *threads() const { return m_threads; }
    // index must be 0, 1 or 2; each array holds exactly three entries.
    QLineEdit *soundField(int index) const { return m_sounds[index]; }
    QToolButton *soundBrowseButton(int index) const { return m_browse[index]; }
    QToolButton *soundPlayButton(int index) const { return m_play[index]; }
    // Null for an index with no button; ids run from 0 to 2.
    QRadioButton *agentButton(int index) const;
    QLineEdit *pop3Server() const { return m_pop3Server; }
    TNumberEdit *pop3Port() const { return m_pop3Port; }
    QLineEdit *pop3User() const { return m_pop3User; }
    QCheckBox *pop3Delete() const { return m_pop3Delete; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *helpButton() const { return m_help; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildSubmitPage();
    QWidget *buildMailPage();
    void applyProxyRule();
    void browseSound(int index);

    QTabWidget *m_pages = nullptr;
    QCheckBox *m_useProxy = nullptr;
    // The labels and fields of the proxy rows, in row order, enabled together with m_useProxy.
    QList<QWidget *> m_proxyControls;
    QLineEdit *m_proxyServer = nullptr;
    TNumberEdit *m_proxyPort = nullptr;
    QLineEdit *m_proxyUser = nullptr;
    QLineEdit *m_proxyPassword = nullptr;
    TNumberEdit *m_timeout = nullptr;
    TNumberEdit *m_threads = nullptr;
    QLineEdit *m_sounds[3] = {};
    QToolButton *m_browse[3] = {};
    QToolButton *m_play[3] = {};
    // A child of the dialog holding the three agent radio buttons with ids 0 to 2.
    QButtonGroup *m_agent = nullptr;
    QLineEdit *m_pop3Server = nullptr;
    TNumberEdit *m_pop3Port = nullptr;
    QLineEdit *m_pop3User = nullptr;
    QCheckBox *m_pop3Delete = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_help = nullptr;
};
