/*
 * Puts password hashing and secret encryption through their static calls, with key files made in
 * temporary folders. The password tests go from a newly made stored form through the older MD5
 * form to malformed ones that must be turned down. The cipher tests share process-wide state, the
 * key file path: each sets it before its first encryption and replaces it with an empty path at
 * its end, so the order of calls within a test matters. An empty result can be a rightly decrypted
 * empty value, which is why the ok flag or the error text is checked beside it.
 */
#include "PasswordHash.h"
#include "SecretCipher.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(PasswordHashTest, NewFormIsSaltedSelfDescribingAndVerifies)
{
    const QString a = PasswordHash::make(QStringLiteral("correct horse"));
    const QString b = PasswordHash::make(QStringLiteral("correct horse"));
    EXPECT_TRUE(a.startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    // The stored form carries what verifying needs: the scheme, the iteration count and two
    // further parts, joined by '$'.
    EXPECT_EQ(4, a.split(QLatin1Char('$')).size());
    EXPECT_NE(a, b); // a salt of its own per password

    // Near misses of the password: a trailing space, a changed capital and no password at all, so
    // neither trimming nor case folding can creep in.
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
        // Starts as true so that the check below proves verify() writes the flag itself, for a
        // wrong password as well as for the right one.
        bool upgrade = true;
        EXPECT_EQ(c.ok, PasswordHash::verify(c.password, a, &upgrade)) << c.password.toStdString();
        EXPECT_FALSE(upgrade);
    }
    // Characters outside Latin-1 count (the legacy form turned them into '?').
    const QString cyr = PasswordHash::make(QString::fromUtf8("пароль"));
    EXPECT_TRUE(PasswordHash::verify(QString::fromUtf8("пароль"), cyr));
    // Six question marks are what the six Cyrillic letters would become in a lossy Latin-1
    // conversion; a match here would mean that different passwords share a hash.
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("??????"), cyr));
}

TEST(PasswordHashTest, LegacyMd5FormVerifiesAndAsksForAnUpgrade)
{
    EXPECT_EQ(QStringLiteral("d47674ac2c7e54972b55dccb0338e717"), PasswordHash::legacyMd5(QString()));
    const QString stored = PasswordHash::legacyMd5(QStringLiteral("secret"));
    EXPECT_EQ(QStringLiteral("5ebe2294ecd0e0f08eab7690d2a6ee69"), stored);
    bool upgrade = false;
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("secret"), stored, &upgrade));
    EXPECT_TRUE(upgrade);
    // The flag is still true from the call before, so a failed match has to clear it: an upgrade
    // is asked for only once the password is known to be right.
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("Secret"), stored, &upgrade));
    EXPECT_FALSE(upgrade);
    // The stored hex digits are compared as they stand; the same digest in capitals is not
    // accepted.
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("secret"), stored.toUpper()));
}

TEST(PasswordHashTest, MalformedStoredFormsNeverVerify)
{
    // A count of 1000 instead of the default 100000 keeps the test quick and shows that verify()
    // takes the count from the stored text.
    const QString good = PasswordHash::make(QStringLiteral("pw"), 1000);
    const QStringList parts = good.split(QLatin1Char('$'));
    // Most entries change one part of a good form and keep the rest: another scheme, a count that
    // is zero, huge or not a number, a last part cut to four characters. Each is thus refused for
    // that part alone.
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
    // The control: the unchanged form verifies, so the refusals below come from the changes and
    // not from a bad starting value.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("pw"), good));
    for (const QString& s : bad) {
        EXPECT_FALSE(PasswordHash::verify(QStringLiteral("pw"), s)) << s.toStdString();
    }
}

TEST(SecretCipherTest, RoundTripsWithAnOwnerOnlyKeyAndReadsTheLegacyClearForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder "sub" does not exist yet, so the first encryption has to make it along with the
    // key.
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
    // An empty secret comes back empty with ok true, which is how a caller tells it from a failed
    // decryption.
    EXPECT_EQ(QString(), SecretCipher::decrypt(SecretCipher::encrypt(QString()), &ok));
    EXPECT_TRUE(ok);

    const QFileInfo key(keyFile);
    EXPECT_EQ(32, key.size());
    // The mask keeps the owner, group and other bits. Qt also reports what the current user may do
    // in separate flags, and these would spoil a plain comparison.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              key.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                   | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

    // A text without the prefix counts as stored before encryption came in: it is handed back
    // unchanged and reported as a success.
    EXPECT_EQ(QStringLiteral("legacy-clear"), SecretCipher::decrypt(QStringLiteral("legacy-clear"), &ok));
    EXPECT_TRUE(ok);

    // Damaged values and another key do not decrypt.
    QString damaged = stored;
    const int at = SecretCipher::PREFIX.size() + 20; // inside the cipher text, all six bits used
    // An 'A' becomes 'B' and anything else becomes 'A', so the character differs whatever the
    // random nonce produced.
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
    // Back on the first key the same value decrypts again, so the failed attempts left neither the
    // key file nor any remembered state changed.
    EXPECT_EQ(plain, SecretCipher::decrypt(stored, &ok));
    SecretCipher::setKeyFile(QString());
}

// What a key file must be: anything else is refused with its reason, nothing is
// encrypted or decrypted with it, and it stays as it was.
TEST(SecretCipherTest, OnlyARegularOwnerOnlyFileOfTheKeyLengthIsAKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString goodKey = dir.path() + QStringLiteral("/good.key");
    SecretCipher::setKeyFile(goodKey);
    const QString stored = SecretCipher::encrypt(QStringLiteral("pw"));
    ASSERT_FALSE(stored.isEmpty());
    QFile good(goodKey);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray keyBytes = good.readAll();

    // The mode is set by chmod after writing, so the umask of the test run cannot alter it. A
    // failed ASSERT in here leaves just this lambda, not the test.
    const auto file = [](const QString& path, const QByteArray& content, mode_t mode) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ASSERT_EQ(0, ::chmod(QFile::encodeName(path).constData(), mode));
    };
    using Make = std::function<void(const QString&)>;
    // Each case has a name, a maker for the bad file and the words its refusal must hold. The
    // sizes lie right around the limit: 31, 0 and 33 bytes. The first two also guard against
    // reading before checking: /dev/zero never ends, and a plain open of a fifo waits for a
    // writer.
    const std::tuple<const char*, Make, const char*> cases[] = {
        {"symlink to /dev/zero", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); },
         "is not a regular file"},
        {"fifo", [](const QString& p) { ASSERT_EQ(0, ::mkfifo(QFile::encodeName(p).constData(), 0600)); },
         "is not a regular file"},
        {"directory", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, "is not a regular file"},
        {"readable by others", [&](const QString& p) { file(p, keyBytes, 0644); }, "open to other users"},
        {"readable by the group", [&](const QString& p) { file(p, keyBytes, 0640); }, "open to other users"},
        {"short", [&](const QString& p) { file(p, keyBytes.left(31), 0600); }, "holds 31 bytes instead of 32"},
        {"empty", [&](const QString& p) { file(p, QByteArray(), 0600); }, "holds 0 bytes instead of 32"},
        {"long", [&](const QString& p) { file(p, keyBytes + "x", 0600); }, "is larger than 32 bytes"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::get<0>(c));
        const QString path = dir.path() + QStringLiteral("/bad%1.key").arg(++n);
        std::get<1>(c)(path);
        const QFileInfo before(path);
        SecretCipher::setKeyFile(path);

        QString error;
        EXPECT_EQ(SecretCipher::KeyState::Refused, SecretCipher::keyState(&error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(std::get<2>(c)))) << error.toStdString();
        // Cleared so that encrypt() must give the reason itself instead of passing on the text
        // left by keyState().
        error.clear();
        EXPECT_TRUE(SecretCipher::encrypt(QStringLiteral("pw"), &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(std::get<2>(c)))) << error.toStdString();
        bool ok = true;
        EXPECT_TRUE(SecretCipher::decrypt(stored, &ok, &error).isEmpty());
        EXPECT_FALSE(ok);

        const QFileInfo after(path);
        EXPECT_EQ(before.isSymLink(), after.isSymLink());
        EXPECT_EQ(before.size(), after.size());
        EXPECT_EQ(before.permissions(), after.permissions());
    }

    // A symlink to a proper key is followed.
    const QString link = dir.path() + QStringLiteral("/link.key");
    ASSERT_TRUE(QFile::link(goodKey, link));
    SecretCipher::setKeyFile(link);
    EXPECT_EQ(QStringLiteral("pw"), SecretCipher::decrypt(stored));
    SecretCipher::setKeyFile(QString());
}

// Losing the key loses the values stored with it: reading them says so and
// never makes a key; the next encryption makes one, owner-only whatever the umask.
TEST(SecretCipherTest, AMissingKeyIsNamedAndOnlyEncryptionMakesANewOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SecretCipher::setKeyFile(dir.path() + QStringLiteral("/old.key"));
    const QString stored = SecretCipher::encrypt(QStringLiteral("pw"));
    ASSERT_FALSE(stored.isEmpty());

    const QString lost = dir.path() + QStringLiteral("/device.key");
    // Pointing to a path where no file exists plays the loss of the key, while the value made with
    // the old one is still at hand.
    SecretCipher::setKeyFile(lost);
    QString error;
    EXPECT_EQ(SecretCipher::KeyState::Missing, SecretCipher::keyState(&error));
    EXPECT_TRUE(error.contains(lost));
    bool ok = true;
    EXPECT_TRUE(SecretCipher::decrypt(stored, &ok, &error).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(lost + QStringLiteral(" is missing"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("must be entered again"))) << error.toStdString();
    // Neither asking for the state nor decrypting may leave a file behind: a new key made here
    // would hide that the old one is lost.
    EXPECT_FALSE(QFile::exists(lost));

    // With a umask of 0 nothing is taken off the mode asked for at creation, so 0600 below must
    // come from the cipher's own code. The mask belongs to the whole process and is put back at
    // once.
    const mode_t oldMask = ::umask(0);
    const QString fresh = SecretCipher::encrypt(QStringLiteral("pw2"), &error);
    ::umask(oldMask);
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_EQ(SecretCipher::KeyState::Usable, SecretCipher::keyState());
    struct stat st {};
    ASSERT_EQ(0, ::stat(QFile::encodeName(lost).constData(), &st));
    // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly 0600.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ(QStringLiteral("pw2"), SecretCipher::decrypt(fresh, &ok));
    EXPECT_TRUE(ok);
    // The old value stays unreadable, and says why.
    EXPECT_TRUE(SecretCipher::decrypt(stored, &ok, &error).isEmpty());
    EXPECT_FALSE(ok);
    // A key now exists at this path but is not the one that made the value, so the reason differs
    // from the "is missing" above.
    EXPECT_TRUE(error.contains(QStringLiteral("does not decrypt with the key in ") + lost)) << error.toStdString();
    SecretCipher::setKeyFile(QString());
}

} // namespace
