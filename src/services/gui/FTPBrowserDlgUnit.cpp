/*
 * Lets the user pick a folder on an FTP server through a shared FtpClient. Every network step goes
 * through run(): a worker QThread applies an Operation to the client and fills a Result, and a
 * done callback then applies that Result on the dialog's thread. The first show connects and lists
 * the start or login folder. Open, up, new and delete go through listFolder or changeChildFolder,
 * and their listings reach showListing, which stores m_folder and the sorted m_entries that
 * selectedEntry indexes by row. m_busy blocks new operations while one runs, m_failed disables
 * browsing after an access failure, and m_result changes only when "Übernehmen" is pressed on a
 * valid listing.
 */
#include "services/gui/FTPBrowserDlgUnit.h"

#include "common/gui/DialogSupport.h"
#include "common/gui/StyleIcons.h"
#include "common/WMsgBox.h"
#include "projects/ProjectSettings.h"
#include "projects/WebFolder.h"
#include "services/FtpBrowserRules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Unknown falls through the switch to a question mark icon.
QIcon typeIcon(FtpEntry::Type type)
{
    switch (type) {
    case FtpEntry::Type::Directory:
        return StyleIcons::standard(QStyle::SP_DirIcon);
    case FtpEntry::Type::File:
        return StyleIcons::standard(QStyle::SP_FileIcon);
    case FtpEntry::Type::SymbolicLink:
        return StyleIcons::standard(QStyle::SP_FileLinkIcon);
    case FtpEntry::Type::Unknown:
        break;
    }
    return StyleIcons::standard(QStyle::SP_MessageBoxQuestion);
}

} // namespace

// The client is held by a shared_ptr so a worker thread can keep it alive after the dialog is
// gone.
TFTPBrowserDlg::TFTPBrowserDlg(const TFTPSettings &ftp, const QString &startFolder, QWidget *parent)
    : QDialog(parent)
    , m_ftp(std::make_shared<FtpClient>())
    , m_start(startFolder)
    , m_result(startFolder)
    , m_list(new QTreeWidget(this))
    , FTPDirEdit(new QLineEdit(QStringLiteral("/"), this))
    , CloseBtn(new QPushButton(QStringLiteral("Übernehmen"), this))
    , OpenDirBtn(new QPushButton(QStringLiteral("Verzeichnis öffnen"), this))
    , DirUpBtn(new QPushButton(QStringLiteral("Verzeichnis nach oben"), this))
    , NewDirBtn(new QPushButton(QStringLiteral("Neues Verzeichnis"), this))
    , RMDirBtn(new QPushButton(QStringLiteral("Verzeichnis löschen"), this))
{
    setObjectName(QStringLiteral("FTPBrowserDlg"));
    setWindowTitle(QStringLiteral("Verzeichnis auf FTP-Server wählen"));
    WebFolder::configureFtp(*m_ftp, ftp);
    m_ftp->setTimeouts(20, 30);

    m_list->setObjectName(QStringLiteral("DirList"));
    m_list->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Typ") });
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    FTPDirEdit->setObjectName(QStringLiteral("FTPDirEdit"));
    FTPDirEdit->setReadOnly(true);
    FTPDirEdit->setToolTip(QStringLiteral("Aktuelles Verzeichnis"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setToolTip(QStringLiteral("Verzeichnis übernehmen"));
    // With neither default nor autoDefault on any button, Return is not taken by a focused button
    // and reaches keyPressEvent, which opens the selected folder.
    CloseBtn->setDefault(false);
    CloseBtn->setAutoDefault(false);
    OpenDirBtn->setObjectName(QStringLiteral("OpenDirBtn"));
    DirUpBtn->setObjectName(QStringLiteral("DirUpBtn"));
    NewDirBtn->setObjectName(QStringLiteral("NewDirBtn"));
    RMDirBtn->setObjectName(QStringLiteral("RMDirBtn"));
    for (QPushButton *b : { OpenDirBtn, DirUpBtn, NewDirBtn, RMDirBtn })
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Verzeichnis:"), this));
    top->addWidget(FTPDirEdit, 1);
    top->addWidget(DirUpBtn);
    auto *tools = new QHBoxLayout;
    tools->addWidget(OpenDirBtn);
    tools->addWidget(NewDirBtn);
    tools->addWidget(RMDirBtn);
    tools->addStretch(1);
    tools->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(tools);
    resize(520, 400);

    // The default asks with a text box; a false ok means the user cancelled.
    askFolderName = [this](bool *ok) {
        return DialogSupport::askText(this, QStringLiteral("Neues Verzeichnis"),
            QStringLiteral("Verzeichnisname:"), QString(), ok);
    };
    connect(OpenDirBtn, &QPushButton::clicked, this, &TFTPBrowserDlg::openSelected);
    connect(DirUpBtn, &QPushButton::clicked, this, &TFTPBrowserDlg::goUp);
    connect(NewDirBtn, &QPushButton::clicked, this, &TFTPBrowserDlg::makeFolder);
    connect(RMDirBtn, &QPushButton::clicked, this, &TFTPBrowserDlg::removeSelected);
    connect(CloseBtn, &QPushButton::clicked, this, [this] {
        // After an access failure the edit shows "ERROR", so accepting then keeps the previous
        // m_result, which is the start folder if nothing was taken yet.
        if (FTPDirEdit->text() != QLatin1String("ERROR"))
            m_result = FTPDirEdit->text();
        accept();
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TFTPBrowserDlg::updateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });
    updateButtons();
}

TFTPBrowserDlg::~TFTPBrowserDlg()
{
    // A worker still running holds its own reference; the last one logs out.
    if (!m_busy && m_ftp.use_count() == 1)
        m_ftp->disconnectFromServer();
}

QString TFTPBrowserDlg::execute(QWidget *parent, const TFTPSettings &ftp, const QString &startFolder)
{
    // The dialog lives on the stack, so chosenFolder is read after exec returns but before it is
    // destroyed.
    TFTPBrowserDlg dlg(ftp, startFolder, parent);
    dlg.exec();
    return dlg.chosenFolder();
}

QPushButton *TFTPBrowserDlg::button(const char *name) const
{
    // Looks up by object name, e.g. "OpenDirBtn"; an unknown name gives nullptr.
    return findChild<QPushButton *>(QLatin1String(name));
}

void TFTPBrowserDlg::run(Operation op, std::function<void(const Result &)> done)
{
    // m_busy is set, and the buttons updated, before the thread exists, so the UI cannot start a
    // second operation while this one runs.
    m_busy = true;
    setCursor(Qt::BusyCursor);
    updateButtons();
    // The Result is shared so it survives whichever of the worker lambda and the finished handler
    // ends last; the worker writes it and the handler reads it only after the thread has finished.
    auto result = std::make_shared<Result>();
    std::shared_ptr<FtpClient> ftp = m_ftp;
    QThread *thread = QThread::create([op = std::move(op), ftp, result] { *result = op(*ftp); });
    thread->setObjectName(QStringLiteral("FtpBrowser"));
    QPointer<TFTPBrowserDlg> self(this);
    // The thread's own object gets the end: the dialog may be gone by then.
    connect(thread, &QThread::finished, thread, [thread, self, result, done = std::move(done)] {
        // The thread object is released before the dialog check, so it is freed even when the
        // dialog no longer exists.
        thread->deleteLater();
        if (!self)
            return;
        self->m_busy = false;
        self->unsetCursor();
        // done runs before updateButtons, so the buttons reflect the new listing or the failed
        // state.
        done(*result);
        self->updateButtons();
    });
    thread->start();
}

void TFTPBrowserDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    const QString start = m_start.trimmed();
    run(
        [start](FtpClient &ftp) {
            Result r;
            if (!ftp.connectToServer()) {
                r.error = ftp.errorString();
                return r;
            }
            // An empty login folder counts as the root "/".
            QString folder = ftp.loginFolder().isEmpty() ? QStringLiteral("/") : ftp.loginFolder();
            // A start folder that cannot be entered leaves the login folder.
            if (!start.isEmpty()) {
                // An absolute start folder is used as it is; a relative one is resolved below the
                // login folder by childFolder.
                const QString wanted = start.startsWith(QLatin1Char('/'))
                    ? start
                    : FtpBrowserRules::childFolder(folder, start);
                if (FtpClient::isAcceptablePath(wanted) && ftp.folderExists(wanted))
                    folder = wanted;
            }
            // Trailing slashes are removed except on the root: "/www//" becomes "/www/" and then
            // "/www", while "/" stays "/".
            while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            r.ok = ftp.list(folder, &r.entries);
            r.folder = folder;
            r.error = ftp.errorString();
            return r;
        },
        [this](const Result &r) {
            // A failed first listing puts the dialog into the failed state.
            if (!r.ok)
                accessFailed(r.error);
            else
                showListing(r);
        });
}

void TFTPBrowserDlg::listFolder(const QString &folder, const QString &errorPrefix)
{
    // m_folder is copied here, on the dialog's thread, so the worker reads no dialog state.
    const QString current = m_folder;
    run(
        [folder, current](FtpClient &ftp) {
            Result r;
            r.folder = folder;
            r.ok = ftp.list(folder, &r.entries);
            r.error = ftp.errorString();
            // If a different folder cannot be listed, the same run lists the current one again. If
            // that works, the Result is still not ok but carries the current folder's entries;
            // otherwise the first failure is returned.
            if (!r.ok && folder != current) {
                // The old folder is listed again after the message.
                Result back;
                back.folder = current;
                back.ok = ftp.list(current, &back.entries);
                back.error = r.error;
                // The braces follow Result's member order: ok, error, folder, entries.
                return back.ok ? Result { false, r.error, current, back.entries } : r;
            }
            return r;
        },
        [this, errorPrefix](const Result &r) {
            if (r.ok) {
                showListing(r);
                return;
            }
            // Recovery applies when entries came back, or when the folder is the one already
            // shown, e.g. an empty current folder listed again. Then the listing counts as good
            // and the error only gets a message box; otherwise the access counts as failed.
            if (!r.entries.isEmpty() || r.folder == m_folder) {
                showListing(Result { true, QString(), r.folder, r.entries });
                WMsgBox(errorPrefix + r.error, QString(), mkError, mbOK);
                return;
            }
            accessFailed(r.error);
        });
}

void TFTPBrowserDlg::showListing(const Result &r)
{
    // A good listing clears the failed state, so browsing works again after accessFailed.
    m_failed = false;
    m_folder = r.folder;
    m_entries = r.entries;
    // Sorting happens inside m_entries, so tree row i matches m_entries[i], which selectedEntry
    // depends on.
    FtpBrowserRules::sortEntries(m_entries);
    m_list->clear();
    for (const FtpEntry &e : std::as_const(m_entries)) {
        auto *item = new QTreeWidgetItem(m_list, { e.name, FtpBrowserRules::typeText(e.type) });
        item->setIcon(0, typeIcon(e.type));
    }
    FTPDirEdit->setText(m_folder);
    m_list->setEnabled(true);
    FTPDirEdit->setEnabled(true);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    m_list->setFocus();
}

void TFTPBrowserDlg::accessFailed(const QString &error)
{
    m_failed = true;
    m_list->clear();
    m_entries.clear();
    m_list->setEnabled(false);
    // "ERROR" is the marker that the "Übernehmen" handler checks before taking the folder.
    FTPDirEdit->setText(QStringLiteral("ERROR"));
    FTPDirEdit->setEnabled(false);
    // The buttons are updated here so they are already disabled before the message box is shown.
    updateButtons();
    WMsgBox(QStringLiteral("Fehler beim FTP-Zugriff: %1").arg(error), QString(), mkError, mbOK);
}

const FtpEntry *TFTPBrowserDlg::selectedEntry() const
{
    const QList<QTreeWidgetItem *> items = m_list->selectedItems();
    if (items.isEmpty())
        return nullptr;
    // The selection maps back to an entry by row index; a row outside m_entries gives nullptr.
    const int i = m_list->indexOfTopLevelItem(items.first());
    return i >= 0 && i < m_entries.size() ? &m_entries.at(i) : nullptr;
}

void TFTPBrowserDlg::updateButtons()
{
    const FtpEntry *e = selectedEntry();
    // Symbolic links can be opened like folders, but only real directories can be removed; Up
    // needs a '/' in m_folder, and "Übernehmen" stays enabled even while busy or failed.
    const bool usable = !m_busy && !m_failed;
    const bool folderLike
        = e && (e->type == FtpEntry::Type::Directory || e->type == FtpEntry::Type::SymbolicLink);
    OpenDirBtn->setEnabled(usable && folderLike);
    RMDirBtn->setEnabled(usable && e && e->type == FtpEntry::Type::Directory);
    DirUpBtn->setEnabled(usable && m_folder.contains(QLatin1Char('/')));
    NewDirBtn->setEnabled(usable);
    CloseBtn->setEnabled(true);
}

void TFTPBrowserDlg::openSelected()
{
    const FtpEntry *e = selectedEntry();
    // The button's conditions are checked again because Return and double click call this without
    // the button.
    if (m_busy || !e || !(e->type == FtpEntry::Type::Directory || e->type == FtpEntry::Type::SymbolicLink))
        return;
    listFolder(FtpBrowserRules::childFolder(m_folder, e->name),
        QStringLiteral("Fehler beim Wechsel des FTP-Verzeichnisses: "));
}

void TFTPBrowserDlg::goUp()
{
    // openSelected and removeSelected need no m_failed check, since accessFailed clears the list
    // and so nothing can be selected.
    if (m_busy || m_failed)
        return;
    listFolder(FtpBrowserRules::parentFolder(m_folder),
        QStringLiteral("Fehler beim Wechsel des FTP-Verzeichnisses: "));
}

void TFTPBrowserDlg::makeFolder()
{
    if (m_busy || m_failed)
        return;
    bool ok = false;
    const QString answer = askFolderName(&ok);
    if (!ok)
        return;
    bool refused = false;
    // A refused name gets a message; an empty result that is not refused is dropped without one.
    const QString name = FtpBrowserRules::newFolderName(answer, &refused);
    if (refused) {
        WMsgBox(
            QStringLiteral("Fehler beim Erstellen des FTP-Verzeichnisses: Der Name \"%1\" ist nicht erlaubt.")
                .arg(answer),
            QString(), mkError, mbOK);
        return;
    }
    if (name.isEmpty())
        return;
    changeChildFolder(name, &FtpClient::makeDirectory, QStringLiteral("Fehler beim Erstellen des FTP-Verzeichnisses: "));
}

void TFTPBrowserDlg::removeSelected()
{
    const FtpEntry *e = selectedEntry();
    if (m_busy || !e || e->type != FtpEntry::Type::Directory)
        return;
    const QString name = e->name;
    // Any answer but Yes cancels the removal.
    if (WMsgBox(QStringLiteral("Möchten Sie das Verzeichnis \"%1\" wirklich löschen?").arg(name), QString(),
            mkConfirmation, mbYesNo)
        != mrYes)
        return;
    changeChildFolder(name, &FtpClient::removeDirectory, QStringLiteral("Fehler beim Löschen des FTP-Verzeichnisses: "));
}

void TFTPBrowserDlg::changeChildFolder(const QString &name, bool (FtpClient::*change)(const QString &),
                                       const QString &errorText)
{
    // The target and the shown folder are copied before the worker starts.
    const QString target = FtpBrowserRules::childFolder(m_folder, name);
    const QString folder = m_folder;
    run(
        [target, folder, change](FtpClient &ftp) {
            Result r;
            r.ok = (ftp.*change)(target);
            r.error = ftp.errorString();
            // The shown folder is listed again whether the change worked or not, and the change's
            // error text stays in r.error because it was read first; the listing's own success is
            // not checked.
            ftp.list(folder, &r.entries);
            r.folder = folder;
            return r;
        },
        [this, errorText](const Result &r) {
            // The Result is always shown as a listing; if the new listing failed, its entries may
            // be empty.
            showListing(r);
            if (!r.ok)
                WMsgBox(errorText + r.error, QString(), mkError, mbOK);
        });
}

void TFTPBrowserDlg::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter open, Backspace goes up and Delete removes; every other key goes to
    // QDialog, so Escape still closes the dialog.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openSelected();
        return;
    case Qt::Key_Backspace:
        goUp();
        return;
    case Qt::Key_Delete:
        removeSelected();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
