#include "StatusServer.h"

#include "Logging.h"

#include <QLocalSocket>

void StatusServer::incomingConnection(quintptr socketDescriptor)
{
    QLocalServer::incomingConnection(socketDescriptor);
    QLocalSocket* socket = nextPendingConnection();
    LOG_ASSERT(socket);
    // The accepted socket is open for reading and writing already.
    const bool opened = socket->isOpen() && (socket->openMode() & QIODevice::ReadWrite) == QIODevice::ReadWrite;
    LOG_ASSERT(opened);
    const char alive = 0x01;
    const qint64 res = socket->write(&alive, 1);
    LOG_ASSERT(res >= 0);
    // The socket stays a child of the server; the byte leaves with the event loop.
}
