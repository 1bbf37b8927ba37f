/*
 * Shows the help pages and local report files in one shared top-level window. The static entry
 * points go through window(), which keeps that single window parented to whatever modal dialog is
 * active. The window deletes itself when closed, and the guarded pointer then reads null, so the
 * next request builds a new one. Local HTML is decoded by PageBrowser, while help topics resolve
 * to URLs through HelpTopics.
 */
#include "common/gui/HelpWindow.h"

#include "common/Cp1252.h"
#include "common/Tools.h"
#include "common/Utf8.h"
#include "common/HelpTopics.h"
#include "common/gui/GuiResources.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Guarded pointer, so it becomes null by itself once the window is deleted on close or with its
// parent dialog.
QPointer<HelpWindow> g_window;

// Local pages (reports) are written in CP1252 unless they are UTF-8: read
// them as such, not as Latin-1.
class PageBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    // Only local HTML files are decoded here, reading at most 16 MiB; other resources go through
    // the base loader.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::HtmlResource && name.isLocalFile()) {
            QFile file(name.toLocalFile());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.read(16 * 1024 * 1024);
                // UTF-8 when the bytes start with a BOM, or when they are valid UTF-8 and mention
                // charset=utf-8 in any letter case; everything else is read as CP1252.
                const bool utf8 = bytes.startsWith("\xEF\xBB\xBF")
                                  || (Utf8::isValid(bytes) && bytes.toLower().contains("charset=utf-8"));
                return utf8 ? QString::fromUtf8(bytes) : Cp1252::toUnicode(bytes);
            }
        }
        return QTextBrowser::loadResource(type, name);
    }
};

} // namespace

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Velmara Hilfe"));
    // Closing deletes the window, which clears g_window, so closeAll and a later showTopic start
    // from a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    m_browser = new PageBrowser(this);
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    bar->addAction(QStringLiteral("Zurück"), m_browser, &QTextBrowser::backward);
    bar->addAction(QStringLiteral("Vor"), m_browser, &QTextBrowser::forward);
    // Returns to the contents topic and resets the title set by showFile.
    bar->addAction(QStringLiteral("Inhalt"), this, [this]() { open(HelpTopics::kContents); });
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // Links out of the help go to the user's browser, and only to the web.
        if (url.scheme() != QLatin1String("qrc") && !url.isRelative()) {
            m_browser->setSource(m_browser->source());
            if (Tools::isWebUrl(url.toString()))
                QDesktopServices::openUrl(url);
        }
    });
    layout->addWidget(bar);
    layout->addWidget(m_browser);
    resize(720, 560);
}

HelpWindow *HelpWindow::instance()
{
    return g_window;
}

HelpWindow *HelpWindow::window()
{
    GuiResources::init();
    // A modal dialog blocks every window but its own: the help goes with it.
    QWidget *owner = QApplication::activeModalWidget();
    // For example, help opened from the main window (owner null) and then F1 in a modal dialog:
    // the old window is hidden and deleted, and a new one is made as the dialog's child. A null
    // owner with an existing null-parent window keeps it.
    if (g_window && g_window->parentWidget() != owner) {
        g_window->hide();
        // deleteLater rather than delete, since this may run from inside the old window's own
        // event handling.
        g_window->deleteLater();
        g_window = nullptr;
    }
    if (!g_window)
        g_window = new HelpWindow(owner);
    return g_window;
}

HelpWindow *HelpWindow::showTopic(int context)
{
    HelpWindow *w = window();
    w->open(context);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

HelpWindow *HelpWindow::showFile(const QString &path)
{
    HelpWindow *w = window();
    // Local files go through PageBrowser::loadResource for their encoding.
    w->m_browser->setSource(QUrl::fromLocalFile(path));
    // The title stays until open() resets it for a topic.
    w->setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" – Velmara"));
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void HelpWindow::closeAll()
{
    // close() with WA_DeleteOnClose also deletes the window.
    if (g_window)
        g_window->close();
}

void HelpWindow::open(int context)
{
    setWindowTitle(QStringLiteral("Velmara Hilfe"));
    m_browser->setSource(QUrl(HelpTopics::urlFor(context)));
}

QString HelpWindow::currentTitle() const
{
    return m_browser->documentTitle();
}

QString HelpWindow::currentPage() const
{
    // Only the last path segment of the source URL, e.g. the file name of the current page.
    return m_browser->source().fileName();
}
