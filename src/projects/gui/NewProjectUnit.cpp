/*
 * Runs the project dialog used both to create a project and to change one. Four tab pages are
 * built into widgets; fillFrom loads a project record into them and copyTo writes them into a
 * cleared record. The URLs live in m_urls and are mirrored into the combo box by refreshUrlBox;
 * the FTP settings live in m_ftp and are edited through TFtpSettingsDlg. OK walks requiredFields
 * in order and stops at the first empty one, switching page and focus; e-mail and keywords are
 * checked when focus leaves them, through the application's focusChanged signal, with m_checking
 * set while a message box is up.
 */
#include "projects/gui/NewProjectUnit.h"

#include "common/BoundedFile.h"
#include "common/Folders.h"
#include "common/TypeDef.h"
#include "common/WMsgBox.h"
#include "projects/CountryLanguage.h"
#include "common/WebPageFetch.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectUrls.h"
#include "projects/gui/FtpSettingsDlg.h"
#include "projects/gui/PrintProjectDlg.h"
#include "projects/gui/URLAddEditDlg.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/DialogSupport.h"
#include "common/gui/HelpWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Passed both to the help button and to the dialog's key handling.
constexpr int kHelpContext = 96;
constexpr int kTextMax = 299;     // the record's 300-byte fields
constexpr int kKeywordsMax = 512; // its 513-byte field

// One function-local instance shared by every dialog; it stays empty until setFtpFolderBrowser is
// called, and then the server folder can only be typed.
TNewProjectDlg::TFtpFolderBrowser &ftpFolderBrowser()
{
    static TNewProjectDlg::TFtpFolderBrowser browser;
    return browser;
}

QString counterText(int count)
{
    return QStringLiteral("Eingegebene Zeichen: %1").arg(count);
}

QString readError(const QString &path)
{
    return QStringLiteral("Kann Datei ") + path + QStringLiteral(" nicht zum Lesen öffnen!");
}

// The page-3 text fields: value name, label, required for every site.
struct PersonalField
{
    const char *name;
    const char *label;
};
// Used both to build page 3 and to build requiredFields, so the fields are checked in the order
// they are shown.
const PersonalField kPersonalBefore[] = {
    {"Vorname", "Vorname:"}, {"Nachname", "Name:"},   {"Strasse", "Straße:"},
    {"PLZ", "PLZ:"},         {"Ort", "Ort:"},         {"Bundesland", "Bundesland:"},
};
// UserName and Password are in this list, so they are required like the address fields.
const PersonalField kPersonalAfter[] = {
    {"VorwahlInternational", "Landesvorwahl:"}, {"VorwahlNational", "Ortsvorwahl:"},
    {"Telefonnummer", "Telefonnummer:"},        {"UserName", "Bel. Benutzername:"},
    {"Password", "Bel. Passwort:"},
};

} // namespace

TNewProjectDlg::TNewProjectDlg(TRegistrySettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("NewProjectDlg"));
    setWindowTitle(QStringLiteral("Neues Projekt"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // New projects default to passive FTP; fillFrom overwrites this for an edited project.
    m_ftp.Passive = true;

    m_pages = new QTabWidget(this);
    m_pages->addTab(buildProjectPage(), QStringLiteral("Projekt"));
    m_pages->addTab(buildWebsitePage(), QStringLiteral("Webseite"));
    m_pages->addTab(buildPersonalPage(), QStringLiteral("Persönliche Angaben"));
    m_pages->addTab(buildMailPage(), QStringLiteral("E-Mail-Abholung"));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_help = new QPushButton(QStringLiteral("Hilfe"), this);
    m_print = new QPushButton(QStringLiteral("Projektdaten drucken..."), this);
    connect(m_ok, &QPushButton::clicked, this, &TNewProjectDlg::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, [] { HelpWindow::showTopic(kHelpContext); });
    connect(m_print, &QPushButton::clicked, this, &TNewProjectDlg::showPrintDialog);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_print);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);

    auto *legend = new QLabel(QStringLiteral("* Pflichtangabe"), this);
    legend->setObjectName(QStringLiteral("RequiredLegend"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(legend);
    layout->addLayout(buttons);

    // Return in any field moves on instead of closing.
    for (QWidget *w : m_pages->findChildren<QWidget *>()) {
        // QAbstractSpinBox covers the POP3 port field.
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QAbstractSpinBox *>(w))
            DialogSupport::returnMovesFocus(w);
    }
    DialogSupport::installKeys(this, kHelpContext);
    // An application-wide signal; the destructor disconnects it.
    connect(qApp, &QApplication::focusChanged, this, &TNewProjectDlg::focusMoved);

    // These run after all four pages exist because they touch widgets from several pages.
    updateFolderChoice();
    updateUrlButtons();
    updateCounters();
    markRequiredFields();
    // The commercial choice makes "Firma" and the fax number required, so the marks are redone on
    // each toggle.
    connect(m_commercial, &QRadioButton::toggled, this, &TNewProjectDlg::markRequiredFields);
    m_pages->setCurrentIndex(pgProject);
}

void TNewProjectDlg::markRequiredFields()
{
    // The same list the OK check uses, so the marks and the check agree.
    QList<QWidget *> required;
    for (const auto &r : requiredFields())
        required << r.first;
    for (QLabel *label : findChildren<QLabel *>()) {
        QWidget *field = label->buddy();
        if (!field)
            continue;
        // An earlier " *" is removed first so repeated calls do not stack marks: "Firma: *"
        // becomes "Firma:" when the choice goes back to private.
        QString text = label->text();
        if (text.endsWith(QLatin1String(" *")))
            text.chop(2);
        label->setText(required.contains(field) ? text + QStringLiteral(" *") : text);
        field->setAccessibleDescription(required.contains(field) ? QStringLiteral("Pflichtangabe") : QString());
    }
}

// QWidget's destructor still moves the focus, after this dialog's part is gone.
TNewProjectDlg::~TNewProjectDlg() { disconnect(qApp, &QApplication::focusChanged, this, nullptr); }

QWidget *TNewProjectDlg::buildProjectPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("ProjectNameEdit"));
    m_name->setMaxLength(kTextMax);
    m_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^*/:<>?\\\\|]*")), m_name));
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        // setText only when trimming changes something, so an unchanged field is left alone.
        const QString trimmed = m_name->text().trimmed();
        if (trimmed != m_name->text())
            m_name->setText(trimmed);
    });
    m_comment = new QLineEdit(page);
    m_comment->setObjectName(QStringLiteral("CommentEdit"));
    m_comment->setMaxLength(kTextMax);
    m_email = new QLineEdit(page);
    m_email->setObjectName(QStringLiteral("EMailEdit"));
    m_email->setMaxLength(kTextMax);
    form->addRow(QStringLiteral("Name des Projekts:"), m_name);
    form->addRow(QStringLiteral("Kommentar:"), m_comment);
    form->addRow(QStringLiteral("Ihre E-Mail-Adresse:"), m_email);
    // A wrong address is named beside the field when it is left.
    m_emailError = new QLabel(NewProjectRules::emailWarningText(), page);
    m_emailError->setObjectName(QStringLiteral("EMailError"));
    m_emailError->setWordWrap(true);
    m_emailError->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_emailError->hide();
    form->addRow(QString(), m_emailError);
    // Typing hides the warning; checkEmail shows it again when the field is left with a wrong
    // address.
    connect(m_email, &QLineEdit::textEdited, m_emailError, &QWidget::hide);
    layout->addLayout(form);

    auto *typeGroup = new QGroupBox(QStringLiteral("Typ des Webangebots"), page);
    auto *typeLayout = new QHBoxLayout(typeGroup);
    m_private = new QRadioButton(QStringLiteral("privat"), typeGroup);
    m_commercial = new QRadioButton(QStringLiteral("kommerziell"), typeGroup);
    m_private->setChecked(true);
    typeLayout->addWidget(m_private);
    typeLayout->addWidget(m_commercial);
    typeLayout->addStretch();
    layout->addWidget(typeGroup);

    auto *folderGroup =
        new QGroupBox(QStringLiteral(" Standort der HTML-Dateien zur Bearbeitung der META-Tags "), page);
    auto *folder = new QGridLayout(folderGroup);
    m_local = new QRadioButton(QStringLiteral("Lokaler Ordner"), folderGroup);
    m_ftpChoice = new QRadioButton(QStringLiteral("Ordner auf FTP-Server"), folderGroup);
    m_local->setChecked(true);
    auto *where = new QButtonGroup(folderGroup);
    where->addButton(m_local);
    where->addButton(m_ftpChoice);
    m_folder = new QLineEdit(folderGroup);
    m_folder->setObjectName(QStringLiteral("WebFolderEdit"));
    m_folder->setMaxLength(kTextMax);
    m_folderBtn = new QPushButton(QStringLiteral("Ordner suchen"), folderGroup);
    m_ftpBtn = new QPushButton(QStringLiteral("FTP-Server Einstellungen"), folderGroup);
    folder->addWidget(m_local, 0, 0);
    folder->addWidget(m_ftpChoice, 0, 1);
    folder->addWidget(m_folder, 1, 0, 1, 2);
    folder->addWidget(m_folderBtn, 1, 2);
    folder->addWidget(m_ftpBtn, 2, 2);
    // toggled fires on both buttons of the pair, so this one connection sees every change of the
    // choice.
    connect(m_local, &QRadioButton::toggled, this, &TNewProjectDlg::updateFolderChoice);
    connect(m_folderBtn, &QPushButton::clicked, this, &TNewProjectDlg::chooseFolder);
    connect(m_ftpBtn, &QPushButton::clicked, this, &TNewProjectDlg::editFtpSettings);
    layout->addWidget(folderGroup);
    layout->addStretch();
    return page;
}

QWidget *TNewProjectDlg::buildWebsitePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *urlLabel = new QLabel(QStringLiteral("URLs (maximal %1):").arg(kMaxProjectUrls), page);
    layout->addWidget(urlLabel);
    m_urlBox = new QComboBox(page);
    urlLabel->setBuddy(m_urlBox);
    m_urlBox->setObjectName(QStringLiteral("URLsCB"));
    m_addUrl = new QPushButton(QStringLiteral("URL hinzufügen"), page);
    m_removeUrl = new QPushButton(QStringLiteral("URL entfernen"), page);
    m_changeUrl = new QPushButton(QStringLiteral("URL und Einstellungen ändern"), page);
    auto *urlRow = new QHBoxLayout;
    urlRow->addWidget(m_urlBox, 1);
    urlRow->addWidget(m_addUrl);
    urlRow->addWidget(m_removeUrl);
    urlRow->addWidget(m_changeUrl);
    layout->addLayout(urlRow);
    // Remove and change need a selected URL.
    connect(m_urlBox, &QComboBox::currentIndexChanged, this, &TNewProjectDlg::updateUrlButtons);
    connect(m_addUrl, &QPushButton::clicked, this, &TNewProjectDlg::askAddUrl);
    connect(m_removeUrl, &QPushButton::clicked, this, &TNewProjectDlg::removeUrl);
    connect(m_changeUrl, &QPushButton::clicked, this, &TNewProjectDlg::askChangeUrl);

    // A caption with the field as its buddy, so markRequiredFields finds it; the counter is
    // optional and the keywords field has none.
    auto addCounted = [&](const QString &label, QWidget *field, QLabel **counter) {
        auto *caption = new QLabel(label, page);
        caption->setBuddy(field);
        layout->addWidget(caption);
        layout->addWidget(field);
        if (counter) {
            *counter = new QLabel(counterText(0), page);
            layout->addWidget(*counter);
        }
    };
    m_title = new QLineEdit(page);
    m_title->setObjectName(QStringLiteral("PageTitleEdit"));
    m_title->setMaxLength(kTextMax);
    addCounted(QStringLiteral("Titel der Webseite (ca. 80 Zeichen):"), m_title, &m_titleCount);
    m_keywords = new QLineEdit(page);
    m_keywords->setObjectName(QStringLiteral("KeywordsEdit"));
    m_keywords->setMaxLength(kKeywordsMax);
    addCounted(QStringLiteral("Schlüsselworte (durch Kommata trennen):"), m_keywords, nullptr);
    m_shortDesc = new QLineEdit(page);
    m_shortDesc->setObjectName(QStringLiteral("ShortDescriptionEdit"));
    m_shortDesc->setMaxLength(kTextMax);
    addCounted(QStringLiteral("Kurzbeschreibung (ca. 80 Zeichen):"), m_shortDesc, &m_shortDescCount);
    m_description = new QPlainTextEdit(page);
    m_description->setObjectName(QStringLiteral("DescriptionMemo"));
    m_description->setTabChangesFocus(true);
    m_description->setMaximumHeight(80);
    addCounted(QStringLiteral("Beschreibung der Webseite (ca. 200 Zeichen Fließtext):"), m_description,
               &m_descriptionCount);
    connect(m_title, &QLineEdit::textChanged, this, &TNewProjectDlg::updateCounters);
    connect(m_shortDesc, &QLineEdit::textChanged, this, &TNewProjectDlg::updateCounters);
    // Pasting 350 characters keeps the first 299; the blocker stops the truncating setPlainText
    // from running this handler again.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_description->toPlainText();
        if (text.size() > kTextMax) {
            // A memo has no length limit of its own.
            const QSignalBlocker block(m_description);
            m_description->setPlainText(text.left(kTextMax));
            // The cursor is put at the end after the text is replaced.
            m_description->moveCursor(QTextCursor::End);
        }
        updateCounters();
    });

    auto *keyRow = new QHBoxLayout;
    m_indexNow = new QLineEdit(page);
    m_indexNow->setObjectName(QStringLiteral("IndexNowEdit"));
    // The key field takes at most 128 characters.
    m_indexNow->setMaxLength(128);
    m_indexNowBtn = new QPushButton(QStringLiteral("Schlüssel erzeugen"), page);
    keyRow->addWidget(new QLabel(QStringLiteral("IndexNow-Schlüssel:"), page));
    keyRow->addWidget(m_indexNow, 1);
    keyRow->addWidget(m_indexNowBtn);
    layout->addLayout(keyRow);
    connect(m_indexNowBtn, &QPushButton::clicked, this, [this] {
        // Called on a throwaway options object, so the project record is not touched; only the
        // returned key is used.
        TProjectOptions scratch;
        m_indexNow->setText(TProject::ensureIndexNowKey(scratch));
    });

    m_importLocal = new QPushButton(QStringLiteral("Angaben aus lokaler Datei lesen"), page);
    m_importWeb = new QPushButton(QStringLiteral("Angaben aus WWW lesen"), page);
    m_importUrls = new QPushButton(QStringLiteral("URLs aus Textdatei einlesen"), page);
    auto *importRow = new QHBoxLayout;
    importRow->addWidget(m_importLocal);
    importRow->addWidget(m_importWeb);
    importRow->addWidget(m_importUrls);
    layout->addLayout(importRow);
    connect(m_importLocal, &QPushButton::clicked, this, &TNewProjectDlg::askLocalImport);
    connect(m_importWeb, &QPushButton::clicked, this, &TNewProjectDlg::askWebImport);
    connect(m_importUrls, &QPushButton::clicked, this, &TNewProjectDlg::askUrlFile);
    layout->addStretch();
    return page;
}

QWidget *TNewProjectDlg::buildPersonalPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    auto addField = [&](const QString &name, const QString &label) {
        auto *edit = new QLineEdit(page);
        edit->setObjectName(name);
        edit->setMaxLength(kTextMax);
        form->addRow(label, edit);
        // m_personal maps the field's name to its edit; personalField searches it.
        m_personal.append({name, edit});
        return edit;
    };
    auto addCombo = [&](const QString &name, const QString &label, const QStringList &items, bool editable) {
        auto *box = new QComboBox(page);
        box->setObjectName(name);
        box->setEditable(editable);
        if (editable) {
            // Typed text is not added to the list.
            box->setInsertPolicy(QComboBox::NoInsert);
            box->lineEdit()->setMaxLength(kTextMax);
        }
        box->addItems(items);
        // No entry is chosen at first, so an untouched Anrede is stored empty.
        box->setCurrentIndex(-1);
        form->addRow(label, box);
        return box;
    };
    addField(QStringLiteral("Firma"), QStringLiteral("Firma:"));
    // Not editable: only "Herr", "Frau" or nothing.
    m_anrede = addCombo(QStringLiteral("Anrede"), QStringLiteral("Anrede"),
                        {QStringLiteral("Herr"), QStringLiteral("Frau")}, false);
    for (const PersonalField &f : kPersonalBefore)
        addField(QString::fromLatin1(f.name), QString::fromUtf8(f.label));
    m_land = addCombo(QStringLiteral("Land"), QStringLiteral("Land:"), CountryLanguage::countries(), true);
    addField(QStringLiteral("FAXNum"), QStringLiteral("Fax-Nummer:"));
    for (const PersonalField &f : kPersonalAfter)
        addField(QString::fromLatin1(f.name), QString::fromUtf8(f.label));
    // The protected form of the account password has to fit its field.
    personalField(QStringLiteral("Password"))->setEchoMode(QLineEdit::Password);
    // The echo mode above and the byte limit apply to the password field only.
    personalField(QStringLiteral("Password"))->setMaxLength(kMaxAccountPasswordBytes);
    m_sprache = addCombo(QStringLiteral("Sprache"), QStringLiteral("Sprache des Webangebots:"),
                         CountryLanguage::languages(), true);
    layout->addLayout(form);

    m_fillPersonal = new QPushButton(QStringLiteral("Ausfüllen"), page);
    connect(m_fillPersonal, &QPushButton::clicked, this, &TNewProjectDlg::fillPersonalDefaults);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_fillPersonal);
    layout->addLayout(row);
    return page;
}

QWidget *TNewProjectDlg::buildMailPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // "%s" is replaced with the product name by text replacement, not by arg().
    auto *text = new QLabel(
        QStringLiteral("%s kann E-Mail von Ihrem POP3-Server abholen und als Textdatei speichern. Dabei werden alle "
                       "Nachrichten abgeholt, welche an die, auf der Registerkarte Projekt, angegebene "
                       "E-Mail-Adresse  geschickt wurden.")
            .replace(QLatin1String("%s"), QLatin1String(kProductName)),
        page);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *form = new QFormLayout;
    m_pop3Server = new QLineEdit(page);
    m_pop3Server->setObjectName(QStringLiteral("Pop3ServerEdit"));
    m_pop3Port = new TNumberEdit(OptionsRules::kPop3PortRange, page);
    m_pop3Port->setObjectName(QStringLiteral("Pop3PortEdit"));
    m_pop3Port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // 110 is the usual POP3 port, shown until a project or the defaults set another.
    m_pop3Port->setValue(110);
    m_pop3User = new QLineEdit(page);
    m_pop3User->setObjectName(QStringLiteral("Pop3UserEdit"));
    m_pop3Delete = new QCheckBox(QStringLiteral(" Abgeholte Nachrichten vom Server löschen."), page);
    form->addRow(QStringLiteral("Server (POP3):"), m_pop3Server);
    form->addRow(QStringLiteral("Port:"), m_pop3Port);
    form->addRow(QStringLiteral("Benutzername:"), m_pop3User);
    form->addRow(m_pop3Delete);
    layout->addLayout(form);
    m_fillMail = new QPushButton(QStringLiteral("Ausfüllen"), page);
    connect(m_fillMail, &QPushButton::clicked, this, &TNewProjectDlg::fillMailDefaults);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_fillMail);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

// ---------------------------------------------------------------------------
// Entry points

std::unique_ptr<TProjectSettings> TNewProjectDlg::createProject(QWidget *parent, TRegistrySettings &settings)
{
    TNewProjectDlg dlg(settings, parent);
    // nullptr when the dialog is cancelled.
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    auto record = std::make_unique<TProjectSettings>();
    // The record is cleared first, so everything the dialog does not set has the cleared values.
    TProject::clearRecord(*record);
    dlg.copyTo(*record);
    return record;
}

bool TNewProjectDlg::editProject(QWidget *parent, TRegistrySettings &settings, TProjectSettings &project,
                                 NewProjectRules::TProjectEditChanges *changes)
{
    TNewProjectDlg dlg(settings, parent);
    dlg.setWindowTitle(QStringLiteral("Projekteinstellungen ändern"));
    // fillFrom runs before exec, so the fields show the project when the dialog opens.
    dlg.fillFrom(project);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The dialog's values go into a fresh record, and applyProjectEdit merges them into project
    // and reports what changed; on cancel project is left as it was.
    TProjectSettings edited;
    TProject::clearRecord(edited);
    dlg.copyTo(edited);
    const NewProjectRules::TProjectEditChanges c = NewProjectRules::applyProjectEdit(project, edited);
    if (changes)
        *changes = c;
    return true;
}

void TNewProjectDlg::setFtpFolderBrowser(TFtpFolderBrowser browser)
{
    // Applies to every dialog from now on; updateFolderChoice reads it on construction and on each
    // show.
    ftpFolderBrowser() = std::move(browser);
}

// ---------------------------------------------------------------------------
// Values

QLineEdit *TNewProjectDlg::personalField(const QString &name) const
{
    // Linear search of the registered fields; nullptr for a name never added, while every call
    // site here uses registered names.
    for (const auto &f : m_personal) {
        if (f.first == name)
            return f.second;
    }
    return nullptr;
}

void TNewProjectDlg::fillFrom(const TProjectSettings &p)
{
    m_name->setText(fieldText(p.ProjectName));
    m_comment->setText(fieldText(p.Comment));
    m_email->setText(fieldText(p.EMail));
    (p.SiteType == stCommercial ? m_commercial : m_private)->setChecked(true);
    // The FTP settings are held in m_ftp, not in widgets, and copyTo writes them back unchanged
    // unless the settings dialog was used.
    m_ftp = p.FTP;
    (p.FolderLocation == flFtp ? m_ftpChoice : m_local)->setChecked(true);
    m_folder->setText(fieldText(p.WebFolder));

    m_urls.clear();
    for (const TProjectURL &u : p.URLs) {
        // Entries with an empty URL are left out, so m_urls holds only real URLs.
        if (!fieldText(u.URL).isEmpty())
            m_urls.append(u);
    }
    refreshUrlBox(m_urls.isEmpty() ? -1 : 0);
    m_title->setText(fieldText(p.PageTitle));
    m_keywords->setText(fieldText(p.Keywords));
    m_shortDesc->setText(fieldText(p.ShortDescription));
    m_description->setPlainText(fieldText(p.Description));
    m_indexNow->setText(p.indexNowKey());

    personalField(QStringLiteral("Firma"))->setText(fieldText(p.Firma));
    // findText gives -1 for a value not in the list, which leaves nothing chosen.
    m_anrede->setCurrentIndex(m_anrede->findText(fieldText(p.Anrede), Qt::MatchExactly | Qt::MatchCaseSensitive));
    personalField(QStringLiteral("Vorname"))->setText(fieldText(p.Vorname));
    personalField(QStringLiteral("Nachname"))->setText(fieldText(p.Nachname));
    personalField(QStringLiteral("Strasse"))->setText(fieldText(p.Strasse));
    personalField(QStringLiteral("PLZ"))->setText(fieldText(p.PLZ));
    personalField(QStringLiteral("Ort"))->setText(fieldText(p.Ort));
    personalField(QStringLiteral("Bundesland"))->setText(fieldText(p.Bundesland));
    // Land and Sprache are editable, so setEditText keeps values that are not in their lists.
    m_land->setEditText(fieldText(p.Land));
    personalField(QStringLiteral("FAXNum"))->setText(fieldText(p.FAXNum));
    personalField(QStringLiteral("VorwahlInternational"))->setText(fieldText(p.VorwahlInternational));
    personalField(QStringLiteral("VorwahlNational"))->setText(fieldText(p.VorwahlNational));
    personalField(QStringLiteral("Telefonnummer"))->setText(fieldText(p.Telefonnummer));
    personalField(QStringLiteral("UserName"))->setText(fieldText(p.UserName));
    personalField(QStringLiteral("Password"))->setText(fieldText(p.Password));
    m_sprache->setEditText(fieldText(p.Sprache));

    m_pop3Server->setText(p.POP3.HostName);
    // The stored port text is turned into the number the field shows.
    m_pop3Port->setValue(NewProjectRules::pop3PortForDisplay(p.POP3.Port));
    m_pop3User->setText(p.POP3.Username);
    m_pop3Delete->setChecked(p.POP3.DeleteMails);
    updateFolderChoice();
    updateUrlButtons();
}

void TNewProjectDlg::copyTo(TProjectSettings &p) const
{
    // Trimmed again here because editingFinished may not have run before OK.
    setFieldText(p.ProjectName, m_name->text().trimmed());
    setFieldText(p.Comment, m_comment->text());
    setFieldText(p.EMail, m_email->text());
    p.SiteType = m_commercial->isChecked() ? stCommercial : stPrivate;
    p.FolderLocation = m_ftpChoice->isChecked() ? flFtp : flLocal;
    QString folder = m_folder->text();
    // Quotes are removed only from local folders; an FTP folder is stored as typed.
    if (p.FolderLocation == flLocal)
        folder.remove(QLatin1Char('"'));
    setFieldText(p.WebFolder, folder);
    p.FTP = m_ftp;
    p.URLs = m_urls;

    setFieldText(p.PageTitle, m_title->text());
    setFieldText(p.Keywords, m_keywords->text());
    setFieldText(p.ShortDescription, m_shortDesc->text());
    setFieldText(p.Description, m_description->toPlainText());
    p.setIndexNowKey(m_indexNow->text());

    setFieldText(p.Firma, personalField(QStringLiteral("Firma"))->text());
    // Nothing chosen stores an empty Anrede.
    setFieldText(p.Anrede, m_anrede->currentIndex() >= 0 ? m_anrede->currentText() : QString());
    setFieldText(p.Vorname, personalField(QStringLiteral("Vorname"))->text());
    setFieldText(p.Nachname, personalField(QStringLiteral("Nachname"))->text());
    setFieldText(p.Strasse, personalField(QStringLiteral("Strasse"))->text());
    setFieldText(p.PLZ, personalField(QStringLiteral("PLZ"))->text());
    setFieldText(p.Ort, personalField(QStringLiteral("Ort"))->text());
    setFieldText(p.Bundesland, personalField(QStringLiteral("Bundesland"))->text());
    setFieldText(p.Land, m_land->currentText());
    setFieldText(p.FAXNum, personalField(QStringLiteral("FAXNum"))->text());
    setFieldText(p.VorwahlInternational, personalField(QStringLiteral("VorwahlInternational"))->text());
    setFieldText(p.VorwahlNational, personalField(QStringLiteral("VorwahlNational"))->text());
    setFieldText(p.Telefonnummer, personalField(QStringLiteral("Telefonnummer"))->text());
    setFieldText(p.UserName, personalField(QStringLiteral("UserName"))->text());
    setFieldText(p.Password, personalField(QStringLiteral("Password"))->text());
    setFieldText(p.Sprache, m_sprache->currentText());

    p.POP3.HostName = m_pop3Server->text();
    // The clamped number is stored as text, so the record's port stays within the allowed range.
    p.POP3.Port = QString::number(m_pop3Port->clampedValue());
    p.POP3.Username = m_pop3User->text();
    p.POP3.DeleteMails = m_pop3Delete->isChecked();
}

// ---------------------------------------------------------------------------
// Checks

QList<QPair<QWidget *, NewProjectRules::TRequiredField>> TNewProjectDlg::requiredFields() const
{
    using NewProjectRules::TRequiredField;
    // The order of this list decides which missing field is named first: with the name filled and
    // the e-mail empty, entry 1 is reported and focus goes to the e-mail field on page 1.
    QList<QPair<QWidget *, TRequiredField>> required = {
        {m_name, {QStringLiteral("Name des Projekts:"), pgProject, !m_name->text().isEmpty()}},
        {m_email, {QStringLiteral("Ihre E-Mail-Adresse:"), pgProject, !m_email->text().isEmpty()}},
        {m_urlBox, {QStringLiteral("URLs:"), pgWebsite, !m_urls.isEmpty()}},
        {m_title, {QStringLiteral("Titel der Webseite (ca. 80 Zeichen):"), pgWebsite, !m_title->text().isEmpty()}},
        {m_keywords,
         {QStringLiteral("Schlüsselworte (durch Kommata trennen):"), pgWebsite, !m_keywords->text().isEmpty()}},
        {m_shortDesc,
         {QStringLiteral("Kurzbeschreibung (ca. 80 Zeichen):"), pgWebsite, !m_shortDesc->text().isEmpty()}},
        {m_description,
         {QStringLiteral("Beschreibung der Webseite (ca. 200 Zeichen Fließtext):"), pgWebsite,
          !m_description->toPlainText().isEmpty()}},
    };
    const bool commercial = m_commercial->isChecked();
    auto personal = [&](const QString &name, const QString &label) {
        QLineEdit *edit = personalField(name);
        required.append({edit, {label, pgPersonal, !edit->text().isEmpty()}});
    };
    // Commercial sites also require "Firma", before the address fields, and the fax number after
    // "Land".
    if (commercial)
        personal(QStringLiteral("Firma"), QStringLiteral("Firma:"));
    for (const PersonalField &f : kPersonalBefore)
        personal(QString::fromLatin1(f.name), QString::fromUtf8(f.label));
    required.append({m_land, {QStringLiteral("Land:"), pgPersonal, !m_land->currentText().isEmpty()}});
    if (commercial)
        personal(QStringLiteral("FAXNum"), QStringLiteral("Fax-Nummer:"));
    for (const PersonalField &f : kPersonalAfter)
        personal(QString::fromLatin1(f.name), QString::fromUtf8(f.label));
    required.append({m_sprache, {QStringLiteral("Sprache des Webangebots:"), pgPersonal,
                                 !m_sprache->currentText().isEmpty()}});
    return required;
}

bool TNewProjectDlg::checkFields()
{
    using NewProjectRules::TRequiredField;
    struct Required
    {
        QWidget *control;
        TRequiredField field;
    };
    QList<Required> required;
    // required keeps the widgets in the order of fields, so the index firstMissing returns picks
    // the matching widget.
    for (const auto &r : requiredFields())
        required.append({r.first, r.second});

    QList<TRequiredField> fields;
    for (const Required &r : required)
        fields.append(r.field);
    // Negative when every required field has a value.
    const int missing = NewProjectRules::firstMissing(fields);
    auto stopAt = [this](int page, QWidget *control, const QString &text) {
        // m_checking makes focusMoved ignore the focus changes caused by the message box, the page
        // switch and setFocus.
        m_checking = true;
        WMsgBox(text, QString(), mkError, mbOK);
        m_pages->setCurrentIndex(page);
        control->setFocus();
        m_checking = false;
        return false;
    };
    if (missing >= 0) {
        const Required &r = required.at(missing);
        return stopAt(r.field.page, r.control, NewProjectRules::missingFieldText(r.field.label));
    }
    // The IndexNow key is optional; only a filled-in key is checked.
    if (!m_indexNow->text().isEmpty() && !TProjectOptions::isValidIndexNowKey(m_indexNow->text()))
        return stopAt(pgWebsite, m_indexNow, NewProjectRules::indexNowKeyErrorText());

    if (m_local->isChecked()) {
        // A folder copied from a file manager may come in quotes.
        QString folder = m_folder->text();
        folder.remove(QLatin1Char('"'));
        // An empty folder becomes the program folder, and the cleaned text is written back so the
        // user sees what was checked.
        if (folder.isEmpty())
            folder = Folders::programFolder();
        m_folder->setText(folder);
        // The folder must be an existing directory; FTP folders are not checked here.
        if (!QFileInfo(folder).isDir()) {
            m_checking = true;
            WMsgBox(NewProjectRules::localFolderErrorText(), QStringLiteral("Velmara"), mkError, mbOK);
            m_checking = false;
            return false;
        }
    }
    return true;
}

void TNewProjectDlg::okClicked()
{
    // The dialog closes only when every check passes; a failed check leaves it open on the field
    // named.
    if (checkFields())
        accept();
}

void TNewProjectDlg::focusMoved(QWidget *from, QWidget *to)
{
    // Leaving for "Abbrechen" or for another window checks nothing.
    if (m_checking || !from || !isVisible() || !to || to->window() != this || to == m_cancel)
        return;
    // The e-mail and keyword checks run only on leaving the field, never while typing.
    if (from == m_email)
        checkEmail();
    else if (from == m_keywords)
        checkKeywords();
}

void TNewProjectDlg::checkEmail()
{
    // A wrong address shows the warning label rather than a message box, and it stays until the
    // field is edited.
    m_emailError->setVisible(!NewProjectRules::isValidEmail(m_email->text()));
}

void TNewProjectDlg::checkKeywords()
{
    // The check is repeated every time focus leaves the field while the keywords are not
    // separated.
    if (NewProjectRules::keywordsSeparated(m_keywords->text()))
        return;
    // m_checking stops the focus changes below from starting the check again.
    m_checking = true;
    WMsgBox(NewProjectRules::keywordsWarningText(), QString(), mkError, mbOK);
    m_pages->setCurrentIndex(pgWebsite);
    m_keywords->setFocus();
    m_checking = false;
}

// ---------------------------------------------------------------------------
// Page 1: folder

void TNewProjectDlg::updateFolderChoice()
{
    const bool ftp = m_ftpChoice->isChecked();
    m_ftpBtn->setEnabled(ftp);
    // The settings button is enabled only while the server folder is chosen.
    m_ftpBtn->setToolTip(ftp ? QStringLiteral("Zugangsdaten des FTP-Servers eingeben") : QString());
    // Without a folder browser for the server the folder is typed.
    m_folderBtn->setEnabled(!ftp || bool(ftpFolderBrowser()));
}

void TNewProjectDlg::chooseFolder()
{
    if (m_local->isChecked()) {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Wählen Sie den Ordner, in dem sich die Dateien befinden."), m_folder->text());
        // An empty result means the folder dialog was cancelled, which keeps the field.
        if (!folder.isEmpty())
            m_folder->setText(QDir::toNativeSeparators(folder));
        return;
    }
    if (!ftpFolderBrowser())
        return;
    // Without a server the settings dialog is opened first; the browser runs only once a server is
    // entered.
    if (m_ftp.Server.isEmpty()) {
        WMsgBox(QStringLiteral("Bitte geben Sie die FTP-Zugangsdaten ein."), QString(), mkError, mbOK);
        editFtpSettings();
        if (m_ftp.Server.isEmpty())
            return;
    }
    // The browser gets the dialog, the settings and the current folder; an empty answer keeps the
    // field.
    const QString folder = ftpFolderBrowser()(this, m_ftp, m_folder->text());
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

void TNewProjectDlg::editFtpSettings()
{
    // m_ftp changes only when the settings dialog is accepted; the result is not needed here.
    TFtpSettingsDlg::execute(this, m_ftp);
}

// ---------------------------------------------------------------------------
// Page 2: URLs and imports

void TNewProjectDlg::refreshUrlBox(int select)
{
    // Signals are blocked so the clearing and refilling do not update the buttons for each step;
    // updateUrlButtons is called once at the end.
    const QSignalBlocker block(m_urlBox);
    m_urlBox->clear();
    for (const TProjectURL &u : m_urls)
        m_urlBox->addItem(fieldText(u.URL));
    // A selection past the end becomes -1: select 3 with two URLs selects nothing.
    m_urlBox->setCurrentIndex(select < m_urls.size() ? select : -1);
    updateUrlButtons();
}

void TNewProjectDlg::updateUrlButtons()
{
    const bool selected = m_urlBox->currentIndex() >= 0;
    // Adding depends only on the URL limit, not on a selection.
    m_addUrl->setEnabled(ProjectUrls::canAddUrl(m_urls));
    m_removeUrl->setEnabled(selected);
    m_changeUrl->setEnabled(selected);
}

void TNewProjectDlg::askAddUrl()
{
    if (!ProjectUrls::canAddUrl(m_urls))
        return;
    QString url = QStringLiteral("http://");
    QString page;
    if (TURLAddEditDlg::execute(this, QStringLiteral("Hinzufügen einer URL"), url, page))
        addUrl(url, page);
}

void TNewProjectDlg::addUrl(const QString &url, const QString &startPage)
{
    const TProjectURL entry = ProjectUrls::makeProjectUrl(url, startPage);
    const QString text = fieldText(entry.URL);
    // A URL listed already (letter case ignored) and a blocked URL get the same refusal.
    if (ProjectUrls::containsUrl(m_urls, text) || ProjectUrls::isBlockedUrl(text)) {
        WMsgBox(ProjectUrls::refusedText(), QString(), mkError, mbOK);
        return;
    }
    // The limit is checked again here, so this path alone keeps to it.
    if (!ProjectUrls::canAddUrl(m_urls))
        return;
    m_urls.append(entry);
    // The new URL becomes the selected one.
    refreshUrlBox(int(m_urls.size()) - 1);
}

void TNewProjectDlg::askChangeUrl()
{
    const int index = m_urlBox->currentIndex();
    if (index < 0 || index >= m_urls.size())
        return;
    const TProjectURL &entry = m_urls.at(index);
    QString url = fieldText(entry.URL);
    // StartPageInURL 1 shows the first choice, the entry for a URL that names its page itself.
    QString page = entry.StartPageInURL == 1 ? ProjectUrls::startPageChoices().first() : fieldText(entry.StartPage);
    if (TURLAddEditDlg::execute(this, QStringLiteral("Ändern einer URL"), url, page))
        changeUrl(url, page);
}

void TNewProjectDlg::changeUrl(const QString &url, const QString &startPage)
{
    const int index = m_urlBox->currentIndex();
    if (index < 0 || index >= m_urls.size())
        return;
    const TProjectURL entry = ProjectUrls::makeProjectUrl(url, startPage);
    // Only the blocked test applies here; a blocked URL leaves the entry unchanged without a
    // message, and no duplicate test is made.
    if (ProjectUrls::isBlockedUrl(fieldText(entry.URL)))
        return;
    m_urls[index] = entry;
    refreshUrlBox(index);
}

void TNewProjectDlg::removeUrl()
{
    const int index = m_urlBox->currentIndex();
    if (index < 0 || index >= m_urls.size())
        return;
    m_urls.removeAt(index);
    // After a removal the first URL is selected, or none when the list is empty.
    refreshUrlBox(m_urls.isEmpty() ? -1 : 0);
}

void TNewProjectDlg::updateCounters()
{
    // The counters show lengths in QChar units.
    m_titleCount->setText(counterText(int(m_title->text().size())));
    m_shortDescCount->setText(counterText(int(m_shortDesc->text().size())));
    m_descriptionCount->setText(counterText(int(m_description->toPlainText().size())));
}

void TNewProjectDlg::askLocalImport()
{
    const QString htmlFilter =
        QStringLiteral("HTML-Dateien (*.htm *.html *.shtm *.shtml *.asp *.php *.cgi)");
    const QString customerFilter = QStringLiteral("Kundenangabendatei (*.txt *)");
    QString chosenFilter;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Webseitenangaben auslesen"),
                                                      m_folder->text(), htmlFilter + QStringLiteral(";;") + customerFilter,
                                                      &chosenFilter);
    if (path.isEmpty())
        return;
    // The chosen filter string tells which import to run; the customer-data filter also shows
    // every file.
    if (chosenFilter == customerFilter)
        importCustomerData(path);
    else
        importHtmlFile(path);
}

bool TNewProjectDlg::importHtmlFile(const QString &path)
{
    // A device or a pipe picked in the file dialog would never end.
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kHtmlPageLimit);
    if (!file.ok()) {
        WMsgBox(readError(path), QStringLiteral("Velmara"), mkError, mbOK);
        return false;
    }
    // The page's description fills both the short and the long description.
    const NewProjectRules::TPageInfo info = NewProjectRules::readPageInfo(file.data);
    m_title->setText(info.title);
    m_keywords->setText(info.keywords);
    m_shortDesc->setText(info.description);
    m_description->setPlainText(info.description);
    // Selects the first URL when URLs exist and none is selected.
    if (m_urlBox->currentIndex() < 0 && !m_urls.isEmpty())
        refreshUrlBox(0);
    updateUrlButtons();
    return true;
}

bool TNewProjectDlg::importCustomerData(const QString &path)
{
    // A device or a pipe picked in the file dialog would never end.
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kHtmlPageLimit);
    if (!file.ok()) {
        WMsgBox(NewProjectRules::cannotOpenFileText(), QString(), mkError, mbOK);
        return false;
    }
    const NewProjectRules::TCustomerData data
        = NewProjectRules::parseCustomerData(NewProjectRules::decodeTextFile(file.data));
    // Keys in lower case mapped to their line edits; keys found neither here nor among the
    // combo-box and memo keys below are ignored.
    const QHash<QString, QLineEdit *> edits = {
        {QStringLiteral("e-mail"), m_email},
        {QStringLiteral("titel"), m_title},
        {QStringLiteral("schluesselworte"), m_keywords},
        {QStringLiteral("kurzbeschreibung"), m_shortDesc},
        {QStringLiteral("firma"), personalField(QStringLiteral("Firma"))},
        {QStringLiteral("vorname"), personalField(QStringLiteral("Vorname"))},
        {QStringLiteral("name"), personalField(QStringLiteral("Nachname"))},
        {QStringLiteral("strasse"), personalField(QStringLiteral("Strasse"))},
        {QStringLiteral("plz"), personalField(QStringLiteral("PLZ"))},
        {QStringLiteral("ort"), personalField(QStringLiteral("Ort"))},
        {QStringLiteral("bundesland"), personalField(QStringLiteral("Bundesland"))},
        {QStringLiteral("landesvorwahl"), personalField(QStringLiteral("VorwahlInternational"))},
        {QStringLiteral("ortsvorwahl"), personalField(QStringLiteral("VorwahlNational"))},
        {QStringLiteral("telefonnummer"), personalField(QStringLiteral("Telefonnummer"))},
        {QStringLiteral("fax-nummer"), personalField(QStringLiteral("FAXNum"))},
        {QStringLiteral("benutzername"), personalField(QStringLiteral("UserName"))},
        {QStringLiteral("passwort"), personalField(QStringLiteral("Password"))},
    };
    for (auto it = data.values.cbegin(); it != data.values.cend(); ++it) {
        if (QLineEdit *edit = edits.value(it.key()))
            edit->setText(it.value());
        else if (it.key() == QLatin1String("langbeschreibung"))
            m_description->setPlainText(it.value());
        else if (it.key() == QLatin1String("anrede"))
            m_anrede->setCurrentIndex(m_anrede->findText(it.value(), Qt::MatchExactly | Qt::MatchCaseSensitive));
        else if (it.key() == QLatin1String("land"))
            m_land->setEditText(it.value());
        else if (it.key() == QLatin1String("sprache"))
            m_sprache->setEditText(it.value());
    }
    for (const QString &url : data.urls)
        NewProjectRules::addImportedUrl(m_urls, url);
    const int selected = m_urlBox->currentIndex();
    // The selection stays when there was one, otherwise the first URL is selected.
    refreshUrlBox(selected >= 0 ? selected : 0);
    return true;
}

void TNewProjectDlg::askWebImport()
{
    const int index = m_urlBox->currentIndex();
    const QString preset = index >= 0 ? fieldText(m_urls.at(index).URL) : QStringLiteral("http://");
    bool ok = false;
    const QString url = DialogSupport::askText(this, QStringLiteral("Datei aus WWW laden"), QStringLiteral("URL:"),
                                               preset, &ok, DialogSupport::TAnswerWidth::Long);
    // Nothing is fetched when the question is cancelled or left empty.
    if (ok && !url.isEmpty())
        importFromWeb(url);
}

bool TNewProjectDlg::importFromWeb(const QString &url)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The dialog is disabled and the wait cursor shown while the fetch runs; both are restored
    // before any message appears.
    setEnabled(false);
    WebPageFetch::TFetchResult result;
    // Only web pages are fetched, never a local file or another scheme.
    if (ProjectUrls::hasWebScheme(url.trimmed()))
        result = WebPageFetch::fetchProcessingEvents(url.trimmed(), m_settings.InternetSettings);
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (!result.ok) {
        // A failure names the proxy when the fetch reports one, otherwise the URL's connection.
        WMsgBox(result.failedProxy.isEmpty() ? NewProjectRules::connectFailedText(url)
                                             : NewProjectRules::proxyFailedText(url, result.failedProxy),
                QStringLiteral("Velmara"), mkError, mbOK);
        return false;
    }
    // The fetched page fills the same four fields as a local HTML import.
    const NewProjectRules::TPageInfo info = NewProjectRules::readPageInfo(result.body);
    m_title->setText(info.title);
    m_keywords->setText(info.keywords);
    m_shortDesc->setText(info.description);
    m_description->setPlainText(info.description);
    return true;
}

void TNewProjectDlg::askUrlFile()
{
    // The question comes only when URLs exist; "No" keeps them and the file's URLs are added after
    // them.
    if (!m_urls.isEmpty()
        && WMsgBox(NewProjectRules::replaceUrlsQuestion(), QStringLiteral("Velmara"), mkQuestion, mbYesNo) == mrYes) {
        m_urls.clear();
        refreshUrlBox(-1);
    }
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    if (!path.isEmpty())
        importUrlTextFile(path);
}

bool TNewProjectDlg::importUrlTextFile(const QString &path)
{
    // A device or a pipe picked in the file dialog would never end.
    const BoundedFile::Result file = BoundedFile::read(path, BoundedFile::kHtmlPageLimit);
    if (!file.ok()) {
        WMsgBox(NewProjectRules::cannotOpenFileText(), QString(), mkError, mbOK);
        return false;
    }
    const QStringList urls = NewProjectRules::parseUrlTextFile(NewProjectRules::decodeTextFile(file.data));
    int selected = m_urlBox->currentIndex();
    for (const QString &url : urls) {
        // The import stops at the URL limit.
        if (!ProjectUrls::canAddUrl(m_urls))
            break;
        // Each URL that is taken becomes the selection, so the last one added is selected; when
        // none is taken the earlier selection stays.
        if (NewProjectRules::addImportedUrl(m_urls, url))
            selected = int(m_urls.size()) - 1;
    }
    refreshUrlBox(selected);
    return true;
}

// ---------------------------------------------------------------------------
// Pages 3 and 4: defaults

void TNewProjectDlg::fillPersonalDefaults()
{
    const TProgramSettings &s = m_settings.ProgramSettings;
    personalField(QStringLiteral("Firma"))->setText(s.Firma);
    // A saved Anrede that is not in the list leaves nothing chosen.
    m_anrede->setCurrentIndex(m_anrede->findText(s.Anrede, Qt::MatchExactly | Qt::MatchCaseSensitive));
    personalField(QStringLiteral("Vorname"))->setText(s.Vorname);
    personalField(QStringLiteral("Nachname"))->setText(s.Nachname);
    personalField(QStringLiteral("Strasse"))->setText(s.Strasse);
    personalField(QStringLiteral("PLZ"))->setText(s.PLZ);
    personalField(QStringLiteral("Ort"))->setText(s.Ort);
    personalField(QStringLiteral("Bundesland"))->setText(s.Bundesland);
    // Land takes any text, unlike Sprache below.
    m_land->setEditText(s.Land);
    personalField(QStringLiteral("FAXNum"))->setText(s.FAXNum);
    personalField(QStringLiteral("VorwahlInternational"))->setText(s.VorwahlInternational);
    personalField(QStringLiteral("VorwahlNational"))->setText(s.VorwahlNational);
    personalField(QStringLiteral("Telefonnummer"))->setText(s.Telefonnummer);
    personalField(QStringLiteral("UserName"))->setText(s.UserName);
    personalField(QStringLiteral("Password"))->setText(s.Password);
    // Sprache takes only an exact entry of its list; any other saved value leaves the field empty.
    const int language = m_sprache->findText(s.Sprache, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_sprache->setCurrentIndex(language);
    if (language < 0)
        m_sprache->setEditText(QString());
}

void TNewProjectDlg::fillMailDefaults()
{
    const TPOP3Settings &pop3 = m_settings.InternetSettings.POP3;
    m_pop3Server->setText(pop3.HostName);
    // The saved port is clamped into the POP3 range before it is shown.
    m_pop3Port->setValue(OptionsRules::clampTyped(pop3.Port, OptionsRules::kPop3PortRange));
    m_pop3User->setText(pop3.Username);
    m_pop3Delete->setChecked(pop3.DeleteMails);
}

// ---------------------------------------------------------------------------
// Printing

QString TNewProjectDlg::printHtml() const
{
    TProjectSettings record;
    TProject::clearRecord(record);
    // The print uses a cleared record filled from the current fields, so values not yet saved are
    // printed as well.
    copyTo(record);
    return NewProjectRules::projectPrintHtml(record);
}

void TNewProjectDlg::showPrintDialog()
{
    // A modal print dialog holding the project's data as HTML.
    TPrintProjectDlg dlg(printHtml(), this);
    dlg.exec();
}

void TNewProjectDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Run on each show, after fillFrom and a folder browser may have been set: the first URL is
    // selected when none is, and the buttons are updated.
    if (m_urlBox->currentIndex() < 0 && !m_urls.isEmpty())
        refreshUrlBox(0);
    updateUrlButtons();
    updateFolderChoice();
}
