#pragma once

#include <QString>

// The stored form of operator passwords. New passwords are stored as
// "pbkdf2-sha256$<iterations>$<salt, Base64>$<hash, Base64>": PBKDF2-HMAC-SHA256
// over the UTF-8 text with a random salt per password. Databases written by
// older clients hold 32 lowercase hex digits (MD5 of the Latin-1 text); those
// still verify, and the caller replaces them after a successful login.
class PasswordHash
{
public:
    static constexpr int DEFAULT_ITERATIONS = 100000;

    // A new stored form of the password with a fresh random salt.
    static QString make(const QString& password, int iterations = DEFAULT_ITERATIONS);

    // Checks a password against a stored form in constant time with respect to
    // the stored hash. needsUpgrade is set when the stored form is the legacy one.
    static bool verify(const QString& password, const QString& stored, bool* needsUpgrade = nullptr);

    // The legacy form: MD5 of the Latin-1 bytes, 32 lowercase hex digits.
    static QString legacyMd5(const QString& password);

    static bool isLegacyForm(const QString& stored);
};
