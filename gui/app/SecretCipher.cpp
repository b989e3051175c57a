/*
 * Encrypts short texts with AES-256-GCM into prefixed Base64 strings and turns them back, using
 * one key kept in an owner-only file. encrypt and decrypt both get the key from key(), which reads
 * the file once and caches it; only encrypt lets a missing file be created. The cache, its path
 * and the path override are shared by all threads and guarded by one mutex. Values without the
 * prefix pass through decrypt unchanged.
 */
#include "SecretCipher.h"

#include "ConfigFile.h"
#include "Logging.h"
#include "PrivateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// Key and tag are the full sizes of AES-256-GCM, and 12 bytes is GCM's default IV length, so no
// call sets it. decrypt cuts stored values apart by the IV and tag sizes, so changing either makes
// existing values unreadable.
constexpr int kKeyBytes = 32;
constexpr int kIvBytes = 12;
constexpr int kTagBytes = 16;

// Guards the three statics below. It is not recursive, so code that holds it must not call
// keyFile() or setKeyFile(), which lock it too.
QMutex& cipherMutex()
{
    static QMutex m;
    return m;
}

QString& keyFileOverride()
{
    static QString path;
    return path;
}

QByteArray& cachedKey()
{
    static QByteArray k;
    return k;
}

QString& cachedKeyPath()
{
    static QString p;
    return p;
}

// Frees the context on every return path of encrypt and decrypt, the early failures included.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// The texts of the free functions here belong to the cipher's context.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(SecretCipher)
};

// key is filled only when state is Usable; otherwise error says why there is none.
struct KeyLoad
{
    SecretCipher::KeyState state = SecretCipher::KeyState::Missing;
    QByteArray key;
    QString error;
};

// A key is only taken from a regular file of this user that nobody else can
// read and that holds exactly the key: a symlink to /dev/zero, a world-readable
// copy or a cut-off file would each give a key that protects nothing.
KeyLoad readKey(const QString& path)
{
    KeyLoad result;
    // Reads without narrowing, so a file with open permissions is refused below instead of being
    // quietly repaired: mode 644 leaves 044 under the group and other mask, and the message shows
    // it in octal.
    const PrivateFile::Content content = PrivateFile::read(path, kKeyBytes, false);
    if (content.status == PrivateFile::Status::Missing) {
        result.error = Texts::tr("The key file %1 is missing").arg(path);
        return result;
    }
    // Refused is assumed from here on, so each failing check only has to add its reason, and only
    // the last branch makes the key usable.
    result.state = SecretCipher::KeyState::Refused;
    if (content.status == PrivateFile::Status::Refused) {
        result.error = Texts::tr("The key file cannot be used: %1").arg(content.error);
    } else if ((content.mode & (S_IRWXG | S_IRWXO)) != 0) {
        result.error = Texts::tr("The key file %1 is open to other users (permissions %2); it must be owner-only (600)")
                           .arg(path)
                           .arg(content.mode, 3, 8, QLatin1Char('0'));
    } else if (content.owner != ::geteuid()) {
        result.error = Texts::tr("The key file %1 belongs to another user").arg(path);
    } else if (content.data.size() != kKeyBytes) {
        result.error = Texts::tr("The key file %1 holds %2 bytes instead of %3").arg(path).arg(content.data.size()).arg(kKeyBytes);
    } else {
        result.state = SecretCipher::KeyState::Usable;
        result.key = content.data;
    }
    return result;
}

KeyLoad createKey(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray key(kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), key.size()) != 1) {
        KeyLoad failed;
        failed.state = SecretCipher::KeyState::Refused;
        failed.error = Texts::tr("No random key could be made for %1").arg(path);
        return failed;
    }
    QString error;
    int code = 0;
    // create fails when a file is already there, so of two processes starting together one makes
    // the key and the other reads that same one.
    if (PrivateFile::create(path, key, &error, &code)) {
        KeyLoad made;
        made.state = SecretCipher::KeyState::Usable;
        made.key = key;
        return made;
    }
    if (code == EEXIST) {
        return readKey(path); // another process made it meanwhile, or something else is there
    }
    KeyLoad failed;
    failed.state = SecretCipher::KeyState::Refused;
    failed.error = Texts::tr("The key file cannot be made: %1").arg(error);
    return failed;
}

} // namespace

const QString SecretCipher::PREFIX = QStringLiteral("qenc1:");

QString SecretCipher::keyFile()
{
    QMutexLocker lock(&cipherMutex());
    if (!keyFileOverride().isEmpty()) {
        return keyFileOverride();
    }
    return ConfigFile::directory() + QStringLiteral("/device.key");
}

// The cache is dropped with the path, so the next key() call reads the file again. An empty path
// brings back the default in the settings folder.
void SecretCipher::setKeyFile(const QString& path)
{
    QMutexLocker lock(&cipherMutex());
    keyFileOverride() = path;
    cachedKey().clear();
    cachedKeyPath().clear();
}

// Reads the file afresh and never creates it, so the answer describes the file as it is now, even
// while key() still serves a cached key.
SecretCipher::KeyState SecretCipher::keyState(QString* error)
{
    const KeyLoad k = readKey(keyFile());
    if (error) {
        *error = k.error;
    }
    return k.state;
}

QByteArray SecretCipher::key(bool create, QString* error)
{
    // Asked for before the lock is taken: keyFile() locks the same mutex and would otherwise
    // deadlock.
    const QString path = keyFile();
    QMutexLocker lock(&cipherMutex());
    if (cachedKeyPath() == path && cachedKey().size() == kKeyBytes) {
        return cachedKey();
    }
    KeyLoad k = readKey(path);
    // Only a missing file may lead to a new key. A refused one is left alone, since replacing it
    // would make the values encrypted with it unreadable.
    if (k.state == KeyState::Missing) {
        if (create) {
            k = createKey(path);
        } else {
            k.error = Texts::tr("The key file %1 is missing: the recorder passwords stored with it cannot be read and "
                         "must be entered again")
                          .arg(path);
        }
    }
    // A failure leaves the cache as it was, so the next call tries the file again.
    if (k.state != KeyState::Usable) {
        Logger::Log(LOG_ERROR, "SecretCipher", "%s", k.error.toStdString());
        if (error) {
            *error = k.error;
        }
        return QByteArray();
    }
    cachedKey() = k.key;
    cachedKeyPath() = path;
    return cachedKey();
}

// Looks at the prefix alone; whether the rest can be decrypted shows only in decrypt.
bool SecretCipher::isEncrypted(const QString& stored)
{
    return stored.startsWith(PREFIX);
}

QString SecretCipher::encrypt(const QString& plain, QString* error)
{
    const QByteArray k = key(true, error);
    if (k.size() != kKeyBytes) {
        return QString();
    }
    const QByteArray data = plain.toUtf8();
    // A fresh IV for each value: using one twice with the same key breaks GCM's protection. The
    // same text therefore gives a different stored string each time.
    QByteArray iv(kIvBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), iv.size()) != 1) {
        return QString();
    }
    Ctx ctx(EVP_CIPHER_CTX_new());
    QByteArray out(data.size() + 16, '\0');
    int len = 0;
    int total = 0;
    QByteArray tag(kTagBytes, '\0');
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char*>(k.constData()),
                              reinterpret_cast<const unsigned char*>(iv.constData())) != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                             reinterpret_cast<const unsigned char*>(data.constData()), data.size()) != 1) {
        return QString();
    }
    total = len;
    // The tag exists only once the final step has run, so it is fetched after it.
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1) {
        return QString();
    }
    total += len;
    out.resize(total);
    // The IV goes in front and the tag at the end, where decrypt looks for them. An 8-byte text
    // gives 12 + 8 + 16 = 36 bytes, which are 48 Base64 characters, or 54 with the prefix.
    return PREFIX + QString::fromLatin1((iv + out + tag).toBase64());
}

QString SecretCipher::decrypt(const QString& stored, bool* ok, QString* error)
{
    if (ok) {
        *ok = true;
    }
    if (!isEncrypted(stored)) {
        return stored;
    }
    auto fail = [ok]() {
        if (ok) {
            *ok = false;
        }
        return QString();
    };
    const QByteArray raw = QByteArray::fromBase64(stored.mid(PREFIX.size()).toLatin1());
    // 28 bytes, an IV and a tag around an empty body, is the least a value can hold; anything
    // shorter could not be cut up below.
    if (raw.size() < kIvBytes + kTagBytes) {
        if (error) {
            *error = Texts::tr("The stored value is damaged");
        }
        return fail();
    }
    // Does not create a key: a new one could not open a value that was encrypted before it
    // existed.
    const QByteArray k = key(false, error);
    if (k.size() != kKeyBytes) {
        return fail();
    }
    // GCM cannot tell a value made with another key from a damaged one.
    const auto undecryptable = [&]() {
        // keyFile() locks the mutex, which is free here because key() released it on returning.
        if (error) {
            *error = Texts::tr("The stored value does not decrypt with the key in %1 (another key, or damage)")
                         .arg(keyFile());
        }
        return fail();
    };
    const QByteArray iv = raw.left(kIvBytes);
    QByteArray tag = raw.right(kTagBytes);
    const QByteArray body = raw.mid(kIvBytes, raw.size() - kIvBytes - kTagBytes);
    Ctx ctx(EVP_CIPHER_CTX_new());
    QByteArray out(body.size() + 16, '\0');
    int len = 0;
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char*>(k.constData()),
                              reinterpret_cast<const unsigned char*>(iv.constData())) != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                             reinterpret_cast<const unsigned char*>(body.constData()), body.size()) != 1) {
        return undecryptable();
    }
    int total = len;
    // The final step compares the tag, so it must be set before. Until that succeeds the bytes in
    // out are unverified, which is why they are returned only after it.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) != 1) {
        return undecryptable();
    }
    total += len;
    out.resize(total);
    return QString::fromUtf8(out);
}
