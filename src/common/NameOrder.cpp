#include "common/NameOrder.h"

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

QString folded(const QString &text)
{
    QString out = text.toCaseFolded();
    // Simple case folding keeps "ß"; the dictionary files it as "ss".
    out.replace(QChar(0x00DF), QLatin1String("ss"));
    return out;
}

// Spaces and punctuation, then digits, then letters (and everything else).
int rank(QChar c)
{
    if (c.isDigit())
        return 0x10000 + c.unicode();
    if (c.isLetterOrNumber() || c.isSurrogate() || c.isMark())
        return 0x20000 + c.unicode();
    return c.unicode();
}

} // namespace

namespace NameOrder {

Key::Key(const QString &name)
{
    if (isAscii(name)) {
        m_base = name.toLower();
        return;
    }
    m_accents = folded(name.normalized(QString::NormalizationForm_D));
    m_base.reserve(m_accents.size());
    for (const QChar c : std::as_const(m_accents)) {
        if (c.category() != QChar::Mark_NonSpacing)
            m_base.append(c);
    }
}

int Key::compare(const Key &other) const
{
    const qsizetype n = std::min(m_base.size(), other.m_base.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = rank(m_base.at(i)) - rank(other.m_base.at(i));
        if (d != 0)
            return d;
    }
    if (m_base.size() != other.m_base.size())
        return m_base.size() < other.m_base.size() ? -1 : 1;
    // The same letters: the one without accents first. An ASCII name keeps
    // no accent text; its base is its accent text.
    const QString &mine = m_accents.isNull() ? m_base : m_accents;
    const QString &theirs = other.m_accents.isNull() ? other.m_base : other.m_accents;
    return mine.compare(theirs);
}

int compare(const QString &a, const QString &b)
{
    return Key(a).compare(Key(b));
}

} // namespace NameOrder
