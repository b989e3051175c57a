/*
 * Holds a copy of the client's recorder list as a read-only table, one row for each recorder. The
 * list is fetched once at construction; after that the client's signals keep it current, with
 * updateDevice replacing or appending a record and removeDevice dropping one. Rows are found by
 * endpoint, and the view's own edits are refused, so changes come only from the client.
 */
#include "DeviceConnectionsModel.h"

#include "Client.h"
#include "Logging.h"
#include "QuorelApplication.h"

DeviceConnectionsModel::DeviceConnectionsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    Client* client = QuorelApplication::client();
    if (!client) {
        // Without a client the table stays empty and nothing is connected.
        return;
    }
    client->GetServers(m_servers);
    // A new server needs no serverAdded: the client reports it with serverUpdated too.
    connect(client, &RsClient::serverRemoved, this, &DeviceConnectionsModel::removeDevice, Qt::QueuedConnection);
    // Queued delivery runs the slots in this object's own thread, from its event loop, wherever
    // the client emits. An update for a recorder already in the fetched list just overwrites its
    // row.
    connect(client, &RsClient::serverUpdated, this, &DeviceConnectionsModel::updateDevice, Qt::QueuedConnection);
}

int DeviceConnectionsModel::rowCount(const QModelIndex&) const
{
    return m_servers.size();
}

int DeviceConnectionsModel::columnCount(const QModelIndex&) const
{
    return COLUMN_COUNT;
}

// The order matters: a lost connection hides everything else, and the login error is read only for
// a recorder that is connected but not logged in.
QString DeviceConnectionsModel::statusText(const ServerInfo& server)
{
    if (!server.IsConnected()) {
        return tr("offline");
    }
    if (server.IsLoggedIn()) {
        return tr("online");
    }
    switch (server.GetLoginError()) {
    case LOGIN_ERROR_MAX_USERS: return tr("too many users");
    case LOGIN_ERROR_PASSWORD: return tr("invalid login|password");
    case LOGIN_ERROR_FAILED: return tr("login failed due unknown reason");
    default: return tr("unknown");
    }
}

QVariant DeviceConnectionsModel::displayValue(const ServerInfo& server, int column) const
{
    const ServerConnectionInfoEx& c = server.connection;
    switch (column) {
    case COLUMN_NAME:
        return c.name.empty() ? tr("N/A") : QString::fromStdString(c.name);
    case COLUMN_ADDRESS:
        if (!c.address.empty() && !c.p2pId.empty()) {
            return QString::fromStdString(c.address + " / " + c.p2pId);
        }
        return QString::fromStdString(c.address.empty() ? c.p2pId : c.address);
    case COLUMN_PORT:
        // Given as a number and not as text, so that a sort compares values: 90 comes before 8080,
        // where text would put "8080" first.
        return c.port;
    case COLUMN_STATUS:
        return statusText(server);
    case COLUMN_FIRMWARE:
        return server.deviceText.empty() ? tr("N/A") : QString::fromStdString(server.deviceText);
    default:
        LOG_ASSERT(0);
        return QVariant();
    }
}

QVariant DeviceConnectionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_servers.size()) {
        return QVariant();
    }
    switch (role) {
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return QString();
    case Qt::DisplayRole:
        return displayValue(m_servers.at(index.row()), index.column());
    case SERVER_ROLE:
        // The whole record, the same for every column, so callers may ask any cell of a row.
        return QVariant::fromValue(m_servers.at(index.row()));
    default:
        return QVariant();
    }
}

QVariant DeviceConnectionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case COLUMN_NAME: return tr("Device name");
    case COLUMN_ADDRESS: return tr("IP/P2P");
    case COLUMN_PORT: return tr("Port");
    case COLUMN_STATUS: return tr("Status");
    case COLUMN_FIRMWARE: return tr("FW Version");
    default:
        LOG_ASSERT(0);
        return QVariant();
    }
}

Qt::ItemFlags DeviceConnectionsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? QAbstractTableModel::flags(index) : Qt::NoItemFlags;
}

bool DeviceConnectionsModel::setData(const QModelIndex&, const QVariant&, int)
{
    return false;
}

// Returns -1 for an unknown endpoint, which updateDevice takes as a new recorder and removeDevice
// as nothing to do.
int DeviceConnectionsModel::rowOf(const std::string& endpoint) const
{
    for (int row = 0; row < m_servers.size(); ++row) {
        if (m_servers.at(row).GetEndpoint() == endpoint) {
            return row;
        }
    }
    return -1;
}

void DeviceConnectionsModel::updateDevice(ServerInfo devInfo)
{
    const int row = rowOf(devInfo.GetEndpoint());
    if (row < 0) {
        const int last = m_servers.size();
        // The new row gets the old size as its number: with three recorders it is row 3. Views
        // must be told before the list grows, and again once it has.
        beginInsertRows(QModelIndex(), last, last);
        m_servers.append(devInfo);
        endInsertRows();
        return;
    }
    // Replaced in place, so the row keeps its number and a selection on it survives the update.
    m_servers[row] = devInfo;
    // Announced, so that an open table shows the new state at once.
    emit dataChanged(index(row, 0), index(row, COLUMN_COUNT - 1));
}

void DeviceConnectionsModel::removeDevice(std::string devEndpoint, bool)
{
    const int row = rowOf(devEndpoint);
    if (row < 0) {
        return;
    }
    // The list may change only between these two calls, or attached views and the sort proxy would
    // hold wrong row numbers.
    beginRemoveRows(QModelIndex(), row, row);
    m_servers.removeAt(row);
    endRemoveRows();
}
