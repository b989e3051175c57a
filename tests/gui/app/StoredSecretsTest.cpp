// The recorder passwords in the local database when their key file is lost or
// unfit: the operator is told what happened instead of meeting a wrong password
// at the next log-in.
#include "DatabaseManager.h"
#include "SecretCipher.h"
#include "TestDatabase.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include <sys/stat.h>

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

// Each test starts with an emptied database, one user and a key path in a temporary folder where
// no file exists yet. The error reporter appends every text to m_shown, so the tests store
// devices, point the cipher at another key path, and read from m_shown what the operator would
// see.
class StoredSecretsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::reset();
        ASSERT_TRUE(m_keys.isValid());
        SecretCipher::setKeyFile(m_keys.path() + QStringLiteral("/device.key"));
        DatabaseManager::setErrorReporter([this](const QString&, const QString& text) { m_shown.push_back(text); });
        ASSERT_TRUE(DatabaseManager::insertUser(UserRecord(QStringLiteral("admin"), QStringLiteral("pw"),
                                                           QStringLiteral("e@x"), 0),
                                                m_user));
    }
    void TearDown() override
    {
        // The reporter holds this fixture's address; left in place, a later report would write
        // into a destroyed m_shown.
        DatabaseManager::setErrorReporter(nullptr);
        SecretCipher::setKeyFile(QString());
    }

    bool store(const QString& name, int port)
    {
        DeviceRecord d;
        d.name = name;
        d.address = QStringLiteral("127.0.0.1");
        d.port = port;
        d.login = QStringLiteral("viewer");
        // Derived from the name, so a test can tell whose password came back: "gate" gives
        // "rec-pass-gate".
        d.pass = QStringLiteral("rec-pass-") + name;
        int id = -1;
        return DatabaseManager::insertDeviceRecord(m_user, d, id);
    }
    QList<DeviceRecord> load()
    {
        QList<DeviceRecord> devices;
        EXPECT_TRUE(DatabaseManager::loadUserDevices(m_user, devices));
        return devices;
    }

    QTemporaryDir m_keys;
    std::vector<QString> m_shown;
    int m_user = -1;
    TestLog m_log;
};

TEST_F(StoredSecretsTest, ALostKeyIsReportedOnReadingAndBeforeANewOneIsMade)
{
    ASSERT_TRUE(store(QStringLiteral("hall"), 9000));
    ASSERT_TRUE(store(QStringLiteral("yard"), 9001));
    ASSERT_TRUE(m_shown.empty());

    // The settings folder was wiped; the database was kept.
    const QString lost = m_keys.path() + QStringLiteral("/wiped/device.key");
    // Only the path changes, and its folder does not exist either, so the later store has to make
    // both folder and key.
    SecretCipher::setKeyFile(lost);
    const QList<DeviceRecord> devices = load();
    ASSERT_EQ(2, devices.size());
    // Loading still succeeds with both rows; an unreadable password comes back empty.
    EXPECT_TRUE(devices[0].pass.isEmpty());
    // One message names both devices, rather than one message for each.
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_TRUE(m_shown[0].contains(QStringLiteral("hall, yard"))) << m_shown[0].toStdString();
    EXPECT_TRUE(m_shown[0].contains(lost + QStringLiteral(" is missing")));
    EXPECT_TRUE(m_shown[0].contains(QStringLiteral("must be entered again")));
    EXPECT_FALSE(QFile::exists(lost)); // reading never makes a key

    // The first password stored afterwards says what the new key means for the old ones.
    m_shown.clear();
    ASSERT_TRUE(store(QStringLiteral("gate"), 9002));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_TRUE(m_shown[0].contains(lost + QStringLiteral(" is missing")));
    // The 2 are hall and yard; gate, the one being stored, is not counted.
    EXPECT_TRUE(m_shown[0].contains(QStringLiteral("the 2 recorder passwords stored with it")));
    struct stat st {};
    ASSERT_EQ(0, ::stat(QFile::encodeName(lost).constData(), &st));
    // The mask drops the file type bits, so a regular file's 0100600 compares as 0600: read and
    // write for the owner alone.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    m_shown.clear();
    ASSERT_TRUE(store(QStringLiteral("shed"), 9003));
    // The key now exists, so a second store under it has nothing to report.
    EXPECT_TRUE(m_shown.empty());
    EXPECT_EQ(QStringLiteral("rec-pass-gate"), load()[2].pass);
}

TEST_F(StoredSecretsTest, AKeyFileThatIsNoKeyStopsTheStoreAndSaysWhy)
{
    const QString zero = m_keys.path() + QStringLiteral("/zero.key");
    // A link to a device that yields zero bytes without end: reading it would never come up short,
    // so the refusal has to come from the file's type.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    SecretCipher::setKeyFile(zero);
    EXPECT_FALSE(store(QStringLiteral("hall"), 9000));
    ASSERT_EQ(1u, m_shown.size());
    EXPECT_TRUE(m_shown[0].contains(zero + QStringLiteral(" is not a regular file"))) << m_shown[0].toStdString();
    // The refused store leaves no row behind, not even one without a password.
    EXPECT_TRUE(load().isEmpty());
}

} // namespace
