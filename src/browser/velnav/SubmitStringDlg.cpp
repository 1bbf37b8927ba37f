/*
 * Shows a text in a non-wrapping, fixed-width plain-text editor with both scroll bars always on,
 * plus a default "Schließen" button that accepts the dialog. text() returns what the editor holds
 * at the time it is called.
 */
#include "browser/velnav/SubmitStringDlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSubmitStringDlg::TSubmitStringDlg(const QString &text, QWidget *parent)
    : QDialog(parent)
    , m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("SubmitStringDlg"));
    setWindowTitle(QStringLiteral("Submit-String"));
    m_text->setObjectName(QStringLiteral("SubmitString"));
    // Page text stays text: never read as markup.
    m_text->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Without wrapping each line stays whole and long lines scroll sideways.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    // As the default button it is pressed by Enter, so Enter closes the dialog.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(row);
    // Only the starting size; the dialog stays resizable.
    resize(640, 400);
}

QString TSubmitStringDlg::text() const { return m_text->toPlainText(); }
