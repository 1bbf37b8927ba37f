#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// Adds or changes one URL of a project with the file name of its start page.
// The URL is normalised so that the start page can be appended to it.
class TURLAddEditDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TURLAddEditDlg(QWidget *parent = nullptr);
    ~TURLAddEditDlg() override;

    // Shows the dialog with the caption ("Hinzufügen einer URL", "Ändern einer
    // URL") and both fields preset; true after "OK" with the fields' texts.
    static bool execute(QWidget *parent, const QString &caption, QString &url, QString &startPage);

    void setUrl(const QString &url);
    void setStartPage(const QString &startPage);
    QString url() const;
    QString startPage() const;

    QLineEdit *urlEdit() const { return m_url; }
    QComboBox *startPageBox() const { return m_startPage; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateOk();
    void focusMoved(QWidget *from, QWidget *to);
    // Leaving the URL field: trimmed, and a wrong form is refused.
    bool leaveUrl();
    // Leaving the start-page field: the URL takes or loses its trailing '/'.
    void leaveStartPage();
    void acceptIfValid();

    QLineEdit *m_url = nullptr;
    QComboBox *m_startPage = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_checking = false;
};
