#include "SecretCipher.h"

#include "Logging.h"
#include "ConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int kKeyBytes = 32;
constexpr int kIvBytes = 12;
constexpr int kTagBytes = 16;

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

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Reads the key, or creates it owner-only when the file does not exist yet.
QByteArray loadOrCreateKey(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            QByteArray key(kKeyBytes, '\0');
            if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), key.size()) != 1
                || ::write(fd, key.constData(), key.size()) != key.size()) {
                ::close(fd);
                ::unlink(native.constData());
                return QByteArray();
            }
            ::close(fd);
            return key;
        }
        // Another process may have created it meanwhile.
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return QByteArray();
        }
    }
    QByteArray key(kKeyBytes, '\0');
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != kKeyBytes) {
        return QByteArray();
    }
    return key;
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

void SecretCipher::setKeyFile(const QString& path)
{
    QMutexLocker lock(&cipherMutex());
    keyFileOverride() = path;
}

QByteArray SecretCipher::key()
{
    const QString path = keyFile();
    QMutexLocker lock(&cipherMutex());
    if (cachedKeyPath() != path || cachedKey().size() != kKeyBytes) {
        cachedKey() = loadOrCreateKey(path);
        cachedKeyPath() = path;
        if (cachedKey().isEmpty()) {
            Logger::Log(LOG_ERROR, "SecretCipher", "Unable to read or create the key file %s",
                   path.toStdString());
        }
    }
    return cachedKey();
}

bool SecretCipher::isEncrypted(const QString& stored)
{
    return stored.startsWith(PREFIX);
}

QString SecretCipher::encrypt(const QString& plain)
{
    const QByteArray k = key();
    if (k.size() != kKeyBytes) {
        return QString();
    }
    const QByteArray data = plain.toUtf8();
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
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1) {
        return QString();
    }
    total += len;
    out.resize(total);
    return PREFIX + QString::fromLatin1((iv + out + tag).toBase64());
}

QString SecretCipher::decrypt(const QString& stored, bool* ok)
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
    if (raw.size() < kIvBytes + kTagBytes) {
        return fail();
    }
    const QByteArray k = key();
    if (k.size() != kKeyBytes) {
        return fail();
    }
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
        return fail();
    }
    int total = len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) != 1) {
        return fail();
    }
    total += len;
    out.resize(total);
    return QString::fromUtf8(out);
}
