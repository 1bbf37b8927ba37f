#pragma once

#include <QDialog>

class QPrinter;
class QPushButton;
class QTextBrowser;
class QTextDocument;

// "Projektdaten drucken": shows the project's data as formatted text and
// prints it for checking.
class TPrintProjectDlg : public QDialog
{
    Q_OBJECT

public:
    TPrintProjectDlg(const QString &html, QWidget *parent = nullptr);
    ~TPrintProjectDlg() override;

    QTextDocument *document() const;
    QPushButton *printButton() const { return m_print; }
    QPushButton *setupButton() const { return m_setup; }

    // Prints the text on printer as the job "Velmara druckt Projektdaten";
    // false (after the error box) when the printer failed.
    bool printOn(QPrinter &printer);

private:
    void print();
    void setupPrinter();

    QTextBrowser *m_text = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_setup = nullptr;
    QPrinter *m_printer = nullptr;
};
