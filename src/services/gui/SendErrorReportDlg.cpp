/*
 * Shows a prepared error report in an editable text area, together with the user's e-mail address,
 * and posts both to a server. send copies the fields on the GUI thread, converts the line ends,
 * and starts one worker thread that calls SendErrorReport::Post; status texts and the final result
 * are queued back to the GUI thread. finished joins the worker and tells the user the outcome.
 * After success it can save the server's answer to a temporary .htm file and open it. It then
 * re-enables the buttons, emits postFinished, and accepts the dialog only after a successful post.
 */
#include "services/gui/SendErrorReportDlg.h"

#include "common/TypeDef.h"
#include "common/WMsgBox.h"
#include "services/SendErrorReportUnit.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

TSendErrorReportDlg::TSendErrorReportDlg(
    const TInternetSettings &settings, const QString &email, const QString &text, QWidget *parent)
    : TWorkDialog(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("SendErrorReportDlg"));
    setWindowTitle(QStringLiteral("Fehlerreport verschicken"));
    setSizeGripEnabled(true);
    auto *intro
        = new QLabel(QStringLiteral("Unterstützen Sie uns bei der Wartung der %1 Suchmaschinendatenbank und "
                                    "senden Sie uns diesen Fehlerreport zu. Natürlich können Sie noch eigene "
                                    "Notizen hinzufügen.")
                         .arg(QLatin1String(kProductName)),
            this);
    intro->setWordWrap(true);
    auto *emailLabel = new QLabel(
        QStringLiteral("Ihre E-Mail-Adresse (Falls wir Ihnen Informationen zusenden möchten):"), this);
    EMailEdit = new QLineEdit(email, this);
    EMailEdit->setObjectName(QStringLiteral("EMailEdit"));
    emailLabel->setBuddy(EMailEdit);
    RichEdit = new QPlainTextEdit(this);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    // CR LF line ends become LF for the editor; send turns LF back into CR LF.
    RichEdit->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    RichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Notes go below the prepared report.
    RichEdit->moveCursor(QTextCursor::End);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->hide();
    SendBtn = new QPushButton(QStringLiteral("Absenden"), this);
    SendBtn->setObjectName(QStringLiteral("SendBtn"));
    SendBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(SendBtn, &QPushButton::clicked, this, &TSendErrorReportDlg::send);
    connect(CancelBtn, &QPushButton::clicked, this, &TSendErrorReportDlg::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(StatusLabel, 1);
    buttons->addStretch();
    buttons->addWidget(SendBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(emailLabel);
    layout->addWidget(EMailEdit);
    layout->addWidget(RichEdit, 1);
    layout->addLayout(buttons);
    resize(600, 460);

    // openFile is a replaceable function member; by default it opens a local file with the
    // desktop's associated application.
    openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

TSendErrorReportDlg::~TSendErrorReportDlg()
{
    // Waits for a running post, whose callbacks capture this.
    if (m_worker.joinable())
        m_worker.join();
}

void TSendErrorReportDlg::setStatus(const QString &text)
{
    StatusLabel->setText(text);
    StatusLabel->show();
}

void TSendErrorReportDlg::send()
{
    // busy() guards against a second send. The buttons and cursor stay locked until finished runs.
    if (busy())
        return;
    setBusy(true);
    SendBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    setStatus(QStringLiteral("Stelle Verbindung zur Velmara-Webseite her..."));
    setCursor(Qt::BusyCursor);
    const QString email = EMailEdit->text();
    // The server reads lines ending in CR LF, as the program always sent them.
    const QString text = RichEdit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // A worker that has already ended can still be joinable. Assigning a new thread over a
    // joinable one calls std::terminate, so it is joined first.
    if (m_worker.joinable())
        m_worker.join();
    // Settings, e-mail and text are copied into the lambda, so the worker never reads the widgets.
    m_worker = std::thread([this, email, text, settings = m_settings] {
        QByteArray answer;
        // Status texts from Post are queued to the GUI thread, because StatusLabel may only be
        // touched there.
        const bool ok = SendErrorReport::Post(settings, email, text, &answer, [this](const QString &status) {
            QMetaObject::invokeMethod(
                this, [this, status] { setStatus(status); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this, [this, ok, answer] { finished(ok, answer); }, Qt::QueuedConnection);
    });
}

void TSendErrorReportDlg::finished(bool ok, const QByteArray &answer)
{
    // Reached through a queued call made after Post has returned, so this join only waits for the
    // thread to end.
    if (m_worker.joinable())
        m_worker.join();
    bool close = false;
    if (ok) {
        StatusLabel->hide();
        if (WMsgBox(QStringLiteral(
                        "Der Fehlerreport wurde abgeschickt.\r\rMöchten Sie das Ergebnis der Übermittlung "
                        "anschauen?"),
                QStringLiteral("Fehler"), mkQuestion, mbYesNo)
            == mrYes) {
            // A new file of its own: never one that someone placed there.
            QTemporaryFile file(QDir::tempPath() + QStringLiteral("/htmXXXXXX.htm"));
            // The file stays on disk after the QTemporaryFile object is destroyed, so the opened
            // application can still read it. The user is asked to delete it, and m_answerFile
            // keeps its name.
            file.setAutoRemove(false);
            // written is true only when the file opened, every byte of the answer was written and
            // the flush succeeded; otherwise the error message is shown instead.
            const bool written = file.open() && file.write(answer) == answer.size() && file.flush();
            const QString name = QDir::toNativeSeparators(file.fileName());
            file.close();
            m_answerFile = file.fileName();
            if (written && openFile(file.fileName()))
                WMsgBox(QStringLiteral(
                            "Löschen Sie die Datei %1 bitte manuell, sobald Sie diese betrachtet haben.")
                            .arg(name),
                    QString(), mkInformation, mbOK);
            else
                WMsgBox(
                    QStringLiteral("Velmara konnte die Datei %1 nicht öffnen, da keine Anwendung mit diesem "
                                   "Dateityp verknüpft ist oder nicht genügend Speicher zur Verfügung steht.")
                        .arg(name),
                    QString(), mkError, mbOK);
        }
        close = true;
    } else {
        setStatus(QStringLiteral("Fehler beim Herstellen der Verbindung!"));
        WMsgBox(QStringLiteral(
                    "Konnte Fehlerreport nicht abschicken, da die Verbindung zur Velmara-Webseite nicht "
                    "hergestellt werden konnte!"),
            QString(), mkError, mbOK);
    }
    SendBtn->setEnabled(true);
    CancelBtn->setEnabled(true);
    StatusLabel->hide();
    unsetCursor();
    setBusy(false);
    Q_EMIT postFinished(ok);
    // The dialog closes only after a successful post; after a failure it stays open so the user
    // can send again.
    if (close)
        accept();
}

