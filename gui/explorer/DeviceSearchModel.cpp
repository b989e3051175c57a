/*
 * Keeps the recorders that a search reports as table rows, with a login, password and connection
 * type the operator may change. The client's serverFound signal leads to addDevice(), which
 * filters reports, drops repeats and fills in an account; data() and flags() present the rows,
 * setData() takes ticks and edits, and checkedDevices() returns the ticked records. Rows are
 * compared with each other and with the client's servers by foundEndpoint(). Whether the client
 * holds a row's device is not stored but asked anew each time.
 */
#include "DeviceSearchModel.h"

#include "Client.h"
#include "ConfigFile.h"
#include "Logging.h"
#include "QuorelApplication.h"
#include "SecretCipher.h"
#include "Types.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const char* const LOG_CLASS_SEARCH = "DeviceSearchModel";
const char* const DEFAULT_LOGIN = "admin";

QString utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// A found device is known by its address and port, whichever connection type the
// operator picks for it.
std::string foundEndpoint(const ServerConnectionInfoEx& info)
{
    // The method is fixed to IP on purpose of a stable key: if the row's own method were used,
    // switching a row to P2P could change its key, and the next report of the same device would
    // add a second row.
    return MakeEndpoint(CONNECTION_METHOD_IP, info.port, info.address, info.p2pId);
}

}  // namespace

const char* const DeviceSearchModel::FACTORY_LOGIN_KEY = "recorder/factory_login";
const char* const DeviceSearchModel::FACTORY_PASSWORD_KEY = "recorder/factory_password";

DeviceSearchModel::DeviceSearchModel(const ServerInfoList& configured, QObject* parent)
    : QAbstractTableModel(parent)
    , m_configured(configured)
    , m_factoryLogin(DEFAULT_LOGIN)
{
    // Runs after m_factoryLogin has its default, which stays when the settings give no login.
    loadFactoryAccount();
    if (Client* client = QuorelApplication::client()) {
        // Queued, so addDevice() runs in this object's thread whichever thread the client emits
        // from.
        connect(client, &RsClient::serverFound, this, &DeviceSearchModel::addDevice, Qt::QueuedConnection);
    }
}

// Login and password are taken independently: a login from the file stays in use even if the
// password is missing or cannot be decrypted.
void DeviceSearchModel::loadFactoryAccount()
{
    const QString path = ConfigFile::path();
    if (!QFileInfo(path).isFile()) {
        return;
    }
    QSettings file(path, QSettings::IniFormat);
    const QString login = file.value(QLatin1String(FACTORY_LOGIN_KEY)).toString();
    if (!login.isEmpty()) {
        m_factoryLogin = login.toStdString();
    }
    const QString stored = file.value(QLatin1String(FACTORY_PASSWORD_KEY)).toString();
    if (stored.isEmpty()) {
        return;
    }
    // Only the stored form is accepted: a password in clear in the file is not used.
    bool ok = false;
    QString error;
    const QString password = SecretCipher::isEncrypted(stored) ? SecretCipher::decrypt(stored, &ok, &error) : QString();
    // ok is still false if the value was not in the stored form, as decrypt() is not called then;
    // both failures end here and leave the password empty.
    if (!ok) {
        Logger::Log(LOG_WARN, LOG_CLASS_SEARCH, "The factory password setting is not usable: %s",
                    SecretCipher::isEncrypted(stored) ? error.toStdString() : std::string("not in the stored form"));
        return;
    }
    m_factoryPassword = password.toStdString();
}

int DeviceSearchModel::rowCount(const QModelIndex&) const
{
    return m_rows.size();
}

int DeviceSearchModel::columnCount(const QModelIndex&) const
{
    return COLUMN_COUNT;
}

QVariant DeviceSearchModel::displayValue(const Row& row, int column, int role) const
{
    const ServerConnectionInfoEx& info = row.info;
    switch (column) {
    // The column has no text; its tick travels through Qt::CheckStateRole.
    case COLUMN_SELECT: return QString();
    case COLUMN_DEVICE: return info.name.empty() ? tr("N/A") : utf8(info.name);
    case COLUMN_IP: return utf8(info.address);
    // Returned as a number, so the proxy sorts by value: 9000 comes before 10000, which as text
    // would be the other way round.
    case COLUMN_PORT: return info.port;
    case COLUMN_MAC: return utf8(info.mac);
    case COLUMN_LOGIN: return utf8(info.login);
    case COLUMN_PASSWORD:
        // Only the edit role yields the real password, for the editor to start from. The display
        // shows a fixed five asterisks, which do not give away the length.
        if (role == Qt::EditRole) {
            return utf8(info.password);
        }
        return info.password.empty() ? QString() : tr("*****");
    case COLUMN_TYPE: return info.connectionMethod == CONNECTION_METHOD_P2PID ? tr("P2P") : tr("IP");
    case COLUMN_P2P_ID: return utf8(info.p2pId);
    default:
        LOG_ASSERT(0);
        return QVariant();
    }
}

QVariant DeviceSearchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return QVariant();
    }
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return displayValue(row, index.column(), role);
    case Qt::CheckStateRole:
        if (index.column() == COLUMN_SELECT) {
            return row.checked ? Qt::Checked : Qt::Unchecked;
        }
        // An invalid value keeps views from drawing a check box in the other columns.
        return QVariant();
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        return QString();
    case CONNECTION_ROLE:
        return QVariant::fromValue(row.info);
    default:
        return QVariant();
    }
}

bool DeviceSearchModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return false;
    }
    // A row of a device the client already holds is neither ticked nor edited.
    if (isHeldByClient(m_rows.at(index.row()).info)) {
        return false;
    }
    Row& row = m_rows[index.row()];
    if (role == Qt::CheckStateRole) {
        // Only Qt::Checked ticks the row; a partial state counts as unticked. The tick is stored
        // before the signals go out, because listeners of deviceChecked() read checkedDevices() at
        // once.
        row.checked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit deviceChecked();
        return true;
    }
    if (role != Qt::EditRole) {
        return false;
    }
    const std::string text = value.toString().toStdString();
    switch (index.column()) {
    case COLUMN_LOGIN: row.info.SetLogin(text); break;
    case COLUMN_PASSWORD: row.info.SetPassword(text); break;
    case COLUMN_TYPE:
        // Without a P2P id there is nothing to switch to. flags() applies the same condition, so
        // change both together.
        if (row.info.p2pId.empty()) {
            return false;
        }
        // Compared with the untranslated word: any value other than "P2P" selects IP.
        row.info.SetConnectionMethod(value.toString() == QLatin1String("P2P") ? CONNECTION_METHOD_P2PID
                                                                             : CONNECTION_METHOD_IP);
        break;
    default:
        LOG_ASSERT(0);
        return false;
    }
    // Without a list of roles, views take every role of the cell as changed.
    emit dataChanged(index, index);
    return true;
}

QVariant DeviceSearchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case COLUMN_SELECT: return tr("Select");
    case COLUMN_DEVICE: return tr("Device");
    case COLUMN_IP: return tr("IP");
    case COLUMN_PORT: return tr("Port");
    case COLUMN_MAC: return tr("MAC");
    case COLUMN_LOGIN: return tr("Login");
    case COLUMN_PASSWORD: return tr("Password");
    case COLUMN_TYPE: return tr("IP/P2P");
    case COLUMN_P2P_ID: return tr("P2P ID");
    default:
        LOG_ASSERT(0);
        return QVariant();
    }
}

// Asked on every flags() call, which views make often, so it should stay cheap. Without a client
// no row counts as held.
bool DeviceSearchModel::isHeldByClient(const ServerConnectionInfoEx& info) const
{
    Client* client = QuorelApplication::client();
    return client && client->GetServerProxy(foundEndpoint(info), "DeviceSearchModel::flags");
}

Qt::ItemFlags DeviceSearchModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return Qt::NoItemFlags;
    }
    const Row& row = m_rows.at(index.row());
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (isHeldByClient(row.info)) {
        // Without the enabled flag a view offers neither tick nor editor. setData() checks again,
        // since flags do not bind code that calls it directly.
        return flags & ~Qt::ItemIsEnabled;
    }
    switch (index.column()) {
    case COLUMN_SELECT: return flags | Qt::ItemIsUserCheckable;
    case COLUMN_LOGIN:
    case COLUMN_PASSWORD: return flags | Qt::ItemIsEditable;
    case COLUMN_TYPE: return row.info.p2pId.empty() ? flags : flags | Qt::ItemIsEditable;
    default: return flags;
    }
}

// Returns copies with the login, password and type as last edited; changing them does not touch
// the rows.
QList<ServerConnectionInfoEx> DeviceSearchModel::checkedDevices() const
{
    QList<ServerConnectionInfoEx> checked;
    for (const Row& row : m_rows) {
        if (row.checked) {
            checked.append(row.info);
        }
    }
    return checked;
}

void DeviceSearchModel::clear()
{
    // The reset makes views and the proxy drop their indexes and selection; ticks and edits go
    // with the rows.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void DeviceSearchModel::addDevice(ServerConnectionInfoEx devInfo)
{
    // Devices with another MAC prefix are skipped without a log entry, unlike the malformed
    // replies below.
    if (!HasKnownMacPrefix(devInfo.mac)) {
        return;
    }
    // A reply must name a reachable recorder before anything is made of it.
    if (!IsIpAddressText(devInfo.address) || devInfo.port <= 0 || devInfo.port > 65535) {
        // Ports 1 to 65535 pass; 0 and 65536 end here.
        Logger::Log(LOG_WARN, LOG_CLASS_SEARCH, "search reply without a usable address or port dropped (mac %s)",
                    devInfo.mac);
        return;
    }
    const std::string endpoint = foundEndpoint(devInfo);
    // The first report of an endpoint wins, so a repeated one does not overwrite what the operator
    // has ticked or typed.
    for (const Row& row : m_rows) {
        if (foundEndpoint(row.info) == endpoint) {
            return;
        }
    }
    Row row;
    row.info = devInfo;
    // The factory account is only the starting value: the first configured server that equals the
    // device replaces both login and password.
    row.info.SetLogin(m_factoryLogin);
    row.info.SetPassword(m_factoryPassword);
    for (const ServerInfo& server : m_configured) {
        if (server.connection == devInfo) {
            row.info.SetLogin(server.connection.login);
            row.info.SetPassword(server.connection.password);
            break;
        }
    }
    // The new row's index equals the old count: with 3 rows it is 3. beginInsertRows() has to come
    // before the append, so that the proxy and the view can adjust their mappings.
    const int last = m_rows.size();
    beginInsertRows(QModelIndex(), last, last);
    m_rows.append(row);
    endInsertRows();
}
