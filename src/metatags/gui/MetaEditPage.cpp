/*
 * Shows the META tag values of a list of files in a grid backed by TMetaEditModel: column 0 holds
 * the file names and columns 1 to tagColumnCount hold one catalogue tag each. Reading and saving
 * run on a worker thread through runWithProgress, which locks the window through optional callback
 * members and spins a nested event loop until the thread ends, while progress comes back by queued
 * calls. Every command works on a Block, the bounding rectangle of the selected tag cells, and
 * updateButtons recomputes which commands that rectangle allows. Edits stay in the model until
 * saveChangedFiles, askToSave or applyCatalogue writes or drops them. Find and replace go through
 * one TMetaFindDialog at a time, which is recreated on each open.
 */
#include "metatags/gui/MetaEditPage.h"

#include "common/gui/DialogSupport.h"
#include "common/WMsgBox.h"
#include "metatags/MetaEditModel.h"
#include "metatags/MetaSearch.h"
#include "metatags/MetaTagsClassUnit.h"
#include "metatags/gui/MetaFindDialog.h"
#include "metatags/gui/MetaTagsMultiEditDlg.h"
#include "common/FtpClient.h"
#include "common/gui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// Topic number passed to HelpWindow::showTopic by the help button.
const int kHelpTopic = 101;
// The grid starts at kMinFont, so the font can only grow from there, and changeFontSize refuses
// any size outside kMinFont to kMaxFont.
const int kMinFont = 8;
const int kMaxFont = 25;
// copyRow stores a row under this MIME type, and the paste button is enabled only while the
// clipboard offers it, so plain text from other programs never enables pasting.
const QString kClipboardFormat
    = QStringLiteral("application/x-qt-windows-mime;value=\"VELMARA_METATAG_FOR_CLIPBOARD\"");
// Question asked by askToSave before changed values are written or dropped.
const QString kSaveQuestion
    = QStringLiteral("HTML-Dateien wurden geändert. Möchten Sie die Änderungen speichern?");

// Changed values, and the names of changed files, are drawn bold until saved.
class ChangedDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the drawn option is changed: the model's text and its ChangedRole flag stay as they
    // are.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(TMetaEditModel::ChangedRole).toBool())
            option->font.setBold(true);
        // Line breaks of multi-line values stay on one grid line.
        option->text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    }
};

// A small drawn tool icon: a letter on a coloured tile.
QIcon badge(const QString &text, const QColor &color)
{
    // 20 by 20 pixels matches the toolbar icon size set in the constructor.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker(140));
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    QFont f = p.font();
    f.setBold(true);
    // Two-letter labels such as "A+" or "SE" get 9 px text so they fit the tile; single letters
    // get 12 px.
    f.setPixelSize(text.size() > 1 ? 9 : 12);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, text);
    return QIcon(pm);
}

// An FTP client, when given, wins over the backup settings, which only local access uses; reading
// passes type 0 and an empty extension. The caller owns the result, and here it lives only inside
// the worker lambda.
std::unique_ptr<TMetaFileAccess> fileAccess(FtpClient *ftp, int backupType, const QString &backupExt)
{
    if (ftp)
        return std::make_unique<TFtpMetaFiles>(*ftp);
    return std::make_unique<TLocalMetaFiles>(backupType, backupExt);
}

// Case-insensitive suffix match: "Index.HTML" is lowered to "index.html" and matches ".html", but
// not ".htm", since only the end of the name is compared.
bool hasExtension(const QString &name, std::initializer_list<const char *> extensions)
{
    const QString lower = name.toLower();
    for (const char *e : extensions) {
        if (lower.endsWith(QLatin1String(e)))
            return true;
    }
    return false;
}

} // namespace

// Builds the toolbar, the description label, the grid and the popup menu, all parented to this
// page, then connects them; the model is created on the shared catalogue.
TMetaEditPage::TMetaEditPage(TMetaTagsClass &catalogue, QWidget *parent)
    : QWidget(parent)
    , m_catalogue(catalogue)
    , m_model(new TMetaEditModel(catalogue, this))
    , m_grid(new QTableView(this))
    , m_property(new QLabel(this))
    , m_toolBar(new QToolBar(this))
    , m_popup(new QMenu(this))
{
    setObjectName(QStringLiteral("MetaEditPage"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(20, 20));
    m_property->setObjectName(QStringLiteral("PropertyEdit"));
    m_property->setWordWrap(true);
    // Room for two lines of tag description plus 6 px of frame and margin.
    m_property->setMinimumHeight(m_property->fontMetrics().lineSpacing() * 2 + 6);
    m_property->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_property->setFrameShape(QFrame::StyledPanel);
    m_property->setMargin(3);

    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setModel(m_model);
    // Before any file is read the columns show their names whole.
    const auto fitHeaders = [this] { DialogSupport::fitColumnsToHeaders(m_grid->horizontalHeader()); };
    // Refits after a reset or new columns, which covers the column rebuild done by applyCatalogue.
    connect(m_model, &QAbstractItemModel::modelReset, this, fitHeaders);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, fitHeaders);
    m_grid->setItemDelegate(new ChangedDelegate(m_grid));
    // Contiguous selection keeps the selection a single rectangle, so the bounding box built by
    // selectedBlock matches what the user selected.
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Cells are never edited in place; values change only through the multi-edit dialog, paste and
    // replace.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setHighlightSections(true);
    m_grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setContextMenuPolicy(Qt::DefaultContextMenu);
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPointSize(kMinFont);
    m_grid->setFont(gridFont);
    // At least 20 px scaled by DPI (30 px at 144 dpi), or the font height plus 6 if that is
    // taller; changeFontSize keeps this as the smallest row height.
    m_defaultRowHeight = qMax(20 * logicalDpiY() / 96, m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    // The filter on the grid catches Return, Enter, F2 and the Menu key before the view handles
    // them.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);

    // Object names given here are what action(name) looks up, so updateButtons relies on them
    // matching exactly. Shortcuts work only while focus is inside this page.
    const auto add = [this](const char *name, const QString &hint, const QIcon &icon, auto slot,
                         const QKeySequence &key = QKeySequence()) {
        QAction *a = m_toolBar->addAction(icon, hint);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("Help1Btn", QStringLiteral("Hilfe anzeigen"), badge(QStringLiteral("?"), QColor(0x30, 0x70, 0xC0)),
        [] { HelpWindow::showTopic(kHelpTopic); });
    add("EditBtn", QStringLiteral("META-Tag(s) bearbeiten"),
        badge(QStringLiteral("E"), QColor(0x40, 0x90, 0x50)), &TMetaEditPage::editSelection);
    add("CopyToClipboardBtn", QStringLiteral("Zeile kopieren"),
        badge(QStringLiteral("C"), QColor(0x70, 0x70, 0x70)), &TMetaEditPage::copyRow, QKeySequence::Copy);
    add("PasteFromClipboadBtn", QStringLiteral("Zeile einfügen"),
        badge(QStringLiteral("V"), QColor(0x70, 0x70, 0x70)), &TMetaEditPage::pasteRows, QKeySequence::Paste);
    m_toolBar->addSeparator();
    add(
        "FontBiggerBtn", QStringLiteral("Schriftart um 1pt vergrößern"),
        badge(QStringLiteral("A+"), QColor(0x80, 0x60, 0x20)), [this] { changeFontSize(1); },
        QKeySequence(Qt::CTRL | Qt::Key_Plus));
    add(
        "FontLowerBtn", QStringLiteral("Schriftart um 1pt verkleinern"),
        badge(QStringLiteral("A-"), QColor(0x80, 0x60, 0x20)), [this] { changeFontSize(-1); },
        QKeySequence(Qt::CTRL | Qt::Key_Minus));
    m_toolBar->addSeparator();
    add(
        "FindBtn", QStringLiteral("Suchen"), badge(QStringLiteral("S"), QColor(0x90, 0x40, 0x90)),
        [this] { openFind(false); }, QKeySequence::Find);
    add(
        "FindAndReplaceBtn", QStringLiteral("Suchen & Ersetzen"),
        badge(QStringLiteral("SE"), QColor(0x90, 0x40, 0x90)), [this] { openFind(true); },
        QKeySequence(Qt::CTRL | Qt::Key_H));
    m_toolBar->addSeparator();
    add("SortAscBtn", QStringLiteral("Aufsteigend sortieren"),
        badge(QStringLiteral("AZ"), QColor(0x20, 0x80, 0x90)), [this] { sortSelection(true); });
    add("SortDescBtn", QStringLiteral("Absteigend sortieren"),
        badge(QStringLiteral("ZA"), QColor(0x20, 0x80, 0x90)), [this] { sortSelection(false); });

    // Keys without a button.
    const auto key = [this](const QKeySequence &seq, auto slot) {
        auto *a = new QAction(this);
        a->setShortcut(seq);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    key(QKeySequence(Qt::Key_F3), [this] { findNext(); });
    // Ctrl+A selects every tag cell of every row, leaving the name column out, and reports the
    // count, which is 0 when no files are shown.
    key(QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
        if (m_model->fileCount() > 0)
            selectBlock(0, m_model->fileCount() - 1, 1, m_model->tagColumnCount());
        showCount(m_model->fileCount());
    });
    // Ctrl+= grows the font just as the Ctrl+Plus button does.
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { changeFontSize(1); });
    // A WidgetWithChildrenShortcut fires only while focus is inside a widget the action belongs
    // to, so the toolbar's shortcuts are also added to the page to work while the grid has focus.
    for (QAction *a : m_toolBar->actions()) {
        if (!a->shortcut().isEmpty())
            addAction(a);
    }

    // showPopup decides which of these actions are visible for the current file.
    m_textEditorAction = m_popup->addAction(
        QStringLiteral("Im Texteditor öffnen..."), this, &TMetaEditPage::openInTextEditor);
    m_textEditorAction->setObjectName(QStringLiteral("ImTexteditorffnen1"));
    // Runs only when the callback is set, a cell is current and its file exists on disk.
    m_htmlEditorAction = m_popup->addAction(QStringLiteral("Im HTML-Editor öffnen..."), this, [this] {
        const QModelIndex current = m_grid->currentIndex();
        if (openInHtmlEditor && current.isValid() && QFileInfo::exists(m_model->file(current.row()).Name))
            openInHtmlEditor(m_model->file(current.row()).Name);
    });
    m_htmlEditorAction->setObjectName(QStringLiteral("ImHTMLEditorffnen1"));
    // Passes the names of all rows in the selected block, not just the current one.
    m_shrinkerAction = m_popup->addAction(
        QStringLiteral("Sonderzeichen konvertieren und HTML Dateien komprimieren..."), this, [this] {
            const Block b = selectedBlock();
            QStringList paths;
            for (int r = b.top; b.valid() && r <= b.bottom; ++r)
                paths << m_model->file(r).Name;
            if (openInShrinker && !paths.isEmpty())
                openInShrinker(paths);
        });
    m_shrinkerAction->setObjectName(QStringLiteral("DizerareichenkonvertierenundHTMLDateienkomprimieren1"));
    m_popup->setObjectName(QStringLiteral("GridPopupMenu"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_property);
    layout->addWidget(m_grid, 1);

    // pressed, not clicked, so a right button press on a cell also reaches cellPressed, which
    // opens the popup.
    connect(m_grid, &QTableView::pressed, this, &TMetaEditPage::cellPressed);
    // Column 0 is left to cellPressed, which selects the whole row instead.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() >= 1)
            editSelection();
    });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMetaEditPage::headerClicked);
    connect(
        m_grid->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            // Ctrl with the right button fits a column, or on the names all of them.
            if (!(QApplication::keyboardModifiers() & Qt::ControlModifier))
                return;
            // -1 means the click was outside every section and is ignored; 0 is the names column,
            // which fits every column.
            const int section = m_grid->horizontalHeader()->logicalIndexAt(pos);
            if (section == 0)
                fitColumns();
            else if (section > 0)
                m_grid->resizeColumnToContents(section);
        });
    connect(
        m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
    connect(
        m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showDescription(); });
    connect(m_model, &TMetaEditModel::modifiedChanged, this, &TMetaEditPage::modifiedChanged);
    // The paste button follows the clipboard, which other programs can change at any time.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TMetaEditPage::updateButtons);
    // With no files loaded this disables every command except help.
    updateButtons();
}

TMetaEditPage::~TMetaEditPage() = default;

// Searches the toolbar first, then the popup, and returns nullptr for an unknown name, so callers
// pass only names given in the constructor.
QAction *TMetaEditPage::action(const char *name) const
{
    for (QAction *a : m_toolBar->actions()) {
        if (a->objectName() == QLatin1String(name))
            return a;
    }
    for (QAction *a : m_popup->actions()) {
        if (a->objectName() == QLatin1String(name))
            return a;
    }
    return nullptr;
}

bool TMetaEditPage::isModified() const { return m_model->isModified(); }

int TMetaEditPage::gridFontSize() const { return m_grid->font().pointSize(); }

// ---------------------------------------------------------------- reading and saving

void TMetaEditPage::runWithProgress(
    const QString &title, const std::function<void(const std::atomic_bool &, const TMetaRunProgress &)> &work)
{
    // The nested loop below still delivers clicks and shortcuts, so m_busy makes editSelection and
    // saveChangedFiles refuse to run while the worker is active.
    m_busy = true;
    if (lockUserInterface)
        lockUserInterface(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (setStatusText)
        setStatusText(title);

    // The main window stays enabled while its parts are locked: the dialog lives there.
    QProgressDialog progress(title, QStringLiteral("Abbrechen"), 0, 0, window());
    progress.setObjectName(QStringLiteral("MetaProgress"));
    progress.setWindowTitle(QStringLiteral("Velmara"));
    progress.setWindowModality(Qt::WindowModal);
    // With these off, reaching the maximum neither hides nor resets the dialog; it is closed
    // explicitly after the thread ends.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Short runs end before the dialog ever appears.
    progress.setMinimumDuration(400);
    // The worker reads this flag; the label set on cancel says the run stops after the current
    // file.
    std::atomic_bool cancel { false };
    connect(&progress, &QProgressDialog::canceled, this, [&cancel, &progress] {
        cancel = true;
        progress.setLabelText(QStringLiteral("Wird nach der aktuellen Datei beendet..."));
    });
    // The QPointer turns queued updates that arrive after the dialog is gone into no-ops.
    QPointer<QProgressDialog> guard(&progress);
    // k counts from 1, so the bar shows files finished before the current one: k=3 of n=10 sets
    // the value to 2 and the label to "Datei 3 von 10".
    const TMetaRunProgress report = [guard, title, &cancel](int k, int n, const QString &file) {
        // Called on the worker thread.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, k, n, file, title, &cancel] {
                // Once cancelled, updates stop so the cancel message stays in the label.
                if (!guard || cancel)
                    return;
                guard->setMaximum(n);
                guard->setValue(k - 1);
                guard->setLabelText(
                    QStringLiteral("%1\nDatei %2 von %3: %4").arg(title).arg(k).arg(n).arg(file));
            },
            Qt::QueuedConnection);
    };
    // The loop keeps the window painting and the dialog responsive while the worker runs, and
    // quits on the thread's finished signal.
    QEventLoop loop;
    // The lambda captures locals by reference, which holds because this method waits for the
    // thread before returning.
    QThread *thread = QThread::create([&work, &cancel, &report] { work(cancel, report); });
    thread->setObjectName(QStringLiteral("MetaFiles"));
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // finished is emitted before the thread fully stops, so wait() is needed before the QThread
    // can be deleted.
    thread->wait();
    delete thread;
    progress.close();

    // Undoes the setup steps in reverse order.
    QApplication::restoreOverrideCursor();
    if (setStatusText)
        setStatusText(QString());
    if (lockUserInterface)
        lockUserInterface(false);
    m_busy = false;
}

// Old files are cleared first, so a cancelled read leaves an empty grid and returns false; an
// empty name list returns true with an empty grid. The catalogue is prepared before the worker
// reads from it.
bool TMetaEditPage::showFiles(const QStringList &names, FtpClient *ftp)
{
    clearFiles();
    m_ftp = ftp;
    if (names.isEmpty())
        return true;
    TMetaFileList files;
    for (const QString &n : names)
        files.append(TMetaFile { n });
    QList<TMetaFileOutcome> outcomes;
    m_catalogue.PrepareForWorkers();
    bool cancelled = false;
    runWithProgress(
        QStringLiteral("Lese META-Tags..."), [&](const std::atomic_bool &cancel, const TMetaRunProgress &p) {
            // The access object is created and destroyed on the worker thread.
            const std::unique_ptr<TMetaFileAccess> access = fileAccess(ftp, 0, QString());
            outcomes = MetaFileRun::read(m_catalogue, files, *access, &cancel, p);
            // Copied inside the worker and read only after runWithProgress has joined the thread.
            cancelled = cancel;
        });
    if (cancelled) {
        m_ftp = nullptr;
        return false;
    }
    // The model gets the files only when the read was not cancelled, together with whatever
    // per-file outcomes it produced.
    m_model->setFiles(files);
    fitColumns();
    updateButtons();
    showDescription();
    m_grid->setFocus(Qt::OtherFocusReason);
    // Starts on the first tag of the first file, so keyboard editing works at once.
    if (m_model->fileCount() > 0 && m_model->tagColumnCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 1));
    // Failures of single files are reported in one message after the grid is shown.
    const QString failed = MetaFileRun::readReport(outcomes);
    if (!failed.isEmpty())
        WMsgBox(failed, QStringLiteral("Velmara"), mkError, mbOK);
    return true;
}

// Also forgets the FTP client, so popup and text editor commands become available again for the
// next list.
void TMetaEditPage::clearFiles()
{
    m_model->clear();
    m_ftp = nullptr;
    m_property->clear();
    updateButtons();
}

// Returns true when nothing is changed and false while a run is active. Every row becomes an item,
// including unchanged ones, with its changed flag. Without a backupSettings callback, type 2 and
// ".bak" are used.
bool TMetaEditPage::saveChangedFiles()
{
    if (!m_model->isModified())
        return true;
    if (m_busy)
        return false;
    QList<TMetaSaveItem> items;
    for (int r = 0; r < m_model->fileCount(); ++r)
        items.append(
            TMetaSaveItem { m_model->file(r).Name, m_model->file(r).Tags, m_model->isFileChanged(r) });
    const QPair<int, QString> backup
        = backupSettings ? backupSettings() : qMakePair(2, QStringLiteral(".bak"));
    // Copied so the worker lambda does not read the member while it runs.
    FtpClient *ftp = m_ftp;
    QList<TMetaFileOutcome> outcomes;
    runWithProgress(QStringLiteral("Schreibe META-Tags..."),
        [&](const std::atomic_bool &cancel, const TMetaRunProgress &p) {
            const std::unique_ptr<TMetaFileAccess> access = fileAccess(ftp, backup.first, backup.second);
            outcomes = MetaFileRun::save(m_catalogue, items, *access, &cancel, p);
        });
    // Outcomes are matched to rows by position. Only changed rows that were written, or found
    // unchanged, are accepted; with three changed rows and one failure, that row stays bold and
    // the page stays modified.
    for (int r = 0; r < outcomes.size() && r < m_model->fileCount(); ++r) {
        const TMetaFileResult result = outcomes.at(r).result;
        if (items.at(r).changed
            && (result == TMetaFileResult::Written || result == TMetaFileResult::Unchanged))
            m_model->acceptFile(r);
    }
    const QString report = MetaFileRun::saveReport(outcomes);
    if (!report.isEmpty())
        WMsgBox(report, QStringLiteral("Velmara"), m_model->isModified() ? mkError : mkWarning, mbOK);
    updateButtons();
    return !m_model->isModified();
}

// Yes saves and returns true only if everything was saved; No reverts the model and returns true;
// Cancel or closing the box returns false.
bool TMetaEditPage::askToSave()
{
    if (!m_model->isModified())
        return true;
    const int answer = WMsgBox(kSaveQuestion, QString(), mkConfirmation, mbYesNoCancel);
    if (answer == mrYes)
        return saveChangedFiles();
    if (answer == mrNo) {
        m_model->revert();
        return true;
    }
    return false;
}

// Replaces the catalogue with entries, sorts it, rebuilds the grid's columns and saves the
// catalogue. A reread happens only when files are shown, and if the user cancels the save question
// nothing changes and false is returned.
bool TMetaEditPage::applyCatalogue(const QList<TMetaTagEntry> &entries, bool reread)
{
    reread = reread && m_model->fileCount() > 0;
    // Changed values belong to the catalogue they were read with: they are saved first.
    if (reread && !askToSave())
        return false;
    QStringList names;
    for (const TMetaFile &f : m_model->files())
        names << f.Name;
    FtpClient *ftp = m_ftp;
    // The grid is emptied before the catalogue changes; showFiles later reads the same names
    // through the same FTP client.
    if (reread)
        m_model->clear();
    m_catalogue.Clear();
    for (const TMetaTagEntry &e : entries)
        m_catalogue.Add(e);
    // Sorted now, as saving sorts: the grid is rebuilt on the final order.
    m_catalogue.SortByName();
    m_model->rebuildColumns();
    m_catalogue.SaveToFile();
    if (reread)
        return showFiles(names, ftp);
    fitColumns();
    updateButtons();
    showDescription();
    return true;
}

// ---------------------------------------------------------------- selection and buttons

TMetaEditPage::Block TMetaEditPage::selectedBlock() const
{
    // Bounding box of the selected tag cells, skipping column 0: cells (2,3) and (4,1) give top 2,
    // bottom 4, left 1, right 3. With none selected the current tag cell is used; otherwise the
    // block stays invalid.
    Block b;
    const QModelIndexList selected = m_grid->selectionModel()->selectedIndexes();
    for (const QModelIndex &i : selected) {
        if (i.column() < 1)
            continue;
        if (b.top < 0) {
            b = Block { i.row(), i.row(), i.column(), i.column() };
            continue;
        }
        b.top = qMin(b.top, i.row());
        b.bottom = qMax(b.bottom, i.row());
        b.left = qMin(b.left, i.column());
        b.right = qMax(b.right, i.column());
    }
    if (!b.valid()) {
        const QModelIndex current = m_grid->currentIndex();
        if (current.isValid() && current.column() >= 1)
            b = Block { current.row(), current.row(), current.column(), current.column() };
    }
    return b;
}

// Does nothing on an empty grid; callers pass rows and columns in range.
void TMetaEditPage::selectBlock(int top, int bottom, int left, int right)
{
    if (m_model->fileCount() == 0 || m_model->tagColumnCount() == 0)
        return;
    const QItemSelection selection(m_model->index(top, left), m_model->index(bottom, right));
    // NoUpdate moves the current cell without selecting it, so the select call that follows alone
    // decides the selection.
    m_grid->selectionModel()->setCurrentIndex(m_model->index(top, left), QItemSelectionModel::NoUpdate);
    m_grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Sorting needs a block over every row, while copy and paste need one over every tag column. With
// 5 files and 4 tags, a block of rows 0 to 4 in column 2 enables sorting but not copying.
void TMetaEditPage::updateButtons()
{
    const bool files = m_model->fileCount() > 0 && m_model->tagColumnCount() > 0;
    const Block b = selectedBlock();
    const bool allRows = b.valid() && b.top == 0 && b.bottom == m_model->fileCount() - 1;
    const bool rowWide = b.valid() && b.left == 1 && b.right == m_model->tagColumnCount();
    action("EditBtn")->setEnabled(files && b.valid());
    for (const char *n : { "FontBiggerBtn", "FontLowerBtn", "FindBtn", "FindAndReplaceBtn" })
        action(n)->setEnabled(files);
    action("SortAscBtn")->setEnabled(files && allRows);
    action("SortDescBtn")->setEnabled(files && allRows);
    action("CopyToClipboardBtn")->setEnabled(files && rowWide);
    action("PasteFromClipboadBtn")->setEnabled(files && rowWide && clipboardHasRow());
}

void TMetaEditPage::showCount(int files)
{
    m_property->setText(QStringLiteral("%1 Datei(en) ausgewählt.").arg(files));
}

// Shows the catalogue description for the current column's tag, or nothing if the name is not in
// the catalogue.
void TMetaEditPage::showDescription()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.column() < 1) {
        m_property->clear();
        return;
    }
    const TMetaTagEntry *e = m_catalogue.FindByName(m_model->columnName(current.column()));
    m_property->setText(e ? e->Description : QString());
}

// With a viewport 800 px wide and names 200 px wide, the room is 595, so a 900 px column is cut to
// 595; if the room is 40 px or less, columns keep their content width. The names column is never
// cut.
void TMetaEditPage::fitColumns()
{
    m_grid->resizeColumnsToContents();
    // A column wider than the space beside the names is cut to it.
    const int room = m_grid->viewport()->width() - m_grid->columnWidth(0) - 5;
    for (int c = 1; c < m_model->columnCount(); ++c) {
        if (room > 40 && m_grid->columnWidth(c) > room)
            m_grid->setColumnWidth(c, room);
    }
}

// Pressing a name selects all tags of that file. The right button on a tag cell opens the popup
// only for local files.
void TMetaEditPage::cellPressed(const QModelIndex &index)
{
    if (!index.isValid() || m_model->fileCount() == 0)
        return;
    if (index.column() == 0 && m_model->tagColumnCount() > 0) {
        selectBlock(index.row(), index.row(), 1, m_model->tagColumnCount());
        showCount(1);
    }
    if (QApplication::mouseButtons() & Qt::RightButton && index.column() >= 1 && !m_ftp)
        showPopup(QCursor::pos());
}

// The names header selects every tag cell; any other header selects its column over all rows.
void TMetaEditPage::headerClicked(int section)
{
    if (m_model->fileCount() == 0 || m_model->tagColumnCount() == 0)
        return;
    if (section == 0)
        selectBlock(0, m_model->fileCount() - 1, 1, m_model->tagColumnCount());
    else
        selectBlock(0, m_model->fileCount() - 1, section, section);
    showCount(m_model->fileCount());
}

// Nothing is shown for FTP files. The text editor entry is always visible; the HTML editor entry
// appears for HTML and PHP names, the shrinker entry only for HTML names, and each only when its
// callback is set.
void TMetaEditPage::showPopup(const QPoint &globalPos)
{
    const QModelIndex current = m_grid->currentIndex();
    if (m_ftp || !current.isValid() || current.column() < 1)
        return;
    const QString name = m_model->file(current.row()).Name;
    m_htmlEditorAction->setVisible(
        bool(openInHtmlEditor) && hasExtension(name, { ".htm", ".html", ".php", ".php3", ".php4", ".php5" }));
    m_shrinkerAction->setVisible(bool(openInShrinker) && hasExtension(name, { ".htm", ".html" }));
    m_popup->popup(globalPos);
}

// Return, Enter and F2 edit only without modifiers; with a modifier the key goes on to the view. A
// context menu from the mouse falls through, since cellPressed already opened the popup.
bool TMetaEditPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F2)
            && key->modifiers() == Qt::NoModifier) {
            editSelection();
            return true;
        }
    }
    if (watched == m_grid && event->type() == QEvent::ContextMenu) {
        auto *menu = static_cast<QContextMenuEvent *>(event);
        // The Menu key opens it at the current cell.
        if (menu->reason() == QContextMenuEvent::Keyboard) {
            // The popup opens below the current cell's left edge.
            const QRect cell = m_grid->visualRect(m_grid->currentIndex());
            showPopup(m_grid->viewport()->mapToGlobal(cell.bottomLeft()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

void TMetaEditPage::editSelection()
{
    // Refuses while a run is active. Each block column adds one tag to the dialog, starting from
    // the top row's value; the result is applied to every row and column of the block. An entry
    // missing from the catalogue is taken from the model.
    const Block b = selectedBlock();
    if (!b.valid() || m_busy)
        return;
    TMetaTagsMultiEditDlg dlg(this);
    QList<int> columns;
    QList<int> rows;
    for (int c = b.left; c <= b.right; ++c) {
        columns << c;
        const TMetaTagEntry *e = m_catalogue.FindByName(m_model->columnName(c));
        dlg.addTag(e ? *e : m_model->entryOfColumn(c), m_model->value(b.top, c));
    }
    for (int r = b.top; r <= b.bottom; ++r)
        rows << r;
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_model->applyValues(rows, columns, dlg.values());
    // The edited columns grow to their new values, within the room beside the names.
    const int room = m_grid->viewport()->width() - m_grid->columnWidth(0) - 5;
    for (int c : columns) {
        m_grid->resizeColumnToContents(c);
        if (room > 40 && m_grid->columnWidth(c) > room)
            m_grid->setColumnWidth(c, room);
    }
    updateButtons();
}

// Checks only for the row format, not its content.
bool TMetaEditPage::clipboardHasRow() const
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(kClipboardFormat);
}

// Only the top row of the block is copied, and only while the copy button is enabled, which needs
// a block over all tag columns. The same text is also set as plain text.
void TMetaEditPage::copyRow()
{
    const Block b = selectedBlock();
    if (!b.valid() || !action("CopyToClipboardBtn")->isEnabled())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard) {
        WMsgBox(QStringLiteral("Konnte Zwischenablage nicht öffnen, um den Text zu kopieren."), QString(),
            mkError, mbOK);
        return;
    }
    const QString text = m_model->copyRow(b.top);
    auto *data = new QMimeData;
    data->setData(kClipboardFormat, text.toUtf8());
    data->setText(text);
    clipboard->setMimeData(data);
    updateButtons();
}

// The same copied row is pasted into every row of the block. Its content is read from the row
// format, not from the plain text.
void TMetaEditPage::pasteRows()
{
    const Block b = selectedBlock();
    if (!b.valid() || !action("PasteFromClipboadBtn")->isEnabled())
        return;
    const QMimeData *data = QApplication::clipboard() ? QApplication::clipboard()->mimeData() : nullptr;
    if (!data) {
        WMsgBox(QStringLiteral("Konnte Zwischenablage nicht öffnen, um den Text einzufügen."), QString(),
            mkError, mbOK);
        return;
    }
    QList<int> rows;
    for (int r = b.top; r <= b.bottom; ++r)
        rows << r;
    m_model->pasteRows(rows, QString::fromUtf8(data->data(kClipboardFormat)));
}

// Ignored without files or outside the limits: at 25 pt, one more would give 26 and nothing
// changes. Rows never shrink below the height worked out in the constructor.
void TMetaEditPage::changeFontSize(int delta)
{
    if (m_model->fileCount() == 0)
        return;
    QFont f = m_grid->font();
    const int size = f.pointSize() + delta;
    if (size < kMinFont || size > kMaxFont)
        return;
    f.setPointSize(size);
    m_grid->setFont(f);
    m_grid->horizontalHeader()->setFont(f);
    m_grid->verticalHeader()->setMinimumSectionSize(m_defaultRowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(qMax(m_defaultRowHeight, QFontMetrics(f).height() + 6));
    fitColumns();
    m_grid->resizeRowsToContents();
}

// One check covers both directions, since updateButtons enables both sort buttons together. A
// block over all tag columns sorts by column 0, the file names; otherwise the block's left column
// is the sort key. The same cell range is selected again afterwards.
void TMetaEditPage::sortSelection(bool ascending)
{
    const Block b = selectedBlock();
    if (!b.valid() || !action("SortAscBtn")->isEnabled())
        return;
    const bool everything = b.left == 1 && b.right == m_model->tagColumnCount();
    m_model->sort(everything ? 0 : b.left, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    selectBlock(b.top, b.bottom, b.left, b.right);
}

// An open dialog is closed and replaced, keeping its search text, so a single dialog is shown even
// when switching between find and replace.
void TMetaEditPage::openFind(bool withReplace)
{
    if (m_model->fileCount() == 0)
        return;
    const QString last = m_find ? m_find->findText() : QString();
    if (m_find)
        m_find->close();
    m_find = new TMetaFindDialog(withReplace, this);
    m_find->setAttribute(Qt::WA_DeleteOnClose);
    m_find->setFindText(last);
    connect(m_find, &TMetaFindDialog::findNextRequested, this, [this] { findNext(); });
    connect(m_find, &TMetaFindDialog::replaceRequested, this, &TMetaEditPage::replaceOne);
    connect(m_find, &TMetaFindDialog::replaceAllRequested, this, &TMetaEditPage::replaceAll);
    m_find->show();
}

// The search starts from the current cell, or from -1,-1 when there is none. When nothing is found
// the dialog closes and the user is told; a match becomes the only selected cell and is scrolled
// into view.
bool TMetaEditPage::findNext()
{
    if (!m_find || m_find->findText().isEmpty())
        return false;
    const QModelIndex current = m_grid->currentIndex();
    const MetaSearch::TCell from { current.isValid() ? current.row() : -1,
        current.isValid() ? current.column() : -1 };
    const MetaSearch::TCell found
        = MetaSearch::findNext(*m_model, from, m_find->findText(), m_find->matchCase());
    if (!found.valid()) {
        m_find->close();
        WMsgBox(QStringLiteral("Suchbegriff wurde nicht gefunden!"), QStringLiteral("Velmara"), mkInformation,
            mbOK);
        return false;
    }
    selectBlock(found.row, found.row, found.column, found.column);
    m_grid->scrollTo(m_model->index(found.row, found.column));
    return true;
}

// A current cell that contains the search text, with the chosen case rule, is replaced and the
// next match is selected; otherwise this only searches.
void TMetaEditPage::replaceOne()
{
    if (!m_find)
        return;
    const QModelIndex current = m_grid->currentIndex();
    const MetaSearch::TCell cell { current.row(), current.column() };
    // A pending match is replaced; without one the next is looked for first.
    if (!(cell.valid()
            && m_model->value(cell.row, cell.column)
                   .contains(
                       m_find->findText(), m_find->matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive))) {
        findNext();
        return;
    }
    MetaSearch::replaceInCell(*m_model, cell, m_find->findText(), m_find->replaceText(), m_find->matchCase());
    const MetaSearch::TCell next
        = MetaSearch::findNext(*m_model, cell, m_find->findText(), m_find->matchCase());
    if (next.valid()) {
        selectBlock(next.row, next.row, next.column, next.column);
        m_grid->scrollTo(m_model->index(next.row, next.column));
    }
}

// Replaces across the whole model and reports the count, or that nothing was found.
void TMetaEditPage::replaceAll()
{
    if (!m_find || m_find->findText().isEmpty())
        return;
    const int count
        = MetaSearch::replaceAll(*m_model, m_find->findText(), m_find->replaceText(), m_find->matchCase());
    if (count == 0) {
        WMsgBox(QStringLiteral("Suchbegriff wurde nicht gefunden!"), QStringLiteral("Velmara"), mkInformation,
            mbOK);
        return;
    }
    WMsgBox(
        QStringLiteral("%1 Vorkommen ersetzt.").arg(count), QStringLiteral("Velmara"), mkInformation, mbOK);
}

// Asks xdg-mime for the default text/plain application, waiting up to 3 seconds, and finds its
// desktop file in the application folders. Each file of the selected rows is then opened with gio
// launch, stopping at the first failure. FTP files are not opened.
void TMetaEditPage::openInTextEditor()
{
    const Block b = selectedBlock();
    if (!b.valid() || m_ftp)
        return;
    // The desktop's application for plain text, started directly: no shell sees the names.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
        { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain") });
    QString desktop;
    if (query.waitForFinished(3000) && query.exitCode() == 0)
        desktop = QStandardPaths::locate(
            QStandardPaths::ApplicationsLocation, QString::fromUtf8(query.readAllStandardOutput()).trimmed());
    bool started = !desktop.isEmpty();
    for (int r = b.top; started && r <= b.bottom; ++r)
        started = QProcess::startDetached(
            QStringLiteral("gio"), { QStringLiteral("launch"), desktop, m_model->file(r).Name });
    if (!started)
        WMsgBox(QStringLiteral("Es ist kein Programm zum Bearbeiten von Textdateien eingerichtet."),
            QString(), mkError, mbOK);
}
