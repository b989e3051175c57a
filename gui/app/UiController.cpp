#include "UiController.h"

#include "Client.h"
#include "Conversions.h"
#include "DatabaseManager.h"
#include "Logging.h"
#include "MainView.h"
#include "MainWindowState.h"
#include "QuorelApplication.h"
#include "RsClientExportService.h"
#include "RsClientStreamService.h"
#include "ServerInfo.h"
#include "Translations.h"
#include "Types.h"

#include <QCoreApplication>
#include <QTranslator>

#include <set>
#include <string>

QTranslator appTranslator;

namespace {

const char* const LOG_CLASS_CONTROLLER = "UiController";

}  // namespace

void terminateWscript()
{
}

UiController::UiController(const ConfigSettings& state, QObject* parent)
    : QObject(parent), m_state(state)
{
    const int index = languageIndex(m_state.language);
    loadTranslation(index);
    m_session.reset(new UserSession(index));
    m_session->addObserver(this);
    connectClientSignals();
}

UiController::~UiController()
{
    if (m_session) {
        m_session->removeObserver(this);
    }
}

void UiController::connectClientSignals()
{
    Client* client = QuorelApplication::client();
    if (!client) {
        return;
    }
    connect(client, &RsClient::serverAdded, this, &UiController::addDevice, Qt::QueuedConnection);
    connect(client, &RsClient::serverRemoved, this, &UiController::removeDevice, Qt::QueuedConnection);
    connect(client, &RsClient::channelAdded, this, &UiController::addChannel, Qt::QueuedConnection);
}

void UiController::setMainWindow(QWidget* window)
{
    if (m_mainView) {
        if (auto* observer = dynamic_cast<UserSessionObserver*>(m_mainView.data())) {
            m_session->removeObserver(observer);
        }
        disconnect(m_mainView, nullptr, this, nullptr);
    }
    m_mainView = window;
    m_window = dynamic_cast<MainView*>(window);
    if (!window) {
        return;
    }
    if (!m_window) {
        // Every panel below the window would lose its way to it.
        Logger::Log(LOG_ERROR, LOG_CLASS_CONTROLLER, "setMainWindow: %s is no main window",
                    window->metaObject()->className());
        return;
    }
    if (auto* observer = dynamic_cast<UserSessionObserver*>(window)) {
        m_session->addObserver(observer);
    }
    // Kept by name: the window's class lies beyond this library. A window without the
    // signal makes Qt warn, which the program logs as an error.
    connect(window, SIGNAL(changed()), this, SLOT(saveConfigSettings()), Qt::QueuedConnection);
    // The stored state shows the window in its mode; its first change is saved.
    MainWindowState stored;
    stored.normalGeometry = m_state.normalGeometry;
    stored.miniGeometry = m_state.miniGeometry;
    stored.windowMode = m_state.windowMode;
    stored.language = m_state.language;
    applyMainWindowState(stored);
}

void UiController::applyMainWindowState(const MainWindowState& state)
{
    if (MainView* window = mainWindowView()) {
        window->setState(state);
    }
}

MainView* UiController::mainWindowView() const
{
    return m_mainView ? m_window : nullptr;
}

bool UiController::liveMode() const
{
    // Before the window is set there is no LIVE button; the program starts live.
    const MainView* window = mainWindowView();
    return window ? window->isLiveMode() : true;
}

QString UiController::currentUserName() const
{
    return m_session->userName();
}

QString UiController::autologinUserName() const
{
    QString name;
    if (!DatabaseManager::autologinUserName(name)) {
        return QString();
    }
    return name;
}

QStringList UiController::userNames() const
{
    return DatabaseManager::userNames();
}

namespace {

bool isSessionUser(const UserSession& session, const QString& name)
{
    return name.isEmpty() || name == session.userName();
}

}  // namespace

QList<DeviceRecord> UiController::userDevices(const QString& name) const
{
    if (isSessionUser(*m_session, name)) {
        return m_session->userDevices();
    }
    // Another user's recorder passwords are that user's to enter again, at that user's
    // login: nothing is told about them here.
    QList<DeviceRecord> devices;
    QList<DatabaseManager::UnreadablePassword> untold;
    if (!DatabaseManager::loadUserDevices(userId(name), devices, &untold)) {
        return QList<DeviceRecord>();
    }
    return devices;
}

QString UiController::userEmail(const QString& name) const
{
    if (isSessionUser(*m_session, name)) {
        return m_session->userInfo().email;
    }
    QString email;
    if (!DatabaseManager::userEmail(name, email)) {
        return QString();
    }
    return email;
}

int UiController::userId(const QString& name) const
{
    if (isSessionUser(*m_session, name)) {
        return m_session->userInfo().id;
    }
    int id = 0;
    if (!DatabaseManager::userIdByName(name, id)) {
        return 0;
    }
    return id;
}

UserRecord UiController::userRecord(const QString& name) const
{
    if (isSessionUser(*m_session, name)) {
        return m_session->userInfo();
    }
    UserRecord user;
    if (!DatabaseManager::loadUserInfo(userId(name), user)) {
        return UserRecord();
    }
    return user;
}

UserRightsRecord UiController::userRights(const QString& name) const
{
    if (isSessionUser(*m_session, name)) {
        return m_session->userRights();
    }
    UserRightsRecord rights;
    if (!DatabaseManager::loadUserRightsByName(name, rights)) {
        return UserRightsRecord();
    }
    return rights;
}

bool UiController::mayAdministerUsers(const char* what) const
{
    if (m_session->isLogged() && m_session->userRights().userSetup) {
        return true;
    }
    Logger::Log(LOG_WARN, LOG_CLASS_CONTROLLER, "%s refused: '%s' has no user setup right", what,
                m_session->userName().toStdString());
    return false;
}

void UiController::addDevice(const ServerConnectionInfoEx& deviceInfo)
{
    // An edited recorder is stored already: the other users' rows of it moved along with
    // their own logins, and nobody gets a copy of the editor's login.
    if (m_editedEndpoints.erase(deviceInfo.GetEndpoint()) != 0) {
        m_session->updateUserDevices(false);
        return;
    }
    // A recorder of the user's stored ones (connected at the login) reaches the users who
    // lack it as the user's row is stored: a password this workstation cannot read goes on
    // as stored, not empty.
    const int held = m_session->isLogged()
        ? DatabaseManager::deviceId(m_session->userId(), QString::fromStdString(deviceInfo.GetEndpoint()))
        : -1;
    // Connected because it was stored, and stored no more by the time the client tells
    // of it (deleted at another workstation, or the user logged out meanwhile): storing
    // it now would bring back for every user what was deleted.
    const auto connecting = m_storedEndpointsConnecting.find(deviceInfo.GetEndpoint());
    if (connecting != m_storedEndpointsConnecting.end()) {
        m_storedEndpointsConnecting.erase(connecting);
        if (held == -1) {
            return;
        }
    }
    if (held != -1 ? DatabaseManager::copyDeviceForAllUsers(held) : DatabaseManager::addDeviceForAllUsers(deviceInfo)) {
        m_session->updateUserDevices(false);
    }
}

bool UiController::replaceDevice(const std::string& oldEndpoint, const ServerConnectionInfoEx& info)
{
    // Not stored (told): the client is left as it is, so nothing of the edit follows.
    if (!DatabaseManager::replaceDevice(m_session->userId(), QString::fromStdString(oldEndpoint), info)) {
        return false;
    }
    // The removal and the addition that follow are the edit's, and delete or copy no
    // user's rows.
    m_replacedEndpoints.insert(oldEndpoint);
    m_editedEndpoints.insert(info.GetEndpoint());
    // The session's list holds the new address from now on, not from the client's late
    // report of it: a logout before that report ends the session at the new address too.
    m_session->updateUserDevices(false);
    if (info.GetEndpoint() != oldEndpoint) {
        m_session->updateUserTabViews(false);
        m_session->updateUserBookmarkViews(false);
        emit deviceMoved(oldEndpoint, info.GetEndpoint());
    }
    return true;
}

bool UiController::deleteDevice(const std::string& endpoint)
{
    if (!DatabaseManager::deleteDevice(QString::fromStdString(endpoint))) {
        return false;
    }
    // Only a removal the client will report is awaited.
    Client* client = QuorelApplication::client();
    if (client && client->GetServerProxy(endpoint, "UiController::deleteDevice")) {
        m_deletedEndpoints.insert(endpoint);
        client->RemoveServer(endpoint, true);
    }
    m_session->updateUserDevices(false);
    return true;
}

void UiController::removeDevice(const std::string& deviceEndpoint, bool removePermanently)
{
    if (!removePermanently) {
        return;
    }
    if (m_deletedEndpoints.erase(deviceEndpoint) != 0) {
        m_session->updateUserDevices(false);
        return;
    }
    // The old entry of an edited recorder, and the other recorder that the edit put in
    // place of, when the new endpoint was one: the edit has written every user's rows of
    // either endpoint already.
    const bool replaced = m_replacedEndpoints.erase(deviceEndpoint) != 0;
    if (replaced || m_editedEndpoints.count(deviceEndpoint) != 0) {
        m_session->updateUserDevices(false);
        return;
    }
    // A recorder added again under its endpoint (the device form saved over one already
    // held) is removed and added at once: the addition writes its rows anew, and the
    // stored tabs keep its cameras, as the window's tabs do.
    Client* client = QuorelApplication::client();
    const bool addedAgain = client && client->GetServerProxy(deviceEndpoint, "UiController::removeDevice");
    if (DatabaseManager::deleteDevice(QString::fromStdString(deviceEndpoint),
                                      addedAgain ? DatabaseManager::StoredCameras::Keep
                                                 : DatabaseManager::StoredCameras::Remove)) {
        m_session->updateUserDevices(false);
    }
}

void UiController::addChannel(const ChannelInfo& chanInfo)
{
    if (DatabaseManager::addChannelForAllUsers(chanInfo)) {
        m_session->updateUserDevices(false);
    }
}

bool UiController::addUser(const UserRecord& user)
{
    if (!mayAdministerUsers("Adding a user")) {
        return false;
    }
    return DatabaseManager::addUser(user, m_session->setting(QStringLiteral("cs_language")).toInt());
}

bool UiController::updateUser(const UserRecord& user)
{
    const bool own = m_session->isLogged() && user.id == m_session->userId();
    if (!own && !mayAdministerUsers("Changing another user")) {
        return false;
    }
    UserRecord stored;
    if (DatabaseManager::loadUserInfo(user.id, stored) && stored.username == QLatin1String("admin")
        && user.username != QLatin1String("admin")) {
        Logger::Log(LOG_WARN, LOG_CLASS_CONTROLLER, "Renaming 'admin' refused");
        return false;
    }
    if (!DatabaseManager::updateUser(user)) {
        return false;
    }
    if (own) {
        m_session->updateUserInfo(true);
    }
    return true;
}

bool UiController::removeUsers(const QStringList& names)
{
    if (!mayAdministerUsers("Removing users")) {
        return false;
    }
    if (names.contains(QStringLiteral("admin")) || names.contains(m_session->userName())) {
        Logger::Log(LOG_WARN, LOG_CLASS_CONTROLLER, "Removing 'admin' or oneself refused");
        return false;
    }
    return DatabaseManager::deleteUsers(names);
}

bool UiController::updateUserRights(int userId, const UserRightsRecord& rights)
{
    if (!mayAdministerUsers("Changing user rights")) {
        return false;
    }
    return DatabaseManager::updateUserRights(userId, rights);
}

bool UiController::updateUserChannelRights(int /*userId*/, const QList<DeviceRecord>& devices)
{
    if (!mayAdministerUsers("Changing channel rights")) {
        return false;
    }
    return DatabaseManager::updateUserChannelRights(devices);
}

bool UiController::setAutologin(const QString& userName)
{
    if (!DatabaseManager::setAutologin(userName)) {
        return false;
    }
    m_session->updateUserInfo(true);
    return true;
}

void UiController::saveUserSetting(const QString& name, const QVariant& value, int userId)
{
    const int target = userId == -1 ? m_session->userId() : userId;
    if (target != m_session->userId() && !mayAdministerUsers("Writing another user's setting")) {
        return;
    }
    if (DatabaseManager::updateSetting(target, name, value)) {
        m_session->updateUserSettings(true);
    }
}

void UiController::renameChannel(const ChannelInfo& channel, const QString& name)
{
    if (Client* client = QuorelApplication::client()) {
        client->SetChannelName(channel.GetFullId(), name.toStdString());
    }
    if (DatabaseManager::renameChannel(m_session->userId(), channel, name)) {
        m_session->updateUserDevices(false);
    }
}

bool UiController::login(const QString& user, bool autologin, const QString& password)
{
    if (!m_session->login(user, autologin, password)) {
        return false;
    }
    connectUserDevices();
    m_session->update(true);
    loadTranslation(m_session->setting(QStringLiteral("cs_language")).toInt());
    // What an export killed half-way left in the operator's export folder goes now,
    // not only at the next export into it; off this thread, as the folder may be a
    // share that hangs.
    const QString exportFolder = m_session->setting(QStringLiteral("cs_export_path")).toString();
    if (!exportFolder.isEmpty()) {
        RsClientExportService::ClearLeftoversInBackground(exportFolder.toStdString());
    }
    return true;
}

void UiController::logout()
{
    disconnectUserDevices();
    loadTranslation(languageIndex(m_state.language));
    m_session->logout();
}

void UiController::connectUserDevices()
{
    Client* client = QuorelApplication::client();
    if (!client) {
        return;
    }
    for (const DeviceRecord& device : m_session->userDevices()) {
        const std::string address = device.address.toStdString();
        const std::string p2pId = device.p2pid.toStdString();
        // A damaged row must not end the program: that recorder stays away.
        if (!ServerConnectionInfoEx::IsValidCombination(device.cmet, address, p2pId, device.port)) {
            Logger::Log(LOG_WARN, LOG_CLASS_CONTROLLER, "Stored recorder '%s' (%s) is not connectable: skipped",
                        device.name.toStdString(), device.endpoint().toStdString());
            continue;
        }
        ServerConnectionInfoEx info(address, static_cast<uint16_t>(device.port), std::string(), p2pId,
                                    device.name.toStdString(), device.login.toStdString(), device.pass.toStdString(),
                                    device.dmet, device.cmet);
        for (const ChannelRecord& channel : device.channels) {
            boost::uuids::uuid id;
            try {
                id = boost::lexical_cast<boost::uuids::uuid>(channel.uuid.toStdString());
            } catch (const boost::bad_lexical_cast&) {
                Logger::Log(LOG_WARN, LOG_CLASS_CONTROLLER, "Stored channel '%s' of %s has no valid uuid: name skipped",
                            channel.name.toStdString(), device.endpoint().toStdString());
                continue;
            }
            info.SetChannelName(id, channel.name.toStdString());
        }
        m_storedEndpointsConnecting.insert(info.GetEndpoint());
        client->AddServer(info);
    }
}

void UiController::disconnectUserDevices()
{
    Client* client = QuorelApplication::client();
    if (!client) {
        return;
    }
    // Every session of a recorder the user held in this session, not only those the
    // database lists now: a recorder deleted at another workstation meanwhile is no
    // longer listed, and its session would go on for whoever logs in next.
    std::set<std::string> endpoints;
    for (const DeviceRecord& device : m_session->userDevices()) {
        endpoints.insert(device.endpoint().toStdString());
    }
    const QSet<QString> listed = m_session->endpointsListedThisSession();
    for (const ServerInfo& server : client->GetServers()) {
        if (listed.contains(QString::fromStdString(server.GetEndpoint()))) {
            endpoints.insert(server.GetEndpoint());
        } else if (m_storedEndpointsConnecting.count(server.GetEndpoint()) == 0) {
            // Added by the user just now, its report not here yet: stored as that report
            // would have stored it, or its session would go on for whoever logs in next.
            addDevice(server.connection);
            endpoints.insert(server.GetEndpoint());
        }
    }
    for (const std::string& endpoint : endpoints) {
        client->RemoveServer(endpoint, false);
    }
}

void UiController::disconnectDevice(const DeviceRecord& device)
{
    if (Client* client = QuorelApplication::client()) {
        client->RemoveServer(device.endpoint().toStdString(), false);
    }
}

void UiController::saveConfigSettings()
{
    // The window's geometries and mode as they are now; the language stays the one
    // this program started with.
    ConfigSettings settings = m_state;
    if (const MainView* view = mainWindowView()) {
        const MainWindowState window = view->state();
        settings.normalGeometry = window.normalGeometry;
        settings.miniGeometry = window.miniGeometry;
        settings.windowMode = window.windowMode;
    }
    ConfigFile::save(settings);
}

int UiController::languageIndex(const QString& code)
{
    if (code == QLatin1String("ger")) {
        return 1;
    }
    if (code == QLatin1String("rus")) {
        return 2;
    }
    if (code == QLatin1String("ukr")) {
        return 3;
    }
    return 0;
}

void UiController::loadTranslation(int index)
{
    if (index == 0) {
        QCoreApplication::removeTranslator(&appTranslator);
        return;
    }
    if (index < 1 || index > 3) {
        return;
    }
    if (loadTranslationFile(appTranslator, index)) {
        // Installed once only: a second entry would outlive the removal for English.
        QCoreApplication::removeTranslator(&appTranslator);
        QCoreApplication::installTranslator(&appTranslator);
    }
}

void UiController::loadTranslationForCode(const QString& code)
{
    loadTranslation(languageIndex(code));
}

void UiController::userSessionUpdated(UserSession* session)
{
    Client* client = QuorelApplication::client();
    if (!client) {
        return;
    }
    const boost::shared_ptr<RsClientStreamService> streams = client->GetStreamService();
    if (!streams) {
        return;
    }
    streams->SetStatisticsEnabled(session->setting(QStringLiteral("vs_enable_statistics")).toBool());
    streams->SetStreamingMode(session->setting(QStringLiteral("vs_streaming_mode")).toInt());
    streams->SetAspectRatioMode(session->setting(QStringLiteral("vs_aspect_ratio_1x1")).toBool());
}
