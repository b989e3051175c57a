#pragma once

#include "ServerInfo.h"

#include <QAbstractTableModel>
#include <QList>

// The recorders a search of the local network found: only the maker's devices (by
// their MAC prefix), each endpoint once, with a login and password to offer and a
// tick. The operator ticks rows and corrects login, password and connection type;
// the dialog reads the ticked records back.
class DeviceSearchModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        COLUMN_SELECT = 0,
        COLUMN_DEVICE,
        COLUMN_IP,
        COLUMN_PORT,
        COLUMN_MAC,
        COLUMN_LOGIN,
        COLUMN_PASSWORD,
        COLUMN_TYPE,
        COLUMN_P2P_ID,
        COLUMN_COUNT
    };
    // The row's whole ServerConnectionInfoEx.
    static const int CONNECTION_ROLE = Qt::UserRole;

    // The factory account offered for found devices that are not configured yet: set
    // up in the settings file's group "recorder", the password in its stored
    // (encrypted) form. Without the settings: "admin" and no password.
    static const char* const FACTORY_LOGIN_KEY;
    static const char* const FACTORY_PASSWORD_KEY;

    DeviceSearchModel(const ServerInfoList& configured, QObject* parent);

    // The ticked records, in the order in which they were found.
    QList<ServerConnectionInfoEx> checkedDevices() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void deviceChecked();

public slots:
    void clear();
    void addDevice(ServerConnectionInfoEx devInfo);

private:
    struct Row {
        ServerConnectionInfoEx info;
        bool checked = false;
    };

    QVariant displayValue(const Row& row, int column, int role) const;
    bool isHeldByClient(const ServerConnectionInfoEx& info) const;
    void loadFactoryAccount();

    QList<Row> m_rows;
    ServerInfoList m_configured;
    std::string m_factoryLogin;
    std::string m_factoryPassword;
};
