#include "QuorelApplication.h"

#include "Client.h"
#include "ConfigFile.h"
#include "Logging.h"
#include "QuorelVersion.h"
#include "StatusServer.h"
#include "System.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* const LOG_CLASS_APP = "QuorelApplication";

Client* g_client = nullptr;

// Last resort at process exit, when the application object never deleted it.
struct ClientReaper
{
    ~ClientReaper() { QuorelApplication::deleteClient(); }
} g_clientReaper;

// A local socket's path holds at most this many bytes before its terminating zero.
constexpr int MAX_SOCKET_PATH_BYTES = int(sizeof(sockaddr_un::sun_path)) - 1;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A folder for the channel under base: whoever can write in it could answer in this
// user's place, so it is a real folder (no link) of this user's with no access for
// others. It is made so when missing, narrowed when it is ours but open, and
// refused when it is someone else's.
QString privateFolder(const QString& base, QString* error)
{
    const uid_t uid = ::geteuid();
    const QString folder = QStringLiteral("%1/quorel-client-%2").arg(base).arg(uid);
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const int code = errno;
        *error = QStringLiteral("%1 cannot be created: %2").arg(folder, systemError(code));
        return QString();
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        *error = code == ELOOP || code == ENOTDIR ? QStringLiteral("%1 is not a folder").arg(folder)
                                                  : QStringLiteral("%1 cannot be opened: %2").arg(folder, systemError(code));
        return QString();
    }
    struct stat st {};
    QString problem;
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        problem = QStringLiteral("%1 cannot be examined: %2").arg(folder, systemError(code));
    } else if (st.st_uid != uid) {
        problem = QStringLiteral("%1 belongs to another user (uid %2)").arg(folder).arg(st.st_uid);
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int code = errno;
        problem = QStringLiteral("%1 cannot be made owner-only: %2").arg(folder, systemError(code));
    }
    ::close(fd);
    if (!problem.isEmpty()) {
        *error = problem;
        return QString();
    }
    return folder;
}

// Where the channel's folder may be, in this order: the runtime folder (else the
// temporary one), which anyone may have filled first; then the settings folder,
// which is the user's own.
struct ChannelBase
{
    QString folder;
    bool ours; // made when missing
};

std::vector<ChannelBase> channelBases()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    return {{QDir::isAbsolutePath(runtime) ? runtime : QDir::tempPath(), false}, {ConfigFile::directory(), true}};
}

// A channel in Linux's abstract socket namespace: "@" and the name. No folder
// guards it, so only the peer check tells a copy of this user from a squatter.
bool isAbstract(const QString& name)
{
    return name.startsWith(QLatin1Char('@'));
}

socklen_t abstractAddress(const QString& name, sockaddr_un& address)
{
    const QByteArray bytes = name.mid(1).toUtf8();
    address = sockaddr_un {};
    address.sun_family = AF_UNIX;
    const int length = std::min(bytes.size(), MAX_SOCKET_PATH_BYTES);
    std::memcpy(address.sun_path + 1, bytes.constData(), size_t(length));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(length));
}

// Listens on the channel; false with the reason in problem.
bool listenOnChannel(StatusServer& server, const QString& name, QString& problem)
{
    if (!isAbstract(name)) {
        // Nobody of ours answered: a socket file left by a killed copy would stop the listen.
        QLocalServer::removeServer(name);
        if (!server.listen(name)) {
            problem = server.errorString();
            return false;
        }
        return true;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
        const int code = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        problem = code == EADDRINUSE ? QStringLiteral("%1 is held by another process").arg(name)
                                     : QStringLiteral("%1: %2").arg(name, systemError(code));
        return false;
    }
    if (!server.listen(qintptr(fd))) {
        ::close(fd);
        problem = server.errorString();
        return false;
    }
    return true;
}

// Only a copy of this same user may tell this one not to start: the user id of
// the process that listens at the other end, or false when it cannot be told.
bool peerUser(const QLocalSocket& socket, uid_t& uid)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return false;
    }
    uid = credentials.uid;
    return true;
}

}  // namespace

QuorelApplication::QuorelApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      Application(ConfigFile::directory().toStdString(), QUOREL_CLIENT_VERSION, true)
{
    // The client keeps nothing of the logging switches; its threads start here.
    Client* previous = g_client;
    g_client = new Client();
    delete previous;
}

QuorelApplication::~QuorelApplication()
{
    deleteClient();
}

Client* QuorelApplication::client()
{
    return g_client;
}

void QuorelApplication::deleteClient()
{
    Client* client = g_client;
    g_client = nullptr;
    delete client;
}

QString QuorelApplication::channelName(const std::string& programPath, QString* error)
{
    return channelNames(programPath, error).first();
}

QStringList QuorelApplication::channelNames(const std::string& programPath, QString* error)
{
    QString path = QFileInfo(QString::fromStdString(programPath)).canonicalFilePath();
    if (path.isEmpty()) {
        // Started through the search path: argv[0] names no file here.
        path = QFileInfo(QString::fromStdString(System::GetModulePath())).canonicalFilePath();
    }
    // A short name leaves most of a socket path's few bytes to the folder.
    const QByteArray key = path.toUtf8() + '\0' + QByteArray::number(::geteuid());
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    QStringList problems;
    QStringList names;
    for (const ChannelBase& base : channelBases()) {
        if (base.ours) {
            QDir().mkpath(base.folder);
        }
        QString problem;
        const QString folder = privateFolder(base.folder, &problem);
        if (!folder.isEmpty()) {
            const QString candidate = folder + QStringLiteral("/qdc-") + digest;
            if (QFile::encodeName(candidate).size() <= MAX_SOCKET_PATH_BYTES) {
                names << candidate;
                continue;
            }
            problem = QStringLiteral("the socket path %1 is longer than the %2 bytes a local socket allows")
                          .arg(candidate)
                          .arg(MAX_SOCKET_PATH_BYTES);
        }
        // Told only when it changes where the channel is.
        if (names.isEmpty()) {
            problems << problem;
        }
    }
    names << QStringLiteral("@quorel-client-%1-%2").arg(::geteuid()).arg(digest);
    if (error) {
        *error = problems.join(QStringLiteral("; "));
    }
    return names;
}

bool QuorelApplication::connectToChannel(QLocalSocket& socket, const QString& name)
{
    if (!isAbstract(name)) {
        socket.connectToServer(name, QIODevice::ReadWrite);
        return socket.waitForConnected(0);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, address);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0
        || !socket.setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool QuorelApplication::checkSingleInstance(const std::string& programPath)
{
    return checkSingleInstance(programPath, Timing());
}

bool QuorelApplication::checkSingleInstance(const std::string& programPath, const Timing& timing)
{
    QString notes;
    const QStringList names = channelNames(programPath, &notes);
    if (!notes.isEmpty()) {
        Logger::Log(LOG_WARN, LOG_CLASS_APP, "The single-instance channel is %s: %s", names.first().toStdString(),
                    notes.toStdString());
    }
    // A running copy listens at the first of these places where it could: each is asked.
    bool connected = false;
    for (const QString& name : names) {
        QLocalSocket socket;
        uid_t peer = static_cast<uid_t>(-1);
        if (!connectToChannel(socket, name)) {
            continue;
        }
        connected = true;
        if (!peerUser(socket, peer) || peer != ::geteuid()) {
            Logger::Log(LOG_WARN, LOG_CLASS_APP,
                        "The single-instance channel %s is held by a process of another user (uid %d): its answer "
                        "is not trusted, and this copy takes the channel over",
                        name.toStdString(), static_cast<int>(peer));
            socket.abort();
            continue;
        }
        if (socket.waitForReadyRead(timing.answerWaitMs)) {
            char byte = 0;
            const qint64 read = socket.read(&byte, 1);
            if (read != 0) {
                return false;
            }
            Logger::Log(LOG_WARN, LOG_CLASS_APP, "Client read error.");
        } else if (socket.error() == QLocalSocket::PeerClosedError) {
            // Here a channel that ends without its byte is what reading nothing is
            // elsewhere: the copy behind it is gone, this one takes over.
            Logger::Log(LOG_WARN, LOG_CLASS_APP, "Client read error.");
        }
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) {
            socket.waitForDisconnected(timing.disconnectWaitMs);
        }
    }
    if (!connected) {
        // Another copy may be starting or ending: give it time to take or leave the channel.
        const std::string user = System::GetUserName();
        for (int waited = 0; System::GetProcessCount(user) != 0 && waited < timing.startupWaitMs;
             waited += timing.startupStepMs) {
            QThread::msleep(static_cast<unsigned long>(timing.startupStepMs));
        }
    }

    // The first place that takes the listen; a place that refuses it (a folder on a
    // share without local sockets) passes the channel on to the next one.
    m_statusServer = new StatusServer(this);
    QStringList refused;
    for (const QString& name : names) {
        QString problem;
        if (listenOnChannel(*m_statusServer, name, problem)) {
            if (!refused.isEmpty()) {
                Logger::Log(LOG_WARN, LOG_CLASS_APP, "The single-instance channel is %s: %s", name.toStdString(),
                            refused.join(QStringLiteral("; ")).toStdString());
            }
            return true;
        }
        refused << QStringLiteral("%1 cannot listen: %2").arg(name, problem);
    }
    Logger::Log(LOG_ERROR, LOG_CLASS_APP,
                "The single-instance channel cannot listen: %s. This copy runs without it: a second start "
                "of the client does not find it",
                refused.join(QStringLiteral("; ")).toStdString());
    return true;
}

bool QuorelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Logger::Log(LOG_FATAL, LOG_CLASS_APP, "Exception %s thrown: %s", GetClassName(typeid(const std::exception*).name()),
                    e.what());
        LOG_ASSERT(0);
    }
    return false;
}
