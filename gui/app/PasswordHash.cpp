/*
 * Makes and checks the stored text of a password. make draws a salt, derives a hash with pbkdf2
 * and joins scheme, iterations, salt and hash with '$'. verify first asks isLegacyForm and
 * compares MD5 digits for such a text; otherwise it splits the four fields, derives again with the
 * stored salt and count, and compares through constantTimeEqual.
 */
#include "PasswordHash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const char kScheme[] = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored row is outside input: refuse iteration counts that would stall the login.
constexpr int kMaxIterations = 10000000;

// Returns an empty array when OpenSSL reports failure. make passes that on as a null string, and
// constantTimeEqual refuses empty input, so a failed derivation matches nothing.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                          reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(),
                          iterations, EVP_sha256(), out.size(),
                          reinterpret_cast<unsigned char*>(out.data())) != 1) {
        return QByteArray();
    }
    return out;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty()) {
        return false;
    }
    // CRYPTO_memcmp takes a time that depends on the length, not on where the bytes differ; it
    // needs equal lengths, which the check above ensures.
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace

QString PasswordHash::make(const QString& password, int iterations)
{
    // verify refuses counts outside this range, so a password stored with one could not be checked
    // again. A count of 0 therefore becomes 100000.
    if (iterations < 1 || iterations > kMaxIterations) {
        iterations = DEFAULT_ITERATIONS;
    }
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), salt.size()) != 1) {
        return QString();
    }
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, iterations);
    if (hash.isEmpty()) {
        return QString();
    }
    // Base64 contains neither '$' nor '%', so the text splits back into exactly four fields and
    // the chained arg calls meet only their own places.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()))
        .arg(QString::fromLatin1(hash.toBase64()));
}

QString PasswordHash::legacyMd5(const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
}

bool PasswordHash::isLegacyForm(const QString& stored)
{
    // Only lowercase digits count. The new form contains '$', so it cannot be mistaken for this
    // one.
    if (stored.size() != 32) {
        return false;
    }
    for (const QChar c : stored) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        if (!digit && !hex) {
            return false;
        }
    }
    return true;
}

bool PasswordHash::verify(const QString& password, const QString& stored, bool* needsUpgrade)
{
    if (needsUpgrade) {
        *needsUpgrade = false;
    }
    if (isLegacyForm(stored)) {
        const bool ok = constantTimeEqual(legacyMd5(password).toLatin1(), stored.toLatin1());
        // Set only when the password matched too, because the caller needs the right password to
        // make the new form.
        if (needsUpgrade) {
            *needsUpgrade = ok;
        }
        return ok;
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kScheme)) {
        return false;
    }
    bool numberOk = false;
    const int iterations = parts.at(1).toInt(&numberOk);
    // toInt also clears numberOk for trailing letters or a number too large for int.
    if (!numberOk || iterations < 1 || iterations > kMaxIterations) {
        return false;
    }
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    // fromBase64 skips characters it does not know instead of failing, so a damaged hash shows up
    // by its length.
    if (salt.isEmpty() || expected.size() != kHashBytes) {
        return false;
    }
    return constantTimeEqual(pbkdf2(password.toUtf8(), salt, iterations), expected);
}
