#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstring>

// Little-endian readers and writers for the binary file formats. The reader
// checks every read against the bytes that remain: once a read overruns, it
// fails, stays failed and returns zeros, so a damaged file can never make a
// caller read past its end or allocate more than the file holds.
class ByteReader
{
public:
    explicit ByteReader(const QByteArray &data, qsizetype start = 0)
        : m_data(data)
        , m_pos(start)
    {
        if (m_pos < 0 || m_pos > m_data.size()) {
            m_pos = m_data.size();
            m_ok = false;
        }
    }

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }

    // True when n more bytes can be read; a negative n never can.
    bool has(qint64 n) const { return m_ok && n >= 0 && n <= remaining(); }

    quint8 u8() { return take<quint8>(); }
    qint8 i8() { return qint8(take<quint8>()); }
    quint16 u16() { return take<quint16>(); }
    qint32 i32() { return take<qint32>(); }
    quint32 u32() { return take<quint32>(); }
    double f64()
    {
        const quint64 bits = take<quint64>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    QByteArray bytes(qint64 n)
    {
        if (!has(n)) {
            m_ok = false;
            m_pos = m_data.size();
            return QByteArray();
        }
        QByteArray out = m_data.mid(m_pos, n);
        m_pos += n;
        return out;
    }

    bool skip(qint64 n)
    {
        if (!has(n)) {
            m_ok = false;
            m_pos = m_data.size();
            return false;
        }
        m_pos += n;
        return true;
    }

    const char *current() const { return m_data.constData() + m_pos; }

private:
    template <typename T>
    T take()
    {
        if (!has(qint64(sizeof(T)))) {
            m_ok = false;
            m_pos = m_data.size();
            return T(0);
        }
        const T v = qFromLittleEndian<T>(m_data.constData() + m_pos);
        m_pos += sizeof(T);
        return v;
    }

    const QByteArray &m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

class ByteWriter
{
public:
    QByteArray &data() { return m_data; }
    const QByteArray &data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }

    void u8(quint8 v) { m_data.append(char(v)); }
    void i8(qint8 v) { m_data.append(char(v)); }
    void u16(quint16 v) { put(v); }
    void i32(qint32 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void f64(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof d);
        put(bits);
    }
    void bytes(const QByteArray &b) { m_data.append(b); }
    void bytes(const char *p, qsizetype n) { m_data.append(p, n); }
    void zeros(qsizetype n) { m_data.append(n, '\0'); }
    // Overwrites a 32-bit value written earlier (a length that precedes its body).
    void patchI32(qsizetype at, qint32 v) { qToLittleEndian<qint32>(v, m_data.data() + at); }

private:
    template <typename T>
    void put(T v)
    {
        char buf[sizeof(T)];
        qToLittleEndian<T>(v, buf);
        m_data.append(buf, sizeof(T));
    }

    QByteArray m_data;
};
