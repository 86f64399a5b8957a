#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// The access code that guards the card's settings is kept in the store's settings as a salted
// PBKDF2-SHA256 digest, never as the code itself: a copied store does not hand the code on.
// A code written into the setting by hand (plain text) is still accepted and is replaced by its
// digest the next time the store is opened.

// "pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>" with a fresh random salt.
QString HashAccessCode(const QString& code);
bool IsHashedAccessCode(const QString& stored);
// An empty or unreadable stored value matches nothing: there is no built-in fallback code.
bool AccessCodeMatches(const QString& stored, const QString& typed);

// RFC 8018 PBKDF2 with HMAC-SHA256.
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

} // namespace qv
