/*
 * Switches a tool bar between text beside icons and icons only, by comparing the window's width
 * with the width the bar wants in the text-beside style. A Follower is owned by the bar and so
 * goes with it; it filters the events of both the bar and its window, and follow() only creates
 * one.
 */
#include "common/gui/ToolBarFit.h"

#include <QEvent>
#include <QToolBar>

namespace {

class Follower : public QObject
{
public:
    explicit Follower(QToolBar *bar)
        : QObject(bar)
        , m_bar(bar)
    {
        bar->window()->installEventFilter(this);
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
            // Changes to the bar's own buttons, font or style make the measured width stale. The
            // same events on the window only call choose() again.
            if (watched == m_bar)
                m_besideWidth = -1; // buttons changed: measure again
            [[fallthrough]];
        case QEvent::Resize:
        case QEvent::Show:
            if (!m_choosing)
                choose();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void choose()
    {
        // Events raised while the style is switched here would otherwise re-enter choose().
        m_choosing = true;
        if (m_besideWidth < 0) {
            const Qt::ToolButtonStyle current = m_bar->toolButtonStyle();
            m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            m_besideWidth = m_bar->sizeHint().width();
            m_bar->setToolButtonStyle(current);
        }
        const int room = m_bar->window()->width();
        // Example: with 600 measured and a window 500 wide, the bar shows icons only; at 600 or
        // more it shows text beside.
        const Qt::ToolButtonStyle wanted
            = room >= m_besideWidth ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
        if (m_bar->toolButtonStyle() != wanted)
            m_bar->setToolButtonStyle(wanted);
        m_choosing = false;
    }

    QToolBar *m_bar;
    int m_besideWidth = -1;
    bool m_choosing = false;
};

} // namespace

namespace ToolBarFit {

void follow(QToolBar *bar) { new Follower(bar); }

} // namespace ToolBarFit
