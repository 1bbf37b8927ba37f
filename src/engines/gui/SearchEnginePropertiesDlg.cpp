/*
 * Shows one engine's data in a read-only form: its name in a read-only line edit, the submit URL,
 * its category count, the last submission, its special kind and the database date. Each value is a
 * label with an object name, so field() can find it by that name.
 */
#include "engines/gui/SearchEnginePropertiesDlg.h"

#include "common/Tools.h"
#include "engines/EngineEntry.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

TSearchEnginePropertiesDlg::TSearchEnginePropertiesDlg(
    const TEngineEntry &engine, const QString &databaseDate, QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit(engine.Name, this))
{
    setObjectName(QStringLiteral("SearchEnginePropertiesDlg"));
    setWindowTitle(QStringLiteral("Eigenschaften"));
    m_name->setObjectName(QStringLiteral("SearchEngineNameEdit"));
    m_name->setReadOnly(true);

    // Values are selectable labels named after their field so that field() finds them.
    const auto value = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };

    // The link is only followed for web addresses.
    auto *url = new QLabel(this);
    url->setObjectName(QStringLiteral("SubmitURL"));
    // The width matches the elide width below, so the shortened URL fills the label; the tooltip
    // holds the full address.
    url->setMaximumWidth(249);
    url->setToolTip(engine.PageUrl);
    const QString shown = url->fontMetrics().elidedText(engine.PageUrl, Qt::ElideRight, 249);
    // Web addresses become a rich-text link, with both the href and the visible text HTML-escaped
    // so characters like & or < cannot alter the markup; anything else is plain text and no markup
    // is read.
    if (Tools::isWebUrl(engine.PageUrl)) {
        url->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                         .arg(engine.PageUrl.toHtmlEscaped(), shown.toHtmlEscaped()));
        url->setTextFormat(Qt::RichText);
        connect(url, &QLabel::linkActivated, this, [](const QString &link) {
            // The activated link is checked again before the desktop opens it.
            if (Tools::isWebUrl(link))
                QDesktopServices::openUrl(QUrl(link));
        });
    } else {
        url->setTextFormat(Qt::PlainText);
        url->setText(shown);
    }

    // A LastSubmission of 0 means the engine was never submitted.
    const QString last = engine.LastSubmission == 0
        ? QStringLiteral("Noch nicht erfolgt.")
        : DateTimeUtils::formatDateTime(QStringLiteral("ddddd tt"), engine.LastSubmission);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Eintrags-URL:"), url);
    form->addRow(QStringLiteral("Anzahl Kategorien:"),
        value("CategoryCount", QString::number(engine.Categories.size())));
    form->addRow(QStringLiteral("Letzte Eintragung:"), value("LastSubmitDate", last));
    form->addRow(QStringLiteral("Spezialsuchmaschine:"),
        value("SpecialEngine", SpecialKinds::engineText(engine)));
    form->addRow(
        QStringLiteral("%1 DB vom:").arg(QStringLiteral("Velmara")), value("VelmaraDBDate", databaseDate));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QLabel *TSearchEnginePropertiesDlg::field(const char *name) const
{
    // Returns nullptr when no label has that name; "SubmitURL" is found, but the name edit is not,
    // since it is a QLineEdit.
    return findChild<QLabel *>(QLatin1String(name));
}
