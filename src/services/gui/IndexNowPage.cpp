/*
 * Drives the IndexNow page: the open project's key and key file location, a row per host origin
 * for the key file check, the URLs a run would send, and the answers of the last submission. Every
 * network or file step goes through startTask, which runs a work function on one worker thread and
 * then queues a done function back to the GUI thread, where the thread is joined and the results
 * are drawn. While m_worker is set, setBusy disables the controls and startTask refuses a second
 * task, so tasks chain only from a done function. m_cancel is shared with the worker and, through
 * makeRun, with TIndexNowRun; m_run keeps the last gathered or sent run, whose URLs origins merges
 * with the project's.
 */
#include "services/gui/IndexNowPage.h"

#include "common/WMsgBox.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectSettings.h"
#include "services/IndexNowKeyFile.h"
#include "services/IndexNowRun.h"
#include "services/IndexNowSubmitter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a flat list: no root decoration, so rows start at the left edge; uniform row heights for
// cheaper layout; the last column stretched. The object name lets other code find the list by
// name.
QTreeWidget *makeList(QWidget *parent, const QStringList &headers, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->header()->setStretchLastSection(true);
    return list;
}

// Gives Found one fixed color and every other key file state a second one; showChecks paints the
// state column with it.
QColor stateColor(IndexNowCheck::TKeyFileState state)
{
    return state == IndexNowCheck::TKeyFileState::Found ? QColor(0x1b, 0x7a, 0x2e) : QColor(0xb0, 0x1c, 0x1c);
}

} // namespace

// The widgets are built first because showProject fills them. With no project yet, the page shows
// empty fields and setBusy leaves the controls disabled.
TIndexNowPage::TIndexNowPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("IndexNowPage"));
    buildUi();
    showProject();
}

// Sets m_cancel so a running check, gather or send can stop early, then waits for the worker. The
// worker's lambda captures this, so the thread must end before the page is gone.
TIndexNowPage::~TIndexNowPage()
{
    m_cancel = true;
    if (m_worker && m_worker->joinable())
        m_worker->join();
}

// Lays out the areas from top to bottom: key settings, the host list with check and upload
// buttons, the URL list with gather controls, then the run row, the status line and the answer
// list. The stretch factors 1, 3 and 1 give the URL list the most room.
void TIndexNowPage::buildUi()
{
    auto *top = new QVBoxLayout(this);

    auto *keyBox = new QGroupBox(QStringLiteral("Schlüssel"), this);
    auto *keyLayout = new QVBoxLayout(keyBox);
    auto *keyRow = new QHBoxLayout();
    m_keyEdit = new QLineEdit(keyBox);
    m_keyEdit->setObjectName(QStringLiteral("IndexNowKeyEdit"));
    m_keyEdit->setReadOnly(true);
    m_newKeyBtn = new QPushButton(QStringLiteral("Neu erzeugen"), keyBox);
    m_newKeyBtn->setObjectName(QStringLiteral("IndexNowNewKeyBtn"));
    keyRow->addWidget(new QLabel(QStringLiteral("IndexNow-Schlüssel:"), keyBox));
    keyRow->addWidget(m_keyEdit, 1);
    keyRow->addWidget(m_newKeyBtn);
    keyLayout->addLayout(keyRow);
    auto *locationRow = new QHBoxLayout();
    m_keyLocation = new QLineEdit(keyBox);
    m_keyLocation->setObjectName(QStringLiteral("IndexNowKeyLocation"));
    m_keyLocation->setPlaceholderText(QStringLiteral("leer: /<Schlüssel>.txt im Hauptverzeichnis"));
    m_keyLocation->setToolTip(
        QStringLiteral("Ein Pfad auf der Website, z. B. /shop/schluessel.txt. Dann werden nur "
                       "Adressen unterhalb dieses Ordners gemeldet."));
    locationRow->addWidget(new QLabel(QStringLiteral("Ort der Schlüsseldatei:"), keyBox));
    locationRow->addWidget(m_keyLocation, 1);
    keyLayout->addLayout(locationRow);
    m_keyPath = new QLabel(keyBox);
    m_keyPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keyLayout->addWidget(m_keyPath);
    m_eachEndpoint = new QCheckBox(QStringLiteral("an jeden Endpunkt einzeln senden"), keyBox);
    m_eachEndpoint->setObjectName(QStringLiteral("IndexNowEachEndpoint"));
    m_eachEndpoint->setToolTip(QStringLiteral(
        "Sonst erreicht eine Meldung an den ersten gewählten Endpunkt alle IndexNow-Suchmaschinen."));
    keyLayout->addWidget(m_eachEndpoint);
    top->addWidget(keyBox);

    auto *hostBox = new QGroupBox(QStringLiteral("Schlüsseldatei auf den Hosts"), this);
    auto *hostLayout = new QHBoxLayout(hostBox);
    m_hosts = makeList(hostBox,
        { QStringLiteral("Host"), QStringLiteral("Zustand"), QStringLiteral("Adresse") }, "IndexNowHostList");
    m_hosts->setMinimumHeight(70);
    hostLayout->addWidget(m_hosts, 1);
    auto *hostButtons = new QVBoxLayout();
    m_checkBtn = new QPushButton(QStringLiteral("Prüfen"), hostBox);
    m_uploadBtn = new QPushButton(QStringLiteral("Hochladen"), hostBox);
    hostButtons->addWidget(m_checkBtn);
    hostButtons->addWidget(m_uploadBtn);
    hostButtons->addStretch();
    hostLayout->addLayout(hostButtons);
    top->addWidget(hostBox, 1);

    auto *urlBox = new QGroupBox(QStringLiteral("Zu meldende URLs"), this);
    auto *urlLayout = new QVBoxLayout(urlBox);
    auto *urlRow = new QHBoxLayout();
    m_counts = new QLabel(QStringLiteral("Noch nicht ermittelt."), urlBox);
    m_counts->setObjectName(QStringLiteral("IndexNowCounts"));
    m_gatherBtn = new QPushButton(QStringLiteral("Ermitteln"), urlBox);
    m_sendAll = new QCheckBox(QStringLiteral("alle senden"), urlBox);
    urlRow->addWidget(m_counts, 1);
    urlRow->addWidget(m_sendAll);
    urlRow->addWidget(m_gatherBtn);
    urlLayout->addLayout(urlRow);
    m_urls = makeList(urlBox, { QStringLiteral("URL"), QStringLiteral("Grund"), QStringLiteral("Hinweis") },
        "IndexNowUrlList");
    urlLayout->addWidget(m_urls, 1);
    top->addWidget(urlBox, 3);

    auto *runRow = new QHBoxLayout();
    m_submitBtn = new QPushButton(QStringLiteral("Jetzt melden"), this);
    m_submitBtn->setObjectName(QStringLiteral("IndexNowSubmitBtn"));
    m_progress = new QProgressBar(this);
    // A range of 0 to 1 at value 0 shows an empty, still bar; setBusy switches the range to 0..0
    // while a task runs.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_cancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_cancelBtn->setEnabled(false);
    runRow->addWidget(m_submitBtn);
    runRow->addWidget(m_progress, 1);
    runRow->addWidget(m_cancelBtn);
    top->addLayout(runRow);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("IndexNowStatus"));
    top->addWidget(m_status);

    auto *answerBox = new QGroupBox(QStringLiteral("Letzte Antworten"), this);
    auto *answerLayout = new QVBoxLayout(answerBox);
    m_answers = makeList(answerBox,
        { QStringLiteral("Endpunkt"), QStringLiteral("Host"), QStringLiteral("URLs"),
            QStringLiteral("Antwort") },
        "IndexNowAnswerList");
    answerLayout->addWidget(m_answers);
    top->addWidget(answerBox, 1);

    connect(m_newKeyBtn, &QPushButton::clicked, this, &TIndexNowPage::newKey);
    // Taken on editingFinished, so typing alone changes nothing until Return is pressed or the
    // field loses focus.
    connect(m_keyLocation, &QLineEdit::editingFinished, this, &TIndexNowPage::applyKeyLocation);
    connect(m_checkBtn, &QPushButton::clicked, this, &TIndexNowPage::checkHosts);
    connect(m_uploadBtn, &QPushButton::clicked, this, &TIndexNowPage::uploadKeyFile);
    connect(m_gatherBtn, &QPushButton::clicked, this, &TIndexNowPage::gatherUrls);
    connect(m_submitBtn, &QPushButton::clicked, this, &TIndexNowPage::submitNow);
    connect(m_cancelBtn, &QPushButton::clicked, this, &TIndexNowPage::cancel);
    // Writes the checkbox into the project only when the value differs, so setting the same value
    // again emits no projectModified; showProject blocks this signal while it loads the box.
    connect(m_eachEndpoint, &QCheckBox::toggled, this, [this](bool on) {
        if (m_project && m_project->indexNowEachEndpoint() != on) {
            m_project->setIndexNowEachEndpoint(on);
            emit projectModified();
        }
    });
}

// Cancels and joins any running task before switching, so no worker keeps using the old record.
// The previous run is dropped because its URLs and hosts belong to the old project. A nullptr
// leaves the page empty and disabled.
void TIndexNowPage::setProject(TProjectOptions *project)
{
    cancel();
    if (m_worker && m_worker->joinable())
        m_worker->join();
    m_worker.reset();
    m_project = project;
    m_run.reset();
    showProject();
}

void TIndexNowPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The project dialog may have given the project another key or URLs meanwhile.
    if (m_project && !busy() && m_keyEdit->text() != m_project->indexNowKey()) {
        m_run.reset();
        showProject();
    }
}

// Refills every field from m_project, or blanks them when none is open. The host list is reset to
// one "nicht geprüft" row per origin with its expected key file URL, and the origin is stored as
// UserRole data in column 0, where showChecks and showUrls match rows. The URL list and counts
// return to their initial text. m_run itself is kept, so callers that want a fresh start reset it
// first.
void TIndexNowPage::showProject()
{
    const bool open = m_project != nullptr;
    m_keyEdit->setText(open ? m_project->indexNowKey() : QString());
    m_keyLocation->setText(open ? m_project->indexNowKeyLocation() : QString());
    m_keyPath->setText(open && !m_project->indexNowKey().isEmpty()
            ? QStringLiteral("Schlüsseldatei: %1").arg(IndexNowKeyFile::sitePath(*m_project))
            : QStringLiteral("Noch kein Schlüssel: „Neu erzeugen“ legt einen an."));
    {
        // Blocks toggled so that loading the stored value does not write it back and emit
        // projectModified.
        const QSignalBlocker block(m_eachEndpoint);
        m_eachEndpoint->setChecked(open && m_project->indexNowEachEndpoint());
    }
    m_hosts->clear();
    for (const QString &origin : origins()) {
        auto *item = new QTreeWidgetItem(m_hosts,
            { QUrl(origin).authority(), QStringLiteral("nicht geprüft"),
                open ? IndexNowCheck::keyFileUrl(origin, IndexNowKeyFile::sitePath(*m_project))
                     : QString() });
        item->setData(0, Qt::UserRole, origin);
    }
    m_urls->clear();
    m_counts->setText(QStringLiteral("Noch nicht ermittelt."));
    setBusy(false);
}

// Collects the project's own URLs plus every URL of m_run after a gather or send, and lets
// IndexNowCheck::origins reduce them to origins. Returns an empty list when no project is open.
QStringList TIndexNowPage::origins() const
{
    if (!m_project)
        return {};
    QStringList urls = TIndexNowRun::projectUrls(*m_project);
    if (m_run) {
        for (const TIndexNowUrl &u : m_run->urls())
            urls << u.url;
    }
    return IndexNowCheck::origins(urls);
}

// Enables controls at two levels. "ready" (a project and no task) covers the key, location,
// each-endpoint, gather and send-all controls. "keyed" (also a non-empty key) covers check, upload
// and submit. Cancel is enabled only while busy. The status text is replaced only when busy or
// when a text is given, so setBusy(false) without a text keeps the last message.
void TIndexNowPage::setBusy(bool busy, const QString &text)
{
    const bool ready = !busy && m_project;
    const bool keyed = ready && !m_project->indexNowKey().isEmpty();
    m_newKeyBtn->setEnabled(ready);
    m_keyLocation->setEnabled(ready);
    m_eachEndpoint->setEnabled(ready);
    m_checkBtn->setEnabled(keyed);
    m_uploadBtn->setEnabled(keyed);
    m_gatherBtn->setEnabled(ready);
    m_sendAll->setEnabled(ready);
    m_submitBtn->setEnabled(keyed);
    m_cancelBtn->setEnabled(busy);
    m_progress->setRange(0, busy ? 0 : 1); // a moving bar while busy
    m_progress->setValue(0);
    if (!text.isEmpty() || busy)
        m_status->setText(text);
}

// Nothing starts while a worker exists, so only one task runs at a time. m_cancel is cleared
// first, so a cancel from an earlier task does not stop this one. The worker runs work, then
// queues a call to the GUI thread that joins and resets the thread and clears busy before it calls
// done. Because m_worker is already empty by then, done may start the next task.
void TIndexNowPage::startTask(const QString &text, std::function<void()> work, std::function<void()> done)
{
    if (m_worker)
        return;
    m_cancel = false;
    setBusy(true, text);
    m_worker = std::make_unique<std::thread>([this, work = std::move(work), done = std::move(done)] {
        work();
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                if (m_worker && m_worker->joinable())
                    m_worker->join();
                m_worker.reset();
                setBusy(false);
                done();
            },
            Qt::QueuedConnection);
    });
}

// Builds a TIndexNowRun from copies of the settings and the endpoint list. Unless the project
// sends to each endpoint, only the first endpoint is kept: three endpoints become one, and an
// empty list stays empty. The run gets a pointer to m_cancel and a progress callback that queues
// each text to the GUI thread, because the run reports from the worker. m_project must be
// non-null.
std::unique_ptr<TIndexNowRun> TIndexNowPage::makeRun(bool sendAll) const
{
    TIndexNowRunOptions options;
    options.settings = m_settings;
    options.sendAll = sendAll;
    options.endpoints = m_endpoints;
    if (!m_project->indexNowEachEndpoint() && !options.endpoints.isEmpty())
        options.endpoints = options.endpoints.mid(0, 1);
    options.cancel = &m_cancel;
    auto *self = const_cast<TIndexNowPage *>(this);
    options.progress = [self](const QString &text) {
        QMetaObject::invokeMethod(
            self, [self, text] { self->m_status->setText(text); }, Qt::QueuedConnection);
    };
    return std::make_unique<TIndexNowRun>(*m_project, options);
}

void TIndexNowPage::newKey()
{
    if (!m_project || busy())
        return;
    // Confirmation is asked only when a key already exists, because a new key makes the uploaded
    // key file invalid.
    if (!m_project->indexNowKey().isEmpty()
        && WMsgBox(QStringLiteral("Einen neuen IndexNow-Schlüssel erzeugen? Die bisherige Schlüsseldatei "
                                  "gilt dann nicht mehr "
                                  "und muss durch die neue ersetzt werden."),
               QStringLiteral("Velmara"), mkConfirmation, mbYesNo)
            != mrYes)
        return;
    // The key is emptied first, and ensureIndexNowKey then supplies one. The run is dropped and
    // the page redrawn because the shown key file path and URLs are computed from the project.
    m_project->setIndexNowKey(QString());
    TProject::ensureIndexNowKey(*m_project);
    m_run.reset();
    showProject();
    emit projectModified();
}

void TIndexNowPage::applyKeyLocation()
{
    if (!m_project || busy())
        return;
    // The text is trimmed and nothing happens when it equals the stored location, so an
    // editingFinished without a change emits nothing.
    const QString path = m_keyLocation->text().trimmed();
    if (path == m_project->indexNowKeyLocation())
        return;
    // When the project refuses the path, an error box explains the expected form and the field
    // goes back to the stored value.
    if (!m_project->setIndexNowKeyLocation(path)) {
        WMsgBox(QStringLiteral(
                    "Der Ort der Schlüsseldatei ist ungültig. Geben Sie einen Pfad auf der Website an, "
                    "der mit / beginnt, z. B. /shop/schluessel.txt (ohne Leerzeichen, ? und #)."),
            QStringLiteral("Velmara"), mkError, mbOK);
        m_keyLocation->setText(m_project->indexNowKeyLocation());
        return;
    }
    m_run.reset();
    showProject();
    emit projectModified();
}

void TIndexNowPage::checkHosts()
{
    if (!m_project || m_project->indexNowKey().isEmpty())
        return;
    // The origins, key file path and key are read on the GUI thread and handed to the worker as
    // copies. The worker checks the origins one after another and stops between them once m_cancel
    // is set. Results go into a shared list that outlives this call, and done reads it only after
    // the thread has ended. The status then reports found against checked hosts, for example 2 of
    // 3; after a cancel, fewer hosts than listed may have been checked.
    const QStringList list = origins();
    const QString sitePath = IndexNowKeyFile::sitePath(*m_project);
    const QString key = m_project->indexNowKey();
    auto checks = std::make_shared<QList<IndexNowCheck::THostCheck>>();
    startTask(
        QStringLiteral("Schlüsseldatei wird geprüft..."),
        [this, list, sitePath, key, checks] {
            for (const QString &origin : list) {
                if (m_cancel)
                    break;
                *checks << IndexNowCheck::check(origin, sitePath, key, m_settings, &m_cancel);
            }
        },
        [this, checks] {
            showChecks(*checks);
            int found = 0;
            for (const auto &c : *checks)
                found += c.state == IndexNowCheck::TKeyFileState::Found ? 1 : 0;
            m_status->setText(QStringLiteral("Schlüsseldatei auf %1 von %2 Hosts gefunden.")
                                  .arg(found)
                                  .arg(checks->size()));
        });
}

// Each result is matched to a host row by the origin in its UserRole data; when several rows
// match, the last one wins. A result whose origin has no row gets a new row, so hosts known only
// from a run still appear.
void TIndexNowPage::showChecks(const QList<IndexNowCheck::THostCheck> &checks)
{
    for (const IndexNowCheck::THostCheck &c : checks) {
        QTreeWidgetItem *item = nullptr;
        for (int i = 0; i < m_hosts->topLevelItemCount(); ++i) {
            if (m_hosts->topLevelItem(i)->data(0, Qt::UserRole).toString() == c.origin)
                item = m_hosts->topLevelItem(i);
        }
        if (!item) {
            item = new QTreeWidgetItem(m_hosts);
            item->setData(0, Qt::UserRole, c.origin);
        }
        item->setText(0, QUrl(c.origin).authority());
        item->setText(1,
            IndexNowCheck::stateText(c.state)
                + (c.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(c.detail)));
        item->setForeground(1, stateColor(c.state));
        item->setText(2, c.url);
    }
    m_hosts->resizeColumnToContents(0);
    m_hosts->resizeColumnToContents(1);
}

void TIndexNowPage::uploadKeyFile()
{
    if (!m_project || m_project->indexNowKey().isEmpty())
        return;
    // Writes with replace false; writeKeyFile asks the user before any replace.
    writeKeyFile(*m_project, false);
}

void TIndexNowPage::writeKeyFile(const TProjectOptions &project, bool replace)
{
    // The record is copied into the worker lambda, so the write works on the values as they were
    // when the task started.
    auto result = std::make_shared<IndexNowKeyFile::TWriteResult>();
    startTask(
        QStringLiteral("Schlüsseldatei wird geschrieben..."),
        [project, result, replace] { *result = IndexNowKeyFile::write(project, replace); },
        [this, project, result] {
            // On Conflict the user is asked; a yes starts the same write with replace true. This
            // is possible because done runs after m_worker has been reset.
            if (result->outcome == IndexNowKeyFile::TWriteOutcome::Conflict) {
                if (WMsgBox(IndexNowKeyFile::outcomeText(*result)
                            + QStringLiteral("\n\nDurch die Schlüsseldatei ersetzen?"),
                        QStringLiteral("Velmara"), mkConfirmation, mbYesNo)
                    == mrYes)
                    writeKeyFile(project, true);
                return;
            }
            if (result->outcome == IndexNowKeyFile::TWriteOutcome::Failed) {
                WMsgBox(IndexNowKeyFile::outcomeText(*result), QStringLiteral("Velmara"), mkError, mbOK);
                m_status->setText(IndexNowKeyFile::outcomeText(*result));
                return;
            }
            m_status->setText(IndexNowKeyFile::outcomeText(*result));
            // After a successful write, the hosts are checked again to show whether the file is
            // now reachable.
            checkHosts();
        });
}

void TIndexNowPage::gatherUrls()
{
    if (!m_project)
        return;
    // A new run with the current send-all choice is built. On the worker it loads its ledger and
    // gathers only if that load succeeds.
    auto run = std::shared_ptr<TIndexNowRun>(makeRun(m_sendAll->isChecked()));
    auto error = std::make_shared<QString>();
    startTask(
        QStringLiteral("URLs werden ermittelt..."),
        [run, error] {
            if (run->loadLedger(error.get()))
                run->gather();
        },
        [this, run, error] {
            // On an error the box shows it and the previous m_run stays in place; only an
            // error-free run is adopted.
            if (!error->isEmpty()) {
                WMsgBox(*error, QStringLiteral("Velmara"), mkError, mbOK);
                return;
            }
            m_run = run;
            showUrls();
        });
}

// Lists each URL of m_run with its reason and note, and greys the URLs that are not selected. The
// counts label then shows the totals per reason and the selected total: with 2 new, 1 changed, 0
// removed, 5 unchanged and 3 selected it reads "neu: 2, geändert: 1, entfernt: 0, unverändert: 5 –
// zu senden: 3".
void TIndexNowPage::showUrls()
{
    m_urls->clear();
    if (!m_run)
        return;
    // The items are built first and added in one call.
    QList<QTreeWidgetItem *> items;
    for (const TIndexNowUrl &u : m_run->urls()) {
        auto *item = new QTreeWidgetItem({ u.url, TIndexNowLedger::reasonName(u.reason), u.note });
        if (!u.selected)
            item->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
        items << item;
    }
    m_urls->addTopLevelItems(items);
    m_urls->resizeColumnToContents(0);
    m_counts->setText(QStringLiteral("neu: %1, geändert: %2, entfernt: %3, unverändert: %4 – zu senden: %5")
                          .arg(m_run->count(TSendReason::New))
                          .arg(m_run->count(TSendReason::Changed))
                          .arg(m_run->count(TSendReason::Removed))
                          .arg(m_run->count(TSendReason::Unchanged))
                          .arg(m_run->selectedCount()));
    QStringList problems = m_run->errors();
    // The run's errors replace the status line, one per line; with none, the line is cleared.
    m_status->setText(problems.isEmpty() ? QString() : problems.join(QLatin1Char('\n')));
    // Hosts that came with the sitemaps get a line too.
    QList<IndexNowCheck::THostCheck> none;
    // Adds a row only for each origin not yet in the host list, so existing rows keep their check
    // results.
    for (const QString &origin : origins()) {
        bool known = false;
        for (int i = 0; i < m_hosts->topLevelItemCount(); ++i)
            known = known || m_hosts->topLevelItem(i)->data(0, Qt::UserRole).toString() == origin;
        if (!known) {
            auto *item = new QTreeWidgetItem(m_hosts,
                { QUrl(origin).authority(), QStringLiteral("nicht geprüft"),
                    IndexNowCheck::keyFileUrl(origin, IndexNowKeyFile::sitePath(*m_project)) });
            item->setData(0, Qt::UserRole, origin);
        }
    }
}

// Shows one row per request: endpoint, host of the batch, number of URLs in it, and the answer
// text colored by whether the answer counts as accepted.
void TIndexNowPage::showAnswers()
{
    m_answers->clear();
    if (!m_run)
        return;
    for (const TIndexNowRequest &r : m_run->requests()) {
        auto *item = new QTreeWidgetItem(
            m_answers, { r.endpoint, r.batch.host, QString::number(r.batch.urls.size()), r.answer.text });
        item->setForeground(3, r.answer.accepted() ? QColor(0x1b, 0x7a, 0x2e) : QColor(0xb0, 0x1c, 0x1c));
    }
    m_answers->resizeColumnToContents(0);
}

void TIndexNowPage::submitNow()
{
    // Works in up to three chained tasks: gather with key check, an optional key file upload, then
    // the send. Each later task starts from the previous done function. When every host has the
    // key file, the send follows at once. Otherwise the user chooses: Cancel stops, No sends
    // anyway, and Yes writes the key file, checks the keys again and then sends.
    if (!m_project || m_project->indexNowKey().isEmpty())
        return;
    // A fresh look at the site each time: what changed may have changed again.
    auto run = std::shared_ptr<TIndexNowRun>(makeRun(m_sendAll->isChecked()));
    auto error = std::make_shared<QString>();
    auto allFound = std::make_shared<bool>(false);
    // sendRest is shared by three paths. Its done function adopts the run, redraws the URLs,
    // checks and answers, and counts the URLs sent and those answered with status 200 or 202. For
    // example, 4 sent with 3 answered 202 gives "4 URLs gesendet, 3 angenommen.".
    auto sendRest = [this, run] {
        startTask(
            QStringLiteral("Meldung wird gesendet..."), [run] { run->send(); },
            [this, run] {
                m_run = run;
                showUrls();
                showChecks(m_run->checks());
                showAnswers();
                int accepted = 0;
                int sent = 0;
                for (const TIndexNowUrl &u : m_run->urls()) {
                    sent += u.sent ? 1 : 0;
                    accepted += u.sent && (u.status == 200 || u.status == 202) ? 1 : 0;
                }
                // m_cancel is still set here after a cancel, because only startTask clears it, so
                // the text reports the cancellation.
                m_status->setText(m_cancel
                        ? QStringLiteral("Abgebrochen.")
                        : QStringLiteral("%1 URLs gesendet, %2 angenommen.").arg(sent).arg(accepted));
            });
    };
    startTask(
        QStringLiteral("URLs werden ermittelt..."),
        [run, error, allFound] {
            // A failed ledger load leaves error set and skips both gather and key check; allFound
            // stays false.
            if (!run->loadLedger(error.get()))
                return;
            run->gather();
            *allFound = run->checkKeys();
        },
        [this, run, error, allFound, sendRest] {
            if (!error->isEmpty()) {
                WMsgBox(*error, QStringLiteral("Velmara"), mkError, mbOK);
                return;
            }
            // The check results are shown before any further decision, so the host list reflects
            // what was found even when nothing is sent.
            showChecks(run->checks());
            // After a cancel during gathering, nothing is sent.
            if (m_cancel)
                return;
            if (*allFound) {
                sendRest();
                return;
            }
            const int answer = WMsgBox(TIndexNowSubmitter::uploadQuestionText(), QStringLiteral("Velmara"),
                mkQuestion, mbYesNoCancel);
            if (answer == mrCancel)
                return;
            if (answer == mrNo) {
                sendRest(); // the hosts that have it get their URLs
                return;
            }
            // The record is copied on the GUI thread for the write. The keys are then checked
            // again on the worker, and those results are shown before sending.
            const TProjectOptions project = *m_project;
            auto written = std::make_shared<IndexNowKeyFile::TWriteResult>();
            startTask(
                QStringLiteral("Schlüsseldatei wird geschrieben..."),
                [project, written, run] {
                    *written = IndexNowKeyFile::write(project, false);
                    run->checkKeys(false);
                },
                [this, written, run, sendRest] {
                    showChecks(run->checks());
                    // A Conflict or Failed outcome only produces an error box; no replace is
                    // offered on this path, and the send goes ahead regardless.
                    if (written->outcome == IndexNowKeyFile::TWriteOutcome::Conflict
                        || written->outcome == IndexNowKeyFile::TWriteOutcome::Failed)
                        WMsgBox(
                            IndexNowKeyFile::outcomeText(*written), QStringLiteral("Velmara"), mkError, mbOK);
                    sendRest();
                });
        });
}

// Only raises the flag. The worker and the run stop where they test it, and the done function
// still runs, so the page returns to idle through startTask.
void TIndexNowPage::cancel()
{
    m_cancel = true;
    if (m_worker)
        m_status->setText(QStringLiteral("Wird abgebrochen..."));
}
