/*
 * Feeds the link checker's rows to the grid without copying them: data reads each row from the
 * checker when a view asks. The views know only the first m_shown rows. A rowAdded signal starts a
 * 150 ms single-shot timer, and its flush announces every row that arrived meanwhile in one
 * insertion. A rowChanged signal repaints a row only if the views already know it; a later row
 * shows its current data when it is announced.
 */
#include "linkcheck/gui/LinkRowModel.h"

#include "linkcheck/LinkChecker.h"

#include <QColor>
#include <QTimer>
#include <QUrl>

namespace {

// Longer lists of places are cut in the tool tip; the export has them all.
constexpr int kToolTipPlaces = 15;

// Gives the decoded form only for a URL that parses and has a scheme; a relative link such as
// "img/a.png" or unparsable text comes back unchanged.
QString shown(const QString &url)
{
    const QUrl u(url);
    return u.isValid() && !u.scheme().isEmpty() ? u.toDisplayString() : url;
}

} // namespace

TLinkRowModel::TLinkRowModel(LinkChecker *checker, QObject *parent)
    : QAbstractTableModel(parent)
    , m_checker(checker)
{
    m_batch = new QTimer(this);
    m_batch->setSingleShot(true);
    m_batch->setInterval(150);
    connect(m_batch, &QTimer::timeout, this, &TLinkRowModel::flush);
    connect(checker, &LinkChecker::rowAdded, this, [this]() {
        // Starting only an idle timer makes a burst of rows within 150 ms cost one flush;
        // restarting it would put the flush off for as long as rows keep coming.
        if (!m_batch->isActive())
            m_batch->start();
    });
    connect(checker, &LinkChecker::rowChanged, this, [this](int row) {
        // Rows at or past m_shown are not yet known to the views, so they get no dataChanged.
        if (row < m_shown)
            emit dataChanged(index(row, 0), index(row, 2));
    });
}

void TLinkRowModel::flush()
{
    m_batch->stop();
    const int total = int(m_checker->rows().size());
    // With no new rows there is nothing to insert, and beginInsertRows must not get a last row
    // below its first.
    if (total <= m_shown)
        return;
    // With m_shown 10 and 25 rows, rows 10 to 24 arrive in one notice. m_shown changes before
    // endInsertRows so rowCount already gives 25 when the views ask.
    beginInsertRows(QModelIndex(), m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

int TLinkRowModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown; }

int TLinkRowModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 3; }

QVariant TLinkRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return QVariant();
    const TLinkCheckRow &row = m_checker->rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return shown(row.url);
        case 1:
            return row.status;
        default:
            return row.type;
        }
    case Qt::ToolTipRole: {
        QString tip = shown(row.url);
        // In the type column the tool tip leads with the type instead of the URL, unless the type
        // is empty.
        if (index.column() == 2 && !row.type.isEmpty())
            tip = row.type;
        const QList<TLinkOccurrence> places = m_checker->occurrencesOf(row);
        for (int i = 0; i < places.size() && i < kToolTipPlaces; ++i) {
            const TLinkOccurrence &o = places.at(i);
            tip += QStringLiteral("\n%1 (Zeile %2): %3").arg(shown(o.FromUrl)).arg(o.Line).arg(o.Written);
        }
        // With 20 places, 15 are listed and then "… 5 weitere".
        if (places.size() > kToolTipPlaces)
            tip += QStringLiteral("\n… %1 weitere").arg(places.size() - kToolTipPlaces);
        return tip;
    }
    case Qt::ForegroundRole:
        if (row.isError())
            return QColor(Qt::darkRed);
        return QVariant();
    case ErrorRole:
        // Text values, so a string filter on this role can tell error rows apart.
        return row.isError() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QVariant();
    }
}

QVariant TLinkRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header and other roles get the base class's answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0:
        return QStringLiteral("URL");
    case 1:
        return QStringLiteral("Status");
    default:
        return QStringLiteral("Typ");
    }
}
