/*
 * Builds a modal first-start notice with rich-text points and two buttons. Accepting maps to
 * QDialog::accept and declining to reject, so the caller decides from exec()'s result. The accept
 * button is the default, so Enter accepts.
 */
#include "shell/gui/WelcomeDlg.h"

#include "common/TypeDef.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TWelcomeDlg::TWelcomeDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WelcomeDlg"));
    // The title takes the product name from kProductName.
    setWindowTitle(QStringLiteral("Willkommen beim %1!").arg(QLatin1String(kProductName)));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(this);
    text->setWordWrap(true);
    // Rich text is forced, so the paragraph and list tags render instead of showing as plain text.
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral(
        "<p><b>Velmara</b> trägt Ihre Web-Site bei Suchmaschinen und Webkatalogen ein, hilft bei den "
        "Einträgen, die eine Person vornehmen muss, bearbeitet die META-Tags Ihrer Seiten und führt "
        "Eintragungen nach Plan aus.</p>"
        "<p>Bitte beachten Sie:</p><ul>"
        "<li>Tragen Sie nur Web-Sites ein, die Ihnen gehören oder für die Sie die Erlaubnis haben.</li>"
        "<li>Tragen Sie eine Site nicht öfter ein als nötig. Mehrfache Eintragungen in kurzer Zeit "
        "werden von vielen Suchmaschinen als Spam gewertet.</li>"
        "<li>Geben Sie wahre Daten an: Titel, Beschreibung und Stichworte sollen den Inhalt der Site "
        "beschreiben.</li>"
        "<li>Beachten Sie die Bedingungen der einzelnen Suchmaschinen und Kataloge.</li>"
        "<li>Sichern Sie Ihre HTML-Dateien, bevor Sie die META-Tags ändern lassen.</li></ul>"));
    layout->addWidget(text);
    m_accept = new QPushButton(QStringLiteral("Diese Hinweise werde ich berücksichtigen."), this);
    m_decline = new QPushButton(QStringLiteral("Diese Hinweise werde ich nicht berücksichtigen!"), this);
    m_accept->setDefault(true);
    layout->addWidget(m_accept);
    layout->addWidget(m_decline);
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_decline, &QPushButton::clicked, this, &QDialog::reject);
    // The width is fixed at 520, and the height is the layout's hint, taken after every widget has
    // been added.
    resize(520, sizeHint().height());
}
