/*
 * Hashes an access code with salted PBKDF2-SHA256 and checks typed codes against stored values.
 * HashAccessCode writes the scheme, iteration count, salt and digest joined by '$'.
 * AccessCodeMatches takes that string apart, rejects malformed parts and recomputes the digest
 * from the stored salt, count and length. Values without the scheme prefix are compared as plain
 * text.
 */
#include "accesscode.h"

#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace qv {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// The code is short and typed by hand; the digest only has to make reading it off a copied store
// costly, and every new store hashes the delivered code once, so the count stays moderate.
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Every byte pair is XORed into one accumulator over the full length, so the time does not
    // depend on where the first difference lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // Each block adds 32 bytes: length 32 needs block 1 only, and length 40 needs blocks 1 and 2,
    // cut to 40 below. A length of 0 or less gives an empty array.
    for (quint32 block = 1; out.size() < length; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(index, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t.at(k) ^ u.at(k));
        }
        out += t;
    }
    return out.left(length);
}

QString HashAccessCode(const QString& code)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray digest = Pbkdf2Sha256(code.toUtf8(), salt, kIterations, kDigestBytes);
    // 16 salt bytes make 24 base64 characters, and 32 digest bytes make 44.
    return kScheme + u'$' + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(digest.toBase64());
}

bool IsHashedAccessCode(const QString& stored)
{
    return stored.startsWith(kScheme + u'$');
}

bool AccessCodeMatches(const QString& stored, const QString& typed)
{
    if (stored.isEmpty())
        return false;
    if (!IsHashedAccessCode(stored))
        return sameBytes(stored.toUtf8(), typed.toUtf8());
    const QList<QStringView> parts = QStringView(stored).split(u'$');
    // Base64 never contains '$', so a well-formed value splits into exactly four parts.
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // A damaged or hand-made value must not make the check run for minutes.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || digest.decoded.isEmpty() || digest.decoded.size() > 64)
        return false;
    // The digest is recomputed at the stored digest's length, so any length from 1 to 64 bytes can
    // be checked.
    return sameBytes(Pbkdf2Sha256(typed.toUtf8(), salt.decoded, iterations, int(digest.decoded.size())), digest.decoded);
}

} // namespace qv
