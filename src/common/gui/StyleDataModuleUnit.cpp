/*
 * Applies one of the program's visual styles to a QApplication: the Fusion style, a palette, menu
 * and bar fonts, and a style sheet of gradient bars. themeOf maps a style index to its five
 * colours. Indices 0 to 3 have their own themes, and any other index gets the standard one.
 * styleNames lists the names in the same index order.
 */
#include "common/gui/StyleDataModuleUnit.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

namespace {

// barStart and barEnd are the top and bottom of the bars' vertical gradient; border outlines
// toolbars and status bar labels.
struct Theme
{
    QColor barStart;
    QColor barEnd;
    QColor window;
    QColor highlight;
    QColor border;
};

Theme themeOf(int style)
{
    switch (style) {
    case 0: return {QColor(0xDD, 0xEC, 0xFE), QColor(0x81, 0xA9, 0xE2), QColor(0xC3, 0xDA, 0xF9), QColor(0xFF, 0xD5, 0x8C), QColor(0x3B, 0x61, 0x9C)};
    case 1: return {QColor(0xF3, 0xF3, 0xF7), QColor(0xB3, 0xB2, 0xC8), QColor(0xE3, 0xE3, 0xEC), QColor(0xFF, 0xD5, 0x8C), QColor(0x7C, 0x7C, 0x94)};
    case 2: return {QColor(0xE3, 0xEF, 0xFF), QColor(0xAF, 0xD2, 0xFF), QColor(0xBF, 0xDB, 0xFF), QColor(0xFF, 0xE6, 0x9E), QColor(0x6F, 0x9D, 0xD9)};
    case 3: return {QColor(0xF8, 0xF8, 0xF9), QColor(0xC6, 0xCA, 0xCF), QColor(0xDD, 0xE1, 0xE6), QColor(0xFF, 0xE6, 0x9E), QColor(0x9B, 0xA2, 0xAB)};
    default: return {QColor(0xF0, 0xF0, 0xF0), QColor(0xE0, 0xE0, 0xE0), QColor(0xF0, 0xF0, 0xF0), QColor(0x31, 0x6A, 0xC5), QColor(0xA0, 0xA0, 0xA0)};
    }
}

} // namespace

namespace StyleDataModule {

QStringList styleNames()
{
    return {QStringLiteral("Office 2003 blau"), QStringLiteral("Office 2003 silber"),
            QStringLiteral("Office 2007 blau"), QStringLiteral("Office 2007 silber"), QStringLiteral("Standard")};
}

QColor backgroundColor(int style)
{
    // Unchecked index: one outside 0 to 3 gives the standard theme's colour.
    return themeOf(style).barEnd;
}

void apply(int style, const QString &menuFont)
{
    // An out-of-range index falls back to style 0, unlike themeOf's default.
    if (style < 0 || style >= kStyleCount)
        style = 0;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Without a widget application (e.g. a core-only one) nothing is styled.
    if (!app)
        return;
    const Theme t = themeOf(style);
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app->setStyle(fusion);
    // Starts from the style's standard palette, so roles not set here keep Fusion's colours.
    QPalette p = app->style()->standardPalette();
    p.setColor(QPalette::Window, t.window);
    p.setColor(QPalette::Button, t.barStart);
    p.setColor(QPalette::Highlight, t.highlight);
    // White highlighted text is used only for the standard style, index 4.
    p.setColor(QPalette::HighlightedText, style == 4 ? QColor(Qt::white) : QColor(Qt::black));
    app->setPalette(p);

    const QScreen *screen = QGuiApplication::primaryScreen();
    // Also treated as 96 when there is no screen; bars then use 8 pt, otherwise 9 pt.
    const bool at96 = !screen || qRound(screen->logicalDotsPerInch()) == 96;
    // Tahoma is used when no menu font is given; menus and the menu bar stay at 8 pt at any DPI.
    QFont font(menuFont.isEmpty() ? QStringLiteral("Tahoma") : menuFont);
    font.setPointSize(8);
    app->setFont(font, "QMenu");
    app->setFont(font, "QMenuBar");
    QFont barFont = font;
    barFont.setPointSize(at96 ? 8 : 9);
    app->setFont(barFont, "QToolBar");
    app->setFont(barFont, "QStatusBar");
    app->setFont(barFont, "QTabBar");

    const QString gradient = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                                 .arg(t.barStart.name(), t.barEnd.name());
    // %1 is the gradient, %2 the border colour and %3 barEnd, the main window's plain background;
    // each marker may occur more than once.
    app->setStyleSheet(QStringLiteral(
        "QToolBar { background: %1; border: 1px solid %2; }"
        "QMenuBar { background: %1; }"
        "QStatusBar { background: %1; }"
        "QStatusBar QLabel { border: 1px solid %2; padding: 0 4px; }"
        "QDockWidget::title { background: %1; padding: 3px; }"
        "QMainWindow { background: %3; }")
        .arg(gradient, t.border.name(), t.barEnd.name()));
}

} // namespace StyleDataModule
