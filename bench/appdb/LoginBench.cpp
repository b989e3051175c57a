// Login of a user with 64 recorders of 16 channels each and 20 saved views: the
// password check, then the load of the whole session (rights, settings,
// recorders with channels, layouts, tab views and bookmarks). Runs against the
// project's PostgreSQL in a database of its own, created and dropped here with
// the tests' role.

#include "CameraLayout.h"
#include "DatabaseManager.h"
#include "PasswordHash.h"
#include "SecretCipher.h"
#include "UserSession.h"
#include "ViewInfo.h"
#include "ServerInfo.h"
#include "TestDbRole.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <boost/uuid/random_generator.hpp>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

// The fixture stores this account and the benchmark logs in with it, so both must use the same two
// values.
const QString kUser = QStringLiteral("operator");
const QString kPassword = QStringLiteral("bench-password");

// The process id in the name lets two runs at once work in separate databases. main drops and
// creates the database by this name, so the name must not change within a run.
DatabaseSettings settings()
{
    return TestDbRole::settings(QStringLiteral("quorel_bench_%1").arg(::getpid()));
}

// Builds the message half of a channel. The caller passes the same id it puts in ChannelInfo::id,
// so the two agree.
rpc::quorel::Channel channelMessage(const boost::uuids::uuid& id, int index)
{
    rpc::quorel::Channel c;
    // The id goes in as the uuid's 16 raw bytes, not as its 36-character text.
    c.set_id(std::string(reinterpret_cast<const char*>(id.data), 16));
    c.set_device_id(std::string(16, '\x01'));
    c.set_name("Camera " + std::to_string(index));
    c.set_description("");
    c.set_index(static_cast<unsigned>(index));
    c.set_permission(3);
    c.set_active(true);
    c.set_motion(false);
    c.set_record(static_cast<rpc::quorel::RecordType>(rpc::quorel::RecordType_MIN));
    c.set_live_picture_uri("");
    c.set_live_stream(true);
    c.set_playback_stream(true);
    return c;
}

// Fills the empty database over the default connection, which must already be open. It stops at
// the first failed write and leaves the rest undone; main drops the database either way.
bool populate()
{
    QFile schema(QStringLiteral(QUOREL_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSqlQuery q;
    if (!q.exec(QString::fromUtf8(schema.readAll()))) {
        return false;
    }
    int adminId = -1;
    if (!DatabaseManager::insertUser(UserRecord(QStringLiteral("admin"), PasswordHash::make(QStringLiteral("a")), QString(), 0), adminId)
        || !DatabaseManager::insertUserRights(adminId)) {
        return false;
    }
    if (!DatabaseManager::addUser(UserRecord(kUser, PasswordHash::make(kPassword), QString(), 0), 0)) {
        return false;
    }
    int userId = -1;
    DatabaseManager::userIdByName(kUser, userId);
    boost::uuids::random_generator uuids;
    QList<ChannelInfo> channels;
    for (int d = 0; d < 64; ++d) {
        const std::string address = "10.0." + std::to_string(d / 250) + "." + std::to_string(d % 250 + 1);
        if (!DatabaseManager::addDeviceForAllUsers(
                ServerConnectionInfoEx(address, 8000, "", "", "NVR " + std::to_string(d), "viewer", "secret", 0, 0))) {
            return false;
        }
        for (int c = 0; c < 16; ++c) {
            ChannelInfo channel;
            // Repeats the address and port the recorder was added with above; change them
            // together.
            channel.endpoint = "tcp://" + address + ":8000";
            channel.id = uuids();
            channel.chan = channelMessage(channel.id, c);
            if (!DatabaseManager::addChannelForAllUsers(channel)) {
                return false;
            }
            // Kept in recorder order: channel c of recorder d is at d * 16 + c, which the views
            // below rely on.
            channels.append(channel);
        }
    }
    const QList<CameraLayout> layouts = CameraLayout::predefinedLayouts();
    for (int v = 0; v < 20; ++v) {
        ViewInfo view;
        view.uuid = QUuid::createUuid();
        view.name = QStringLiteral("View %1").arg(v);
        view.layout = layouts[v % layouts.size()].toViewLayoutInfo();
        view.tabIndex = v;
        for (int p = 0; p < 16; ++p) {
            ViewCameraInfo camera;
            camera.position = p;
            // View v shows the 16 channels of recorder v: view 19 takes 304 to 319 of the 1024, so
            // the remainder does not wrap at these counts. Each view gets 16 cameras whatever its
            // layout.
            camera.channel = channels[(v * 16 + p) % channels.size()];
            view.cameras.append(camera);
        }
        // True for views 3, 7, 11, 15 and 19, so five of the twenty are stored with the flag set.
        if (!DatabaseManager::insertView(userId, v % 4 == 3, view)) {
            return false;
        }
    }
    return true;
}

void BM_LoginWholeSession(benchmark::State& state)
{
    for (auto _ : state) {
        // A new session for each pass, so nothing loaded earlier is reused from it; building and
        // destroying it is part of the time.
        UserSession session(0);
        if (!session.login(kUser, false, kPassword)) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("login failed");
            break;
        }
        session.update(true);
        benchmark::DoNotOptimize(session.userDevices().size());
        // Keeps a partial load from passing as a fast one. The count is tested first, so first()
        // is never called on an empty list.
        if (session.userDevices().size() != 64 || session.userDevices().first().channels.size() != 16) {
            state.SkipWithError("the session is incomplete");
            break;
        }
    }
}
// One login per repetition, twenty repetitions, and only their statistics are printed.
BENCHMARK(BM_LoginWholeSession)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir keys;
    SecretCipher::setKeyFile(keys.path() + QStringLiteral("/device.key"));
    const DatabaseSettings s = settings();
    // Clears a database left under the same name by an earlier process with this id, since CREATE
    // DATABASE fails if the name exists.
    if (!TestDbRole::dropDatabaseReporting(s.name)
        || !TestDbRole::execReporting(QStringLiteral("CREATE DATABASE \"%1\"").arg(s.name))) {
        return 1;
    }
    int rc = 1;
    if (DatabaseManager::open(s)) {
        UserSession defaults(0);
        if (populate()) {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            rc = 0;
        } else {
            std::fprintf(stderr, "bench_appdb_login: the fixture could not be written\n");
        }
        // PostgreSQL refuses to drop a database that still has connections, so this comes before
        // the drop below.
        DatabaseManager::close();
    }
    TestDbRole::dropDatabaseReporting(s.name);
    return rc;
}
