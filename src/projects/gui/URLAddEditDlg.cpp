/*
 * A dialog for one project URL and the file name of its start page. Key presses containing
 * characters that ProjectUrls does not count as typeable are swallowed with a beep. The
 * application-wide focus signal checks each field as the focus leaves it for another control of
 * this dialog: the URL must carry a web scheme, and a non-empty start page is worked into the URL
 * by ProjectUrls::normalizeUrl. OK is enabled only while ProjectUrls::isAcceptable passes for both
 * texts, and acceptIfValid repeats that check after the start-page step.
 */
#include "projects/gui/URLAddEditDlg.h"

#include "common/WMsgBox.h"
#include "projects/ProjectUrls.h"
#include "common/gui/DialogSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TURLAddEditDlg::TURLAddEditDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("URLAddEditDlg"));
    setWindowTitle(QStringLiteral("Hinzufügen einer URL"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_url = new QLineEdit(QStringLiteral("http://"), this);
    m_url->setObjectName(QStringLiteral("URLEdit"));
    m_startPage = new QComboBox(this);
    m_startPage->setObjectName(QStringLiteral("StartPageCB"));
    m_startPage->setEditable(true);
    // Typed start pages are not added to the list; with index -1 and an empty edit text, no choice
    // is preset.
    m_startPage->setInsertPolicy(QComboBox::NoInsert);
    m_startPage->addItems(ProjectUrls::startPageChoices());
    m_startPage->setCurrentIndex(-1);
    m_startPage->setEditText(QString());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("URL der Webseite:"), m_url);
    form->addRow(QStringLiteral("Dateiname der Startseite:"), m_startPage);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    m_url->installEventFilter(this);
    // The combo box's keys reach its inner line edit, so the filter is installed there.
    m_startPage->lineEdit()->installEventFilter(this);
    DialogSupport::returnMovesFocus(m_url);
    DialogSupport::returnMovesFocus(m_startPage);
    DialogSupport::installKeys(this, 96);

    connect(m_url, &QLineEdit::textChanged, this, &TURLAddEditDlg::updateOk);
    connect(m_startPage, &QComboBox::editTextChanged, this, &TURLAddEditDlg::updateOk);
    connect(m_startPage, &QComboBox::currentIndexChanged, this, &TURLAddEditDlg::updateOk);
    // Focus moves are watched application-wide because leaving a field has no signal of its own;
    // the destructor drops this connection again.
    connect(qApp, &QApplication::focusChanged, this, &TURLAddEditDlg::focusMoved);
    connect(m_ok, &QPushButton::clicked, this, &TURLAddEditDlg::acceptIfValid);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateOk();
}

// QWidget's destructor still moves the focus, after this dialog's part is gone.
TURLAddEditDlg::~TURLAddEditDlg() { disconnect(qApp, &QApplication::focusChanged, this, nullptr); }

// The dialog lives on the stack for one exec(); on cancel, url and startPage keep the values
// passed in.
bool TURLAddEditDlg::execute(QWidget *parent, const QString &caption, QString &url, QString &startPage)
{
    TURLAddEditDlg dlg(parent);
    dlg.setWindowTitle(caption);
    dlg.setUrl(url);
    dlg.setStartPage(startPage);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    url = dlg.url();
    startPage = dlg.startPage();
    return true;
}

void TURLAddEditDlg::setUrl(const QString &url)
{
    m_url->setText(url);
}

void TURLAddEditDlg::setStartPage(const QString &startPage)
{
    const int index = m_startPage->findText(startPage, Qt::MatchExactly);
    // findText gives -1 for a page not in the list, and setCurrentIndex(-1) empties the edit text,
    // so the text is set again afterwards.
    m_startPage->setCurrentIndex(index);
    m_startPage->setEditText(startPage);
}

QString TURLAddEditDlg::url() const
{
    return m_url->text();
}

QString TURLAddEditDlg::startPage() const
{
    return m_startPage->currentText();
}

void TURLAddEditDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The fields may have been preset after construction, so the button is refreshed once the
    // dialog is shown.
    updateOk();
}

bool TURLAddEditDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool control = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Key combinations with Ctrl, Alt or Meta, and Return and Enter, pass unfiltered.
        if (!text.isEmpty() && !control && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
            for (QChar c : text) {
                if (!ProjectUrls::isTypeable(c)) {
                    QApplication::beep();
                    // A single untypeable character drops the whole key press.
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TURLAddEditDlg::updateOk()
{
    m_ok->setEnabled(ProjectUrls::isAcceptable(m_url->text(), m_startPage->currentText()));
}

void TURLAddEditDlg::focusMoved(QWidget *from, QWidget *to)
{
    // Leaving for "Abbrechen" or another window checks nothing.
    if (m_checking || !from || !isVisible() || !to || to->window() != this || to == m_cancel)
        return;
    if (from == m_url)
        leaveUrl();
    else if (from == m_startPage->lineEdit() || from == m_startPage)
        leaveStartPage();
}

bool TURLAddEditDlg::leaveUrl()
{
    m_url->setText(m_url->text().trimmed());
    if (!ProjectUrls::hasWebScheme(m_url->text())) {
        // While the dialog is hidden, no box is shown and only false is returned.
        if (isVisible()) {
            m_checking = true;
            WMsgBox(ProjectUrls::wrongFormText(), QString(), mkError, mbOK);
            m_url->setFocus();
            m_checking = false;
        }
        return false;
    }
    // A URL with a valid scheme is then fitted to the start page in the same step.
    leaveStartPage();
    return true;
}

void TURLAddEditDlg::leaveStartPage()
{
    const QString page = m_startPage->currentText().trimmed();
    // The trimmed text is written back only when trimming changed it.
    if (page != m_startPage->currentText())
        setStartPage(page);
    if (!page.isEmpty())
        m_url->setText(ProjectUrls::normalizeUrl(m_url->text(), page));
}

void TURLAddEditDlg::acceptIfValid()
{
    // "OK" by keyboard leaves no field first.
    leaveStartPage();
    if (!ProjectUrls::isAcceptable(m_url->text(), m_startPage->currentText()))
        return;
    accept();
}
