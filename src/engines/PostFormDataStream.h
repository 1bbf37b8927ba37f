#pragma once

#include <QByteArray>
#include <QList>

#include <stdexcept>

// What the form body needs of the HTTP client that sends it: the request's
// content type, which building the body sets. The submission thread copies
// it into its libcurl headers.
struct TFormPostClient
{
    QByteArray RequestContentType;
};

// Raised by the form body: "Assign IdHTTP Component first!" when it is read
// without a client, "Unsupported operation." on any write.
class EStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The body of a POST step: the query part of the step, decoded into fields
// and encoded again as "application/x-www-form-urlencoded". A read-only
// stream; the body is built on the first read, seek or size after a change.
class TIdPostFormDataStream
{
public:
    enum SeekOrigin { soBeginning, soCurrent, soEnd };

    explicit TIdPostFormDataStream(TFormPostClient *http);

    void AddQuery(const QByteArray &query);
    // A non-empty value replaces the field of that name (letter case ignored)
    // in its place or appends it; an empty value removes it.
    void SetField(const QByteArray &name, const QByteArray &value, bool decode);

    qint64 Read(char *buffer, qint64 count);
    qint64 Seek(qint64 offset, SeekOrigin origin);
    qint64 Size();
    [[noreturn]] qint64 Write(const char *buffer, qint64 count);

    // The whole body, built when needed; the same as reading it from the start.
    QByteArray Body();
    static QByteArray ContentType();

    // The decoder of query values and the encoder of the body.
    static QByteArray DecodeValue(const QByteArray &text);
    static QByteArray EncodeBodyValue(const QByteArray &text);

private:
    void build();

    struct Field
    {
        QByteArray name;
        QByteArray value;
    };

    TFormPostClient *m_http = nullptr;
    QList<Field> m_fields;
    QByteArray m_body;
    qint64 m_pos = 0;
};
