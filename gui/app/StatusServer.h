#pragma once

#include <QLocalServer>

// The running copy's side of the single-instance channel: every copy that connects
// is told at once, by one byte 0x01, that this one is alive.
class StatusServer : public QLocalServer
{
    Q_OBJECT

public:
    using QLocalServer::QLocalServer;

protected:
    void incomingConnection(quintptr socketDescriptor) override;
};
