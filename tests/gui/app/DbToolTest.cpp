// quorel-dbtool as the set-up runs it: a separate program, its settings file in a
// configuration folder of the test's own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <vector>

#include <sys/stat.h>

namespace {

// Holds what one run gives back. The exit code stays -1 if the tool did not start, did not finish
// in time or crashed, so a check against 0, 1 or 2 fails in each of those cases.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// gtest builds a new fixture object for each test, so each test gets its own temporary folder and
// finds no settings file left by another. Only the application object is shared by the whole
// suite.
class DbToolTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps a reference to argc and the pointers in argv, so these must live
        // as long as the application object and not end with this function.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }
    // A failed ASSERT in SetUp keeps the test body from running, so no test builds its paths on a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    ToolRun run(const QStringList& args, const std::vector<std::pair<QString, QString>>& variables = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Variables set in the tester's own shell would reach the tool through the system
        // environment. They are taken out before the caller's are put in, so a variable a test
        // does not name is really unset.
        for (const char* name : {"QUOREL_DB_HOST", "QUOREL_DB_PORT", "QUOREL_DB_NAME", "QUOREL_DB_USER", "QUOREL_DB_PASSWORD"}) {
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        for (const auto& v : variables) {
            environment.insert(v.first, v.second);
        }
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(QUOREL_DBTOOL), args);
        ToolRun result;
        // ADD_FAILURE records the failure and goes on. The ASSERT macros would not compile here,
        // since they return without a value and run() returns a ToolRun.
        if (!tool.waitForStarted(10000)) {
            ADD_FAILURE() << "quorel-dbtool did not start: " << QUOREL_DBTOOL;
            return result;
        }
        // Closes the tool's standard input, so that a read from it meets the end of input instead
        // of waiting until the timeout.
        tool.closeWriteChannel();
        if (!tool.waitForFinished(30000)) {
            // kill() only asks for the end; the short wait afterwards lets the process be gone
            // before the QProcess is destroyed.
            tool.kill();
            tool.waitForFinished(5000);
            ADD_FAILURE() << "quorel-dbtool did not finish";
            return result;
        }
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned
        // into -1.
        result.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        result.out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(tool.readAllStandardError());
        return result;
    }

    // Must name the same file as the tool derives from XDG_CONFIG_HOME. The checks that nothing
    // was written rest on this path; the test of a successful write compares it with the path the
    // tool prints.
    QString settingsPath() const { return m_home.path() + QStringLiteral("/QuorelDirurodo/QuorelDirurodo.Client.ini"); }

    static QCoreApplication* app;
    QTemporaryDir m_home;
};

QCoreApplication* DbToolTest::app = nullptr;

TEST_F(DbToolTest, HelpNamesEveryCommandAndVariable)
{
    const ToolRun r = run({QStringLiteral("--help")});
    EXPECT_EQ(0, r.exitCode);
    for (const char* word : {"hash-password", "write-settings", "QUOREL_DB_HOST", "QUOREL_DB_PORT", "QUOREL_DB_NAME",
                             "QUOREL_DB_USER", "QUOREL_DB_PASSWORD", "1 to 65535"}) {
        EXPECT_TRUE(r.out.contains(QLatin1String(word))) << word;
    }

    // A command the tool does not know ends with 2, explains itself on standard error and leaves
    // no settings file.
    const ToolRun unknown = run({QStringLiteral("drop-everything")});
    EXPECT_EQ(2, unknown.exitCode);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown command \"drop-everything\""))) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("usage:")));
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

TEST_F(DbToolTest, BadValuesAreRefusedByNameAndNothingIsWritten)
{
    struct Case
    {
        const char* variable;
        const char* value;
    };
    // Port 65536 is one above the allowed 1 to 65535, and 99999999999 does not fit in 32 bits.
    // "9797x", " 9797" and "+9797" hold a good number that a lenient parser would take. The long
    // user name has 64 characters, one more than the 63 bytes PostgreSQL keeps of a name by
    // default.
    const Case cases[] = {
        {"QUOREL_DB_PORT", "abc"},
        {"QUOREL_DB_PORT", "0"},
        {"QUOREL_DB_PORT", "65536"},
        {"QUOREL_DB_PORT", "-1"},
        {"QUOREL_DB_PORT", "9797x"},
        {"QUOREL_DB_PORT", " 9797"},
        {"QUOREL_DB_PORT", "+9797"},
        {"QUOREL_DB_PORT", "99999999999"},
        {"QUOREL_DB_NAME", "Quorel-DB"},
        {"QUOREL_DB_NAME", "1db"},
        {"QUOREL_DB_USER", "app\"; DROP ROLE postgres; --"},
        {"QUOREL_DB_USER", "a234567890123456789012345678901234567890123456789012345678901234"},
        {"QUOREL_DB_HOST", "local host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        // The password given along is a valid one: it makes sure that the refusal comes from the
        // other variable, and gives the check for a leaked password something to find.
        const ToolRun r = run({QStringLiteral("write-settings")},
                          {{QString::fromLatin1(c.variable), QString::fromLatin1(c.value)},
                           {QStringLiteral("QUOREL_DB_PASSWORD"), QStringLiteral("generated-secret")}});
        EXPECT_EQ(2, r.exitCode);
        // arg() with two values fills %1 and %2 in one pass, so a percent sign inside a value
        // would not be taken for a placeholder.
        EXPECT_TRUE(r.err.contains(QStringLiteral("%1=\"%2\" is not valid").arg(QLatin1String(c.variable), QLatin1String(c.value))))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("nothing written")));
        EXPECT_FALSE(r.err.contains(QStringLiteral("generated-secret")));
        EXPECT_FALSE(QFile::exists(settingsPath()));
    }
}

TEST_F(DbToolTest, WriteSettingsStoresTheGivenValuesOwnerOnly)
{
    const ToolRun r = run({QStringLiteral("write-settings")},
                      {{QStringLiteral("QUOREL_DB_PORT"), QStringLiteral("9800")},
                       {QStringLiteral("QUOREL_DB_NAME"), QStringLiteral("quorel_other")},
                       {QStringLiteral("QUOREL_DB_USER"), QStringLiteral("quorel_other_app")},
                       {QStringLiteral("QUOREL_DB_PASSWORD"), QStringLiteral("generated-secret")}});
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString();
    EXPECT_EQ(settingsPath(), r.out.trimmed());
    EXPECT_FALSE(r.out.contains(QStringLiteral("generated-secret")));
    // permissions() also reports the current user's rights as separate flags, which would spoil a
    // plain comparison. The mask leaves read and write for owner, group and others, and of these
    // only the owner's two may be set.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
              QFileInfo(settingsPath()).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                         | QFileDevice::ReadOther | QFileDevice::WriteOther));
    QSettings file(settingsPath(), QSettings::IniFormat);
    // No host was given to this run, so localhost shows that a default fills the gap between given
    // values.
    EXPECT_EQ(QStringLiteral("localhost"), file.value(QStringLiteral("database/host")).toString());
    EXPECT_EQ(9800, file.value(QStringLiteral("database/port")).toInt());
    EXPECT_EQ(QStringLiteral("quorel_other"), file.value(QStringLiteral("database/name")).toString());
    EXPECT_EQ(QStringLiteral("quorel_other_app"), file.value(QStringLiteral("database/user")).toString());
    EXPECT_EQ(QStringLiteral("generated-secret"), file.value(QStringLiteral("database/password")).toString());

    // Unset variables take the defaults: the client's own role, and no password.
    ASSERT_TRUE(QFile::remove(settingsPath()));
    // The first file is gone by now and run() strips inherited variables, so the values read below
    // can come only from the defaults.
    ASSERT_EQ(0, run({QStringLiteral("write-settings")}).exitCode);
    QSettings defaults(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(9797, defaults.value(QStringLiteral("database/port")).toInt());
    EXPECT_EQ(QStringLiteral("quorel_db"), defaults.value(QStringLiteral("database/name")).toString());
    EXPECT_EQ(QStringLiteral("quorel_app"), defaults.value(QStringLiteral("database/user")).toString());
    // A missing key and an empty value both read as an empty string, so this accepts either.
    EXPECT_EQ(QString(), defaults.value(QStringLiteral("database/password")).toString());
}

TEST_F(DbToolTest, ASettingsFileThatCannotBeWrittenIsAFailure)
{
    // A FIFO in the file's place: nothing may be written into it, and the set-up must
    // not go on to give the role a password that no settings file holds.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
    // The folder has to exist first, since mkfifo makes no parent folders.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(settingsPath()).constData(), 0600));
    const ToolRun r = run({QStringLiteral("write-settings")}, {{QStringLiteral("QUOREL_DB_PASSWORD"), QStringLiteral("generated-secret")}});
    // A failed write ends with 1, apart from the 2 used for refused commands and values.
    EXPECT_EQ(1, r.exitCode);
    EXPECT_TRUE(r.err.contains(QStringLiteral("was not written"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("generated-secret")));
    // The FIFO must still be there and still be no regular file. Writing a temporary file and
    // renaming it over the path would break the second check.
    EXPECT_TRUE(QFileInfo(settingsPath()).exists());
    EXPECT_FALSE(QFileInfo(settingsPath()).isFile());
}

} // namespace
