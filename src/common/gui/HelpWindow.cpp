#include "common/gui/HelpWindow.h"

#include "common/Tools.h"
#include "common/HelpTopics.h"
#include "common/gui/GuiResources.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QPointer<HelpWindow> g_window;
}

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Velmara Hilfe"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    bar->addAction(QStringLiteral("Zurück"), m_browser, &QTextBrowser::backward);
    bar->addAction(QStringLiteral("Vor"), m_browser, &QTextBrowser::forward);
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

HelpWindow *HelpWindow::showTopic(int context)
{
    GuiResources::init();
    if (!g_window)
        g_window = new HelpWindow();
    g_window->open(context);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

void HelpWindow::closeAll()
{
    if (g_window)
        g_window->close();
}

void HelpWindow::open(int context)
{
    m_browser->setSource(QUrl(HelpTopics::urlFor(context)));
}

QString HelpWindow::currentTitle() const
{
    return m_browser->documentTitle();
}

QString HelpWindow::currentPage() const
{
    return m_browser->source().fileName();
}
