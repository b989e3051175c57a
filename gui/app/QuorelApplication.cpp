#include "QuorelApplication.h"

#include "Client.h"
#include "ConfigFile.h"
#include "Logging.h"
#include "QuorelVersion.h"
#include "StatusServer.h"
#include "System.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <exception>
#include <typeinfo>

#include <unistd.h>

namespace {

const char* const LOG_CLASS_APP = "QuorelApplication";

Client* g_client = nullptr;

// Last resort at process exit, when the application object never deleted it.
struct ClientReaper
{
    ~ClientReaper() { QuorelApplication::deleteClient(); }
} g_clientReaper;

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

QString QuorelApplication::channelName(const std::string& programPath)
{
    QString path = QFileInfo(QString::fromStdString(programPath)).canonicalFilePath();
    if (path.isEmpty()) {
        // Started through the search path: argv[0] names no file here.
        path = QFileInfo(QString::fromStdString(System::GetModulePath())).canonicalFilePath();
    }
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("QuorelDirurodo.Client-%1-%2").arg(QString::fromLatin1(digest)).arg(::getuid());
}

bool QuorelApplication::checkSingleInstance(const std::string& programPath)
{
    return checkSingleInstance(programPath, Timing());
}

bool QuorelApplication::checkSingleInstance(const std::string& programPath, const Timing& timing)
{
    const QString name = channelName(programPath);
    {
        QLocalSocket socket;
        socket.connectToServer(name, QIODevice::ReadWrite);
        if (socket.waitForConnected(0)) {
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
        } else {
            // Another copy may be starting or ending: give it time to take or leave the channel.
            const std::string user = System::GetUserName();
            for (int waited = 0; System::GetProcessCount(user) != 0 && waited < timing.startupWaitMs;
                 waited += timing.startupStepMs) {
                QThread::msleep(static_cast<unsigned long>(timing.startupStepMs));
            }
        }
    }

    m_statusServer = new StatusServer(this);
    // Nobody answered: a socket file left by a killed copy would stop the listen.
    QLocalServer::removeServer(name);
    if (!m_statusServer->listen(name)) {
        Logger::Log(LOG_WARN, LOG_CLASS_APP, "The single-instance channel cannot listen: %s",
                    m_statusServer->errorString().toStdString());
    }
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
