#pragma once

#include <QString>

// Secrets kept in settings and project files. The protected form is "VP1:"
// followed by base64 (without padding) of nonce and secretbox ciphertext,
// sealed with a random per-user key in a 0600 file of the user's config
// folder. A password of up to 180 bytes gives at most 298 characters.
namespace ProtectedText {

inline constexpr const char *kPrefix = "VP1:";

bool isProtected(const QString &stored);

// The protected form of plain; empty stays empty. Returns an empty text when
// no key can be had (the caller then stores nothing rather than clear text).
QString protect(const QString &plain);

// The plain text of a stored value. A value without the prefix is an older
// plain value and is returned as it stands. A protected value that cannot be
// opened (another user's key, damage) reads as empty with *ok false.
QString unprotect(const QString &stored, bool *ok = nullptr);

// Where the key lives; tests point it elsewhere.
QString keyFilePath();
void setKeyFileOverride(const QString &path);

} // namespace ProtectedText
