/*
 * Limits what web pages may do in the browser library's view. Each new load resets the dialog
 * count and the leaving flag. Main-frame navigations go through BrowserUrlPolicy, and refused
 * addresses are reported by navigationRefused; permission, full-screen, protocol-handler and
 * file-system requests are refused. Script alerts, confirms and prompts pass mayShowDialog and
 * execDialog, which allow one dialog at a time, window modal to the view's window, only while that
 * window is visible, and at most kMaxDialogsPerLoad per load. New windows open only while
 * newWindowsAllowed says yes.
 */
#include "browser/velnav/BrowserPage.h"

#include "browser/BrowserUrlPolicy.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineView>

#include <memory>

TBrowserPage::TBrowserPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    // Each load starts a fresh count, so a page that reloads itself gets its full dialog allowance
    // again.
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        m_dialogs = 0;
        m_leaving = false;
    });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        [this](const QUrl &origin, Feature feature) {
            setFeaturePermission(origin, feature, PermissionDeniedByUser);
        });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
        [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
        [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
        [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
}

QWidget *TBrowserPage::ownerWindow() const
{
    const QWebEngineView *v = QWebEngineView::forPage(this);
    return v ? v->window() : nullptr;
}

void TBrowserPage::releaseDialogs()
{
    m_leaving = true;
    if (m_dialog)
        m_dialog->reject();
}

bool TBrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Only the top-level address goes through the policy; subframe navigations go straight to the
    // base class.
    if (isMainFrame && !BrowserUrlPolicy::isAllowed(url)) {
        Q_EMIT navigationRefused(url);
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage *TBrowserPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    // An unset function counts as no, just like one that returns false.
    if (!newWindowsAllowed || !newWindowsAllowed())
        return nullptr;
    // A plain window of the library; it goes with the browser window.
    QWidget *owner = ownerWindow();
    auto *view = new QWebEngineView(owner);
    view->setWindowFlag(Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setObjectName(QStringLiteral("VelnavNewWindow"));
    view->resize(800, 600);
    auto *page = new TBrowserPage(profile(), view);
    // The new page takes the same rule, so its own popups are decided the same way.
    page->newWindowsAllowed = newWindowsAllowed;
    view->setPage(page);
    connect(page, &QWebEnginePage::titleChanged, view, &QWidget::setWindowTitle);
    connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
    view->show();
    return page;
}

bool TBrowserPage::mayShowDialog()
{
    QWidget *w = ownerWindow();
    if (m_leaving || m_dialog || !w || !w->isVisible())
        return false;
    // Counts before comparing: with a limit of 3 the fourth dialog of a load is refused, and
    // refused tries keep counting.
    return ++m_dialogs <= kMaxDialogsPerLoad;
}

int TBrowserPage::execDialog(QMessageBox *box)
{
    m_dialog = box;
    box->setWindowModality(Qt::WindowModal);
    // m_dialog is a guarded pointer, so it turns null when the caller's unique_ptr deletes the
    // box, which lets the next dialog through.
    return box->exec();
}

void TBrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (!mayShowDialog())
        return;
    std::unique_ptr<QMessageBox> box(new QMessageBox(
        QMessageBox::Information, securityOrigin.host(), msg, QMessageBox::Ok, ownerWindow()));
    box->setTextFormat(Qt::PlainText);
    execDialog(box.get());
}

bool TBrowserPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    // The question before leaving a page: the program's own navigation never waits for it.
    const bool leaveQuestion = msg
        == QCoreApplication::translate("QWebEnginePage",
            "Are you sure you want to leave this page? Changes that you made may not be saved.");
    // While the program is leaving the page, the leave question is answered yes without showing
    // anything.
    if (leaveQuestion && m_leaving)
        return true;
    // When no dialog may be shown, the leave question counts as yes and any other confirm as no.
    if (!mayShowDialog())
        return leaveQuestion;
    std::unique_ptr<QMessageBox> box(new QMessageBox(QMessageBox::Question, securityOrigin.host(),
        leaveQuestion ? QStringLiteral("Diese Seite verlassen? Eingaben auf der Seite gehen verloren.") : msg,
        QMessageBox::Ok | QMessageBox::Cancel, ownerWindow()));
    box->setTextFormat(Qt::PlainText);
    return execDialog(box.get()) == QMessageBox::Ok;
}

bool TBrowserPage::javaScriptPrompt(
    const QUrl &securityOrigin, const QString &msg, const QString &defaultValue, QString *result)
{
    // A refused prompt returns false and leaves result untouched.
    if (!mayShowDialog())
        return false;
    std::unique_ptr<QMessageBox> box(new QMessageBox(
        QMessageBox::Question, securityOrigin.host(), msg, QMessageBox::Ok | QMessageBox::Cancel, ownerWindow()));
    box->setTextFormat(Qt::PlainText);
    // The edit is a child of the box and dies with it, so its text is read before the unique_ptr
    // deletes the box.
    auto *edit = new QLineEdit(defaultValue, box.get());
    box->layout()->addWidget(edit);
    const bool ok = execDialog(box.get()) == QMessageBox::Ok;
    if (ok && result)
        *result = edit->text();
    return ok;
}
