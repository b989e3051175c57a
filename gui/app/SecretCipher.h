#pragma once

#include <QByteArray>
#include <QString>

// Encrypts the recorder account passwords kept in the local database
// (AES-256-GCM). The key lives in an owner-only file beside the settings file
// and is created on first use. Stored values carry the prefix "qenc1:"; a value
// without it is the clear form older clients wrote and is read as it is.
class SecretCipher
{
public:
    static const QString PREFIX;

    // The key file; by default "device.key" in the settings folder.
    static QString keyFile();
    // Points the cipher at another key file (tests, other installations).
    static void setKeyFile(const QString& path);

    // The stored form of a secret; empty when the key cannot be had.
    static QString encrypt(const QString& plain);
    // The secret of a stored form. A value without the prefix is returned as it
    // is. ok is false when a prefixed value does not decrypt (wrong key, damage).
    static QString decrypt(const QString& stored, bool* ok = nullptr);

    static bool isEncrypted(const QString& stored);

private:
    static QByteArray key();
};
