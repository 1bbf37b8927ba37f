// GMime's functions as the mail parser uses them, opened with the first
// message (see LazyLibrary); GObject's come through GMime's dependencies.
// Without the library no message is parsed, and each mail is kept as it came.
#include "common/LazyLibrary.h"

#include <gmime/gmime.h>

namespace {

// One LazyLibrary per process, constructed on the first call by the function-local static. Every
// forwarding function below resolves through it, so nothing is opened before the first GMime or
// GObject call.
LazyLibrary &mimeLibrary()
{
    // Named by its versioned file name, so only the GMime 3.0 series matching the included
    // gmime/gmime.h header is loaded.
    static LazyLibrary library("libgmime-3.0.so.0");
    return library;
}

} // namespace

// The five columns are the return type, the name, the parameter list, the argument list handed on,
// and the value given back when the call is not forwarded. For example, nullptr from
// g_mime_parser_construct_message makes MailMessage's process treat the mail as unparsable and set
// needsRaw, so the mail is kept raw.
#define MIME_FUNCTION(ret, name, params, args, fail) VELMARA_LAZY_FUNCTION(mimeLibrary(), ret, name, params, args, fail)

extern "C" {

MIME_FUNCTION(void, g_mime_init, (), (), void())
MIME_FUNCTION(void, g_object_unref, (gpointer object), (object), void())
MIME_FUNCTION(GTypeInstance *, g_type_check_instance_cast, (GTypeInstance * instance, GType type),
              (instance, type), nullptr)
MIME_FUNCTION(gboolean, g_type_check_instance_is_a, (GTypeInstance * instance, GType type), (instance, type),
              FALSE)

MIME_FUNCTION(GType, g_mime_object_get_type, (), (), 0)
MIME_FUNCTION(GType, g_mime_part_get_type, (), (), 0)
MIME_FUNCTION(GType, g_mime_multipart_get_type, (), (), 0)
MIME_FUNCTION(GType, g_mime_stream_mem_get_type, (), (), 0)
MIME_FUNCTION(GType, g_mime_stream_filter_get_type, (), (), 0)
MIME_FUNCTION(GType, internet_address_group_get_type, (), (), 0)
MIME_FUNCTION(GType, internet_address_mailbox_get_type, (), (), 0)

MIME_FUNCTION(GMimeParserOptions *, g_mime_parser_options_new, (), (), nullptr)
MIME_FUNCTION(void, g_mime_parser_options_free, (GMimeParserOptions * options), (options), void())
MIME_FUNCTION(void, g_mime_parser_options_set_fallback_charsets,
              (GMimeParserOptions * options, const char **charsets), (options, charsets), void())
MIME_FUNCTION(void, g_mime_parser_options_set_warning_callback,
              (GMimeParserOptions * options, GMimeParserWarningFunc callback, gpointer data),
              (options, callback, data), void())
MIME_FUNCTION(GMimeParser *, g_mime_parser_new_with_stream, (GMimeStream * stream), (stream), nullptr)
MIME_FUNCTION(void, g_mime_parser_set_format, (GMimeParser * parser, GMimeFormat format), (parser, format),
              void())
MIME_FUNCTION(void, g_mime_parser_set_persist_stream, (GMimeParser * parser, gboolean persist),
              (parser, persist), void())
MIME_FUNCTION(GMimeMessage *, g_mime_parser_construct_message, (GMimeParser * parser, GMimeParserOptions *options),
              (parser, options), nullptr)

MIME_FUNCTION(InternetAddressList *, g_mime_message_get_addresses, (GMimeMessage * message, GMimeAddressType type),
              (message, type), nullptr)
MIME_FUNCTION(GDateTime *, g_mime_message_get_date, (GMimeMessage * message), (message), nullptr)
MIME_FUNCTION(GMimeObject *, g_mime_message_get_mime_part, (GMimeMessage * message), (message), nullptr)
MIME_FUNCTION(const char *, g_mime_message_get_subject, (GMimeMessage * message), (message), nullptr)
MIME_FUNCTION(GMimeContentType *, g_mime_object_get_content_type, (GMimeObject * object), (object), nullptr)
MIME_FUNCTION(const char *, g_mime_object_get_header, (GMimeObject * object, const char *header),
              (object, header), nullptr)
MIME_FUNCTION(const char *, g_mime_content_type_get_parameter, (GMimeContentType * type, const char *name),
              (type, name), nullptr)
MIME_FUNCTION(gboolean, g_mime_content_type_is_type, (GMimeContentType * type, const char *major, const char *minor),
              (type, major, minor), FALSE)
MIME_FUNCTION(int, g_mime_multipart_get_count, (GMimeMultipart * multipart), (multipart), 0)
MIME_FUNCTION(GMimeObject *, g_mime_multipart_get_part, (GMimeMultipart * multipart, int index), (multipart, index),
              nullptr)
MIME_FUNCTION(GMimeDataWrapper *, g_mime_part_get_content, (GMimePart * part), (part), nullptr)
MIME_FUNCTION(gboolean, g_mime_part_is_attachment, (GMimePart * part), (part), FALSE)
MIME_FUNCTION(ssize_t, g_mime_data_wrapper_write_to_stream, (GMimeDataWrapper * wrapper, GMimeStream *stream),
              (wrapper, stream), -1)

MIME_FUNCTION(GMimeStream *, g_mime_stream_mem_new, (), (), nullptr)
MIME_FUNCTION(GMimeStream *, g_mime_stream_mem_new_with_buffer, (const char *buffer, size_t length),
              (buffer, length), nullptr)
MIME_FUNCTION(GByteArray *, g_mime_stream_mem_get_byte_array, (GMimeStreamMem * stream), (stream), nullptr)
MIME_FUNCTION(GMimeStream *, g_mime_stream_fs_new, (int fd), (fd), nullptr)
MIME_FUNCTION(GMimeStream *, g_mime_stream_filter_new, (GMimeStream * stream), (stream), nullptr)
MIME_FUNCTION(int, g_mime_stream_filter_add, (GMimeStreamFilter * stream, GMimeFilter *filter), (stream, filter), -1)
MIME_FUNCTION(int, g_mime_stream_flush, (GMimeStream * stream), (stream), -1)
MIME_FUNCTION(GMimeFilter *, g_mime_filter_charset_new, (const char *from, const char *to), (from, to), nullptr)

MIME_FUNCTION(int, internet_address_list_length, (InternetAddressList * list), (list), 0)
MIME_FUNCTION(InternetAddress *, internet_address_list_get_address, (InternetAddressList * list, int index),
              (list, index), nullptr)
MIME_FUNCTION(InternetAddressList *, internet_address_group_get_members, (InternetAddressGroup * group), (group),
              nullptr)
MIME_FUNCTION(const char *, internet_address_mailbox_get_addr, (InternetAddressMailbox * mailbox), (mailbox),
              nullptr)

} // extern "C"
