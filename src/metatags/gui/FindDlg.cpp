/*
 * Builds the editor's find dialog, or with withReplace its replace dialog, and reports button
 * presses only as signals; the receiver reads the current fields through options().
 */
#include "metatags/gui/FindDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindDlg::TFindDlg(QWidget *parent, bool withReplace)
    : QDialog(parent)
{
    setObjectName(withReplace ? QStringLiteral("ReplaceDlg") : QStringLiteral("FindDlg"));
    setWindowTitle(withReplace ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    // Modeless, so the text can still be edited while the dialog stays open.
    setModal(false);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindEdit"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Suchen nach:"), m_find);
    // The replace field exists only in replace mode; m_replace stays nullptr otherwise, and
    // options() then gives an empty replacement.
    if (withReplace) {
        m_replace = new QLineEdit(this);
        m_replace->setObjectName(QStringLiteral("ReplaceEdit"));
        form->addRow(QStringLiteral("Ersetzen durch:"), m_replace);
    }
    m_down = new QCheckBox(QStringLiteral("Abwärts suchen"), this);
    m_down->setObjectName(QStringLiteral("DownCB"));
    // Searching downward is the default.
    m_down->setChecked(true);
    m_case = new QCheckBox(QStringLiteral("Groß-/Kleinschreibung beachten"), this);
    m_case->setObjectName(QStringLiteral("CaseCB"));
    m_word = new QCheckBox(QStringLiteral("Nur ganzes Wort"), this);
    m_word->setObjectName(QStringLiteral("WordCB"));

    auto *buttons = new QVBoxLayout;
    // Creates a named button in the right-hand column.
    auto add = [this, buttons](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *findBtn = add(QStringLiteral("Weitersuchen"), "FindNextBtn");
    // As default button, it is pressed by Enter in the search field.
    findBtn->setDefault(true);
    connect(findBtn, &QPushButton::clicked, this, &TFindDlg::findRequested);
    if (withReplace) {
        connect(add(QStringLiteral("Ersetzen"), "ReplaceBtn"), &QPushButton::clicked, this,
            &TFindDlg::replaceRequested);
        connect(add(QStringLiteral("Alle ersetzen"), "ReplaceAllBtn"), &QPushButton::clicked, this,
            &TFindDlg::replaceAllRequested);
    }
    // Cancel closes the dialog without a signal.
    connect(add(QStringLiteral("Abbrechen"), "CancelBtn"), &QPushButton::clicked, this, &QDialog::close);
    buttons->addStretch(1);
    // Every button except Cancel, the replace buttons included, is enabled only while the search
    // field holds text; the call below sets the starting state.
    const auto updateEnabled = [this, findBtn]() {
        for (QPushButton *b : findChildren<QPushButton *>()) {
            if (b->objectName() != QLatin1String("CancelBtn"))
                b->setEnabled(!m_find->text().isEmpty());
        }
        Q_UNUSED(findBtn);
    };
    connect(m_find, &QLineEdit::textChanged, this, updateEnabled);
    updateEnabled();

    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(m_down);
    left->addWidget(m_case);
    left->addWidget(m_word);
    left->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
}

TSourceCodeWnd::SearchOptions TFindDlg::options() const
{
    TSourceCodeWnd::SearchOptions o;
    o.text = m_find->text();
    o.replacement = m_replace ? m_replace->text() : QString();
    o.down = m_down->isChecked();
    o.matchCase = m_case->isChecked();
    o.wholeWord = m_word->isChecked();
    return o;
}

// An empty text keeps the previous search string; in every case the field's text is selected and
// focused, so typing replaces it.
void TFindDlg::setFindText(const QString &text)
{
    if (!text.isEmpty())
        m_find->setText(text);
    m_find->selectAll();
    m_find->setFocus();
}
