/*
 * Builds a dialog that runs a LinkChecker scan from a typed start URL under page, depth and time
 * limits, and lists its result rows in a table. The table shows the checker's rows through
 * TLinkRowModel and a QSortFilterProxyModel, so every view index must be mapped to a source row
 * before m_checker->rows() is indexed. The checker's logLine, busyChanged and rowChanged signals
 * drive the dialog: log lines are buffered and, while busy, a 100 ms timer writes them and the
 * counts. When the scan ends, busyChanged(false) flushes the model and the log and sets which
 * controls are enabled. The anchor option and the three limits persist in the settings; chooseFile
 * and chooseExportFile wrap the file dialogs as replaceable function members.
 */
#include "linkcheck/gui/LinkCheckerDlgUnit.h"

#include "common/SettingsLocation.h"
#include "common/WMsgBox.h"
#include "linkcheck/LinkCheckExport.h"
#include "linkcheck/LinkChecker.h"
#include "linkcheck/gui/LinkRowModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The anchors choice is saved on every toggle; the three limits are saved only when a scan is
// started.
const char *const kAnchorsKey = "LinkChecker/CheckAnchors";
const char *const kMaxPagesKey = "LinkChecker/MaxPages";
const char *const kMaxDepthKey = "LinkChecker/MaxDepth";
const char *const kMaxTimeKey = "LinkChecker/MaxTime";
// The log keeps the last lines only: a site of thousands of pages would fill memory.
constexpr int kLogLines = 20000;

} // namespace

TLinkCheckerDlg::TLinkCheckerDlg(
    QWidget *parent, const QString &startUrl, const QString &siteUrl, const QString &siteFolder)
    : QDialog(parent)
    , m_siteUrl(siteUrl)
    , m_siteFolder(siteFolder)
{
    setObjectName(QStringLiteral("LinkCheckerDlg"));
    setWindowTitle(QStringLiteral("LinkChecker"));
    m_checker = new LinkChecker(this);
    m_model = new TLinkRowModel(m_checker, this);
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    // With column 0 and ErrorRole, the fixed string set from ErrorsOnlyCB is matched against each
    // row's ErrorRole data; an empty string lets every row through.
    m_filter->setFilterRole(TLinkRowModel::ErrorRole);
    m_filter->setFilterKeyColumn(0);

    auto *urlLabel = new QLabel(QStringLiteral("Zu prüfende URL beginnend mit http://:"), this);
    URLEdit = new QLineEdit(startUrl, this);
    URLEdit->setObjectName(QStringLiteral("URLEdit"));
    urlLabel->setBuddy(URLEdit);
    StartBtn = new QToolButton(this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    StartBtn->setText(QStringLiteral("Start"));
    StartBtn->setToolTip(QStringLiteral("Scan-Vorgang starten"));
    StartBtn->setAutoRaise(true);
    // Start stays disabled until URLEditChange, run at the end of the constructor, finds an
    // acceptable URL.
    StartBtn->setEnabled(false);
    StopBtn = new QToolButton(this);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    StopBtn->setText(QStringLiteral("Stop"));
    StopBtn->setToolTip(QStringLiteral("Scan-Vorgang stoppen"));
    StopBtn->setAutoRaise(true);
    StopBtn->setEnabled(false);

    AnchorsCB = new QCheckBox(QStringLiteral("Anker prüfen"), this);
    AnchorsCB->setObjectName(QStringLiteral("AnchorsCB"));
    AnchorsCB->setChecked(SettingsLocation::open().value(QLatin1String(kAnchorsKey), false).toBool());
    ErrorsOnlyCB = new QCheckBox(QStringLiteral("Nur Fehler anzeigen"), this);
    ErrorsOnlyCB->setObjectName(QStringLiteral("ErrorsOnlyCB"));

    // 0 means no limit for pages and time; the depth counts links from the start page.
    auto makeLimit
        = [this](const char *name, int maximum, const char *key, int fallback, const QString &tip) {
              auto *box = new QSpinBox(this);
              box->setObjectName(QLatin1String(name));
              box->setRange(0, maximum);
              // The special text replaces the minimum 0 in the display, so 0 reads as unbegrenzt.
              box->setSpecialValueText(QStringLiteral("unbegrenzt"));
              // The LinkChecker default is used only when the key has never been saved.
              box->setValue(SettingsLocation::open().value(QLatin1String(key), fallback).toInt());
              box->setToolTip(tip);
              return box;
          };
    MaxPagesEdit = makeLimit("MaxPagesEdit", 1000000, kMaxPagesKey, LinkChecker::kDefaultMaxPages,
        QStringLiteral("Der Scan endet nach so vielen Seiten"));
    MaxDepthEdit = makeLimit("MaxDepthEdit", 999, kMaxDepthKey, LinkChecker::kDefaultMaxDepth,
        QStringLiteral("Links, die mehr Klicks von der Start-URL entfernt sind, werden nicht verfolgt"));
    // Clearing the special text makes depth 0 display as a plain 0 rather than as unbegrenzt.
    MaxDepthEdit->setSpecialValueText(QString());
    MaxTimeEdit = makeLimit("MaxTimeEdit", 24 * 3600, kMaxTimeKey, LinkChecker::kDefaultMaxTime,
        QStringLiteral("Der Scan endet nach so vielen Sekunden"));
    MaxTimeEdit->setSuffix(QStringLiteral(" s"));

    URLsGrid = new QTableView(this);
    URLsGrid->setObjectName(QStringLiteral("URLsGrid"));
    URLsGrid->setModel(m_filter);
    URLsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    URLsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    URLsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    URLsGrid->verticalHeader()->hide();
    // Rows are the font height plus 6 pixels, e.g. 22 for a 16-pixel font.
    URLsGrid->verticalHeader()->setDefaultSectionSize(URLsGrid->fontMetrics().height() + 6);
    URLsGrid->setWordWrap(false);
    URLsGrid->setColumnWidth(0, 246);
    URLsGrid->setColumnWidth(1, 112);
    URLsGrid->setColumnWidth(2, 133);
    URLsGrid->horizontalHeader()->setStretchLastSection(true);

    CountsLbl = new QLabel(this);
    CountsLbl->setObjectName(QStringLiteral("CountsLbl"));
    CountsLbl->setTextFormat(Qt::PlainText);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Once kLogLines blocks are reached, the oldest lines are dropped as new ones are appended.
    Memo1->setMaximumBlockCount(kLogLines);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto makeButton = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false); // Return belongs to the URL edit
        return b;
    };
    RecheckBtn = makeButton(QStringLiteral("Erneut prüfen"), "RecheckBtn");
    ExportBtn = makeButton(QStringLiteral("Exportieren..."), "ExportBtn");
    EditorBtn = makeButton(QStringLiteral("Im Editor öffnen"), "EditorBtn");
    CloseBtn = makeButton(QStringLiteral("Schließen"), "CloseBtn");

    auto *top = new QHBoxLayout;
    top->addWidget(URLEdit, 1);
    top->addWidget(StartBtn);
    top->addWidget(StopBtn);
    auto *options = new QHBoxLayout;
    options->addWidget(AnchorsCB);
    options->addWidget(ErrorsOnlyCB);
    options->addStretch(1);
    // The & in each label sets a mnemonic; setBuddy sends the focus to the matching spin box, e.g.
    // Alt+S to MaxPagesEdit.
    const std::pair<QString, QSpinBox *> limits[] = { { QStringLiteral("Max. &Seiten:"), MaxPagesEdit },
        { QStringLiteral("Max. &Tiefe:"), MaxDepthEdit }, { QStringLiteral("Max. &Zeit:"), MaxTimeEdit } };
    for (const auto &[text, box] : limits) {
        auto *label = new QLabel(text, this);
        label->setBuddy(box);
        options->addWidget(label);
        options->addWidget(box);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RecheckBtn);
    buttons->addWidget(ExportBtn);
    buttons->addWidget(EditorBtn);
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(urlLabel);
    layout->addLayout(top);
    layout->addLayout(options);
    layout->addWidget(URLsGrid, 3);
    layout->addWidget(CountsLbl);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    setFixedSize(760, 600);

    // Log lines and counts are shown in batches: a fast local site sends hundreds a second.
    m_refresh = new QTimer(this);
    // The timer runs only between busyChanged(true) and busyChanged(false).
    m_refresh->setInterval(100);
    connect(m_refresh, &QTimer::timeout, this, [this]() {
        flushLog();
        updateCounts();
    });

    connect(URLEdit, &QLineEdit::textChanged, this, &TLinkCheckerDlg::URLEditChange);
    // The isEnabled check keeps Return from starting a scan while busy or with a URL canStart
    // rejects.
    connect(URLEdit, &QLineEdit::returnPressed, this, [this]() {
        if (StartBtn->isEnabled())
            StartBtnClick();
    });
    connect(StartBtn, &QToolButton::clicked, this, &TLinkCheckerDlg::StartBtnClick);
    connect(StopBtn, &QToolButton::clicked, this, &TLinkCheckerDlg::StopBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(AnchorsCB, &QCheckBox::toggled, this, [](bool on) {
        QSettings s = SettingsLocation::open();
        s.setValue(QLatin1String(kAnchorsKey), on);
    });
    connect(ErrorsOnlyCB, &QCheckBox::toggled, this, [this](bool on) {
        // Changing the filter changes the shown rows, so the Export and row-dependent buttons are
        // re-evaluated.
        m_filter->setFilterFixedString(on ? QStringLiteral("1") : QString());
        updateButtons();
    });
    connect(URLsGrid, &QTableView::doubleClicked, this, &TLinkCheckerDlg::URLsGridDblClick);
    connect(URLsGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TLinkCheckerDlg::updateButtons);
    connect(RecheckBtn, &QPushButton::clicked, this, &TLinkCheckerDlg::recheckClick);
    connect(ExportBtn, &QPushButton::clicked, this, &TLinkCheckerDlg::exportClick);
    connect(EditorBtn, &QPushButton::clicked, this, &TLinkCheckerDlg::openInEditorClick);
    connect(
        m_checker, &LinkChecker::logLine, this, [this](const QString &line) { m_pendingLog.append(line); });
    connect(m_checker, &LinkChecker::busyChanged, this, &TLinkCheckerDlg::busyChanged);
    connect(m_checker, &LinkChecker::rowChanged, this, &TLinkCheckerDlg::updateButtons);

    // Both choosers are checked for emptiness before use, so leaving one unset makes its action
    // quietly do nothing.
    chooseFile = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Seite öffnen"), QString(),
            QStringLiteral("HTML-Dateien (*.htm *.html *.php);;Alle Dateien (*)"));
    };
    chooseExportFile = [](QWidget *parent) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Exportieren"),
            QStringLiteral("links.csv"), QStringLiteral("CSV-Dateien (*.csv);;JSON-Dateien (*.json)"));
    };

    // Sets the starting enabled state of every control from the initial URL and an idle checker.
    URLEditChange();
    updateCounts();
    updateButtons();
}

TLinkCheckerDlg::~TLinkCheckerDlg() = default;

void TLinkCheckerDlg::URLEditChange()
{
    // Start is enabled only when the checker is idle and canStart accepts the URL.
    StartBtn->setEnabled(!m_checker->isBusy() && LinkChecker::canStart(URLEdit->text()));
}

void TLinkCheckerDlg::StartBtnClick()
{
    // The limits are handed to the checker and saved even if start then fails; in that case
    // busyChanged(false) restores the idle controls.
    StartBtn->setEnabled(false);
    StopBtn->setEnabled(true);
    m_checker->setCheckAnchors(AnchorsCB->isChecked());
    m_checker->setMaxPages(MaxPagesEdit->value());
    m_checker->setMaxDepth(MaxDepthEdit->value());
    m_checker->setMaxTime(MaxTimeEdit->value());
    QSettings settings = SettingsLocation::open();
    settings.setValue(QLatin1String(kMaxPagesKey), MaxPagesEdit->value());
    settings.setValue(QLatin1String(kMaxDepthKey), MaxDepthEdit->value());
    settings.setValue(QLatin1String(kMaxTimeKey), MaxTimeEdit->value());
    if (!m_checker->start(URLEdit->text()))
        busyChanged(false);
}

void TLinkCheckerDlg::StopBtnClick()
{
    // Stop is disabled at once so a second click cannot repeat the request; busyChanged sets the
    // final state.
    StopBtn->setEnabled(false);
    m_checker->stop();
}

void TLinkCheckerDlg::busyChanged(bool busy)
{
    // Each busy=true pushes a wait cursor and starts the refresh timer.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_refresh->start();
    } else {
        // Restoring only when an override cursor exists keeps a busyChanged(false) with no
        // preceding true, as after a failed start, from popping a cursor this scan never set.
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        m_refresh->stop();
        // The model is flushed before the log and counts so the last batched rows and lines appear
        // once the scan is over.
        m_model->flush();
        flushLog();
    }
    URLEdit->setEnabled(!busy);
    CloseBtn->setEnabled(!busy);
    AnchorsCB->setEnabled(!busy);
    for (QSpinBox *box : { MaxPagesEdit, MaxDepthEdit, MaxTimeEdit })
        box->setEnabled(!busy);
    StopBtn->setEnabled(busy);
    // Start depends on the busy state, so it is recomputed here rather than in the loop above.
    URLEditChange();
    updateCounts();
    updateButtons();
}

// Returns the source row of the selected row, or -1; e.g. proxy row 0 showing source row 5 gives
// 5.
int TLinkCheckerDlg::currentRow() const
{
    const QModelIndex index = URLsGrid->currentIndex();
    // A current index can outlive its selection, so the row must also be selected to count.
    if (!index.isValid() || !URLsGrid->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        return -1;
    return m_filter->mapToSource(index).row();
}

void TLinkCheckerDlg::updateButtons()
{
    const bool busy = m_checker->isBusy();
    const int row = currentRow();
    RecheckBtn->setEnabled(!busy && row >= 0);
    ExportBtn->setEnabled(!busy && m_filter->rowCount() > 0);
    // The editor needs an error row with at least one occurrence, since editorTarget takes its
    // page and line from the first one.
    EditorBtn->setEnabled(!busy && row >= 0 && m_checker->rows().at(row).isError()
        && !m_checker->occurrencesOf(m_checker->rows().at(row)).isEmpty());
}

void TLinkCheckerDlg::flushLog()
{
    if (m_pendingLog.isEmpty())
        return;
    // Joining the batch writes it in one append instead of one per line.
    Memo1->appendPlainText(m_pendingLog.join(QLatin1Char('\n')));
    m_pendingLog.clear();
}

void TLinkCheckerDlg::updateCounts()
{
    QString text = QStringLiteral("Seiten: %1   Links: %2   Fehler: %3   Warteschlange: %4")
                       .arg(m_checker->pageCount())
                       .arg(m_checker->linkCount())
                       .arg(m_checker->errorCount())
                       .arg(m_checker->queueLength());
    // While busy the label shows the URL being loaded, in decoded display form; once idle it shows
    // which limit ended the scan, if any.
    if (m_checker->isBusy() && !m_checker->loadingUrl().isEmpty())
        text += QStringLiteral("   Lade: ") + QUrl(m_checker->loadingUrl()).toDisplayString();
    else if (!m_checker->isBusy() && !m_checker->limitReached().isEmpty())
        text += QStringLiteral("   ") + m_checker->limitReached();
    CountsLbl->setText(text);
}

void TLinkCheckerDlg::URLsGridDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The view index belongs to the proxy, so it is mapped to the checker's row first.
    const QUrl url(m_checker->rows().at(m_filter->mapToSource(index).row()).url);
    const QString scheme = url.scheme().toLower();
    // Only web addresses: a link found on a page is outside input.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

void TLinkCheckerDlg::recheckClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Start is disabled for the recheck; only URLEditChange, e.g. from busyChanged or a URL edit,
    // enables it again.
    StartBtn->setEnabled(false);
    m_checker->recheck(row);
}

// Collects the source rows the proxy currently shows, in the proxy's order, so an export follows
// the Nur Fehler filter.
QList<int> TLinkCheckerDlg::shownRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_filter->rowCount(); ++i)
        rows.append(m_filter->mapToSource(m_filter->index(i, 0)).row());
    return rows;
}

void TLinkCheckerDlg::exportClick()
{
    const QString path = chooseExportFile ? chooseExportFile(this) : QString();
    if (path.isEmpty())
        return;
    const bool withFile = !m_siteFolder.isEmpty();
    const QList<LinkCheckExport::Row> rows
        = LinkCheckExport::collect(*m_checker, shownRows(), m_siteUrl, m_siteFolder);
    QString error;
    // A failed write is reported with the path and the error text that write filled in.
    if (!LinkCheckExport::write(path, rows, withFile, &error))
        WMsgBox(QStringLiteral("Konnte ") + path + QStringLiteral(" nicht schreiben: ") + error);
}

// Returns the local file and 1-based line of the row's first occurrence, or an empty pair for a
// row out of range or without occurrences.
QPair<QString, int> TLinkCheckerDlg::editorTarget(int row) const
{
    if (row < 0 || row >= m_checker->rows().size())
        return {};
    const QList<TLinkOccurrence> places = m_checker->occurrencesOf(m_checker->rows().at(row));
    if (places.isEmpty())
        return {};
    const TLinkOccurrence &first = places.first();
    // Without a site URL from the caller, the checker's sitePrefix is the prefix that localFileFor
    // maps to the site folder.
    const QString site = m_siteUrl.isEmpty() ? m_checker->sitePrefix() : m_siteUrl;
    return { LinkCheckExport::localFileFor(first.FromUrl, site, m_siteFolder), first.Line };
}

void TLinkCheckerDlg::openInEditorClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    QPair<QString, int> target = editorTarget(row);
    // When no local file is found, the user picks one; the line stays as found, 0 when there was
    // no occurrence.
    if (target.first.isEmpty()) {
        target.first = chooseFile ? chooseFile(this) : QString();
        if (target.first.isEmpty())
            return;
    }
    // Only the signal is emitted; opening the file is up to whatever is connected to it.
    emit openInEditor(target.first, target.second);
}

void TLinkCheckerDlg::closeEvent(QCloseEvent *event)
{
    // Closing is refused while the checker is busy; busyChanged also disables CloseBtn then.
    if (m_checker->isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TLinkCheckerDlg::keyPressEvent(QKeyEvent *event)
{
    // Esc closes like the close box, and is refused the same way while busy.
    if (event->key() == Qt::Key_Escape) {
        // close() goes through closeEvent, so the busy check applies; QDialog's own Esc handling
        // would call reject() and skip it.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
