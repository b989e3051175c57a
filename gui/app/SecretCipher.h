#pragma once

#include <QByteArray>
#include <QString>

// Encrypts the recorder account passwords kept in the local database
// (AES-256-GCM). The key lives in an owner-only file beside the settings file
// and is created by the first encryption. Only a regular file of the owner,
// with no access for anyone else and of exactly the key's length, is used as
// the key; anything else is an error and nothing is encrypted with it.
// Decryption never creates a key: without the one the values were stored with
// they cannot be read. Stored values carry the prefix "qenc1:"; a value
// without it is the clear form older clients wrote and is read as it is.
class SecretCipher
{
public:
    static const QString PREFIX;

    enum class KeyState { Usable, Missing, Refused };

    // The key file; by default "device.key" in the settings folder.
    static QString keyFile();
    // Points the cipher at another key file (tests, other installations).
    static void setKeyFile(const QString& path);

    // Whether the key file is there and fit for use, without creating it;
    // error says what is wrong with it.
    static KeyState keyState(QString* error = nullptr);

    // The stored form of a secret; empty, with the reason in error, when the
    // key cannot be had.
    static QString encrypt(const QString& plain, QString* error = nullptr);
    // The secret of a stored form. A value without the prefix is returned as it
    // is. ok is false when a prefixed value does not decrypt (missing or wrong
    // key, damage); error then says which.
    static QString decrypt(const QString& stored, bool* ok = nullptr, QString* error = nullptr);

    static bool isEncrypted(const QString& stored);

private:
    static QByteArray key(bool create, QString* error);
};
