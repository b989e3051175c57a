// What ./run.sh sets up before it starts the client (scripts/client-simulator.sh): on a
// fresh database a simulated recorder with four channels and a live 2x2 tab stored
// for "admin", started again on later runs with a new password; QUOREL_SIMULATOR=0
// starts and stores nothing.

#include "DatabaseManager.h"
#include "PasswordHash.h"
#include "SecretCipher.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>

namespace {

// The defaults describe a run that did not finish: exit code -1 and no simulator. runSetup()
// returns them as they are after a timeout.
struct SetupRun {
    int exitCode = -1;
    qint64 simulatorPid = 0;
    QString output;
};

// Gives each test an empty database, a configuration folder of its own and the user "admin". Runs
// within one test share all three, which is what lets a second run find the records of the first.
class SimulatorSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDatabase::reset();
        ASSERT_TRUE(m_config.isValid());
        // Must come before the settings are saved: it turns the configuration folder to the
        // temporary one, and the bash started later inherits it.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        ASSERT_TRUE(ConfigFile::saveDatabaseSettings(TestDatabase::settings()));
        int id = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(
            UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("adm")), QString(), 0), id));
        ASSERT_TRUE(DatabaseManager::insertUserRights(id));
        m_adminId = id;
    }
    void TearDown() override
    {
        // The simulators outlive the bash that started them, so they are ended here by the process
        // numbers that runSetup() collected.
        for (qint64 pid : m_started) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
    }

    // Runs the set-up as run.sh does; the simulator it starts is ended by the test.
    SetupRun runSetup(bool simulator = true)
    {
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUOREL_SIMULATOR"), simulator ? QStringLiteral("1") : QStringLiteral("0"));
        // In builds with the address sanitizer, a leak report at exit would turn a good run of a
        // helper program into a failing exit code.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        bash.setProcessEnvironment(env);
        // One stream holds both the script's messages and the SIMPID line, so a failed check can
        // print the whole story.
        bash.setProcessChannelMode(QProcess::MergedChannels);
        const QString script = QStringLiteral(
            ". \"$1/scripts/client-simulator.sh\"; quorel_simulator_start \"$2\" \"$3\" \"$4\"; "
            "echo \"SIMPID=$QUOREL_SIM_PID\"");
        // After -c and the script, bash takes the next argument as $0. "setup" fills that place,
        // so $1 is the source folder, $2 the database tool, $3 the simulator and $4 the log file.
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("setup"),
                                            qEnvironmentVariable("QUOREL_SOURCE_DIR"), QStringLiteral(QUOREL_DBTOOL),
                                            QStringLiteral(QUOREL_SIMULATOR),
                                            m_config.path() + QStringLiteral("/sim.log")});
        SetupRun run;
        if (!bash.waitForFinished(120000)) {
            bash.kill();
            // The second wait lets the killed bash be collected before its QProcess is destroyed.
            bash.waitForFinished();
            return run;
        }
        run.exitCode = bash.exitCode();
        run.output = QString::fromUtf8(bash.readAll());
        const int at = run.output.indexOf(QStringLiteral("SIMPID="));
        // Skips the seven characters of "SIMPID=": from "SIMPID=4711" and a line end comes 4711.
        // An empty value does not parse and gives 0, the same as no simulator.
        run.simulatorPid = at < 0 ? 0 : run.output.mid(at + 7).trimmed().toLongLong();
        if (run.simulatorPid > 0) {
            m_started.append(run.simulatorPid);
        }
        return run;
    }

    // Loads the admin's devices with the key file set to the one in the test's configuration
    // folder, as the password is stored encrypted, then drops that path again. With no device,
    // value(0) gives a default record, so the caller's checks fail without a crash.
    DeviceRecord storedDevice()
    {
        SecretCipher::setKeyFile(m_config.path() + QStringLiteral("/QuorelDirurodo/device.key"));
        QList<DeviceRecord> devices;
        EXPECT_TRUE(DatabaseManager::loadUserDevices(m_adminId, devices));
        SecretCipher::setKeyFile(QString());
        EXPECT_EQ(1, devices.size());
        return devices.value(0);
    }

    // True when something accepts a TCP connection on the port within five seconds; nothing is
    // sent or logged in.
    static bool answers(int port)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        return socket.waitForConnected(5000);
    }

    QTemporaryDir m_config;
    int m_adminId = -1;
    QList<qint64> m_started;
};

}  // namespace

TEST_F(SimulatorSetupTest, FreshDatabaseGetsTheRecorderItsFourChannelsAndALiveTabThenLaterRunsRestartIt)
{
    const SetupRun first = runSetup();
    ASSERT_EQ(0, first.exitCode) << first.output.toStdString();
    ASSERT_GT(first.simulatorPid, 0) << first.output.toStdString();
    const DeviceRecord device = storedDevice();
    EXPECT_EQ(QStringLiteral("127.0.0.1"), device.address);
    EXPECT_EQ(4, device.channels.size());
    EXPECT_EQ(QStringLiteral("admin"), device.login);
    EXPECT_FALSE(device.pass.isEmpty());
    EXPECT_TRUE(answers(device.port));
    // Stored encrypted, and never on the simulator's command line.
    EXPECT_TRUE(TestDatabase::scalar(QStringLiteral("SELECT pass FROM public.\"Devices\"")).toString().startsWith(SecretCipher::PREFIX));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(first.simulatorPid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    // The arguments in /proc are separated by NUL bytes, so the raw bytes are searched for the
    // password.
    EXPECT_FALSE(cmdline.readAll().contains(device.pass.toUtf8()));

    QMap<QUuid, ViewRecord> tabs;
    ASSERT_TRUE(DatabaseManager::loadTabViews(m_adminId, tabs));
    ASSERT_EQ(1, tabs.size());
    const ViewRecord tab = tabs.first();
    EXPECT_EQ(2, tab.layout.resolution);
    ASSERT_EQ(4, tab.cameras.size());
    // The cameras of the tab must point at channels of the stored recorder, or the tab would show
    // nothing from it.
    for (const ViewCameraRecord& camera : tab.cameras) {
        EXPECT_TRUE(device.channels.contains(camera.chanUuid)) << camera.chanUuid.toStdString();
    }

    // The next run: the same port, a new password in the record, nothing added.
    // As when the client ends: the simulator is gone before the next run.
    ::kill(static_cast<pid_t>(first.simulatorPid), SIGTERM);
    // Waits up to 600 times 50 ms, 30 seconds, for the process to go, so that the second run does
    // not meet the first simulator still holding the port.
    for (int i = 0; i < 600 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(first.simulatorPid)); ++i) {
        QThread::msleep(50);
    }
    const SetupRun second = runSetup();
    ASSERT_EQ(0, second.exitCode) << second.output.toStdString();
    ASSERT_GT(second.simulatorPid, 0) << second.output.toStdString();
    const DeviceRecord again = storedDevice();
    EXPECT_EQ(device.port, again.port);
    EXPECT_EQ(4, again.channels.size());
    // The password is the one thing that changes between runs; port, channel count and tab count
    // stay.
    EXPECT_NE(device.pass, again.pass);
    EXPECT_TRUE(answers(again.port));
    ASSERT_TRUE(DatabaseManager::loadTabViews(m_adminId, tabs));
    EXPECT_EQ(1, tabs.size());
}

TEST_F(SimulatorSetupTest, SwitchedOffStartsAndStoresNothing)
{
    const SetupRun run = runSetup(false);
    ASSERT_EQ(0, run.exitCode) << run.output.toStdString();
    // The variable is empty when nothing was started, which runSetup() reads as 0. The exit code
    // is still 0, as switching off is no error.
    EXPECT_EQ(0, run.simulatorPid);
    EXPECT_EQ(0, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Devices\"")).toInt());
    EXPECT_EQ(0, TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Views\"")).toInt());
}

int main(int argc, char** argv)
{
    // The application object and its names come before any test runs; the organization name is
    // also the folder in which storedDevice() looks for the key.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TestDatabase);
    return RUN_ALL_TESTS();
}
