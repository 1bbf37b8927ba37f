/*
 * Builds the lower insert tool bars, four rows taken from kRows, with one button for each listed
 * category. Clicking a button emits categoryRequested with the button's category. The URL and
 * keyword buttons also carry drop-down menus, and setData rebuilds those menus, either directly or
 * through refresh and dataSource whenever a menu is about to open. Clicking the URL button, or
 * choosing a URL or keyword item, emits textRequested instead. m_urls and m_chosenUrl are shared:
 * setData fills the list, chooseUrl moves the choice, and chosenUrl reads both.
 */
#include "browser/velnav/InsertToolBars.h"

#include "browser/BrowserCategories.h"
#include "browser/FieldEdit.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// The buttons row by row, as category numbers.
const QList<QList<int>> kRows = {
    { bcUrl, bcTitle, bcKeywords, bcShortDescription, bcLongDescription },
    { bcEmail, bcLanguage, bcCompany, bcSalutation, bcLastName, bcFirstName },
    { bcStreet, bcPostalCode, bcCity, bcRegion, bcCountry },
    { bcCountryCode, bcAreaCode, bcPhone, bcFax, bcUserName, bcPassword },
};

// button() looks buttons up by this same name, so the two must stay in step. The URL and keyword
// buttons keep fixed names, and every other category is numbered, so category 7 becomes
// "InsertBtn7".
QString buttonName(int category)
{
    if (category == bcUrl)
        return QStringLiteral("urlTBtn");
    if (category == bcKeywords)
        return QStringLiteral("ToolButton3");
    return QStringLiteral("InsertBtn%1").arg(category);
}

} // namespace

TInsertToolBars::TInsertToolBars(QWidget *parent)
    : QObject(parent)
    , m_urlMenu(new QMenu(parent))
    , m_keywordMenu(new QMenu(parent))
    , m_urlGroup(new QActionGroup(this))
{
    setObjectName(QStringLiteral("InsertToolBars"));
    m_urlMenu->setObjectName(QStringLiteral("URLPopupMenu"));
    m_keywordMenu->setObjectName(QStringLiteral("KeywordPopupMenu"));
    m_urlGroup->setExclusive(true);
    // The menus show the data of the moment.
    connect(m_urlMenu, &QMenu::aboutToShow, this, &TInsertToolBars::refresh);
    connect(m_keywordMenu, &QMenu::aboutToShow, this, &TInsertToolBars::refresh);

    int rowNumber = 0;
    for (const QList<int> &row : kRows) {
        // The title is built before the increment in the next statement, so the first row gets
        // both "Eintragen 1" and "InsertToolBar1".
        auto *bar = new QToolBar(QStringLiteral("Eintragen %1").arg(rowNumber + 1), parent);
        bar->setObjectName(QStringLiteral("InsertToolBar%1").arg(++rowNumber));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setMovable(false);
        for (int category : row) {
            auto *b = new QToolButton(bar);
            b->setObjectName(buttonName(category));
            b->setText(TBrowserCategories::buttonCaption(category));
            b->setToolTip(QStringLiteral("In gewähltes Feld eintragen"));
            b->setProperty("category", category);
            // The page keeps the focus, so the button knows where to insert.
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRaise(true);
            // MenuButtonPopup splits the button: its main part emits the click, and its arrow
            // opens the menu.
            if (category == bcUrl || category == bcKeywords) {
                b->setMenu(category == bcUrl ? m_urlMenu : m_keywordMenu);
                b->setPopupMode(QToolButton::MenuButtonPopup);
            }
            if (category == bcUrl) {
                // The URL button refreshes first, so the URL it sends comes from the current
                // project data rather than from the last rebuild.
                connect(b, &QToolButton::clicked, this, [this] {
                    refresh();
                    Q_EMIT textRequested(chosenUrl());
                });
            } else {
                // category is captured by value, so each button keeps its own number.
                connect(b, &QToolButton::clicked, this, [this, category] { Q_EMIT categoryRequested(category); });
            }
            bar->addWidget(b);
        }
        m_bars << bar;
    }
}

void TInsertToolBars::refresh()
{
    if (dataSource)
        setData(dataSource());
}

QToolButton *TInsertToolBars::button(int category) const
{
    for (QToolBar *bar : m_bars) {
        // findChild also searches nested children, so the button is found whatever widget wraps it
        // inside the bar.
        if (auto *b = bar->findChild<QToolButton *>(buttonName(category)))
            return b;
    }
    return nullptr;
}

QString TInsertToolBars::chosenUrl() const { return FieldEdit::urlForButton(m_urls, m_chosenUrl); }

void TInsertToolBars::setData(const TBrowserProjectData &data)
{
    m_urlMenu->clear();
    // The group is emptied so that exclusive checking only ever covers the actions built below.
    for (QAction *a : m_urlGroup->actions())
        m_urlGroup->removeAction(a);
    m_urls.clear();
    for (const QString &url : data.urls) {
        if (!url.isEmpty())
            m_urls << url;
    }
    // The check mark stays on the chosen position while it still exists and otherwise falls back
    // to the first URL. For example, with choice 3 and only two URLs left, item 0 is checked;
    // m_chosenUrl itself is left unchanged.
    const int checked = m_chosenUrl >= 0 && m_chosenUrl < m_urls.size() ? m_chosenUrl : 0;
    for (int i = 0; i < m_urls.size(); ++i) {
        // A single '&' would be read as a mnemonic marker, so it is doubled to show "a&b"
        // literally.
        QAction *a = m_urlMenu->addAction(QString(m_urls.at(i)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setCheckable(true);
        a->setChecked(i == checked);
        m_urlGroup->addAction(a);
        // i is captured by value, so each item chooses its own position.
        connect(a, &QAction::triggered, this, [this, i] { chooseUrl(i); });
    }

    m_keywordMenu->clear();
    for (const QString &keyword : FieldEdit::keywordMenuItems(data.keywords)) {
        QAction *a = m_keywordMenu->addAction(QString(keyword).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(a, &QAction::triggered, this, [this, keyword] { Q_EMIT textRequested(keyword); });
    }
}

void TInsertToolBars::chooseUrl(int index)
{
    m_chosenUrl = index;
    // value() returns null or an empty string for a position out of range, so a stale index
    // neither crashes nor checks anything.
    if (QAction *a = m_urlMenu->actions().value(index))
        a->setChecked(true);
    Q_EMIT textRequested(m_urls.value(index));
}
