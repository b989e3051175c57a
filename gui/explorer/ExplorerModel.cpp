/*
 * Keeps servers, channels and bookmarks as QStandardItem rows, with the kind in ROLE_KIND and the
 * record in ROLE_DATA; lookups search those roles rather than a side index. Client reports arrive
 * as queued signals and run through updateServerItem and updateChannelItem, which find, add,
 * refresh or remove a row. Channels hang under their server's row, so a server must be in the tree
 * and online before they can enter. Ticks go the other way: itemChanged leads to checkChannel,
 * which emits channelChecked. The raw pointers in m_stubItem and m_animatedServers must be dropped
 * when their rows go.
 */
#include "ExplorerModel.h"

#include "Client.h"
#include "DatabaseRecords.h"
#include "ExplorerViewQueries.h"
#include "Logging.h"
#include "MimeHelper.h"
#include "QuorelApplication.h"
#include "RsServerProxy.h"
#include "SkinPaths.h"
#include "UiController.h"
#include "UserSession.h"

#include <boost/uuid/uuid_io.hpp>

#include <QFont>

#include <algorithm>
#include <map>
#include <vector>

using namespace ExplorerItem;

namespace {

// One frame for every server that is logging in, so that they turn together.
int s_animationFrame = 1;

// Replaces the default item flags, which would include ItemIsEditable; createItem adds drag, drop
// and check flags for channels.
const Qt::ItemFlags kItemFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

QString serverText(const ServerInfo& info)
{
    // A search reply may carry no name; the endpoint then names the server.
    const std::string name = info.GetName();
    return QString::fromStdString(name.empty() ? info.GetEndpoint() : name);
}

}  // namespace

// The tests run from worst state to best: an inactive channel is offline whatever its stream says,
// and only an active one is judged by its live stream. Active with no live_stream field gives the
// warning icon, just as active with live_stream false does. Each icon has its own status text, and
// updateChannelItemData relies on that pairing.
void channelStateIcon(const ChannelInfo& channel, QString& icon, QString& status)
{
    if (!channel.chan.active()) {
        icon = QStringLiteral("channel_not_active.png");
        status = QStringLiteral("\n(Offline)");
    } else if (channel.chan.has_live_stream() && channel.chan.live_stream()) {
        icon = QStringLiteral("channel_active.png");
        status = QStringLiteral("\n(Active)");
    } else {
        icon = QStringLiteral("channel_warning.png");
        status = QStringLiteral("\n(No recording)");
    }
}

// The endpoint is escaped once, before it enters the markup, and fills both lines.
QString serverToolTip(const ServerInfo& server)
{
    const QString endpoint = QString::fromStdString(server.GetEndpoint()).toHtmlEscaped();
    return QStringLiteral("<nobr>Endpoint: <b>%1</b>").arg(endpoint) +
           QStringLiteral("<br>IP Endpoint: <b>%1</b>").arg(endpoint);
}

QString channelToolTip(const ChannelInfo& channel, const QString& name, const QString& status)
{
    // The three values go into one arg call, which fills the places in a single pass. With chained
    // calls, a channel named "%2" would have its own text replaced by the id.
    return QStringLiteral("<nobr><b>%1</b></nobr><br><nobr>ID: <b>%2</b></nobr><br><nobr>status: <b><i>%3</i></b></nobr>")
        .arg(name.toHtmlEscaped(), QString::fromStdString(boost::uuids::to_string(channel.id)).toHtmlEscaped(),
             status.toHtmlEscaped());
}

ExplorerModel::ExplorerModel(boost::weak_ptr<UiController> controller, QObject* parent)
    : QStandardItemModel(parent)
    , m_controller(controller.lock())
    , m_iconPath(skinPath + QStringLiteral("icons/explorer/"))
{
    // The timer must exist before fillServers, because updateServerItemState stops it for each
    // server it handles.
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(300);
    connect(m_animationTimer, &QTimer::timeout, this, &ExplorerModel::updateServerItemsAnimationIcons);

    fillServers();
    setSortRole(ROLE_SORT);
    addStubItem();

    // Connected after the first fill, so building the initial rows does not run
    // processChangedItem.
    connect(this, &QStandardItemModel::itemChanged, this, &ExplorerModel::processChangedItem);
    if (Client* client = QuorelApplication::client()) {
        // Queued connections run these slots from the event loop of this object's thread, not
        // inside the client's emit. A report may therefore describe a server or channel that has
        // since changed or gone, which is why the slots look everything up again.
        connect(client, &RsClient::serverRemoved, this, &ExplorerModel::removeServerItem, Qt::QueuedConnection);
        connect(client, &RsClient::serverUpdated, this, &ExplorerModel::updateServerItem, Qt::QueuedConnection);
        connect(client, &RsClient::serverLogged, this, &ExplorerModel::restoreServerItemExpandedState,
                Qt::QueuedConnection);
        connect(client, &RsClient::channelUpdated, this,
                QOverload<ChannelFullId>::of(&ExplorerModel::updateChannelItem), Qt::QueuedConnection);
        connect(client, &RsClient::channelRemoved, this,
                QOverload<std::string, boost::uuids::uuid>::of(&ExplorerModel::removeChannelItem),
                Qt::QueuedConnection);
    }

    // A session that exists but is not logged in empties what was just filled, the stub included.
    // With no session at all the filled tree stays.
    if (m_controller && m_controller->userSession() && !m_controller->userSession()->isLogged()) {
        clearTree();
    }
}

ExplorerModel::~ExplorerModel()
{
    // Deleting a child takes it out of its parent's list, so QObject's destructor does not delete
    // it a second time.
    delete m_animationTimer;
}

QIcon ExplorerModel::icon(const QString& file) const
{
    return QIcon(m_iconPath + file);
}

// Searches the whole tree from the first row, with -1 meaning no limit on hits. The result is a
// snapshot of raw pointers: after a row is removed, its pointer in the list must not be used.
QList<QStandardItem*> ExplorerModel::itemsOfKind(Kind kind) const
{
    QList<QStandardItem*> items;
    // With no rows, index(0, 0) is invalid and gives match nothing to start from.
    if (rowCount() == 0) {
        return items;
    }
    const QModelIndexList hits =
        match(index(0, 0), ROLE_KIND, int(kind), -1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    for (const QModelIndex& hit : hits) {
        items.append(itemFromIndex(hit));
    }
    return items;
}

// A linear search that copies the record out of each server item until the endpoint fits; null
// means the server is not in the tree.
QStandardItem* ExplorerModel::findServerItem(const std::string& endpoint) const
{
    for (QStandardItem* item : itemsOfKind(Server)) {
        if (item->data(ROLE_DATA).value<ServerInfo>().GetEndpoint() == endpoint) {
            return item;
        }
    }
    return nullptr;
}

QStandardItem* ExplorerModel::findServerItem(const ServerConnectionInfoEx& connection) const
{
    return findServerItem(connection.GetEndpoint());
}

// Copies the stored record into out and returns true on a hit; on a miss out is left as it was, so
// callers must test the result first.
bool ExplorerModel::findServerInfo(const std::string& endpoint, ServerInfo& out) const
{
    // An empty endpoint names no server (a record may lack one); it is a miss.
    if (endpoint.empty()) {
        return false;
    }
    if (QStandardItem* item = findServerItem(endpoint)) {
        out = item->data(ROLE_DATA).value<ServerInfo>();
        return true;
    }
    return false;
}

QStandardItem* ExplorerModel::findChannelItem(const ChannelFullId& id) const
{
    for (QStandardItem* item : itemsOfKind(Channel)) {
        if (item->data(ROLE_DATA).value<ChannelInfo>() == id) {
            return item;
        }
    }
    return nullptr;
}

// Roles and flags are set while the item belongs to no model, so none of these writes emits
// itemChanged. appendRow then hands ownership to the model; the returned pointer is valid only as
// long as the row is. A null parent puts the row at the top level.
QStandardItem* ExplorerModel::createItem(Kind kind, const QVariant& payload, QStandardItem* parent,
                                         const QString& text, const QString& iconFile, const QString& status)
{
    auto* item = new QStandardItem(icon(iconFile), text);
    item->setData(payload, ROLE_DATA);
    item->setData(int(kind), ROLE_KIND);
    item->setData(item->text(), ROLE_SORT);
    Qt::ItemFlags flags = kItemFlags;
    if (kind == Channel) {
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        if (m_channelsCheckable) {
            flags |= Qt::ItemIsUserCheckable;
            // The export tab ticks its cameras only when it is shown and a second after a
            // recorder's login: a camera that enters the tree while it is shown has its box
            // at once, ticked when the tab holds it.
            const Qt::CheckState state = isExportTabChannel(payload.value<ChannelInfo>()) ? Qt::Checked : Qt::Unchecked;
            // Both roles start equal. checkChannel takes a difference between them for a user's
            // tick, so setting only one would raise a false channelChecked on the next change of
            // the item.
            item->setData(int(state), ROLE_CHECKED);
            item->setData(int(state), Qt::CheckStateRole);
        }
        item->setData(status, ROLE_STATUS);
    }
    item->setFlags(flags);
    (parent ? parent : invisibleRootItem())->appendRow(item);
    return item;
}

void ExplorerModel::fillServers()
{
    if (Client* client = QuorelApplication::client()) {
        for (const ServerInfo& info : client->GetServers()) {
            updateServerItem(info);
        }
    }
}

// clear() deletes the items, so the pointers kept beside the tree are dropped with them.
// m_expandedServers is keyed by endpoint, not by item, and stays, so a server that comes back can
// be expanded again.
void ExplorerModel::clearTree()
{
    clear();
    m_stubItem = nullptr;
    m_animatedServers.clear();
}

// Only a missing or logged-out session has an effect here; a logged-in one neither clears nor
// refills the tree.
void ExplorerModel::updateForUserSession(UserSession* session)
{
    if (!session || !session->isLogged()) {
        clearTree();
    }
}

// Adds the server or refreshes its row, and asks for a login when an already listed server becomes
// connected. A report of a server hidden from the user is dropped; showServerLeftOut may bring
// that server in later.
void ExplorerModel::updateServerItem(ServerInfo info)
{
    LOG_ASSERT(m_controller);
    if (isHiddenFromUser(info)) {
        return;
    }
    const QString itemText = serverText(info);
    QStandardItem* item = findServerItem(info.connection);
    if (!item) {
        addServerItem(info, itemText);
        return;
    }
    // Read before updateServerItemData overwrites ROLE_DATA, since the old state is what tells a
    // fresh connection from a repeated report.
    const int oldConnection = item->data(ROLE_DATA).value<ServerInfo>().stateConnection;
    updateServerItemData(item, info, itemText);
    if (!info.IsOnline()) {
        // An offline server keeps its own row but loses its channels; later channel reports add
        // them again once it is online.
        item->removeRows(0, item->rowCount());
    }
    // Only the step into the connected state counts. Connecting to connected asks for a login,
    // while a second connected report does not, so the dialog is not requested again with each
    // update.
    if (oldConnection != CONNECTION_STATE_CONNECTED && info.stateConnection == CONNECTION_STATE_CONNECTED) {
        Logger::Log(LOG_INFO, "ExplorerModel", "updateServer: SERVER %s connected; old=%d ", info.GetEndpoint(),
                    oldConnection);
        if (info.stateAuthentication != AUTHENTICATION_STATE_LOGGEDIN) {
            emit loginDialogRequested(ServerInfoList() << info, true);
        }
    }
}

// Without a session nothing is hidden, and an administrator sees every server.
bool ExplorerModel::isHiddenFromUser(const ServerInfo& info) const
{
    const boost::shared_ptr<UserSession> session =
        m_controller ? m_controller->userSession() : boost::shared_ptr<UserSession>();
    return session && !session->isAdmin() && session->isDeviceWithoutLiveChannels(info.GetEndpoint());
}

// Ends without a change when the client, its proxy or a matching endpoint is lacking, or when the
// user still may not see the server.
void ExplorerModel::showServerLeftOut(const std::string& endpoint)
{
    Client* client = QuorelApplication::client();
    if (!client) {
        return;
    }
    const boost::shared_ptr<RsServerProxy> proxy = client->GetServerProxy(endpoint, "ExplorerModel::showServerLeftOut");
    if (!proxy) {
        return;
    }
    const ServerInfo info = proxy->GetServerInfo();
    if (info.GetEndpoint() != endpoint || isHiddenFromUser(info)) {
        return;
    }
    // The server row has to come first: updateChannelItem drops a channel whose server is not
    // found in the tree.
    updateServerItem(info);
    if (!info.IsOnline()) {
        return;
    }
    // Its channels' earlier reports found no server item: they come from the client.
    std::map<boost::uuids::uuid, DeviceInfo> devices;
    std::map<boost::uuids::uuid, ChannelInfo> channels;
    proxy->GetDevicesAndChannels(devices, channels);
    std::vector<ChannelInfo> ordered;
    for (const auto& entry : channels) {
        ordered.push_back(entry.second);
    }
    // The map is ordered by uuid, so the channels are sorted by their index before they are
    // appended as rows.
    std::sort(ordered.begin(), ordered.end(),
              [](const ChannelInfo& a, const ChannelInfo& b) { return a.chan.index() < b.chan.index(); });
    for (const ChannelInfo& channel : ordered) {
        // This picks the overload that takes a ChannelInfo. The one that takes an id calls this
        // method, so going through it could loop.
        updateChannelItem(channel);
    }
}

// The icon given here shows only if updateServerItemState meets an authentication state it has no
// icon for; in the other cases it is replaced at once.
void ExplorerModel::addServerItem(const ServerInfo& info, const QString& text)
{
    QStandardItem* item = createItem(Server, QVariant::fromValue(info), nullptr, text,
                                     QStringLiteral("server_not_connected.png"), QString());
    updateServerItemState(item, info);
}

void ExplorerModel::updateServerItemData(QStandardItem* serverItem, const ServerInfo& info, const QString& text)
{
    LOG_ASSERT(serverItem);
    serverItem->setData(QVariant::fromValue(info), ROLE_DATA);
    serverItem->setText(text);
    updateServerItemState(serverItem, info);
    // Taken from the item after updateServerItemState, which may set the text again, so the sort
    // key matches what is shown.
    serverItem->setData(serverItem->text(), ROLE_SORT);
    serverItem->setToolTip(serverToolTip(info));
}

// Picks the icon by state and keeps m_animatedServers in step with it. A disconnected server gets
// its icon whatever its authentication state says; for the rest the authentication state decides.
void ExplorerModel::updateServerItemState(QStandardItem* item, const ServerInfo& info)
{
    LOG_ASSERT(item);
    // The item leaves the set first and returns only if it is logging in. The timer then restarts
    // only while some server is left in the set, so it does not tick for nothing.
    m_animationTimer->stop();
    m_animatedServers.remove(item);
    if (info.stateConnection != CONNECTION_STATE_DISCONNECTED) {
        switch (info.stateAuthentication) {
        case AUTHENTICATION_STATE_LOGGEDIN:
            item->setIcon(icon(QStringLiteral("server_loggedin.png")));
            break;
        case AUTHENTICATION_STATE_NONE:
            item->setIcon(icon(QStringLiteral("server_loggedout.png")));
            break;
        case AUTHENTICATION_STATE_LOGGINGIN:
            item->setIcon(icon(QStringLiteral("server_in_progress1.png")));
            m_animatedServers.insert(item);
            break;
        default:
            break;
        }
        item->setText(serverText(info));
    } else {
        item->setIcon(icon(QStringLiteral("server_disconnected.png")));
    }
    if (!m_animatedServers.isEmpty()) {
        m_animationTimer->start();
    }
}

void ExplorerModel::updateServerItemsAnimationIcons()
{
    // Runs 1, 2, 3 and back to 1. A server starts on server_in_progress1.png, so if the counter is
    // at 1 the next tick shows server_in_progress2.png.
    s_animationFrame = s_animationFrame >= 3 ? 1 : s_animationFrame + 1;
    // One icon is built per tick and shared by all the animated items.
    const QIcon frame(QStringLiteral("%1%2%3%4").arg(m_iconPath, QStringLiteral("server_in_progress"))
                          .arg(s_animationFrame)
                          .arg(QStringLiteral(".png")));
    for (QStandardItem* item : qAsConst(m_animatedServers)) {
        item->setIcon(frame);
    }
}

void ExplorerModel::removeServerItem(std::string endpoint, bool)
{
    if (QStandardItem* item = findServerItem(endpoint)) {
        // removeRow deletes the item, so it must leave the animated set first; otherwise the next
        // tick would write through a dead pointer. Servers are top-level rows, so the plain row
        // number is enough.
        m_animatedServers.remove(item);
        removeRow(item->row());
    }
}

// The index comes from the view and belongs to its sorting proxy, not to this model. Its data is
// therefore read through the index by role; itemFromIndex would not accept it.
void ExplorerModel::saveServerExpandedState(QModelIndex index)
{
    if (index.isValid() && index.data(ROLE_KIND).toInt() == Server) {
        const std::string endpoint = index.data(ROLE_DATA).value<ServerInfo>().GetEndpoint();
        if (findServerItem(endpoint)) {
            m_expandedServers[endpoint] = true;
        }
    }
}

void ExplorerModel::saveServerCollapsedState(QModelIndex index)
{
    if (index.isValid() && index.data(ROLE_KIND).toInt() == Server) {
        const std::string endpoint = index.data(ROLE_DATA).value<ServerInfo>().GetEndpoint();
        if (findServerItem(endpoint)) {
            m_expandedServers[endpoint] = false;
        }
    }
}

// Runs on the client's serverLogged signal. A server with no saved state counts as collapsed. The
// emitted index is one of this model, and the receiver has to map it to its own view.
void ExplorerModel::restoreServerItemExpandedState(ServerInfo server)
{
    QStandardItem* item = findServerItem(server.connection);
    if (item && m_expandedServers.value(server.GetEndpoint(), false)) {
        emit expandServerItemRequested(item->index());
    }
}

// With no host of tabs set, nothing is restricted.
bool ExplorerModel::isRestricted(const ChannelInfo& ch, ViewRole role, const char* dbgFrom) const
{
    (void)dbgFrom;
    return m_queries && m_queries->isChannelRestricted(ch, true, role);
}

bool ExplorerModel::isActiveChannel(const ChannelInfo& ch) const
{
    return m_queries && m_queries->isActiveChannel(ch);
}

// True only while an export tab is current, so channels created under other tabs start unticked.
bool ExplorerModel::isExportTabChannel(const ChannelInfo& ch) const
{
    return m_queries && m_queries->currentViewRole() == VIEW_ROLE_EXPORT && m_queries->isActiveChannel(ch);
}

// Turns an id and endpoint into the client's current record and passes it to the other overload. A
// nil id, an unknown or offline server, or a channel the client no longer knows ends the work
// quietly.
void ExplorerModel::updateChannelItem(ChannelFullId channelId)
{
    if (channelId.first.is_nil()) {
        return;
    }
    ServerInfo server;
    if (!findServerInfo(channelId.second, server)) {
        // The server may have been left out while the user's rows of it were not yet
        // written; a report of one of its channels asks again.
        showServerLeftOut(channelId.second);
        if (!findServerInfo(channelId.second, server)) {
            return;
        }
    }
    if (!server.IsOnline()) {
        return;
    }
    Client* client = QuorelApplication::client();
    if (!client) {
        return;
    }
    const ChannelInfo channel = client->GetChannelById(channelId);
    if (!channel.id.is_nil()) {
        updateChannelItem(channel);
    }
}

// Settles the channel's row from two facts, whether it is there and whether it is restricted.
// There and restricted: removed. There and allowed: refreshed. Absent and allowed: added. Absent
// and restricted: left out.
void ExplorerModel::updateChannelItem(ChannelInfo ch)
{
    ServerInfo server;
    if (ch.id.is_nil() || !findServerInfo(ch.endpoint, server) || !server.IsOnline()) {
        return;
    }
    const bool restricted = isRestricted(ch, VIEW_ROLE_NONE, "ExplorerModel::updateChannelItem");
    const QString name = QString::fromStdString(ch.chan.name());
    QString iconFile;
    QString status;
    channelStateIcon(ch, iconFile, status);
    QStandardItem* item = findChannelItem(ch.GetFullId());
    if (item && restricted) {
        // Removing by item emits no channelRemoved; that signal belongs to the overload that takes
        // an endpoint and an id.
        removeChannelItem(item);
    } else if (item) {
        updateChannelItemData(item, ch, name, iconFile, status);
    } else if (!restricted) {
        addChannelItem(ch, name, iconFile, status);
    }
}

void ExplorerModel::addChannelItem(const ChannelInfo& ch, const QString& name, const QString& iconFile,
                                   const QString& status)
{
    QStandardItem* serverItem = findServerItem(ch.endpoint);
    if (!serverItem) {
        return;
    }
    QStandardItem* item = createItem(Channel, QVariant::fromValue(ch), serverItem, name, iconFile, status);
    // Emitted once the row is in the tree, so a directly connected listener can already find the
    // channel. The bold state is asked afterwards and reflects what such a listener changed.
    emit channelAdded(ch.endpoint, ch.id);
    setItemBold(item, isActiveChannel(ch));
}

void ExplorerModel::updateChannelItemData(QStandardItem* item, const ChannelInfo& ch, const QString& name,
                                          const QString& iconFile, const QString& status)
{
    // The old values are read first, as they decide below which parts of the item need rewriting.
    const QString oldStatus = item->data(ROLE_STATUS).toString();
    const QString oldText = item->text();
    item->setData(QVariant::fromValue(ch), ROLE_DATA);
    if (name != oldText) {
        item->setText(name);
    }
    // Icon and status change together, so an unchanged status means the icon is right already.
    if (status != oldStatus) {
        item->setIcon(icon(iconFile));
    }
    item->setData(item->text(), ROLE_SORT);
    item->setData(status, ROLE_STATUS);
    if (status != oldStatus && name != oldText) {
        item->setToolTip(channelToolTip(ch, name, status));
    }
    setItemBold(item, isActiveChannel(ch));
}

void ExplorerModel::setItemBold(QStandardItem* item, bool bold)
{
    QFont font = item->data(Qt::FontRole).value<QFont>();
    // An item that has no font yet gets one even when it is not to be bold. After that an equal
    // weight returns early and spares an itemChanged.
    if (font.bold() == bold && item->data(Qt::FontRole).isValid()) {
        return;
    }
    font.setBold(bold);
    item->setData(font, Qt::FontRole);
}

// The list is complete, not an addition: a channel that is not in it loses its bold font.
void ExplorerModel::selectChannelsBold(ChannelFullIdList channels)
{
    for (QStandardItem* item : itemsOfKind(Channel)) {
        setItemBold(item, channels.contains(item->data(ROLE_DATA).value<ChannelInfo>().GetFullId()));
    }
}

void ExplorerModel::removeChannelItem(QStandardItem* item)
{
    LOG_ASSERT(item);
    // parent() is null for a top-level item, whose rows belong to the invisible root. The item is
    // deleted by removeRow and must not be used afterwards.
    QStandardItem* parent = item->parent() ? item->parent() : invisibleRootItem();
    parent->removeRow(item->row());
}

void ExplorerModel::removeChannelItem(std::string endpoint, boost::uuids::uuid id)
{
    if (QStandardItem* item = findChannelItem(ChannelFullId(id, endpoint))) {
        removeChannelItem(item);
    }
    // Emitted even when the tree had no such row, for example because the channel was restricted,
    // so listeners still learn that it is gone.
    emit channelRemoved(endpoint, id);
}

void ExplorerModel::enableChannelsForViewRole(ViewRole role)
{
    doEnableChannelsForViewRole(role);
}

// Enables or greys each channel by the user's right for the role. Live and playback share their
// right with their monitor variants, and a role within the range but without a case, such as
// VIEW_ROLE_ALARM, needs no right.
void ExplorerModel::doEnableChannelsForViewRole(ViewRole role)
{
    // No tab current (an export ending after its tab went) or an unknown role: the
    // tree keeps its state rather than guessing a right.
    if (role < VIEW_ROLE_LIVE || role > VIEW_ROLE_ALARM) {
        Logger::Log(LOG_WARN, "ExplorerModel", "doEnableChannelsForViewRole: no rights for role %d; unchanged",
                    int(role));
        return;
    }
    const QList<QStandardItem*> channels = itemsOfKind(Channel);
    if (channels.isEmpty() || !m_controller) {
        return;
    }
    const boost::shared_ptr<UserSession> session = m_controller->userSession();
    for (QStandardItem* item : channels) {
        ChannelRecord record;
        if (session) {
            session->channelRecord(item->data(ROLE_DATA).value<ChannelInfo>(), record);
        }
        bool right = false;
        switch (role) {
        case VIEW_ROLE_LIVE:
        case VIEW_ROLE_MONITOR_LIVE: right = record.rightLive; break;
        case VIEW_ROLE_PLAYBACK:
        case VIEW_ROLE_MONITOR_PLAYBACK: right = record.rightPlayback; break;
        case VIEW_ROLE_EXPORT: right = record.rightExport; break;
        default: right = true; break;
        }
        // Both must hold: while checking is disabled, even a channel with the right stays greyed.
        item->setEnabled(m_checkingEnabled && right);
    }
}

void ExplorerModel::disableCheckingChannels(bool disable)
{
    // Stored before the role is examined. If the role is then refused, the items stay as they are,
    // and the next call with a valid role applies the flag.
    m_checkingEnabled = !disable;
    doEnableChannelsForViewRole(m_queries ? m_queries->currentViewRole() : VIEW_ROLE_NONE);
}

// Only playback and export roles thin out the tree. Going back to another role adds nothing here;
// removed channels return with a later channel report.
void ExplorerModel::onViewRoleChanged(int, ViewRole role)
{
    if (role == VIEW_ROLE_PLAYBACK || role == VIEW_ROLE_MONITOR_PLAYBACK || role == VIEW_ROLE_EXPORT) {
        doRemoveRestrictedChannels(role);
    }
}

// Works in two passes: ids are collected first, then each is looked up afresh, so no item pointer
// is carried across a removal.
void ExplorerModel::doRemoveRestrictedChannels(ViewRole role)
{
    QList<ChannelFullId> restricted;
    for (QStandardItem* item : itemsOfKind(Channel)) {
        const ChannelInfo ch = item->data(ROLE_DATA).value<ChannelInfo>();
        if (isRestricted(ch, role, "ExplorerModel::doRemoveRestrictedChannels")) {
            restricted.append(ch.GetFullId());
        }
    }
    for (const ChannelFullId& id : restricted) {
        if (QStandardItem* item = findChannelItem(id)) {
            removeChannelItem(item);
        }
    }
}

void ExplorerModel::setChannelsCheckable(bool checkable)
{
    if (checkable == m_channelsCheckable) {
        return;
    }
    m_channelsCheckable = checkable;
    // Switching the boxes on or off lifts an earlier disabling, but the enabled flags of the items
    // are not recomputed here.
    m_checkingEnabled = true;
    for (QStandardItem* item : itemsOfKind(Channel)) {
        item->setCheckable(checkable);
        // An invalid value takes the box away, while Unchecked draws an empty one. The write emits
        // itemChanged, so a channel ticked until now ends in checkChannel as 2 to 0 and is
        // reported as unchecked.
        item->setData(checkable ? QVariant(int(Qt::Unchecked)) : QVariant(), Qt::CheckStateRole);
    }
}

// itemChanged fires for any role, such as icon, font or text, so most calls stop in checkChannel
// at equal states.
void ExplorerModel::processChangedItem(QStandardItem* item)
{
    if (item && item->data(ROLE_KIND).toInt() == Channel) {
        checkChannel(item);
    }
}

void ExplorerModel::processClickedItem(QModelIndex) {}

void ExplorerModel::processActivatedItem(QModelIndex index)
{
    if (!index.isValid() || index.data(ROLE_KIND).toInt() != Bookmark) {
        return;
    }
    const QUuid id(index.data(ROLE_DATA).toString());
    // A stored text that is no valid uuid gives a null id, and nothing is emitted for it.
    if (!id.isNull()) {
        emit bookmarkSelected(id);
    }
}

// Compares the box the user sees with ROLE_CHECKED, the last accepted state, and accepts or undoes
// the difference.
void ExplorerModel::checkChannel(QStandardItem* item)
{
    const int oldState = item->data(ROLE_CHECKED).toInt();
    const int newState = item->data(Qt::CheckStateRole).toInt();
    if (oldState == newState) {
        return;
    }
    // The writes below would emit itemChanged and enter this method again, so the model's signals
    // are held back meanwhile.
    const bool blocked = blockSignals(true);
    // A tick beyond what the export view takes is undone. Going from 0 to 2 while the view is full
    // sets both roles back to 0, and no channelChecked follows.
    if (newState == Qt::Checked && oldState == Qt::Unchecked && m_queries && m_queries->isExportViewFull()) {
        item->setCheckState(Qt::Unchecked);
        item->setData(int(Qt::Unchecked), ROLE_CHECKED);
        blockSignals(blocked);
        return;
    }
    item->setData(newState, ROLE_CHECKED);
    blockSignals(blocked);
    // Signals must be unblocked by now, or channelChecked would be swallowed too.
    emit channelChecked(item->data(ROLE_DATA).value<ChannelInfo>(), newState == Qt::Checked);
}

// Ticks a channel from code. Signals are blocked for it, so no channelChecked is emitted; it does
// nothing while the boxes are off or the channel has no row.
void ExplorerModel::checkChannel(ChannelFullId channel)
{
    if (!m_channelsCheckable) {
        return;
    }
    if (QStandardItem* item = findChannelItem(channel)) {
        setChannelCheckState(item, true, true);
    }
}

void ExplorerModel::setChannelCheckState(QStandardItem* item, bool checked, bool block)
{
    LOG_ASSERT(item);
    const Qt::CheckState target = checked ? Qt::Checked : Qt::Unchecked;
    if (!item->isCheckable() || item->data(ROLE_KIND).toInt() != Channel || item->checkState() == target) {
        return;
    }
    // When not asked to block, the current state is taken instead, so the closing blockSignals
    // changes nothing.
    const bool blocked = block ? blockSignals(true) : signalsBlocked();
    item->setData(int(target), ROLE_CHECKED);
    item->setCheckState(target);
    blockSignals(blocked);
}

// Adds the marked bookmark row at most once; m_stubItem is the guard, and clearTree resets it.
void ExplorerModel::addStubItem()
{
    if (m_stubItem) {
        return;
    }
    m_stubItem = createItem(Bookmark, QString(), nullptr, QString(), QString(), QString());
    m_stubItem->setData(true, ROLE_STUB);
}

void ExplorerModel::addBookmarkItem(QUuid id, QString name)
{
    LOG_ASSERT(!id.isNull());
    // A known id only gets the new name, so one bookmark never has two rows.
    for (QStandardItem* item : itemsOfKind(Bookmark)) {
        if (QUuid(item->data(ROLE_DATA).toString()) == id) {
            item->setText(name);
            return;
        }
    }
    // The stub may have gone with clearTree, so it is put back before the first real bookmark.
    addStubItem();
    createItem(Bookmark, id.toString(), nullptr, name, QStringLiteral("bookmark.png"), QString());
}

void ExplorerModel::removeBookmarkItem(QUuid id)
{
    LOG_ASSERT(!id.isNull());
    for (QStandardItem* item : itemsOfKind(Bookmark)) {
        if (QUuid(item->data(ROLE_DATA).toString()) == id) {
            removeRow(item->row());
            // The search ends at the removal, as the item behind this pointer has just been
            // deleted.
            return;
        }
    }
}

void ExplorerModel::removeAllBookmarks() {}

// A drag carries the first channel among the indexes and ignores the rest. With no channel the
// null result keeps the view from starting a drag, so servers and bookmarks cannot be dragged.
QMimeData* ExplorerModel::mimeData(const QModelIndexList& indexes) const
{
    for (const QModelIndex& index : indexes) {
        if (index.data(ROLE_KIND).toInt() == Channel && index.data(ROLE_DATA).canConvert<ChannelInfo>()) {
            return createChannelMimeData(index.data(ROLE_DATA).value<ChannelInfo>(), 0);
        }
    }
    return nullptr;
}

QList<ChannelInfo> ExplorerModel::allChannels() const
{
    QList<ChannelInfo> channels;
    for (QStandardItem* item : itemsOfKind(Channel)) {
        channels.append(item->data(ROLE_DATA).value<ChannelInfo>());
    }
    return channels;
}

// Asks each online server's proxy rather than counting rows, so a server counts even when its
// channels were left out of the tree as restricted.
bool ExplorerModel::hasAccessibleChannels() const
{
    Client* client = QuorelApplication::client();
    for (QStandardItem* item : itemsOfKind(Server)) {
        const ServerInfo info = item->data(ROLE_DATA).value<ServerInfo>();
        if (client && info.IsOnline()) {
            const auto proxy = client->GetServerProxy(info.GetEndpoint(), "ExplorerModel::hasAccessibleChannels");
            if (proxy && proxy->HasChannels()) {
                return true;
            }
        }
    }
    return false;
}

bool ExplorerModel::hasOnlineServers() const
{
    for (QStandardItem* item : itemsOfKind(Server)) {
        if (item->data(ROLE_DATA).value<ServerInfo>().IsOnline()) {
            return true;
        }
    }
    return false;
}

// A server that is not in the tree, also one hidden from the user, counts as not online.
bool ExplorerModel::isServerOnline(const std::string& endpoint) const
{
    ServerInfo info;
    return findServerInfo(endpoint, info) && info.IsOnline();
}

void ExplorerModel::requestExpandAll()
{
    // A std::function, because the lambda has to call itself by name. A parent's request goes out
    // before those of its children, and rows of every kind are included.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex child = index(row, 0, parent);
            emit expandServerItemRequested(child);
            walk(child);
        }
    };
    walk(QModelIndex());
}
