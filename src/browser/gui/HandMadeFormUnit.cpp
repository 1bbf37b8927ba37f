/*
 * Builds an always-on-top tool window of clipboard buttons for filling forms by hand. The first
 * row starts with a URL button whose drop-down lists the project's URLs; after it comes one button
 * per kData entry, placed in three rows by each entry's row number. Every click asks the project
 * callback for the current project and copies the field as it is at that moment; only the chosen
 * URL is kept between clicks. The chosen URL survives menu rebuilds while the project still has
 * it; otherwise the first URL takes its place. The password entry is copied with the secret mark.
 */
#include "browser/gui/HandMadeFormUnit.h"

#include "projects/ProjectSettings.h"

#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One clipboard button: row is its layout row from 0 to 2, read fetches its text from a project,
// and secret marks the copy for clipboard managers.
struct Datum
{
    int row;
    const char *caption;
    QString (*read)(const TProjectSettings &p);
    bool secret;
};

// The buttons after the URL button, row by row; each reads its field when clicked.
const Datum kData[] = {
    { 0, "Titel der Webseite", [](const TProjectSettings &p) { return fieldText(p.PageTitle); }, false },
    { 0, "Stichworte", [](const TProjectSettings &p) { return fieldText(p.Keywords); }, false },
    { 0, "Langbeschreibung", [](const TProjectSettings &p) { return fieldText(p.Description); }, false },
    { 0, "E-Mail Adresse", [](const TProjectSettings &p) { return fieldText(p.EMail); }, false },
    { 0, "Kurzbeschreibung", [](const TProjectSettings &p) { return fieldText(p.ShortDescription); }, false },
    { 0, "Sprache", [](const TProjectSettings &p) { return fieldText(p.Sprache); }, false },
    { 1, "Firma", [](const TProjectSettings &p) { return fieldText(p.Firma); }, false },
    { 1, "Anrede", [](const TProjectSettings &p) { return fieldText(p.Anrede); }, false },
    { 1, "Name", [](const TProjectSettings &p) { return fieldText(p.Nachname); }, false },
    { 1, "Vorname", [](const TProjectSettings &p) { return fieldText(p.Vorname); }, false },
    { 1, "Bundesland", [](const TProjectSettings &p) { return fieldText(p.Bundesland); }, false },
    { 1, "Straße", [](const TProjectSettings &p) { return fieldText(p.Strasse); }, false },
    { 1, "PLZ", [](const TProjectSettings &p) { return fieldText(p.PLZ); }, false },
    { 1, "Land", [](const TProjectSettings &p) { return fieldText(p.Land); }, false },
    { 1, "Ort", [](const TProjectSettings &p) { return fieldText(p.Ort); }, false },
    { 2, "Landesvorwahl", [](const TProjectSettings &p) { return fieldText(p.VorwahlInternational); }, false },
    { 2, "Ortsvorwahl", [](const TProjectSettings &p) { return fieldText(p.VorwahlNational); }, false },
    { 2, "Telefonnummer", [](const TProjectSettings &p) { return fieldText(p.Telefonnummer); }, false },
    { 2, "Faxnummer", [](const TProjectSettings &p) { return fieldText(p.FAXNum); }, false },
    { 2, "Benutzername", [](const TProjectSettings &p) { return fieldText(p.UserName); }, false },
    { 2, "Kennwort", [](const TProjectSettings &p) { return fieldText(p.Password); }, true },
};

// Buttons never take the keyboard focus, so a click leaves the focus where it was.
QToolButton *makeButton(QWidget *parent, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(QStringLiteral("In Zwischenablage kopieren."));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void putOnClipboard(const QString &text, bool secret)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    // Clipboard managers keep no history of a value marked so.
    if (secret)
        mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace

// A tool window that stays on top and does not accept focus, shown without activating, so the
// window being filled in keeps the keyboard while buttons are clicked.
THandMadeForm::THandMadeForm(std::function<const TProjectSettings *()> project)
    : QWidget(nullptr,
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::CustomizeWindowHint
            | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_project(std::move(project))
    , m_urlButton(makeButton(this, QStringLiteral("URL der Webseite")))
    , m_urlMenu(new QMenu(this))
    , m_urlGroup(new QActionGroup(this))
{
    setObjectName(QStringLiteral("HandMadeForm"));
    setWindowTitle(QStringLiteral("Manuelle Eintragshilfe"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_urlButton->setObjectName(QStringLiteral("ToolButton1"));
    m_urlMenu->setObjectName(QStringLiteral("URLPopupMenu"));
    m_urlButton->setMenu(m_urlMenu);
    // MenuButtonPopup splits the button: its main part copies the URL, its arrow opens the URL
    // menu.
    m_urlButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(m_urlButton, &QToolButton::clicked, this, &THandMadeForm::copyUrl);
    // The project's URLs may have changed since the window was shown.
    connect(m_urlMenu, &QMenu::aboutToShow, this, &THandMadeForm::rebuildUrlMenu);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // A fixed size makes the window exactly as large as its buttons, so the width that showToolbar
    // places by follows the captions.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QHBoxLayout *rows[3];
    for (QHBoxLayout *&row : rows) {
        row = new QHBoxLayout;
        row->setSpacing(0);
        layout->addLayout(row);
    }
    rows[0]->addWidget(m_urlButton);
    // Button i is named CopyBtni and copies kData[i]; for example the last entry, "Kennwort",
    // becomes CopyBtn20 in row 2.
    for (int i = 0; i < int(std::size(kData)); ++i) {
        QToolButton *b = makeButton(this, QString::fromUtf8(kData[i].caption));
        b->setObjectName(QStringLiteral("CopyBtn%1").arg(i));
        connect(b, &QToolButton::clicked, this, [this, i] { copy(i); });
        rows[kData[i].row]->addWidget(b);
    }
    // The stretch at the end of each row keeps its buttons packed to the left.
    for (QHBoxLayout *row : rows)
        row->addStretch(1);
}

// Searches all child tool buttons, the URL button included, and returns the first with that exact
// caption, or null.
QToolButton *THandMadeForm::button(const QString &caption) const
{
    for (QToolButton *b : findChildren<QToolButton *>()) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

void THandMadeForm::showToolbar()
{
    // Sizing first gives the window its final width before it is placed.
    adjustSize();
    const auto place = [this] {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Puts the right edge at the right edge of the available area, at its top: with an area
        // starting at x 0 and 1920 wide and a frame 600 wide, x becomes 1320.
        move(screen.x() + screen.width() - frameGeometry().width(), screen.y());
    };
    place();
    show();
    raise();
    // The frame is known once the window is shown.
    place();
    rebuildUrlMenu();
}

void THandMadeForm::closeEvent(QCloseEvent *event)
{
    // Closing drops the URL actions; showToolbar and opening the menu both rebuild them.
    m_urlMenu->clear();
    QWidget::closeEvent(event);
}

QStringList THandMadeForm::projectUrls() const
{
    QStringList urls;
    // A null project gives an empty list, and URLs whose text is empty are skipped.
    if (const TProjectSettings *p = m_project()) {
        for (const TProjectURL &u : p->URLs) {
            const QString url = fieldText(u.URL);
            if (!url.isEmpty())
                urls << url;
        }
    }
    return urls;
}

void THandMadeForm::rebuildUrlMenu()
{
    m_urlMenu->clear();
    const QStringList urls = projectUrls();
    // Keeps the earlier choice while the project still lists it; otherwise the first URL, or an
    // empty string when there is none.
    if (!urls.contains(m_chosenUrl))
        m_chosenUrl = urls.value(0);
    for (const QString &url : urls) {
        // An ampersand in a menu text marks a shortcut, so each one is doubled to show literally:
        // "a&b" becomes "a&&b".
        QAction *a = m_urlMenu->addAction(QString(url).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setCheckable(true);
        a->setChecked(url == m_chosenUrl);
        // The action group is exclusive by default, so at most one URL is checked at a time.
        m_urlGroup->addAction(a);
        // url is captured by value, so each action copies its own address whatever happens to the
        // list later.
        connect(a, &QAction::triggered, this, [this, url] { chooseUrl(url); });
    }
}

void THandMadeForm::chooseUrl(const QString &url)
{
    m_chosenUrl = url;
    putOnClipboard(url, false);
}

void THandMadeForm::copyUrl()
{
    const QStringList urls = projectUrls();
    // With no URL nothing is copied, and the clipboard keeps what it had.
    if (urls.isEmpty())
        return;
    putOnClipboard(urls.contains(m_chosenUrl) ? m_chosenUrl : urls.first(), false);
}

void THandMadeForm::copy(int row)
{
    // row comes from the constructor's loop and indexes kData; with no project open the click does
    // nothing.
    if (const TProjectSettings *p = m_project())
        putOnClipboard(kData[row].read(*p), kData[row].secret);
}
