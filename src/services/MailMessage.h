#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Reading a fetched mail with GMime: its header fields, and the texts of its
// text parts as UTF-8. The message is read from a file, never held whole in
// memory, so a mail with a huge attachment costs no more than a small one.
namespace MailMessage {

struct THeader
{
    QString to; // the recipients' addresses, joined by ", "
    QString from; // the sender's addresses, joined by ", "
    QString subject; // decoded
    QDateTime date; // invalid when the mail has none
};

struct TText
{
    THeader header;
    // The texts alone do not hold the whole mail: it has other parts
    // (attachments, images, attached mails), its MIME is broken, or a text
    // is in a charset that could not be read. The raw mail is then kept too.
    bool needsRaw = false;
    bool ok = false; // false: the output could not be written
};

// The fields of a mail or of just its header block (the answer to TOP n 0).
THeader parseHeader(const QByteArray &bytes);

// Reads the mail at rawPath and writes its texts to the open file
// descriptor outFd (left open): the texts of all text parts that are not
// attachments, joined by CR LF; of a mail without parts its text body.
TText writeText(const QString &rawPath, int outFd);

// The same in memory, for small mails and tests.
QByteArray toText(const QByteArray &mail, TText *result = nullptr);

} // namespace MailMessage
