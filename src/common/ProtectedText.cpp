#include "common/ProtectedText.h"

#include "common/Cp1252.h"
#include "common/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <sodium.h>

namespace {

QString &keyOverride()
{
    static QString path;
    return path;
}

QMutex &keyMutex()
{
    static QMutex m;
    return m;
}

// Reads the key, creating it on first use. Empty when it cannot be had.
QByteArray loadKey(bool create)
{
    QMutexLocker lock(&keyMutex());
    const QString path = ProtectedText::keyFilePath();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        return QByteArray();
    }
    if (!create || QFileInfo::exists(path))
        return QByteArray();
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QByteArray();
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key);
    if (!out.commit())
        return QByteArray();
    return key;
}

bool sodiumReady()
{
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
    if (plain.isEmpty() || !sodiumReady())
        return QString();
    const QByteArray key = loadKey(true);
    if (key.isEmpty())
        return QString();
    const QByteArray message = Cp1252::fromUnicode(plain);
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          quint64(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    return QLatin1String(kPrefix) + QString::fromLatin1(sealed.toBase64(kBase64));
}

QString unprotect(const QString &stored, bool *ok)
{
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
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(qstrlen(kPrefix))).toLatin1(),
                                                        QByteArray::Base64Encoding);
    if (!decoded || decoded.decoded.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return fail();
    const QByteArray key = loadKey(false);
    if (key.isEmpty())
        return fail();
    const QByteArray &sealed = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype cipherLen = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(cipherLen - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, quint64(cipherLen), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return fail();
    return Cp1252::toUnicode(message);
}

} // namespace ProtectedText
