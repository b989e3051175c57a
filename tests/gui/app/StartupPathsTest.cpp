// The start-up's rarer paths: the queued-signal names registered before any window,
// an exception out of an event handler, a single-instance channel that answers
// nothing, and one that closes without its byte (the built program, started as the
// operator would).

#include "ClientMetaTypes.h"
#include "ClientProgramSupport.h"
#include "MainWindowMode.h"
#include "QuorelApplication.h"
#include "TestLog.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaType>

#include <stdexcept>
#include <unistd.h>

// Carries the three types through a queued connection, as the program's signals do.
class Carrier : public QObject
{
    Q_OBJECT

signals:
    void carried(ServerErrorCode code, RecordsRequest request, MainWindowMode mode);

public:
    void take(ServerErrorCode code, RecordsRequest request, MainWindowMode mode)
    {
        codes << code;
        days << request.day;
        modes << mode;
    }
    QList<ServerErrorCode> codes;
    QList<QDateTime> days;
    QList<MainWindowMode> modes;
};

namespace {

// An object whose handler throws, as a slot or handler with a fault would.
class Thrower : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            throw std::runtime_error("handler fault");
        }
        return QObject::event(e);
    }
};

// A copy of the program under a name of its own: the count of running copies sees only
// this test's, not a client the user runs beside it.
QString privateProgram(const QString& folder)
{
    const QString path = folder + QStringLiteral("/qz-startup-%1").arg(::getpid());
    if (!QFileInfo::exists(path)) {
        EXPECT_EQ(0, ::link(QFile::encodeName(QStringLiteral(QUOREL_CLIENT_PROGRAM)).constData(),
                            QFile::encodeName(path).constData()));
    }
    return path;
}

// Waits (bounded) for the single-instance answer of whoever listens on the channel,
// with the events running (the answering server may be this process's own).
QByteArray answerOn(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    QElapsedTimer timer;
    timer.start();
    while (socket.bytesAvailable() == 0 && timer.elapsed() < PROCESS_WAIT_MS
           && socket.state() != QLocalSocket::UnconnectedState) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return socket.readAll();
}

}  // namespace

TEST(StartupTypesTest, TheQueuedSignalNamesResolveAndCarryTheirValues)
{
    registerClientMetaTypes();
    for (const char* name : {"ServerErrorCode", "RecordsRequest", "MainWindowMode"}) {
        EXPECT_NE(QMetaType::UnknownType, QMetaType::type(name)) << name;
    }
    EXPECT_EQ(qMetaTypeId<WindowMode>(), QMetaType::type("MainWindowMode"));

    Carrier carrier;
    QObject::connect(&carrier, &Carrier::carried, &carrier, &Carrier::take, Qt::QueuedConnection);
    RecordsRequest request;
    request.day = QDateTime(QDate(2031, 5, 6), QTime(0, 0), Qt::UTC);
    emit carrier.carried(LOGIN_ERROR_PASSWORD, request, WINDOW_MODE_MINI);
    EXPECT_TRUE(carrier.codes.isEmpty()) << "queued, not direct";
    QCoreApplication::sendPostedEvents(&carrier, QEvent::MetaCall);
    ASSERT_EQ(1, carrier.codes.size());
    EXPECT_EQ(LOGIN_ERROR_PASSWORD, carrier.codes.first());
    EXPECT_EQ(request.day, carrier.days.first());
    EXPECT_EQ(WINDOW_MODE_MINI, carrier.modes.first());
}

TEST(StartupDeathTest, AnExceptionOutOfAHandlerIsLoggedFatalAndEndsTheProcess)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_DEATH(
        {
            // The log copied to the console, where the parent reads it.
            SetLogger(std::make_unique<Logger>("/dev/null", LOG_ALL_LEVELS, true));
            Thrower thrower;
            QEvent event(QEvent::User);
            QCoreApplication::sendEvent(&thrower, &event);
        },
        "\\[FATAL\\] QuorelApplication: Exception .*exception.* thrown: handler fault(.|\n)*Assertion failed");
}

TEST(StartupChannelTest, AChannelThatAnswersNothingIsTakenOverAfterTheAnswerWait)
{
    TestLog log;
    auto* app = static_cast<QuorelApplication*>(QCoreApplication::instance());
    const std::string path = "/nonexistent/quorel-startup-test-" + std::to_string(::getpid());
    const QString name = QuorelApplication::channelName(path);
    // A copy that listens and never answers: the connection waits in its backlog.
    QLocalServer::removeServer(name);
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(name));

    QuorelApplication::Timing timing;
    timing.answerWaitMs = 400;
    timing.disconnectWaitMs = 400;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(app->checkSingleInstance(path, timing));
    EXPECT_GE(elapsed.elapsed(), 400);
    EXPECT_LT(elapsed.elapsed(), 20000);
    EXPECT_FALSE(log.text().contains(QStringLiteral("Client read error."))) << log.text().toStdString();
    // The channel is this process's now, and it answers the next copy.
    EXPECT_EQ(QByteArray(1, '\x01'), answerOn(name));
}

TEST(StartupChannelTest, TheProgramTakesOverAChannelThatClosesWithoutItsByteAndSaysSo)
{
    TestDatabase::reset();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString program = privateProgram(root.path());
    const QString name = QuorelApplication::channelName(program.toStdString());
    QLocalServer::removeServer(name);
    QLocalServer closing;
    ASSERT_TRUE(closing.listen(name));

    ClientCopy copy(root.path(), QStringLiteral("closed"), TestDatabase::settings());
    copy.start(program);
    // Every connection is closed at once, without the byte.
    QElapsedTimer timer;
    timer.start();
    while (!copy.log().contains(QStringLiteral("Client read error.")) && timer.elapsed() < PROCESS_WAIT_MS
           && copy.process().state() != QProcess::NotRunning) {
        if (closing.waitForNewConnection(100)) {
            while (QLocalSocket* peer = closing.nextPendingConnection()) {
                peer->abort();
                delete peer;
            }
        }
    }
    EXPECT_TRUE(copy.log().contains(QStringLiteral("[WARN] QuorelApplication: Client read error.")))
        << copy.log().toStdString();
    // It runs on and answers the next copy itself.
    QByteArray answer;
    timer.restart();
    while (answer.isEmpty() && timer.elapsed() < PROCESS_WAIT_MS && copy.process().state() != QProcess::NotRunning) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(1000) && socket.waitForReadyRead(1000)) {
            answer = socket.readAll();
        } else {
            QThread::msleep(100);
        }
    }
    EXPECT_EQ(QByteArray(1, '\x01'), answer);
    copy.signal(SIGTERM);
    EXPECT_EQ(0, copy.waitForExit());
}

int main(int argc, char** argv)
{
    // The application object as the program makes it, its settings in a folder of the
    // run's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    static QuorelApplication* app = new QuorelApplication(argc, argv);
    (void)app;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TestDatabase);
    const int result = RUN_ALL_TESTS();
    QuorelApplication::deleteClient();
    return result;
}

#include "StartupPathsTest.moc"
