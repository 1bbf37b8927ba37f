/*
 * Asks which kind of report to make. Three radio buttons in one group box, so only one can be
 * checked; type() reads the choice after exec, and button() hands out each button by its type.
 */
#include "engines/gui/ReportTypeDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TReportTypeDlg::TReportTypeDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportTypeDlg"));
    setWindowTitle(QStringLiteral("Typ des Reports wählen"));
    auto *group = new QGroupBox(QStringLiteral(" Welchen Reporttyp wünschen Sie? "), this);
    m_html = new QRadioButton(QStringLiteral(" HTML-Report"), group);
    m_html->setObjectName(QStringLiteral("HTMLReport"));
    m_text = new QRadioButton(QStringLiteral(" Text-Report"), group);
    m_text->setObjectName(QStringLiteral("TextReport"));
    m_word = new QRadioButton(QStringLiteral(" Report in Microsoft Word"), group);
    m_word->setObjectName(QStringLiteral("WordReport"));
    // HTML is checked from the start, so type() has an answer even when the user changes nothing.
    m_html->setChecked(true);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_html);
    groupLayout->addWidget(m_text);
    groupLayout->addWidget(m_word);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the Cancel text is replaced; OK keeps Qt's own text.
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Text and Word are tested in turn; any other state, including no check at all, counts as Html.
TReportTypeDlg::Type TReportTypeDlg::type() const
{
    if (m_text->isChecked())
        return Text;
    if (m_word->isChecked())
        return Word;
    return Html;
}

QRadioButton *TReportTypeDlg::button(Type type) const
{
    switch (type) {
    case Html:
        return m_html;
    case Text:
        return m_text;
    case Word:
        return m_word;
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}
