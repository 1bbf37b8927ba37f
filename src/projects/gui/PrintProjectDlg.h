#pragma once

#include <QDialog>

#include <memory>

class TDocumentPrinter;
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

private:
    void print();
    void setupPrinter();
    // Made with the first use and kept for its settings; nullptr after the
    // box when printing cannot be loaded.
    TDocumentPrinter *printer();

    QTextBrowser *m_text = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_setup = nullptr;
    std::unique_ptr<TDocumentPrinter> m_printer;
};
