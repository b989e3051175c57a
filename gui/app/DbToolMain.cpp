// quorel-dbtool: small set-up helper of the local database, used by scripts/db.sh
// (the help text below says what it does).

#include "CameraLayout.h"
#include "ConfigFile.h"
#include "Conversions.h"
#include "DatabaseManager.h"
#include "Logging.h"
#include "PasswordHash.h"
#include "RsClient.h"
#include "SecretCipher.h"
#include "ServerInfo.h"
#include "Types.h"
#include "ViewInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <QUuid>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The defaults in brackets are text only. The values in force are those a new DatabaseSettings
// holds, so a changed default has to be changed here as well.
const char kHelp[] =
    "quorel-dbtool: the set-up helper of the client's local database (scripts/db.sh setup\n"
    "runs it; it touches no database itself).\n"
    "\n"
    "usage: quorel-dbtool COMMAND\n"
    "\n"
    "commands:\n"
    "  hash-password   reads a password (one line) from standard input and prints the form\n"
    "                  in which the client stores an account's password\n"
    "  write-settings  writes where the database is and how to log in to it into the\n"
    "                  settings file (owner-only) and prints the file's path\n"
    "  --help          this text\n"
    "\n"
    "variables read by write-settings (unset or empty: the default):\n"
    "  QUOREL_DB_HOST      host name of the database server (localhost)\n"
    "  QUOREL_DB_PORT      its port, 1 to 65535 (9797)\n"
    "  QUOREL_DB_NAME      database name: lowercase letters, digits, _ (quorel_db)\n"
    "  QUOREL_DB_USER      role name: lowercase letters, digits, _ (quorel_app)\n"
    "  QUOREL_DB_PASSWORD  the role's password (none)\n"
    "\n"
    "The settings file is $XDG_CONFIG_HOME/QuorelDirurodo/QuorelDirurodo.Client.ini\n"
    "(~/.config when XDG_CONFIG_HOME is unset).\n";

// qgetenv gives an empty array for an unset variable and for one set to nothing, so both take the
// fallback, and a variable cannot be used to blank a setting.
QString env(const char* name, const QString& fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : QString::fromLocal8Bit(value);
}

// Prints the raw environment text, not the converted value, so the operator sees what was typed.
// It echoes that value, so it is not for the password variable.
void refuse(const char* name, const char* rule)
{
    std::fprintf(stderr, "quorel-dbtool: %s=\"%s\" is not valid: %s\n", name, qgetenv(name).constData(), rule);
}

// The connection keys from the environment over the defaults; false (with a
// message) when a value is not of its form, so nothing half-right is written.
bool settingsFromEnvironment(DatabaseSettings& db)
{
    // The first character counts towards the length: 1 plus at most 62 more gives the 63 that the
    // message states.
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9._:-]{1,253}$"));
    // Failures are collected instead of returned at once, so one run names every bad variable. By
    // then db already holds the refused values, so the caller must drop it on false.
    bool ok = true;
    db.host = env("QUOREL_DB_HOST", db.host);
    if (!hostName.match(db.host).hasMatch()) {
        refuse("QUOREL_DB_HOST", "a host name or address (letters, digits, . - : _)");
        ok = false;
    }
    // The default port goes through text and back, so it meets the same checks as a given one.
    const QString port = env("QUOREL_DB_PORT", QString::number(db.port));
    bool isNumber = false;
    db.port = port.toInt(&isNumber);
    // toInt accepts surrounding blanks and a leading plus sign, so " 80" and "+80" would convert;
    // the extra tests refuse them. "80a" fails the conversion, and 70000 converts but falls
    // outside the range.
    if (!isNumber || port.trimmed() != port || port.startsWith(QLatin1Char('+')) || db.port < 1 || db.port > 65535) {
        refuse("QUOREL_DB_PORT", "a port number from 1 to 65535");
        ok = false;
    }
    db.name = env("QUOREL_DB_NAME", db.name);
    if (!identifier.match(db.name).hasMatch()) {
        refuse("QUOREL_DB_NAME", "lowercase letters, digits and _, at most 63, not starting with a digit");
        ok = false;
    }
    db.user = env("QUOREL_DB_USER", db.user);
    if (!identifier.match(db.user).hasMatch()) {
        refuse("QUOREL_DB_USER", "lowercase letters, digits and _, at most 63, not starting with a digit");
        ok = false;
    }
    // No form is imposed on the password, and nothing is printed about it.
    db.password = env("QUOREL_DB_PASSWORD", db.password);
    return ok;
}

// The name under which the simulated recorder is stored; it tells it from the operator's own.
const char kSimulatorName[] = "Simulated recorder";
const char kSimulatorAddress[] = "127.0.0.1";
// These two codes stand apart from 1 (failure) and 2 (wrong use), so a calling script can tell an
// admin with no recorders from one who has only others.
const int kSimulatorExitNone = 3;
const int kSimulatorExitOthers = 4;

// Prints its own message on each failure, so callers only return an exit code. It must succeed
// before any other statement runs, as those use the connection opened here.
bool openDatabase(int& adminId)
{
    if (!DatabaseManager::open()) {
        std::fprintf(stderr, "quorel-dbtool: the database cannot be opened (see the settings file %s)\n",
                     ConfigFile::path().toLocal8Bit().constData());
        return false;
    }
    adminId = DatabaseManager::adminUserId();
    if (adminId == -1) {
        std::fprintf(stderr, "quorel-dbtool: the database has no account \"admin\"\n");
        return false;
    }
    return true;
}

// Name and address must both match. The port is left out because it may differ from run to run and
// is what simulatorPort looks up.
bool isSimulator(const DeviceRecord& device)
{
    return device.name == QLatin1String(kSimulatorName) && device.address == QLatin1String(kSimulatorAddress);
}

// The port goes to standard output only with exit code 0; the other outcomes are told by the exit
// code, with standard output left empty by this function. With several matches the first in the
// loaded list wins.
int simulatorPort()
{
    int adminId = -1;
    if (!openDatabase(adminId)) {
        return 1;
    }
    QList<DeviceRecord> devices;
    if (!DatabaseManager::loadUserDevices(adminId, devices)) {
        return 1;
    }
    for (const DeviceRecord& device : devices) {
        if (isSimulator(device)) {
            std::printf("%d\n", device.port);
            return 0;
        }
    }
    return devices.isEmpty() ? kSimulatorExitNone : kSimulatorExitOthers;
}

// Logs in once and gathers the channels the recorder reports; false when it did not
// answer within the bound.
bool recorderChannels(const ServerConnectionInfoEx& info, std::vector<ChannelInfo>& channels)
{
    // A functor connected without a context object runs in the thread that emits the signal. The
    // wait below runs no event loop, so the handlers have to come from other threads, and added
    // and expected are touched only under this mutex.
    std::mutex mutex;
    std::vector<ChannelInfo> added;
    // -1 means the login has not been reported yet, which keeps it apart from a login that reports
    // 0 channels.
    int expected = -1;
    RsClient client;
    const std::string endpoint = info.GetEndpoint();
    QObject::connect(&client, &RsClient::channelAdded, [&](const ChannelInfo& channel) {
        std::lock_guard<std::mutex> lock(mutex);
        if (channel.endpoint == endpoint) {
            added.push_back(channel);
        }
    });
    QObject::connect(&client, &RsClient::channelsAddedLogged, [&](const ChannelFullIdList& logged) {
        std::lock_guard<std::mutex> lock(mutex);
        expected = logged.size();
    });
    client.AddServer(info);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The count and the channels come by separate signals, so both are checked on each
            // pass: with 4 expected and 3 added the wait goes on. With 0 expected it ends at once
            // with an empty list.
            if (expected >= 0 && static_cast<int>(added.size()) >= expected) {
                channels = added;
                break;
            }
        }
        // The lock is released at the end of the block above. Sleeping while holding it would
        // stall the handlers that the loop waits for.
        QThread::msleep(20);
    }
    // Runs after a timeout as well as after success. A timeout and a recorder without channels
    // both return false, which relies on the caller passing an empty vector.
    client.RemoveServer(endpoint, false);
    return !channels.empty();
}

// A live tab of the predefined 2 by 2 layout holding the first four channels.
ViewInfo liveTab(const std::vector<ChannelInfo>& channels)
{
    ViewInfo view;
    view.uuid = QUuid::createUuid();
    view.name = QStringLiteral("Live");
    view.tabIndex = 0;
    // Takes the first predefined layout of resolution 2 without merged cells. If none matches, the
    // layout's name and resolution keep their initial values.
    for (const CameraLayout& layout : CameraLayout::predefinedLayouts("DatabaseManager")) {
        if (layout.resolution() == 2 && layout.mergedCells().isEmpty()) {
            view.layout.name = layout.name();
            view.layout.resolution = 2;
            break;
        }
    }
    // The view gets a layout id of its own rather than sharing one with the predefined layout it
    // follows.
    view.layout.uuid = QUuid::createUuid();
    // Positions count from 0 in the order the channels arrived: two channels fill 0 and 1, and a
    // fifth channel is left out of the tab.
    for (size_t i = 0; i < channels.size() && i < 4; ++i) {
        ViewCameraInfo camera;
        camera.position = static_cast<int>(i);
        camera.channel = channels[i];
        view.cameras.append(camera);
    }
    return view;
}

// Works in two ways. If the admin already has a recorder at this endpoint, only the password is
// rewritten and the recorder is not contacted; otherwise it logs in to fetch the channels, then
// stores the recorder and a live tab.
int storeSimulator()
{
    bool portOk = false;
    const int port = qEnvironmentVariable("QUOREL_SIM_PORT").toInt(&portOk);
    const QString login = qEnvironmentVariable("QUOREL_SIM_LOGIN");
    const QString password = qEnvironmentVariable("QUOREL_SIM_PASSWORD");
    if (!portOk || port < 1 || port > 65535 || login.isEmpty() || password.isEmpty()) {
        std::fprintf(stderr, "quorel-dbtool: store-simulator needs QUOREL_SIM_PORT, QUOREL_SIM_LOGIN and "
                             "QUOREL_SIM_PASSWORD\n");
        return 2;
    }
    int adminId = -1;
    if (!openDatabase(adminId)) {
        return 1;
    }
    DeviceRecord device;
    device.name = QString::fromLatin1(kSimulatorName);
    device.address = QString::fromLatin1(kSimulatorAddress);
    device.port = port;
    device.login = login;
    device.pass = password;

    // device.cmet is still 0, so the endpoint has the tcp form with the fixed address. A changed
    // port therefore gives another endpoint and leads to the insert path.
    if (DatabaseManager::deviceId(adminId, device.endpoint()) != -1) {
        QString error;
        const QString stored = SecretCipher::encrypt(password, &error);
        QSqlQuery q;
        // The update is not limited to the admin: it reaches every user's row with this endpoint
        // and the simulator's name. PostgreSQL folds unquoted names to lowercase, so "Devices" and
        // "Endpoint" need their quotes.
        q.prepare(QStringLiteral("UPDATE public.\"Devices\" SET pass = :pass WHERE \"Endpoint\" = :endpoint "
                                 "AND name = :name"));
        q.bindValue(QStringLiteral(":pass"), stored);
        q.bindValue(QStringLiteral(":endpoint"), device.endpoint());
        q.bindValue(QStringLiteral(":name"), device.name);
        // An empty result means the encryption failed. It is tested before exec, so an empty
        // password does not overwrite the stored one.
        if (stored.isEmpty() || !q.exec()) {
            std::fprintf(stderr, "quorel-dbtool: the simulator's password was not stored: %s\n",
                         error.toLocal8Bit().constData());
            return 1;
        }
        std::printf("updated %s\n", device.endpoint().toLocal8Bit().constData());
        return 0;
    }

    // The login comes before any insert, so a recorder that does not answer leaves no row behind.
    const ServerConnectionInfoEx info(kSimulatorAddress, static_cast<uint16_t>(port), "", "", kSimulatorName,
                                      login.toStdString(), password.toStdString(), 0, 0);
    std::vector<ChannelInfo> channels;
    if (!recorderChannels(info, channels)) {
        std::fprintf(stderr, "quorel-dbtool: the simulator on port %d did not log in\n", port);
        return 1;
    }
    for (const ChannelInfo& channel : channels) {
        ChannelRecord record;
        record.uuid = QString::fromStdString(boost::lexical_cast<std::string>(channel.id));
        record.name = QString::fromStdString(channel.chan.name());
        record.rightLive = record.rightPlayback = record.rightExport = record.rightAudio = record.rightPtz = true;
        // Keyed by uuid, so a channel reported twice is kept once, with the later record.
        device.channels.insert(record.uuid, record);
    }
    // The recorder goes first, and the tab is not tried when that insert fails. The false marks
    // the view as a tab, not a bookmark.
    int deviceId = -1;
    if (!DatabaseManager::insertDeviceRecord(adminId, device, deviceId)
        || !DatabaseManager::insertView(adminId, false, liveTab(channels))) {
        std::fprintf(stderr, "quorel-dbtool: the simulator was not stored\n");
        return 1;
    }
    std::printf("stored %s with %d channels\n", device.endpoint().toLocal8Bit().constData(),
                static_cast<int>(channels.size()));
    return 0;
}

} // namespace

// Each command returns its own exit code: 0 for success, 1 for a failure, 2 for wrong use or bad
// variables; simulator-port adds 3 and 4. Results go to standard output and errors to standard
// error, so a script can capture the result alone.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The set-up prints its own messages; the settings file's backup lines are not for it.
    SetLogger(std::make_unique<Logger>("/dev/null", 0, false));
    // The settings path in the help text carries these two names, so they are set before any
    // command runs.
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    const QStringList args = QCoreApplication::arguments();
    const QString command = args.size() > 1 ? args.at(1) : QString();

    if (command == QLatin1String("hash-password")) {
        std::string line;
        // Reading standard input keeps the password out of the process list. getline drops the
        // newline but keeps blanks, and closed input leaves the line empty, which is refused
        // below.
        std::getline(std::cin, line);
        const QString password = QString::fromStdString(line);
        if (password.isEmpty()) {
            std::fprintf(stderr, "quorel-dbtool: an empty password is not accepted\n");
            return 1;
        }
        const QString stored = PasswordHash::make(password);
        if (stored.isEmpty()) {
            std::fprintf(stderr, "quorel-dbtool: the password could not be hashed\n");
            return 1;
        }
        std::printf("%s\n", stored.toLatin1().constData());
        return 0;
    }
    if (command == QLatin1String("write-settings")) {
        DatabaseSettings db;
        // Every value is checked before the file is written, so a single bad variable leaves the
        // existing settings as they were.
        if (!settingsFromEnvironment(db)) {
            std::fprintf(stderr, "quorel-dbtool: nothing written (quorel-dbtool --help lists the variables)\n");
            return 2;
        }
        if (!ConfigFile::saveDatabaseSettings(db)) {
            std::fprintf(stderr, "quorel-dbtool: the settings file %s was not written: %s\n",
                         ConfigFile::path().toLocal8Bit().constData(), ConfigFile::lastError().toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s\n", ConfigFile::path().toLocal8Bit().constData());
        return 0;
    }
    if (command == QLatin1String("simulator-port")) {
        return simulatorPort();
    }
    if (command == QLatin1String("store-simulator")) {
        return storeSimulator();
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // A missing command skips this message but still gets the usage line and exit code 2.
    if (!command.isEmpty()) {
        std::fprintf(stderr, "quorel-dbtool: unknown command \"%s\"\n", command.toLocal8Bit().constData());
    }
    std::fprintf(stderr, "usage: quorel-dbtool hash-password|write-settings|simulator-port|store-simulator|--help\n");
    return 2;
}
