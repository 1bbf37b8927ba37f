/*
 * Builds and runs the program settings dialog. It has a tab for which file extensions are read as
 * HTML and how a backup is made, and a tab for default personal data. The static execute is the
 * usual entry point: it creates the dialog, loads it with fillFrom, shows it modally, and on OK
 * writes it back with copyTo and saves. Personal text fields are stored in m_fields as name/edit
 * pairs. fillFrom and copyTo look those edits up by the same names that buildPersonalPage
 * registered, so the three places must list identical names. The backup radio buttons have group
 * ids 0 to 2, and only id 2 enables the backup-extension combo.
 */
#include "shell/gui/ProgramOptionsDlg.h"

#include "common/TypeDef.h"
#include "common/WMsgBox.h"
#include "common/OptionsRules.h"
#include "common/RegistrySettingsUnit.h"
#include "common/gui/DialogSupport.h"
#include "common/gui/HelpWindow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 95;
constexpr int kPersonalsContext = 3001210;

} // namespace

// Builds the two pages before layOutPageDialog so the page widget exists when the shared helper
// adds the buttons. It keeps the OK and help buttons it returns so the accessors can expose them.
TProgramOptionsDlg::TProgramOptionsDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ProgramOptionsDlg"));
    setWindowTitle(QStringLiteral("Programmeinstellungen"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    m_pages = new QTabWidget(this);
    m_pages->addTab(buildMetaPage(), QStringLiteral("Bearbeitung META-Tags"));
    m_pages->addTab(buildPersonalPage(), QStringLiteral("Vorgabe persönlicher Daten"));
    m_pages->setCurrentIndex(0);

    const DialogSupport::TDialogButtons buttons = DialogSupport::layOutPageDialog(this, m_pages, kHelpContext);
    m_ok = buttons.ok;
    m_help = buttons.help;
}

QWidget *TProgramOptionsDlg::buildMetaPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Einzulesende HTML-Dateien:"), page));

    m_extensions = new QListWidget(page);
    m_extensions->setObjectName(QStringLiteral("FileExtLB"));
    m_extensions->setSelectionMode(QAbstractItemView::SingleSelection);
    DialogSupport::setHelpContext(m_extensions, 3001110);
    m_add = new QToolButton(page);
    m_add->setAutoRaise(true);
    m_add->setText(QStringLiteral("+"));
    m_add->setToolTip(QStringLiteral("Erweiterung hinzufügen"));
    m_remove = new QToolButton(page);
    m_remove->setAutoRaise(true);
    m_remove->setText(QStringLiteral("–"));
    m_remove->setToolTip(QStringLiteral("Erweiterung entfernen"));
    auto *tools = new QVBoxLayout;
    tools->addWidget(m_add);
    tools->addWidget(m_remove);
    tools->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(m_extensions);
    listRow->addLayout(tools);
    layout->addLayout(listRow);
    connect(m_add, &QToolButton::clicked, this, &TProgramOptionsDlg::askForExtension);
    connect(m_remove, &QToolButton::clicked, this, &TProgramOptionsDlg::removeExtension);
    connect(m_extensions, &QListWidget::itemSelectionChanged, this, &TProgramOptionsDlg::updateRemoveButton);

    // The "%s" placeholder in the caption is replaced with kProductName before the label is
    // created.
    layout->addWidget(new QLabel(
        QStringLiteral("Beim Ändern von HTML-Dateien durch %s (nur für lokale Dateien)")
            .replace(QLatin1String("%s"), QLatin1String(kProductName)),
        page));
    m_backup = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral(" Keine Backups erstellen"),
                                  QStringLiteral(" Originaldatei in den Papierkorb verschieben"),
                                  QStringLiteral(" Backup im gleichen Ordner mit der Dateierweiterung")};
    // The loop creates one radio button per caption, and each button's group id is its index.
    // updateBackupExt and copyTo depend on those ids.
    for (int i = 0; i < captions.size(); ++i) {
        auto *radio = new QRadioButton(captions.at(i), page);
        radio->setObjectName(QStringLiteral("BackupRB%1").arg(i));
        // Help context ids step by ten per button: index 0, 1 and 2 get 3001120, 3001130 and
        // 3001140.
        DialogSupport::setHelpContext(radio, 3001120 + 10 * i);
        m_backup->addButton(radio, i);
        // The first two buttons get a row of their own. The third shares its row with the
        // extension combo, which is created only here. With fewer than three captions, m_backupExt
        // would stay null, and fillFrom, copyTo and updateBackupExt dereference it.
        if (i < 2) {
            layout->addWidget(radio);
        } else {
            m_backupExt = new QComboBox(page);
            m_backupExt->setObjectName(QStringLiteral("BackupExtCB"));
            m_backupExt->addItems(OptionsRules::backupExtensions());
            DialogSupport::setHelpContext(m_backupExt, 3001150);
            auto *row = new QHBoxLayout;
            row->addWidget(radio);
            row->addWidget(m_backupExt);
            row->addStretch();
            layout->addLayout(row);
        }
    }
    connect(m_backup, &QButtonGroup::idClicked, this, &TProgramOptionsDlg::updateBackupExt);
    return page;
}

QWidget *TProgramOptionsDlg::buildPersonalPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // Captures page, form and this by reference, so it can only be called while buildPersonalPage
    // runs. Each call appends the name/edit pair that field() later searches. A masked field shows
    // password echo.
    auto addField = [&](const QString &label, const QString &name, bool masked = false) {
        auto *edit = new QLineEdit(page);
        edit->setObjectName(name);
        if (masked)
            edit->setEchoMode(QLineEdit::Password);
        form->addRow(label, edit);
        m_fields.append({name, edit});
    };
    // Editable combos use NoInsert so typed text never becomes a list item. An index of -1 starts
    // every combo with no selection.
    auto addCombo = [&](const QString &label, const QString &name, const QStringList &items, bool editable) {
        auto *box = new QComboBox(page);
        box->setObjectName(name);
        box->setEditable(editable);
        if (editable)
            box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(items);
        box->setCurrentIndex(-1);
        form->addRow(label, box);
        return box;
    };
    addField(QStringLiteral("Firma:"), QStringLiteral("Firma"));
    // The salutation combo is not editable, so only list entries can be chosen, and a stored value
    // missing from the list loads as blank.
    m_anrede = addCombo(QStringLiteral("Anrede"), QStringLiteral("Anrede"), OptionsRules::salutations(), false);
    addField(QStringLiteral("Vorname:"), QStringLiteral("Vorname"));
    addField(QStringLiteral("Name:"), QStringLiteral("Nachname"));
    addField(QStringLiteral("Straße:"), QStringLiteral("Strasse"));
    addField(QStringLiteral("PLZ:"), QStringLiteral("PLZ"));
    addField(QStringLiteral("Ort:"), QStringLiteral("Ort"));
    addField(QStringLiteral("Bundesland:"), QStringLiteral("Bundesland"));
    m_land = addCombo(QStringLiteral("Land:"), QStringLiteral("Land"), OptionsRules::optionCountries(), true);
    m_sprache = addCombo(QStringLiteral("Sprache des Webangebots:"), QStringLiteral("Sprache"),
                         OptionsRules::optionLanguages(), true);
    addField(QStringLiteral("Landesvorwahl:"), QStringLiteral("VorwahlInternational"));
    addField(QStringLiteral("Ortsvorwahl:"), QStringLiteral("VorwahlNational"));
    addField(QStringLiteral("Telefonnummer:"), QStringLiteral("Telefonnummer"));
    addField(QStringLiteral("Fax-Nummer:"), QStringLiteral("FAXNum"));
    addField(QStringLiteral("Benutzername:"), QStringLiteral("UserName"));
    addField(QStringLiteral("Passwort:"), QStringLiteral("Password"), true);

    DialogSupport::setHelpContext(page, kPersonalsContext);
    // Every line edit and all three combos get the return-moves-focus behaviour, so Return does
    // not close the dialog through OK.
    for (const auto &f : m_fields)
        DialogSupport::returnMovesFocus(f.second);
    for (QComboBox *box : {m_anrede, m_land, m_sprache})
        DialogSupport::returnMovesFocus(box);
    return page;
}

bool TProgramOptionsDlg::execute(QWidget *parent, TRegistrySettings &settings)
{
    TProgramOptionsDlg dlg(parent);
    dlg.fillFrom(settings.ProgramSettings);
    // On cancel the settings object is left exactly as it was and nothing is saved.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.copyTo(settings.ProgramSettings);
    settings.SaveProgramSettings();
    return true;
}

// Linear search over m_fields, returning the first match or nullptr for an unknown name. Callers
// in this file dereference the result directly, so they may only pass names registered in
// buildPersonalPage.
QLineEdit *TProgramOptionsDlg::field(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (f.first == name)
            return f.second;
    }
    return nullptr;
}

QRadioButton *TProgramOptionsDlg::backupButton(int type) const
{
    // Returns null when no button has that id, for example for a type of 3 or -1.
    return qobject_cast<QRadioButton *>(m_backup->button(type));
}

void TProgramOptionsDlg::fillFrom(const TProgramSettings &s)
{
    // findText yields -1 when there is no exact, case-sensitive match, which clears the selection
    // instead of keeping an old one.
    m_anrede->setCurrentIndex(m_anrede->findText(s.Anrede, Qt::MatchExactly | Qt::MatchCaseSensitive));
    const QList<QPair<QString, QString>> texts = {
        {QStringLiteral("Firma"), s.Firma},
        {QStringLiteral("Vorname"), s.Vorname},
        {QStringLiteral("Nachname"), s.Nachname},
        {QStringLiteral("Strasse"), s.Strasse},
        {QStringLiteral("PLZ"), s.PLZ},
        {QStringLiteral("Ort"), s.Ort},
        {QStringLiteral("Bundesland"), s.Bundesland},
        {QStringLiteral("VorwahlInternational"), s.VorwahlInternational},
        {QStringLiteral("VorwahlNational"), s.VorwahlNational},
        {QStringLiteral("Telefonnummer"), s.Telefonnummer},
        {QStringLiteral("FAXNum"), s.FAXNum},
        {QStringLiteral("UserName"), s.UserName},
        {QStringLiteral("Password"), s.Password},
    };
    for (const auto &t : texts)
        field(t.first)->setText(t.second);
    // setEditText on the editable combos keeps values that are not in the list, unlike the
    // salutation box.
    m_land->setEditText(s.Land);
    m_sprache->setEditText(s.Sprache);

    // The list is cleared first so that a second fillFrom call does not duplicate the extensions.
    m_extensions->clear();
    m_extensions->addItems(s.FileExtensions);
    // A BackupType outside 0 to 2 has no button, so no radio button is checked in a fresh dialog.
    if (QAbstractButton *b = m_backup->button(s.BackupType))
        b->setChecked(true);
    m_backupExt->setCurrentIndex(
        m_backupExt->findText(s.BackupFileExt, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Programmatic setChecked and selection changes do not emit idClicked, so the enabled states
    // are refreshed by hand here.
    updateRemoveButton();
    updateBackupExt();
}

void TProgramOptionsDlg::copyTo(TProgramSettings &s) const
{
    // With no selection (index -1), an empty string is stored rather than whatever currentText
    // holds.
    s.Anrede = m_anrede->currentIndex() >= 0 ? m_anrede->currentText() : QString();
    s.Firma = field(QStringLiteral("Firma"))->text();
    s.Vorname = field(QStringLiteral("Vorname"))->text();
    s.Nachname = field(QStringLiteral("Nachname"))->text();
    s.Strasse = field(QStringLiteral("Strasse"))->text();
    s.PLZ = field(QStringLiteral("PLZ"))->text();
    s.Ort = field(QStringLiteral("Ort"))->text();
    s.Bundesland = field(QStringLiteral("Bundesland"))->text();
    s.Land = m_land->currentText();
    s.Sprache = m_sprache->currentText();
    s.VorwahlInternational = field(QStringLiteral("VorwahlInternational"))->text();
    s.VorwahlNational = field(QStringLiteral("VorwahlNational"))->text();
    s.Telefonnummer = field(QStringLiteral("Telefonnummer"))->text();
    s.FAXNum = field(QStringLiteral("FAXNum"))->text();
    s.UserName = field(QStringLiteral("UserName"))->text();
    s.Password = field(QStringLiteral("Password"))->text();

    s.FileExtensions.clear();
    for (int i = 0; i < m_extensions->count(); ++i)
        s.FileExtensions.append(m_extensions->item(i)->text());
    // If no radio button is checked, checkedId is -1 and the backup type becomes 0.
    s.BackupType = qMax(0, m_backup->checkedId());
    s.BackupFileExt = m_backupExt->currentIndex() >= 0 ? m_backupExt->currentText() : QString();
}

void TProgramOptionsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Re-applies the combo state on every show, then centres the dialog on its screen. For
    // example, an available centre of (960,520) and a dialog centre of (200,150) move the dialog
    // to (760,370).
    updateBackupExt();
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TProgramOptionsDlg::askForExtension()
{
    bool ok = false;
    const QString text = DialogSupport::askText(this, QStringLiteral("Dateierweiterung hinzufügen"),
                                                QStringLiteral("Dateierweiterung (mit \".\" angeben):"), QString(), &ok);
    // A cancelled input box leaves ok false, and the list is left unchanged.
    if (ok)
        addExtension(text);
}

void TProgramOptionsDlg::addExtension(const QString &text)
{
    // Empty text, including the null text of a cancelled box, is dropped silently without an error
    // message.
    if (text.isEmpty())
        return;
    QStringList list;
    for (int i = 0; i < m_extensions->count(); ++i)
        list.append(m_extensions->item(i)->text());
    // The candidate is checked against the current list items. An invalid or already present
    // extension shows an error box and is not added.
    switch (OptionsRules::checkNewExtension(list, text)) {
    case OptionsRules::ExtensionCheck::Invalid:
        WMsgBox(OptionsRules::invalidExtensionText(), QStringLiteral("Velmara"), mkError, mbOK);
        return;
    case OptionsRules::ExtensionCheck::Exists:
        WMsgBox(OptionsRules::existingExtensionText(), QStringLiteral("Velmara"), mkError, mbOK);
        return;
    case OptionsRules::ExtensionCheck::Ok:
        break;
    }
    m_extensions->addItem(text);
    updateRemoveButton();
}

void TProgramOptionsDlg::removeExtension()
{
    const QList<QListWidgetItem *> selected = m_extensions->selectedItems();
    // The list allows single selection, so at most one item is selected. Deleting the item removes
    // it from the widget.
    if (!selected.isEmpty())
        delete selected.first();
    // Clearing the selection makes updateRemoveButton disable the remove button until the user
    // selects another item.
    m_extensions->clearSelection();
    updateRemoveButton();
}

void TProgramOptionsDlg::updateRemoveButton()
{
    m_remove->setEnabled(!m_extensions->selectedItems().isEmpty());
}

void TProgramOptionsDlg::updateBackupExt()
{
    // Id 2 is the third radio button, backup with a file extension, and only that choice enables
    // the extension combo.
    m_backupExt->setEnabled(m_backup->checkedId() == 2);
}
