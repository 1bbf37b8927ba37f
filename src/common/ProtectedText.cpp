/*
 * Seals secrets with libsodium's secretbox under one per-user key kept in a file, and opens them
 * again. protect converts the text with Cp1252, seals it under a fresh random nonce and returns
 * the prefix followed by base64. unprotect reverses each step and reports any failure through *ok.
 * Both get the key from loadKey, which holds one mutex around reading the file and, for protect
 * only, creating it. A damaged key file is reported once per process and never replaced, so every
 * later protect and unprotect fails until the user restores or deletes it.
 */
#include "common/ProtectedText.h"

#include "common/Cp1252.h"
#include "common/Folders.h"
#include "common/WMsgBox.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// An empty override means the default path, so setting it back to empty restores the user's config
// folder.
QString &keyOverride()
{
    static QString path;
    return path;
}

// Serialises loadKey within this process, so two threads cannot both find the key missing and both
// create it. Between processes, the link step in createKeyFile decides.
QMutex &keyMutex()
{
    static QMutex m;
    return m;
}

QByteArray readKeyFile(const QString &path, bool *exists)
{
    QFile file(path);
    *exists = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reads one byte more than a key needs, so a longer file shows up as the wrong size instead of
    // passing as its first 32 bytes.
    const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() == crypto_secretbox_KEYBYTES)
        return key;
    // Never replaced: a new key would make every stored password unreadable
    // for good, where the user may still restore the old file.
    static bool reported = false;
    // The static flag shows the message once per process, however many passwords then fail to
    // read.
    if (!reported) {
        reported = true;
        WMsgBox(QStringLiteral("Die Schlüsseldatei %1 ist beschädigt. Gespeicherte Kennwörter können nicht "
                               "gelesen und neue nicht gespeichert werden. Stellen Sie die Datei wieder her "
                               "oder löschen Sie sie; dann müssen die Kennwörter neu eingegeben werden.")
                    .arg(QDir::toNativeSeparators(path)),
                QStringLiteral("Velmara"), mkError, mbOK);
    }
    return QByteArray();
}

// A new key goes to a private temporary file that is then linked to the
// key's name: of processes starting together exactly one key wins, and
// the others read it instead of replacing it.
QByteArray createKeyFile(const QString &path)
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    // The key is generated before any file exists; a process that loses the link race discards its
    // own key and uses the winner's.
    randombytes_buf(key.data(), size_t(key.size()));
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    // Names carry the process id and an attempt number. O_EXCL fails with EEXIST on a leftover
    // name, and the loop then tries the next one, up to 16 attempts. Any other open error ends at
    // once with an empty key.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + ".new-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return QByteArray();
    }
    if (fd < 0)
        return QByteArray();
    // fsync runs before link, so the key's bytes are on disk before the file takes the key's name.
    // Mode 0600 limits the file to its owner.
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    // link, unlike rename, fails with EEXIST when the key file already exists, so an existing key
    // is never overwritten.
    const bool linked = written && ::link(temporary.constData(), target.constData()) == 0;
    // errno is saved here because the unlink that follows may change it.
    const int error = errno;
    ::unlink(temporary.constData());
    if (linked)
        return key;
    // Another process linked its key first; reading and returning that key means both processes
    // seal with the same one.
    if (written && error == EEXIST) {
        bool exists = false;
        return readKeyFile(path, &exists);
    }
    return QByteArray();
}

// Reads the key, creating it on first use. Empty when it cannot be had.
QByteArray loadKey(bool create)
{
    QMutexLocker lock(&keyMutex());
    const QString path = ProtectedText::keyFilePath();
    bool exists = false;
    const QByteArray key = readKeyFile(path, &exists);
    // An existing but unreadable file (wrong size, no permission) returns empty rather than being
    // replaced. A key is created only when the file is absent and create is true.
    if (!key.isEmpty() || exists || !create)
        return key;
    return createKeyFile(path);
}

bool sodiumReady()
{
    // Initialised once; sodium_init returns -1 only on failure and 1 when libsodium was already
    // initialised, which also counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

} // namespace

namespace ProtectedText {

QString keyFilePath()
{
    if (!keyOverride().isEmpty())
        return keyOverride();
    return Folders::userConfigFolder() + QStringLiteral("protect.key");
}

void setKeyFileOverride(const QString &path)
{
    keyOverride() = path;
}

bool isProtected(const QString &stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

QString protect(const QString &plain)
{
    // Empty text gives an empty result without touching the key, so an unset password never
    // creates a key file.
    if (plain.isEmpty() || !sodiumReady())
        return QString();
    // true: the first password ever saved creates the key file.
    const QByteArray key = loadKey(true);
    if (key.isEmpty())
        return QString();
    const QByteArray message = Cp1252::fromUnicode(plain);
    // The layout is a 24-byte nonce, then secretbox's 16-byte MAC, then ciphertext as long as the
    // message. A 10-byte password makes 50 bytes, 67 base64 characters without padding, 71 with
    // the prefix.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh random nonce on each call means saving the same password twice gives two different
    // stored texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          quint64(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return QLatin1String(kPrefix) + QString::fromLatin1(sealed.toBase64(kBase64));
}

QString unprotect(const QString &stored, bool *ok)
{
    // Set to true first, so the plain-value path below reports success.
    if (ok)
        *ok = true;
    if (!isProtected(stored))
        return stored;
    const auto fail = [ok]() {
        if (ok)
            *ok = false;
        return QString();
    };
    if (!sodiumReady())
        return fail();
    // The prefix is cut off by its byte length; the rest is decoded as Latin-1 base64.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(qstrlen(kPrefix))).toLatin1(),
                                                        QByteArray::Base64Encoding);
    // Anything shorter than nonce plus MAC (40 bytes) cannot hold even an empty message. Rejecting
    // it also keeps the message length below from going negative.
    if (!decoded || decoded.decoded.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return fail();
    // false: reading never creates a key, since a new key could not open anything stored before
    // it.
    const QByteArray key = loadKey(false);
    if (key.isEmpty())
        return fail();
    const QByteArray &sealed = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype cipherLen = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // Fails under a different key or after any changed byte, because the MAC no longer matches;
    // the message buffer is then discarded.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, quint64(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return fail();
    return Cp1252::toUnicode(message);
}

} // namespace ProtectedText
