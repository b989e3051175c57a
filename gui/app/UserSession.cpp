/*
 * Keeps the logged-in user's rows of the local database in memory and tells observers when they
 * change. Layouts and views are changed in the database first and then read back, so a failed
 * write leaves the copies here as they were. A login checks the account and loads just the
 * recorders; update() has to follow before the name, rights, settings, layouts and views are
 * filled. Layout changes notify the observers, while view changes reload silently. The last
 * functions turn stored layouts and views into the forms the windows use, and layouts back again.
 */
#include "UserSession.h"

#include "CameraLayout.h"
#include "DatabaseManager.h"
#include "Logging.h"
#include "PasswordHash.h"
#include "ViewInfo.h"

#include "Conversions.h"
#include "Types.h"

#include <QSet>
#include <QStandardPaths>

#include <algorithm>

// Shared by all sessions and filled by the constructor, so it is empty until a first session
// exists, and a later session replaces it, language included.
QMap<QString, QVariant> UserSession::s_defaultSettings;

// The language given here becomes the cs_language default, which updateUserSettings() hands on
// when an account has no settings yet. Both export and snapshot paths start at the desktop folder
// of the operating system's current user.
UserSession::UserSession(int language, QObject* parent)
    : QObject(parent)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    s_defaultSettings = QMap<QString, QVariant>{
        {QStringLiteral("cs_language"), language},
        {QStringLiteral("cs_dateformat"), 4},
        {QStringLiteral("cs_export_path"), desktop},
        {QStringLiteral("cs_playback_limit"), 4},
        {QStringLiteral("cs_snapshot_path"), desktop},
        {QStringLiteral("cs_alarm_timeout"), 15},
        {QStringLiteral("cs_alarm_max_channels"), 16},
        {QStringLiteral("cp_create_new_tab_when_current_full"), false},
        {QStringLiteral("mw_cameras_action_mode"), 0},
        {QStringLiteral("qp_btn_interval1"), 15},
        {QStringLiteral("qp_btn_interval2"), 30},
        {QStringLiteral("qp_btn_interval3"), 60},
        {QStringLiteral("vs_aspect_ratio_1x1"), true},
        {QStringLiteral("vs_enable_over_all_windows_mode"), false},
        {QStringLiteral("vs_enable_statistics"), false},
        {QStringLiteral("vs_show_camera"), true},
        {QStringLiteral("vs_show_server"), true},
        {QStringLiteral("vs_show_status"), true},
        {QStringLiteral("vs_show_timestamp"), true},
        {QStringLiteral("vs_show_add_tab_button"), false},
        {QStringLiteral("vs_show_ptz_panel"), false},
        {QStringLiteral("vs_streaming_mode"), 0},
    };
}

// An empty result means that no hash could be made; login() checks for it before storing anything.
QString UserSession::hashPassword(const QString& password)
{
    return PasswordHash::make(password);
}

bool UserSession::verifyPassword(const QString& password, const QString& stored, bool* needsUpgrade)
{
    return PasswordHash::verify(password, stored, needsUpgrade);
}

// Leaves the session untouched when the user is not found or the password does not match. On
// success it sets the user id and loads the recorders, but not m_userInfo, so isAdmin() and the
// rights say nothing about the new user until update() has run.
bool UserSession::login(const QString& userName, bool autologin, const QString& password)
{
    UserRecord user;
    // With autologin the row must be the one marked for it, read in the same statement.
    if (!DatabaseManager::findUser(userName, autologin, user)) {
        Logger::Log(LOG_INFO, "LOGIN", "Login for user '%s' failed", userName.toStdString());
        return false;
    }
    if (!autologin) {
        bool upgrade = false;
        if (!PasswordHash::verify(password, user.password, &upgrade)) {
            Logger::Log(LOG_INFO, "LOGIN", "Login for user '%s' failed", userName.toStdString());
            return false;
        }
        if (upgrade) {
            // The legacy form verified: store the new form in its place.
            const QString stored = hashPassword(password);
            // A failed upgrade does not fail the login: the old form stays in the row and is tried
            // again next time. The test for an empty hash comes first, so that an empty value
            // cannot overwrite a working password.
            if (stored.isEmpty() || !DatabaseManager::updatePassword(user.id, stored)) {
                Logger::Log(LOG_WARN, "LOGIN", "The stored password of user '%s' could not be upgraded",
                            userName.toStdString());
            }
        }
    }
    m_userId = user.id;
    m_toldUnreadable.clear();
    Logger::Log(LOG_INFO, "LOGIN", "User '%s' logged in", userName.toStdString());
    loadDevices();
    m_ready = true;
    return true;
}

void UserSession::logout()
{
    // Must come before m_ready is cleared, because notifyObservers() inside it ends by setting
    // m_ready to true.
    doClearUserData();
    m_ready = false;
}

// Everything is emptied before the observers are told, so they find a session with user id -1 and
// no recorders, settings or views, and not a mixture of old and new.
void UserSession::doClearUserData()
{
    m_userRights = UserRightsRecord();
    m_userId = -1;
    m_userInfo = UserRecord();
    m_userDevices.clear();
    m_toldUnreadable.clear();
    m_listedThisSession.clear();
    m_userSettings.clear();
    m_userLayouts.clear();
    m_userTabViews.clear();
    m_userBookmarkViews.clear();
    notifyObservers(QStringLiteral("UserSession::doClearUserData"));
}

// Rests on the loaded user record, so it is false after a logout and also between login() and the
// first load of the user's data.
bool UserSession::isAdmin() const
{
    return m_userInfo.username == QLatin1String("admin");
}

// True means that the recorder is listed, not that the channel is. For a listed recorder without
// that channel, out is a blank record with id -1, so callers must look at the id as well. For an
// unlisted recorder the result is false and out is left as it was.
bool UserSession::channelRecord(const QString& endpoint, const QString& uuid, ChannelRecord& out) const
{
    for (const DeviceRecord& d : m_userDevices) {
        if (d.endpoint() != endpoint) {
            continue;
        }
        const auto it = d.channels.constFind(uuid);
        if (it != d.channels.constEnd()) {
            out = it.value();
        } else {
            ChannelRecord none;
            none.uuid.clear();
            none.name.clear();
            out = none;
            out.id = -1;
        }
        return true;
    }
    return false;
}

// One channel with the live right is enough for false. A recorder that has no channels, or that
// the user does not hold, counts as being without live channels and gives true.
bool UserSession::isDeviceWithoutLiveChannels(const std::string& endpoint) const
{
    const QString ep = QString::fromStdString(endpoint);
    for (const DeviceRecord& d : m_userDevices) {
        if (d.endpoint() != ep) {
            continue;
        }
        for (const ChannelRecord& c : d.channels) {
            if (c.rightLive) {
                return false;
            }
        }
        return true;
    }
    return true;
}

// An unknown name gives an invalid QVariant; the defaults are not consulted here, since
// updateUserSettings() has already put them among the user's settings.
QVariant UserSession::setting(const QString& name) const
{
    const auto it = m_userSettings.constFind(name);
    return it != m_userSettings.constEnd() ? it.value().value : QVariant();
}

QMap<QString, QVariant> UserSession::defaultSettings()
{
    return s_defaultSettings;
}

bool UserSession::addLayout(const ViewLayoutRecord& layout)
{
    if (!DatabaseManager::addLayout(m_userId, true, layout)) {
        return false;
    }
    updateUserLayouts(true);
    return true;
}

bool UserSession::removeLayout(const QUuid& uuid)
{
    if (!DatabaseManager::deleteLayout(m_userId, uuid)) {
        return false;
    }
    updateUserLayouts(true);
    return true;
}

bool UserSession::updateLayout(const ViewLayoutRecord& layout)
{
    if (!DatabaseManager::updateLayout(m_userId, layout)) {
        return false;
    }
    updateUserLayouts(true);
    return true;
}

// Prefers the first layout with resolution 1, then the first of any kind; with no layouts loaded
// it returns a blank record.
ViewLayoutRecord UserSession::defaultLayout() const
{
    for (const ViewLayoutRecord& l : m_userLayouts) {
        if (l.resolution == 1) {
            return l;
        }
    }
    return m_userLayouts.isEmpty() ? ViewLayoutRecord() : m_userLayouts.first();
}

// Reads one of the two view maps again without notifying the observers. The callers here ignore
// the result, as their write has already succeeded.
bool UserSession::reloadViews(bool bookmark)
{
    if (bookmark) {
        updateUserBookmarkViews(false);
        return true;
    }
    return DatabaseManager::loadTabViews(m_userId, m_userTabViews);
}

// For example, with A stored now, A and B listed in this session, and a view with cameras of A, B
// and C: A stays because it is stored, B is dropped because it was held and is gone, and C stays
// because the user's rows did not list it in this session. The remaining cameras keep their
// positions.
ViewInfo UserSession::withStoredRecordersOnly(const ViewInfo& view) const
{
    // A recorder deleted at another workstation stays in this window's tabs until the
    // next login; stored, its cameras would come back then as tiles that wait for good.
    // What the database holds now decides; when it cannot tell, the view goes as it is.
    // Only a recorder the user held in this session and no longer holds is left out:
    // one the client was given otherwise is none of the database's business.
    QSet<QString> stored;
    if (view.cameras.isEmpty() || !DatabaseManager::loadUserEndpoints(m_userId, stored)) {
        return view;
    }
    ViewInfo out = view;
    out.cameras.clear();
    for (const ViewCameraInfo& camera : view.cameras) {
        const QString endpoint = QString::fromStdString(camera.channel.endpoint);
        if (stored.contains(endpoint) || !m_listedThisSession.contains(endpoint)) {
            out.cameras.append(camera);
        } else {
            Logger::Log(LOG_INFO, "UserSession", "View '%s': the camera at %d of %s, a recorder no longer stored, is "
                        "not stored", view.name.toStdString(), camera.position, camera.channel.endpoint);
        }
    }
    return out;
}

bool UserSession::addView(bool bookmark, const ViewInfo& view)
{
    // A null uuid could not be looked up again later, and a duplicate would collide in the map,
    // which holds one view for each uuid. Just the map of the same kind is checked, so a tab view
    // and a bookmark may share a uuid.
    if (view.uuid.isNull() || views(bookmark).contains(view.uuid)) {
        return false;
    }
    if (!DatabaseManager::insertView(m_userId, bookmark, withStoredRecordersOnly(view))) {
        return false;
    }
    reloadViews(bookmark);
    return true;
}

bool UserSession::removeView(bool bookmark, const QUuid& uuid)
{
    // The database addresses a view by its row id, which is taken from the loaded map. A view
    // missing from that map gives -1 and is refused without touching the database.
    const int id = viewId(bookmark, uuid);
    if (id == -1 || !DatabaseManager::deleteView(id)) {
        return false;
    }
    reloadViews(bookmark);
    return true;
}

bool UserSession::removeServerFromViews(const QString& endpoint)
{
    if (!isLogged() || !DatabaseManager::deleteServerViewCameras(m_userId, endpoint)) {
        return false;
    }
    // The deletion names the user and the recorder but no kind of view, so both maps are read
    // again.
    reloadViews(false);
    reloadViews(true);
    return true;
}

bool UserSession::renameView(bool bookmark, const QUuid& uuid, const QString& name)
{
    const int id = viewId(bookmark, uuid);
    if (id == -1 || !DatabaseManager::renameView(id, name)) {
        return false;
    }
    reloadViews(bookmark);
    return true;
}

bool UserSession::updateView(bool bookmark, const QUuid& uuid, const ViewInfo& view)
{
    const int id = viewId(bookmark, uuid);
    if (id == -1 || !DatabaseManager::updateView(id, withStoredRecordersOnly(view))) {
        return false;
    }
    reloadViews(bookmark);
    return true;
}

// Looks among the tab views alone; bookmarks have no place in the tab order.
bool UserSession::setViewTabIndex(const QUuid& uuid, int index)
{
    const int id = viewId(false, uuid);
    if (id == -1 || !DatabaseManager::setViewTabIndex(id, index)) {
        return false;
    }
    reloadViews(false);
    return true;
}

bool UserSession::setCurrentViewIndex(int index)
{
    if (!DatabaseManager::setCurrentViewIndex(m_userId, index)) {
        return false;
    }
    // Reads the user record back after the write; the observers are not told of it.
    DatabaseManager::loadUserInfo(m_userId, m_userInfo);
    return true;
}

bool UserSession::findView(bool bookmark, const QUuid& uuid, ViewRecord& out) const
{
    const auto& map = views(bookmark);
    const auto it = map.constFind(uuid);
    if (it == map.constEnd()) {
        return false;
    }
    out = it.value();
    return true;
}

int UserSession::viewId(bool bookmark, const QUuid& uuid) const
{
    ViewRecord v;
    return findView(bookmark, uuid, v) ? v.id : -1;
}

// The search fills a local record first, so out stays unchanged also when the view exists but
// belongs to no monitor.
bool UserSession::findMonitorView(const QUuid& uuid, ViewRecord& out) const
{
    ViewRecord v;
    if (!findView(false, uuid, v) || v.monitorType == MONITOR_NONE) {
        return false;
    }
    out = v;
    return true;
}

// The map is ordered by uuid, so the tab order has to be made here. Views with equal tab indexes
// come out in no guaranteed order.
std::vector<ViewRecord> UserSession::tabViewList() const
{
    std::vector<ViewRecord> list(m_userTabViews.cbegin(), m_userTabViews.cend());
    std::sort(list.begin(), list.end(),
              [](const ViewRecord& a, const ViewRecord& b) { return a.tabIndex < b.tabIndex; });
    return list;
}

// Keeps the bare pointer without owning it, so an observer must remove itself before it is
// destroyed. One added twice is called twice, and each removal takes out one entry.
void UserSession::addObserver(UserSessionObserver* observer)
{
    m_observers.push_back(observer);
}

void UserSession::removeObserver(UserSessionObserver* observer)
{
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end()) {
        m_observers.erase(it);
    }
}

void UserSession::notifyObservers(const QString& dbgFrom)
{
    Q_UNUSED(dbgFrom);
    m_ready = false;
    // The round runs over a copy, so observers may add or remove themselves while being told. One
    // added meanwhile first hears of the next change; one removed meanwhile is still called in
    // this round and must live until it ends.
    const std::vector<UserSessionObserver*> observers = m_observers;
    for (UserSessionObserver* o : observers) {
        if (o) {
            o->userSessionUpdated(this);
        }
    }
    // Set whatever the value was before the round; a caller that wants the session not ready must
    // clear it afterwards, as logout() does.
    m_ready = true;
}

void UserSession::updateUserInfo(bool notify)
{
    if (DatabaseManager::loadUserInfo(m_userId, m_userInfo) && notify) {
        notifyObservers(QStringLiteral("updateUserInfo"));
    }
}

void UserSession::updateUserRights(bool notify)
{
    if (DatabaseManager::loadUserRights(m_userId, m_userRights) && notify) {
        notifyObservers(QStringLiteral("updateUserRights"));
    }
}

void UserSession::updateUserDevices(bool notify)
{
    if (loadDevices() && notify) {
        notifyObservers(QStringLiteral("updateUserDevices"));
    }
}

// Every load of the recorders goes through here, so that the two records of this session,
// recorders listed and passwords told, stay complete. The result is that of the database read
// alone.
bool UserSession::loadDevices()
{
    QList<DatabaseManager::UnreadablePassword> unreadable;
    const bool loaded = DatabaseManager::loadUserDevices(m_userId, m_userDevices, &unreadable);
    for (const DeviceRecord& device : m_userDevices) {
        // Entries are added at each load and not taken out when a recorder disappears; that is how
        // withStoredRecordersOnly() recognises one that was held earlier. A logout empties the
        // set.
        m_listedThisSession.insert(device.endpoint());
    }
    // The devices are read again for every channel a recorder reports: an unreadable
    // password is told once a session, and again only when another value is stored.
    QList<DatabaseManager::UnreadablePassword> untold;
    for (const DatabaseManager::UnreadablePassword& u : unreadable) {
        // The stored value is part of the key, so the same recorder is reported again once its
        // stored password changes to another unreadable one.
        const QString key = u.endpoint + QLatin1Char('\n') + u.stored;
        if (!m_toldUnreadable.contains(key)) {
            m_toldUnreadable.insert(key);
            untold.append(u);
        }
    }
    DatabaseManager::reportUnreadablePasswords(untold);
    return loaded;
}

// An account with some settings gets just the missing defaults, one by one, which also covers
// settings introduced after it was created. An account with none gets the full set in one call,
// which is then read back. Any failed load or failed full insert returns before the observers are
// told.
void UserSession::updateUserSettings(bool notify)
{
    if (!DatabaseManager::loadUserSettings(m_userId, m_userSettings)) {
        return;
    }
    if (!m_userSettings.isEmpty()) {
        for (auto it = s_defaultSettings.cbegin(); it != s_defaultSettings.cend(); ++it) {
            if (m_userSettings.contains(it.key())) {
                continue;
            }
            const int id = DatabaseManager::insertSetting(m_userId, it.key(), it.value());
            // A default that was not stored is also left out of the map, so each entry there has a
            // real row id. The next load tries it again.
            if (id == -1) {
                Logger::Log(LOG_ERROR, "UserSession", "The default of setting %s was not stored",
                            it.key().toStdString());
                continue;
            }
            SettingRecord s;
            s.id = id;
            s.name = it.key();
            s.value = it.value();
            m_userSettings.insert(s.name, s);
        }
    } else {
        if (!accountExists()) {
            return;
        }
        if (!DatabaseManager::insertDefaultSettings(m_userId, s_defaultSettings.value(QStringLiteral("cs_language")).toInt())) {
            return;
        }
        if (!DatabaseManager::loadUserSettings(m_userId, m_userSettings)) {
            return;
        }
        if (m_userSettings.isEmpty()) {
            Logger::Log(LOG_ERROR, "UserSession", "The default settings of user %d did not read back", m_userId);
            return;
        }
    }
    if (notify) {
        notifyObservers(QStringLiteral("updateUserSettings"));
    }
}

// A user without layouts gets the predefined ones, so removing the last layout through
// removeLayout() brings the templates back at once.
void UserSession::updateUserLayouts(bool notify)
{
    if (!DatabaseManager::loadUserLayouts(m_userId, m_userLayouts)) {
        return;
    }
    if (m_userLayouts.isEmpty()) {
        if (!accountExists()) {
            return;
        }
        if (!DatabaseManager::createLayoutTemplates(m_userId)) {
            return;
        }
        if (!DatabaseManager::loadUserLayouts(m_userId, m_userLayouts)) {
            return;
        }
        if (m_userLayouts.isEmpty()) {
            Logger::Log(LOG_ERROR, "UserSession", "The predefined layouts of user %d did not read back", m_userId);
            return;
        }
    }
    if (notify) {
        notifyObservers(QStringLiteral("updateUserLayouts"));
    }
}

bool UserSession::accountExists() const
{
    // Nobody logged in, or the account removed meanwhile: its rows would belong to nobody.
    UserRecord row;
    if (m_userId != -1 && DatabaseManager::loadUserInfo(m_userId, row)) {
        return true;
    }
    Logger::Log(LOG_ERROR, "UserSession", "The account of user %d cannot be read", m_userId);
    return false;
}

void UserSession::updateUserTabViews(bool notify)
{
    if (DatabaseManager::loadTabViews(m_userId, m_userTabViews) && notify) {
        notifyObservers(QStringLiteral("updateUserTabViews"));
    }
}

void UserSession::updateUserBookmarkViews(bool notify)
{
    if (DatabaseManager::loadBookmarkViews(m_userId, m_userBookmarkViews) && notify) {
        notifyObservers(QStringLiteral("updateUserBookmarkViews"));
    }
}

// The user record is read first and decides whether the rest is loaded. The parts are loaded
// silently so that observers get one notification with everything in place; it is sent also when
// the account could not be read.
void UserSession::update(bool notify)
{
    if (DatabaseManager::loadUserInfo(m_userId, m_userInfo)) {
        DatabaseManager::loadUserRights(m_userId, m_userRights);
        updateUserSettings(false);
        loadDevices();
        updateUserLayouts(false);
        DatabaseManager::loadTabViews(m_userId, m_userTabViews);
        updateUserBookmarkViews(false);
    } else {
        // The account is gone (removed meanwhile): write no defaults or layouts for it.
        Logger::Log(LOG_ERROR, "UserSession", "The account of user %d cannot be read", m_userId);
    }
    if (notify) {
        notifyObservers(QStringLiteral("update"));
    }
}

QList<CameraLayoutCell> UserSession::layoutCellsFromRecord(const ViewLayoutRecord& layout)
{
    QList<CameraLayoutCell> cells;
    for (const ViewLayoutCellRecord& c : layout.cells) {
        cells.append(layoutCellFromRecord(c));
    }
    return cells;
}

// Width and height become the cell's span: position 5 with width 2 and height 3 gives position 5
// and QSize(2, 3). viewLayoutRecordFromInfo() does the reverse and must stay in step.
CameraLayoutCell UserSession::layoutCellFromRecord(const ViewLayoutCellRecord& cell)
{
    return CameraLayoutCell{cell.position, QSize(cell.width, cell.height)};
}

ViewLayoutRecord UserSession::viewLayoutRecordFromInfo(const ViewLayoutInfo& info)
{
    ViewLayoutRecord r;
    // The window's form carries no row ids, so layout and cells get -1; a layout converted from a
    // record and back keeps its uuid but loses its ids.
    r.id = -1;
    r.uuid = info.uuid;
    r.name = info.name;
    r.resolution = info.resolution;
    for (const CameraLayoutCell& c : info.cells) {
        ViewLayoutCellRecord cell;
        cell.id = -1;
        cell.position = c.position;
        cell.width = c.span.width();
        cell.height = c.span.height();
        r.cells.append(cell);
    }
    return r;
}

ViewLayoutInfo UserSession::viewLayoutInfoFromRecord(const ViewLayoutRecord& record)
{
    ViewLayoutInfo info;
    info.name = record.name;
    info.resolution = record.resolution;
    info.uuid = record.uuid;
    info.cells = layoutCellsFromRecord(record);
    return info;
}

bool UserSession::channelRecord(const ChannelInfo& channel, ChannelRecord& out) const
{
    // A nil id becomes an empty string and not the text of an all-zero uuid. Other ids are written
    // in lower case with hyphens and without braces, and the channel keys must have that same form
    // to be found.
    const QString uuid = channel.id.is_nil()
        ? QString()
        : QString::fromStdString(boost::lexical_cast<std::string>(channel.id));
    return channelRecord(QString::fromStdString(channel.endpoint), uuid, out);
}

// A camera that cannot be restored is logged and skipped, and the view is still returned. The
// others keep their stored positions: with cameras at 0, 1 and 2 and the middle one unreadable, 0
// and 2 remain and position 1 stays empty.
ViewInfo UserSession::toViewInfo(const ViewRecord& view)
{
    ViewInfo info;
    info.uuid = view.uuid;
    info.name = view.name;
    info.expandedCameraIndex = view.expandedCameraIndex;
    info.monitorType = view.monitorType;
    info.monitorScreenIndex = view.monitorScreenIndex;
    info.cameraMode = 0;
    info.layout = viewLayoutInfoFromRecord(view.layout);
    for (const ViewCameraRecord& c : view.cameras) {
        ViewCameraInfo camera;
        camera.position = c.viewPos;
        boost::uuids::uuid id;
        try {
            // The cast throws on text that is not a uuid, an empty one included; caught here, it
            // costs one camera and not the whole view.
            id = boost::lexical_cast<boost::uuids::uuid>(c.chanUuid.toStdString());
        } catch (const boost::bad_lexical_cast&) {
            Logger::Log(LOG_WARN, "RESTORING_CHANNEL", "Can not restore channel %s information",
                        c.chanUuid.toStdString());
            continue;
        }
        camera.channel.id = id;
        camera.channel.endpoint = c.endpoint.toStdString();
        // The channel's details are a serialized message, and parsing reports damaged data by
        // returning false. The camera is appended only after this, so a half-filled one does not
        // reach the view.
        if (!camera.channel.chan.ParseFromArray(c.chanData.constData(), c.chanData.size())) {
            Logger::Log(LOG_WARN, "RESTORING_CHANNEL", "Can not restore channel %s information",
                        c.chanUuid.toStdString());
            continue;
        }
        info.cameras.append(camera);
    }
    return info;
}
