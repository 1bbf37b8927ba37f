/*
 * Parses a mail with GMime into its header fields and the UTF-8 texts of its inline text parts.
 * process builds a parser whose warning callback records serious problems in a ParseState, reads
 * the header through headerOf, and then lets Walk visit the MIME tree depth-first, handing each
 * text part through writeTextPart to a Sink callback. writeText streams from a file into a
 * descriptor through writeAll, toText collects into a QByteArray, and parseHeader reads only the
 * fields. needsRaw gathers every reason the texts alone may not represent the mail.
 */
#include "services/MailMessage.h"

#include "common/Cp1252.h"
#include "common/Utf8.h"

#include <QFile>
#include <QTimeZone>

// Qt's "signals" keyword would clash with a field of glib's headers.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using Sink = std::function<bool(const char *data, size_t size)>;

// Initializes GMime once per process: the function-local static's initializer runs only on the
// first call, and C++ makes that first run thread-safe.
void initGMime()
{
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    (void)done;
}

// Reaches parserWarning through the callback's user-data pointer, so it must outlive the parser;
// callers keep it on their stack next to the options.
struct ParseState
{
    bool broken = false;
};

// Known header-level oddities are tolerated; any other warning code marks the parse broken, which
// process turns into needsRaw.
void parserWarning(gint64, GMimeParserWarning code, const gchar *, gpointer data)
{
    switch (code) {
    case GMIME_WARN_DUPLICATED_HEADER:
    case GMIME_WARN_DUPLICATED_PARAMETER:
    case GMIME_WARN_UNENCODED_8BIT_HEADER:
    case GMIME_WARN_INVALID_RFC2047_HEADER_VALUE:
    case GMIME_WARN_INVALID_PARAMETER:
    case GMIME_WARN_INVALID_ADDRESS_LIST:
        return; // the texts are still whole
    default:
        static_cast<ParseState *>(data)->broken = true;
    }
}

// Raw 8-bit header bytes: UTF-8 when they are valid UTF-8, else CP1252.
const char *kFallbackCharsets[] = { "UTF-8", "windows-1252", nullptr };

// The options hold a pointer to state, so callers free them only after the parser that uses them
// is released.
GMimeParserOptions *newOptions(ParseState *state)
{
    GMimeParserOptions *options = g_mime_parser_options_new();
    g_mime_parser_options_set_fallback_charsets(options, kFallbackCharsets);
    g_mime_parser_options_set_warning_callback(options, &parserWarning, state);
    return options;
}

// Worked example: "Re:\tHello\r\n" becomes "Re: Hello  ", then "Re: Hello" after trimming.
QString clean(QString text)
{
    // Header fields end up in tab-separated lines and file names.
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return text.trimmed();
}

void collectAddresses(InternetAddressList *list, QStringList *out, int depth = 0)
{
    // Nested groups are followed at most 8 levels deep, and mailboxes with an empty address are
    // skipped.
    if (!list || depth > 8)
        return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            if (addr && *addr)
                out->append(QString::fromUtf8(addr));
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            collectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out, depth + 1);
        }
    }
}

QString addresses(GMimeMessage *message, GMimeAddressType type, const char *headerName)
{
    QStringList list;
    collectAddresses(g_mime_message_get_addresses(message, type), &list);
    // A list that yields no mailbox at all, for example a group without members, falls back to the
    // header text.
    if (list.isEmpty()) {
        // Not a parsable address list: the decoded header as it stands.
        const char *raw = g_mime_object_get_header(GMIME_OBJECT(message), headerName);
        return raw ? clean(QString::fromUtf8(raw)) : QString();
    }
    return clean(list.join(QStringLiteral(", ")));
}

MailMessage::THeader headerOf(GMimeMessage *message)
{
    MailMessage::THeader h;
    if (!message)
        return h;
    h.to = addresses(message, GMIME_ADDRESS_TYPE_TO, "To");
    h.from = addresses(message, GMIME_ADDRESS_TYPE_FROM, "From");
    if (const char *subject = g_mime_message_get_subject(message))
        h.subject = clean(QString::fromUtf8(subject));
    if (GDateTime *date = g_mime_message_get_date(message)) {
        // GLib gives the UTC offset in microseconds and QTimeZone wants seconds: +02:00 is
        // 7200000000 µs, which becomes 7200 s.
        h.date = QDateTime::fromSecsSinceEpoch(
            g_date_time_to_unix(date), QTimeZone(int(g_date_time_get_utc_offset(date) / 1000000)));
    }
    return h;
}

// Callers pass names that are already trimmed and lowercased, so "UTF-8 " matches. An empty name,
// meaning no charset parameter, counts as ASCII/CP1252.
bool isUtf8Name(const QByteArray &c) { return c == "utf-8" || c == "utf8"; }
bool isAsciiOrCp1252Name(const QByteArray &c)
{
    return c.isEmpty() || c == "us-ascii" || c == "ascii" || c == "windows-1252" || c == "cp1252"
        || c == "x-cp1252";
}

// Decodes one text part (transfer encoding, then charset) and hands it on as UTF-8.
bool writeTextPart(GMimePart *part, const Sink &sink, bool *needsRaw)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    // A part without content writes nothing and still counts as success.
    if (!content)
        return true;
    GMimeContentType *type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    const char *charsetParam = type ? g_mime_content_type_get_parameter(type, "charset") : nullptr;
    const QByteArray charset = QByteArray(charsetParam ? charsetParam : "").trimmed().toLower();

    GMimeStream *mem = g_mime_stream_mem_new();
    GMimeFilter *convert = nullptr;
    // UTF-8, ASCII and CP1252 pass unconverted, and the validity check below sorts them out. Other
    // charsets go through a GMime charset filter into UTF-8.
    if (!isUtf8Name(charset) && !isAsciiOrCp1252Name(charset)) {
        convert = g_mime_filter_charset_new(charset.constData(), "UTF-8");
        if (!convert)
            *needsRaw = true; // unknown charset: the raw mail keeps the real bytes
    }
    if (convert) {
        GMimeStream *filtered = g_mime_stream_filter_new(mem);
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), convert);
        g_object_unref(convert);
        g_mime_data_wrapper_write_to_stream(content, filtered);
        // Pushes any output the filter still buffers into mem before the filter stream is
        // released.
        g_mime_stream_flush(filtered);
        g_object_unref(filtered);
    } else {
        g_mime_data_wrapper_write_to_stream(content, mem);
    }
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    bool ok = true;
    // Valid UTF-8 passes as it is. Otherwise the bytes are read as CP1252, so a lone 0xE4 becomes
    // "ä". needsRaw is set only when a converted or declared-UTF-8 text turned out invalid;
    // undeclared 8-bit text read as CP1252 counts as faithful.
    if (Utf8::isValid(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len))) {
        ok = sink(reinterpret_cast<const char *>(bytes->data), bytes->len);
    } else {
        // Undeclared or wrongly declared 8-bit text reads as CP1252.
        if (convert || isUtf8Name(charset))
            *needsRaw = true;
        const QByteArray utf8
            = Cp1252::toUnicode(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len)).toUtf8();
        ok = sink(utf8.constData(), size_t(utf8.size()));
    }
    g_object_unref(mem);
    return ok;
}

// Holds the sink by reference. Once ok is false, every further visit returns at once.
struct Walk
{
    const Sink &sink;
    bool needsRaw = false;
    bool wroteText = false;
    bool ok = true;

    void visit(GMimeObject *object, int depth)
    {
        if (!ok || !object)
            return;
        // Deeper nesting is not followed, and the raw mail is kept instead.
        if (depth > 64) {
            needsRaw = true;
            return;
        }
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart *multipart = GMIME_MULTIPART(object);
            const int n = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < n; ++i)
                visit(g_mime_multipart_get_part(multipart, i), depth + 1);
            return;
        }
        // Leaves that are not plain parts are not descended into.
        if (!GMIME_IS_PART(object)) {
            needsRaw = true; // an attached mail
            return;
        }
        GMimePart *part = GMIME_PART(object);
        GMimeContentType *type = g_mime_object_get_content_type(object);
        // Non-text parts and text parts marked as attachments are left out of the text, which
        // makes the raw mail necessary.
        if (!type || !g_mime_content_type_is_type(type, "text", "*") || g_mime_part_is_attachment(part)) {
            needsRaw = true;
            return;
        }
        // A CR LF goes between consecutive texts, never before the first: three parts give text1
        // CRLF text2 CRLF text3.
        if (wroteText && !sink("\r\n", 2)) {
            ok = false;
            return;
        }
        wroteText = true;
        ok = writeTextPart(part, sink, &needsRaw);
    }
};

MailMessage::TText process(GMimeStream *in, const Sink &sink)
{
    initGMime();
    MailMessage::TText result;
    ParseState state;
    GMimeParserOptions *options = newOptions(&state);
    GMimeParser *parser = g_mime_parser_new_with_stream(in);
    // The parser keeps offsets into the file instead of copies of the parts.
    g_mime_parser_set_persist_stream(parser, TRUE);
    // Reads the stream as one message, not as an mbox.
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage *message = g_mime_parser_construct_message(parser, options);
    result.header = headerOf(message);
    Walk walk { sink };
    if (message)
        walk.visit(g_mime_message_get_mime_part(message), 0);
    else
        walk.needsRaw = true;
    // An unparsable mail still gives ok true, because no write failed; needsRaw then keeps the raw
    // mail.
    result.needsRaw = walk.needsRaw || state.broken;
    result.ok = walk.ok;
    if (message)
        g_object_unref(message);
    // Released in the order message, parser, options; the options go last because the parser used
    // them and their callback state.
    g_object_unref(parser);
    g_mime_parser_options_free(options);
    return result;
}

// Loops over partial writes and retries after EINTR. Any other error returns false, which makes
// Walk stop and report ok false.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

namespace MailMessage {

THeader parseHeader(const QByteArray &bytes)
{
    initGMime();
    ParseState state;
    GMimeParserOptions *options = newOptions(&state);
    GMimeStream *in = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(in);
    // Parser warnings land in a local state that is not read here, so a broken mail still yields
    // whatever fields GMime found.
    GMimeMessage *message = g_mime_parser_construct_message(parser, options);
    const THeader header = headerOf(message);
    if (message)
        g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(in);
    g_mime_parser_options_free(options);
    return header;
}

TText writeText(const QString &rawPath, int outFd)
{
    const int fd = ::open(QFile::encodeName(rawPath).constData(), O_RDONLY | O_CLOEXEC);
    // An unopenable file gives a default TText, with ok false and needsRaw false. outFd is never
    // closed here.
    if (fd < 0)
        return TText {};
    GMimeStream *in = g_mime_stream_fs_new(fd); // owns fd
    const TText result
        = process(in, [outFd](const char *data, size_t size) { return writeAll(outFd, data, size); });
    g_object_unref(in);
    return result;
}

QByteArray toText(const QByteArray &mail, TText *result)
{
    initGMime();
    QByteArray text;
    GMimeStream *in = g_mime_stream_mem_new_with_buffer(mail.constData(), size_t(mail.size()));
    // This sink never fails, so r.ok is false only if the walk itself stopped.
    const TText r = process(in, [&text](const char *data, size_t size) {
        text.append(data, qsizetype(size));
        return true;
    });
    g_object_unref(in);
    if (result)
        *result = r;
    return text;
}

} // namespace MailMessage
