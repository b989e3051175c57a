#include "PasswordHash.h"
#include "SecretCipher.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

TEST(PasswordHashTest, NewFormIsSaltedSelfDescribingAndVerifies)
{
    const QString a = PasswordHash::make(QStringLiteral("correct horse"));
    const QString b = PasswordHash::make(QStringLiteral("correct horse"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    EXPECT_EQ(4, a.split(QLatin1Char('$')).size());
    EXPECT_NE(a, b); // a salt of its own per password

    const struct {
        QString password;
        bool ok;
    } cases[] = {
        {QStringLiteral("correct horse"), true},
        {QStringLiteral("correct horse "), false},
        {QStringLiteral("Correct horse"), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        bool upgrade = true;
        EXPECT_EQ(c.ok, PasswordHash::verify(c.password, a, &upgrade)) << c.password.toStdString();
        EXPECT_FALSE(upgrade);
    }
    // Characters outside Latin-1 count (the legacy form turned them into '?').
    const QString cyr = PasswordHash::make(QString::fromUtf8("пароль"));
    EXPECT_TRUE(PasswordHash::verify(QString::fromUtf8("пароль"), cyr));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("??????"), cyr));
}

TEST(PasswordHashTest, LegacyMd5FormVerifiesAndAsksForAnUpgrade)
{
    EXPECT_EQ(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"), PasswordHash::legacyMd5(QString()));
    const QString stored = PasswordHash::legacyMd5(QStringLiteral("secret"));
    EXPECT_EQ(QStringLiteral("5ebe2294ecd0e0f08eab7690d2a6ee69"), stored);
    bool upgrade = false;
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("secret"), stored, &upgrade));
    EXPECT_TRUE(upgrade);
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("Secret"), stored, &upgrade));
    EXPECT_FALSE(upgrade);
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("secret"), stored.toUpper()));
}

TEST(PasswordHashTest, MalformedStoredFormsNeverVerify)
{
    const QString good = PasswordHash::make(QStringLiteral("pw"), 1000);
    const QStringList parts = good.split(QLatin1Char('$'));
    const QString bad[] = {
        QString(),
        QStringLiteral("pw"),
        QStringLiteral("pbkdf2-sha256$1000$$"),
        QStringLiteral("pbkdf2-sha1$1000$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$0$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$999999999$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$x$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$1000$") + parts[2] + QStringLiteral("$AAAA"),
    };
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("pw"), good));
    for (const QString& s : bad) {
        EXPECT_FALSE(PasswordHash::verify(QStringLiteral("pw"), s)) << s.toStdString();
    }
}

TEST(SecretCipherTest, RoundTripsWithAnOwnerOnlyKeyAndReadsTheLegacyClearForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString keyFile = dir.path() + QStringLiteral("/sub/device.key");
    SecretCipher::setKeyFile(keyFile);

    const QString plain = QString::fromUtf8("rec0rder-pässword");
    const QString stored = SecretCipher::encrypt(plain);
    EXPECT_TRUE(stored.startsWith(SecretCipher::PREFIX));
    EXPECT_FALSE(stored.contains(QStringLiteral("rec0rder")));
    EXPECT_NE(stored, SecretCipher::encrypt(plain)); // fresh nonce every time
    bool ok = false;
    EXPECT_EQ(plain, SecretCipher::decrypt(stored, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(QString(), SecretCipher::decrypt(SecretCipher::encrypt(QString()), &ok));
    EXPECT_TRUE(ok);

    const QFileInfo key(keyFile);
    EXPECT_EQ(32, key.size());
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              key.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                   | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

    EXPECT_EQ(QStringLiteral("legacy-clear"), SecretCipher::decrypt(QStringLiteral("legacy-clear"), &ok));
    EXPECT_TRUE(ok);

    // Damaged values and another key do not decrypt.
    QString damaged = stored;
    const int at = SecretCipher::PREFIX.size() + 20; // inside the cipher text, all six bits used
    damaged[at] = damaged[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const QString others[] = {damaged, SecretCipher::PREFIX, SecretCipher::PREFIX + QStringLiteral("!!!")};
    for (const QString& s : others) {
        EXPECT_TRUE(SecretCipher::decrypt(s, &ok).isEmpty());
        EXPECT_FALSE(ok);
    }
    SecretCipher::setKeyFile(dir.path() + QStringLiteral("/other.key"));
    EXPECT_TRUE(SecretCipher::decrypt(stored, &ok).isEmpty());
    EXPECT_FALSE(ok);
    SecretCipher::setKeyFile(keyFile);
    EXPECT_EQ(plain, SecretCipher::decrypt(stored, &ok));
    SecretCipher::setKeyFile(QString());
}

} // namespace
