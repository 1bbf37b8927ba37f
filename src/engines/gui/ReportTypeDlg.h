#pragma once

#include <QDialog>

class QRadioButton;

// "Typ des Reports wählen" before the whole run's report.
class TReportTypeDlg : public QDialog
{
    Q_OBJECT

public:
    enum Type
    {
        Html,
        Text,
        Word
    };

    explicit TReportTypeDlg(QWidget *parent = nullptr);

    Type type() const;
    QRadioButton *button(Type type) const;

private:
    QRadioButton *m_html;
    QRadioButton *m_text;
    QRadioButton *m_word;
};
