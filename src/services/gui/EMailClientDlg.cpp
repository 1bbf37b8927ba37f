/*
 * Runs one mail retrieval on a std::thread that start() launches, either when called directly or
 * 500 ms after the first show. On the worker, TEMailRetrieval::run reports through an Observer,
 * which posts protocol lines and progress to the dialog's thread as queued calls and error boxes
 * as blocking calls. When run returns, done() is queued; it joins the thread, keeps the lines,
 * enables Close and emits retrievalFinished. m_started keeps a second start from launching another
 * thread.
 */
#include "services/gui/EMailClientDlg.h"

#include "common/Diagnostics.h"
#include "common/WMsgBox.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// QT_LOGGING_RULES="velmara.mail.debug=true" logs the server conversation (secrets blanked).
Q_LOGGING_CATEGORY(lcMail, "velmara.mail", QtWarningMsg)

// Hands the worker's reports to the dialog's thread.
class TEMailClientDlg::Observer : public TMailRetrievalObserver
{
public:
    // m_dlg serves only as the context object of invokeMethod, so every lambda runs on the
    // dialog's thread; the diagnostics flag is read once, when the worker builds the Observer.
    explicit Observer(TEMailClientDlg *dlg)
        : m_dlg(dlg)
        , m_showTrace(Diagnostics::enabled())
    {
    }

    void protocol(const QString &line) override
    {
        // The line is captured by value because the worker moves on before the dialog's event loop
        // runs the lambda.
        QMetaObject::invokeMethod(
            m_dlg, [d = m_dlg, line] { d->appendProtocol(line); }, Qt::QueuedConnection);
    }
    void errorBox(const QString &text) override
    {
        // The worker waits for the box, so the protocol and the box stay in order.
        QMetaObject::invokeMethod(
            m_dlg, [text] { WMsgBox(text, QString(), mkError, mbOK); }, Qt::BlockingQueuedConnection);
    }
    void trace(const QString &line) override
    {
        // Every trace line goes to the logging category, which prints it only when debug output is
        // enabled; it reaches the visible protocol only when diagnostics were on.
        qCDebug(lcMail).noquote() << line;
        if (m_showTrace)
            protocol(line);
    }
    void progress(int done, int total) override
    {
        QMetaObject::invokeMethod(
            m_dlg,
            [d = m_dlg, done, total] {
                // Without qMax a total of 0 would give a 0 to 0 range, which QProgressBar draws as
                // a busy indicator instead of a bar.
                d->m_progress->setMaximum(qMax(total, 1));
                d->m_progress->setValue(done);
            },
            Qt::QueuedConnection);
    }

private:
    TEMailClientDlg *m_dlg;
    bool m_showTrace;
};

TEMailClientDlg::TEMailClientDlg(const TMailRetrievalRequest &request, QWidget *parent)
    : TWorkDialog(parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("EMailClientDlg"));
    setWindowTitle(QStringLiteral("E-Mail-Client"));
    setSizeGripEnabled(true);
    InfoProtocol = new QPlainTextEdit(this);
    InfoProtocol->setObjectName(QStringLiteral("InfoProtocol"));
    InfoProtocol->setReadOnly(true);
    InfoProtocol->setPlainText(QStringLiteral("Initialisierung..."));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("MailProgress"));
    // A 0 to 1 range at value 0 shows an empty bar until the first progress report arrives.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    CloseBtn = new QPushButton(QStringLiteral("Schließen"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Close is enabled only in done(), after the retrieval has ended.
    CloseBtn->setEnabled(false);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(InfoProtocol, 1);
    layout->addLayout(bottom);
    resize(520, 360);
}

TEMailClientDlg::~TEMailClientDlg()
{
    // If the dialog is destroyed while the worker still runs, this waits for the retrieval to end;
    // after done() the thread is already joined, so joinable is false.
    if (m_worker.joinable())
        m_worker.join();
}

void TEMailClientDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Any later show is ignored here; start() checks m_started again, so a direct call before the
    // timer fires makes the timer's call a no-op.
    if (!m_started)
        QTimer::singleShot(500, this, &TEMailClientDlg::start);
}

void TEMailClientDlg::start()
{
    if (m_started)
        return;
    m_started = true;
    setBusy(true);
    setCursor(Qt::BusyCursor);
    // The worker gets its own copy of the request; tracing is on if the request, the diagnostics
    // switch or the logging category asks for it.
    TMailRetrievalRequest request = m_request;
    request.traceOn = request.traceOn || Diagnostics::enabled() || lcMail().isDebugEnabled();
    // The Observer lives on the worker's stack for the whole of run, and the result lines are
    // copied into the queued call to done.
    m_worker = std::thread([this, request] {
        Observer observer(this);
        const QList<TMailLine> lines = TEMailRetrieval::run(request, observer);
        QMetaObject::invokeMethod(
            this, [this, lines] { done(lines); }, Qt::QueuedConnection);
    });
}

void TEMailClientDlg::appendProtocol(const QString &line)
{
    InfoProtocol->appendPlainText(line);
    InfoProtocol->verticalScrollBar()->setValue(InfoProtocol->verticalScrollBar()->maximum());
}

void TEMailClientDlg::done(const QList<TMailLine> &lines)
{
    // This queued call can only run once the worker has posted it as its last step, so the join
    // returns promptly.
    if (m_worker.joinable())
        m_worker.join();
    m_lines = lines;
    unsetCursor();
    // The box comes before setBusy(false) and before Close is enabled, so a modal box holds both
    // back until the user dismisses it.
    WMsgBox(QStringLiteral("Die Abholung der E-Mail wurde beendet!"), QString(), mkInformation, mbOK);
    setBusy(false);
    m_finished = true;
    CloseBtn->setEnabled(true);
    CloseBtn->setFocus();
    Q_EMIT retrievalFinished();
}

