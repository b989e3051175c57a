#pragma once

#include "ServerInfo.h"

#include <QAbstractTableModel>

#include <string>

// The recorders the client is configured for, one row each: name, address or P2P id,
// port, connection state and firmware. A snapshot of the client's servers at creation,
// then kept current by the client's signals, whoever caused the change. Rows are keyed
// by endpoint; the model never changes anything in the client.
class DeviceConnectionsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { COLUMN_NAME = 0, COLUMN_ADDRESS, COLUMN_PORT, COLUMN_STATUS, COLUMN_FIRMWARE, COLUMN_COUNT };
    // The row's whole ServerInfo.
    static const int SERVER_ROLE = Qt::UserRole;

    explicit DeviceConnectionsModel(QObject* parent);

    ServerInfoList servers() const { return m_servers; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The text of the status column for a server.
    static QString statusText(const ServerInfo& server);

public slots:
    void updateDevice(ServerInfo devInfo);
    void removeDevice(std::string devEndpoint, bool);

private:
    int rowOf(const std::string& endpoint) const;
    QVariant displayValue(const ServerInfo& server, int column) const;

    ServerInfoList m_servers;
};
