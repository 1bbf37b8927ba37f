/*
 * Draws the small icons of the engine windows at run time instead of loading images: country
 * flags, tree-node badges and toolbar glyphs. Each image starts as a transparent 16 x 16 pixmap
 * from canvas and is painted with one of the helpers in the anonymous namespace. flags() and
 * treeImage() build their lists once, on first use, and hand out icons by index, while tool()
 * paints a fresh icon on each call. Being QPixmaps, none can be made before the GUI application
 * object exists.
 */
#include "engines/gui/EngineImages.h"

#include "engines/EngineEntry.h"
#include "engines/EngineSelection.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace EngineImages {

namespace {

constexpr int kSize = 16;
// The flag sits in the middle of the square image, 16 x 11.
const QRectF kFlag(0, 2.5, 16, 11);

using Painter = void (*)(QPainter &);

void stripesH(QPainter &p, const QList<QColor> &colors)
{
    // Equal horizontal bands from top to bottom; three colours give bands of 11 / 3, about 3.67 px
    // each.
    const qreal h = kFlag.height() / colors.size();
    for (int i = 0; i < colors.size(); ++i)
        p.fillRect(QRectF(kFlag.left(), kFlag.top() + i * h, kFlag.width(), h), colors.at(i));
}

void stripesV(QPainter &p, const QList<QColor> &colors)
{
    // The same split across the width: three colours make columns of about 5.33 px.
    const qreal w = kFlag.width() / colors.size();
    for (int i = 0; i < colors.size(); ++i)
        p.fillRect(QRectF(kFlag.left() + i * w, kFlag.top(), w, kFlag.height()), colors.at(i));
}

// A cross whose upright stands left of the middle.
void nordicCross(QPainter &p, const QColor &field, const QColor &cross, const QColor &inner = QColor())
{
    p.fillRect(kFlag, field);
    // The upright is centred 4.5 px from the left edge, so its 3 px band runs from 3 to 6. The
    // crossbar is centred at y 8 (2.5 + 11 / 2) and spans 6.5 to 9.5. An inner colour adds a 1.5
    // px cross on the same centre lines.
    const qreal x = kFlag.left() + 4.5;
    const qreal y = kFlag.top() + kFlag.height() / 2;
    p.fillRect(QRectF(x - 1.5, kFlag.top(), 3, kFlag.height()), cross);
    p.fillRect(QRectF(kFlag.left(), y - 1.5, kFlag.width(), 3), cross);
    if (inner.isValid()) {
        p.fillRect(QRectF(x - 0.75, kFlag.top(), 1.5, kFlag.height()), inner);
        p.fillRect(QRectF(kFlag.left(), y - 0.75, kFlag.width(), 1.5), inner);
    }
}

void unionJack(QPainter &p, const QRectF &r)
{
    p.save();
    // Clipped to r so the wide diagonal pens stop at its edges; save and restore keep the clip and
    // the pens from reaching the caller's later painting.
    p.setClipRect(r);
    p.fillRect(r, QColor(0x01, 0x21, 0x69));
    // Widths scale with r's height. On the full 11 px flag the white diagonals are 2.75 px with
    // 1.1 px red over them, and the upright and crossbar are 3.67 px white under 2.2 px red.
    p.setPen(QPen(Qt::white, r.height() / 4));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.setPen(QPen(QColor(0xC8, 0x10, 0x2E), r.height() / 10));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    const QPointF c = r.center();
    p.fillRect(QRectF(c.x() - r.height() / 6, r.top(), r.height() / 3, r.height()), Qt::white);
    p.fillRect(QRectF(r.left(), c.y() - r.height() / 6, r.width(), r.height() / 3), Qt::white);
    p.fillRect(
        QRectF(c.x() - r.height() / 10, r.top(), r.height() / 5, r.height()), QColor(0xC8, 0x10, 0x2E));
    p.fillRect(
        QRectF(r.left(), c.y() - r.height() / 10, r.width(), r.height() / 5), QColor(0xC8, 0x10, 0x2E));
    p.restore();
}

const QColor kRed(0xD5, 0x2B, 0x1E);
const QColor kYellow(0xFF, 0xCE, 0x00);
const QColor kGreen(0x00, 0x8C, 0x45);

// In the order of the country table.
const Painter kCountryPainters[] = {
    [](QPainter &p) { // Deutschland
        stripesH(p, { Qt::black, QColor(0xDD, 0x00, 0x00), kYellow });
    },
    [](QPainter &p) { // Österreich
        stripesH(p, { QColor(0xED, 0x29, 0x39), Qt::white, QColor(0xED, 0x29, 0x39) });
    },
    [](QPainter &p) { // Schweiz
        p.fillRect(kFlag, kRed);
        const QPointF c = kFlag.center();
        p.fillRect(QRectF(c.x() - 1.25, c.y() - 4, 2.5, 8), Qt::white);
        p.fillRect(QRectF(c.x() - 4, c.y() - 1.25, 8, 2.5), Qt::white);
    },
    [](QPainter &p) { // Belgien
        stripesV(p, { Qt::black, QColor(0xFD, 0xDA, 0x24), QColor(0xEF, 0x33, 0x40) });
    },
    [](QPainter &p) { // USA
        const QList<QColor> s = { QColor(0xB2, 0x22, 0x34), Qt::white };
        // Seven stripes of 11 / 7, about 1.57 px, alternating from the first colour; the canton is
        // 7 px wide and four stripes, about 6.29 px, tall.
        const qreal h = kFlag.height() / 7;
        for (int i = 0; i < 7; ++i)
            p.fillRect(QRectF(kFlag.left(), kFlag.top() + i * h, kFlag.width(), h), s.at(i % 2));
        p.fillRect(QRectF(kFlag.left(), kFlag.top(), 7, h * 4), QColor(0x3C, 0x3B, 0x6E));
    },
    [](QPainter &p) { // Japan
        p.fillRect(kFlag, Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xBC, 0x00, 0x2D));
        p.drawEllipse(kFlag.center(), 3.2, 3.2);
    },
    [](QPainter &p) { // Frankreich
        stripesV(p, { QColor(0x00, 0x23, 0x95), Qt::white, QColor(0xED, 0x29, 0x39) });
    },
    [](QPainter &p) { unionJack(p, kFlag); }, // Grossbritanien
    [](QPainter &p) { nordicCross(p, QColor(0xC6, 0x0C, 0x30), Qt::white); }, // Dänemark
    [](QPainter &p) { // Niederlande
        stripesH(p, { QColor(0xAE, 0x1C, 0x28), Qt::white, QColor(0x21, 0x46, 0x8B) });
    },
    [](QPainter &p) { // Norwegen
        nordicCross(p, QColor(0xBA, 0x0C, 0x2F), Qt::white, QColor(0x00, 0x20, 0x5B));
    },
    [](QPainter &p) { // Italien
        stripesV(p, { kGreen, Qt::white, QColor(0xCD, 0x21, 0x2A) });
    },
    [](QPainter &p) { // Spanien
        p.fillRect(kFlag, QColor(0xAA, 0x15, 0x1B));
        p.fillRect(QRectF(kFlag.left(), kFlag.top() + kFlag.height() / 4, kFlag.width(), kFlag.height() / 2),
            QColor(0xF1, 0xBF, 0x00));
    },
    [](QPainter &p) { nordicCross(p, QColor(0x00, 0x6A, 0xA7), QColor(0xFE, 0xCC, 0x00)); }, // Schweden
    [](QPainter &p) { // Kanada
        // Four equal columns of 4 px, the middle two white, give a white centre half the width
        // wide; the leaf is a triangle with a 1 px stem under it.
        stripesV(p, { QColor(0xD8, 0x06, 0x21), Qt::white, Qt::white, QColor(0xD8, 0x06, 0x21) });
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD8, 0x06, 0x21));
        const QPointF c = kFlag.center();
        QPainterPath leaf;
        leaf.moveTo(c.x(), c.y() - 3.5);
        leaf.lineTo(c.x() + 2.5, c.y() + 1.5);
        leaf.lineTo(c.x() - 2.5, c.y() + 1.5);
        leaf.closeSubpath();
        p.drawPath(leaf);
        p.fillRect(QRectF(c.x() - 0.5, c.y() + 1.5, 1, 2), QColor(0xD8, 0x06, 0x21));
    },
    [](QPainter &p) { // Südafrika
        stripesH(p, { QColor(0xE0, 0x3C, 0x31), QColor(0x00, 0x23, 0x95) });
        // The same path is stroked twice, 4 px white and then 2 px green, so a 1 px white edge
        // shows on each side of the green band.
        p.setPen(QPen(Qt::white, 4));
        QPainterPath y;
        y.moveTo(kFlag.topLeft());
        y.lineTo(kFlag.left() + 6, kFlag.center().y());
        y.lineTo(kFlag.bottomLeft());
        y.moveTo(kFlag.left() + 6, kFlag.center().y());
        y.lineTo(kFlag.right(), kFlag.center().y());
        p.drawPath(y);
        p.setPen(QPen(QColor(0x00, 0x77, 0x49), 2));
        p.drawPath(y);
        QPainterPath tri;
        // The black triangle stops 2.5 px short of the flag's top and bottom and reaches 4 px
        // inward.
        tri.moveTo(kFlag.left(), kFlag.top() + 2.5);
        tri.lineTo(kFlag.left() + 4, kFlag.center().y());
        tri.lineTo(kFlag.left(), kFlag.bottom() - 2.5);
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(tri);
    },
    [](QPainter &p) { // Griechenland
        // Nine stripes of about 1.22 px; the square canton is five stripes, about 6.11 px, with a
        // cross one stripe wide.
        const qreal h = kFlag.height() / 9;
        for (int i = 0; i < 9; ++i)
            p.fillRect(QRectF(kFlag.left(), kFlag.top() + i * h, kFlag.width(), h),
                i % 2 ? Qt::white : QColor(0x0D, 0x5E, 0xAF));
        const QRectF canton(kFlag.left(), kFlag.top(), h * 5, h * 5);
        p.fillRect(canton, QColor(0x0D, 0x5E, 0xAF));
        p.fillRect(QRectF(canton.center().x() - h / 2, canton.top(), h, canton.height()), Qt::white);
        p.fillRect(QRectF(canton.left(), canton.center().y() - h / 2, canton.width(), h), Qt::white);
    },
    [](QPainter &p) { // Australien
        p.fillRect(kFlag, QColor(0x01, 0x21, 0x69));
        // The small union flag fills the top-left quarter, 8 px wide and 5.5 px tall, with its
        // line widths scaled to that height.
        unionJack(p, QRectF(kFlag.left(), kFlag.top(), 8, kFlag.height() / 2));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(4, kFlag.top() + 8.5), 1.3, 1.3);
        for (const QPointF &s : { QPointF(12, 5), QPointF(10.5, 8.5), QPointF(13.5, 8), QPointF(12, 12) })
            p.drawEllipse(s, 0.8, 0.8);
    },
};

QPixmap canvas()
{
    QPixmap pm(kSize, kSize);
    // Transparent, so the 2.5 px above and below a flag and the corners around round badges stay
    // see-through.
    pm.fill(Qt::transparent);
    return pm;
}

QIcon globe()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 1));
    p.setBrush(QColor(0x6F, 0xB7, 0xE9));
    const QRectF r(1.5, 1.5, 13, 13);
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
    p.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
    return QIcon(pm);
}

QIcon countryFlag(Painter paint)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // Each flag gets a faint outline, inset by half a pixel so the 1 px pen lies inside the flag
    // rather than straddling its edge.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(kFlag.adjusted(0.5, 0.5, -0.5, -0.5));
    return QIcon(pm);
}

// A rounded badge with a short text.
QIcon badge(const QColor &color, const QString &text, bool round = false)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(140), 1));
    p.setBrush(color);
    const QRectF r(0.5, 0.5, kSize - 1, kSize - 1);
    if (round)
        p.drawEllipse(r);
    else
        p.drawRoundedRect(r, 3, 3);
    QFont f = p.font();
    // Two or more characters get 8 px text so they fit in 16 px; a single one gets 10 px.
    f.setPixelSize(text.size() > 1 ? 8 : 10);
    f.setBold(true);
    p.setFont(f);
    // Black text on light colours (lightness over 150), white text on dark ones.
    p.setPen(color.lightness() > 150 ? Qt::black : Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
    return QIcon(pm);
}

QIcon checkBox(int state) // 0 empty, 1 ticked, 2 half
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (state == 1) {
        p.setPen(QPen(QColor(0x10, 0x80, 0x20), 2));
        p.drawPolyline(QPolygonF({ QPointF(4.5, 8), QPointF(7, 11), QPointF(11.5, 4.5) }));
    } else if (state == 2) {
        // The half state is a checkerboard: a 6 px green square with its top-left and bottom-right
        // quarters whitened.
        p.fillRect(QRectF(5, 5, 6, 6), QColor(0x10, 0x80, 0x20));
        p.fillRect(QRectF(5, 5, 3, 3), Qt::white);
        p.fillRect(QRectF(8, 8, 3, 3), Qt::white);
    }
    return QIcon(pm);
}

QIcon overlay(const QIcon &base, const QColor &color, const QString &mark)
{
    // Starts from the base icon's 16 px pixmap and paints an 8 px disc with the mark over its
    // bottom-right quarter.
    QPixmap pm = base.pixmap(kSize, kSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(8, 8, 8, 8));
    p.setPen(Qt::white);
    p.drawText(QRectF(8, 8, 8, 8), Qt::AlignCenter, mark);
    return QIcon(pm);
}

QIcon triangle(const QColor &color)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(150), 1));
    p.setBrush(color);
    p.drawPolygon(QPolygonF({ QPointF(3.5, 2), QPointF(13.5, 8), QPointF(3.5, 14) }));
    return QIcon(pm);
}

QIcon stop()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x90, 0x10, 0x10), 1));
    p.setBrush(QColor(0xD0, 0x20, 0x20));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    return QIcon(pm);
}

QIcon page(const QColor &lines)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
    p.setPen(QPen(lines, 1));
    // Five ruled lines at y 4.5, 6.5, 8.5, 10.5 and 12.5; this painter has no antialiasing, and
    // the half-pixel offset makes each 1 px line fill a single pixel row.
    for (int y = 4; y <= 12; y += 2)
        p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
    return QIcon(pm);
}

} // namespace

const QList<QIcon> &flags()
{
    // Built once on the first call; the list holds flagImageCount() icons in all.
    static const QList<QIcon> images = [] {
        QList<QIcon> out;
        // Index 0 is an empty image, so country c is found at index c + 1.
        out.append(QIcon(canvas()));
        // The two places taken by the empty image and the closing globe are subtracted.
        const int countries = EngineSelection::flagImageCount() - 2;
        const int painters = int(sizeof(kCountryPainters) / sizeof(kCountryPainters[0]));
        for (int c = 0; c < countries; ++c)
            out.append(
                c < painters ? countryFlag(kCountryPainters[c]) : badge(Qt::lightGray, QString::number(c)));
        // The globe comes last, at index flagImageCount() - 1.
        out.append(globe());
        return out;
    }();
    return images;
}

// An index outside the list yields a null QIcon, as QList::value does.
QIcon flag(int image) { return flags().value(image); }

QIcon treeImage(int image)
{
    static const QList<QIcon> images = [] {
        QList<QIcon> out;
        // Index 0 is the globe; kind k is at k + 1, and the two number badges follow the kinds.
        out.append(globe());
        for (int kind = 0; kind < SpecialKinds::kCount; ++kind) {
            // Hues spread round the colour wheel so neighbouring kinds differ.
            const QColor color
                = QColor::fromHsv((kind * 7 % SpecialKinds::kCount) * 360 / SpecialKinds::kCount, 150, 210);
            out.append(badge(color, SpecialKinds::treeText(kind).left(1).toUpper(), true));
        }
        out.append(badge(QColor(0xF0, 0xB4, 0x00), QStringLiteral("10")));
        out.append(badge(QColor(0xE0, 0x80, 0x00), QStringLiteral("30")));
        return out;
    }();
    return images.value(image);
}

QIcon tool(Tool which)
{
    // Not cached: each call paints the icon anew, except Countries, which takes the first country
    // of the flag list at index 1.
    switch (which) {
    case Tool::SelectAll:
        return checkBox(1);
    case Tool::DeselectAll:
        return checkBox(0);
    case Tool::Invert:
        return checkBox(2);
    case Tool::WithoutCategories:
        return overlay(checkBox(1), QColor(0x80, 0x80, 0x80), QStringLiteral("-"));
    case Tool::WithCategories:
        return overlay(checkBox(1), QColor(0x20, 0x60, 0xC0), QStringLiteral("K"));
    case Tool::Countries:
        return flag(1);
    case Tool::Date:
        return badge(QColor(0xF4, 0xF4, 0xF4), QStringLiteral("31"));
    case Tool::Extended:
        return overlay(checkBox(1), QColor(0x80, 0x30, 0xA0), QStringLiteral("+"));
    case Tool::AutoCategory:
        return badge(QColor(0x20, 0x60, 0xC0), QStringLiteral("K?"));
    case Tool::Profiles:
        return badge(QColor(0x40, 0x90, 0x60), QStringLiteral("P"));
    case Tool::Go:
        return triangle(QColor(0x20, 0xA0, 0x30));
    case Tool::Cancel:
        return stop();
    case Tool::EngineReport:
        return page(QColor(0x20, 0x60, 0xC0));
    case Tool::RunReport:
        return overlay(page(QColor(0x20, 0x60, 0xC0)), QColor(0x20, 0xA0, 0x30), QStringLiteral("R"));
    case Tool::ErrorReport:
        return overlay(page(QColor(0xC0, 0x20, 0x20)), QColor(0xC0, 0x20, 0x20), QStringLiteral("!"));
    case Tool::Browser:
        return globe();
    case Tool::WebBrowser:
        return overlay(globe(), QColor(0x20, 0x60, 0xC0), QStringLiteral("W"));
    // Take and clear reuse the ticked box and the stop square drawn for SelectAll and Cancel.
    case Tool::TakeCategory:
        return checkBox(1);
    case Tool::ClearCategory:
        return stop();
    }
    return QIcon();
}

} // namespace EngineImages
