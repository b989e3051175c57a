#pragma once

#include "ConfigFile.h"
#include "DatabaseRecords.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

struct CameraLayoutCell;
struct ViewInfo;
class ChannelInfo;
class ServerConnectionInfoEx;

// Every statement of the client against its local PostgreSQL database. All
// operations are static and run on Qt's default connection, on the GUI thread.
// Every value reaches the server as a bound value of a prepared statement.
class DatabaseManager : public QObject
{
    Q_OBJECT

public:
    // Shows a database failure to the operator: the GUI installs the
    // "Quorel Database Error" dialog here. Without one, failures are only logged.
    using ErrorReporter = std::function<void(const QString& title, const QString& text)>;

    explicit DatabaseManager(QObject* parent = nullptr);

    // Opens the default connection with the settings of the settings file.
    static bool open();
    static bool open(const DatabaseSettings& settings);
    static void close();

    static void setErrorReporter(ErrorReporter reporter);

    static bool execQuery(QSqlQuery& query, const QString& statement, bool prepareFirst);

    // Users
    static bool addUser(const UserRecord& user, int language);
    static bool insertUser(const UserRecord& user, int& newId);
    // Each user goes with the views, bookmarks, layouts, rights, settings, recorders and
    // channels that the user owns, all in one transaction.
    static bool deleteUsers(const QStringList& names);
    static bool updateUser(const UserRecord& user);
    static bool updatePassword(int userId, const QString& storedForm);
    static QList<int> userIds();
    static QStringList userNames();
    static bool userIdByName(const QString& name, int& id);
    static bool userPassword(const QString& name, QString& password);
    static bool userEmail(const QString& name, QString& email);
    // The row of a user by name; with autologinOnly, only when that row is the
    // one marked for automatic login.
    static bool findUser(const QString& name, bool autologinOnly, UserRecord& user);
    static bool loadUserInfo(int userId, UserRecord& user);
    static int adminUserId();
    static bool autologinUserName(QString& name);
    static bool setAutologin(const QString& name);
    static bool setCurrentViewIndex(int userId, int index);

    // Rights
    static bool insertUserRights(int userId);
    static bool insertUserRights(int userId, const UserRightsRecord& rights);
    static bool loadUserRights(int userId, UserRightsRecord& rights);
    static bool loadUserRightsByName(const QString& name, UserRightsRecord& rights);
    static bool updateUserRights(int userId, const UserRightsRecord& rights);

    // Settings
    static bool loadUserSettings(int userId, QMap<QString, SettingRecord>& settings);
    static bool insertDefaultSettings(int userId, int language);
    static int insertSetting(int userId, const QString& name, const QVariant& value);
    static int settingId(int userId, const QString& name);
    static bool updateSetting(int userId, const QString& name, const QVariant& value);

    // Devices and channels
    static bool addDeviceForAllUsers(const ServerConnectionInfoEx& server);
    static bool addDeviceForAllUsers(const DeviceRecord& device);
    static bool insertDevice(int userId, const ServerConnectionInfoEx& server, int& newId);
    static bool insertDeviceRecord(int userId, const DeviceRecord& device, int& newId);
    static int deviceId(int userId, const QString& endpoint);
    // The endpoints of the recorders the user stores now; false when they cannot be read.
    static bool loadUserEndpoints(int userId, QSet<QString>& endpoints);
    static int deviceId(int userId, const ServerConnectionInfoEx& server);
    // Every user's row of the recorder, with its channels and the cameras of it that
    // every user's stored tabs, monitors and bookmarks hold; a recorder added again under
    // its endpoint at once (its rows are written anew) keeps those cameras.
    enum class StoredCameras { Remove, Keep };
    static bool deleteDevice(const QString& endpoint, StoredCameras cameras = StoredCameras::Remove);
    // A recorder the user edited: that user's row of the old endpoint takes the new
    // connection, keeping its channels and their rights; with a new endpoint it replaces
    // the user's own row there, and the other users' rows of the old endpoint take the new
    // address, each keeping its name, login, password and channel rights, and the cameras
    // of every user's stored views and bookmarks take the new endpoint; all of it or
    // nothing. An edit stored already (the user's row is at the new endpoint) rewrites that
    // row in place.
    static bool replaceDevice(int userId, const QString& oldEndpoint, const ServerConnectionInfoEx& server);
    static bool replaceDevice(int userId, const QString& oldEndpoint, const DeviceRecord& device);
    // A stored recorder password that cannot be read here (its key file is another
    // workstation's, or lost).
    struct UnreadablePassword {
        QString endpoint;
        QString name;
        QString stored;
        QString reason;
    };
    // The user's recorders with their channels. A password that cannot be read is
    // loaded empty; given unreadable, they are listed there for the caller to tell,
    // otherwise one box names them.
    static bool loadUserDevices(int userId, QList<DeviceRecord>& devices,
                                QList<UnreadablePassword>* unreadable = nullptr);
    // One box naming each of those recorders once; none for none.
    static void reportUnreadablePasswords(const QList<UnreadablePassword>& unreadable);
    static bool loadDeviceChannels(int deviceId, QMap<QString, ChannelRecord>& channels);
    // A new user's copies of the admin's recorders, each as the admin's row is stored.
    static bool copyAdminDevices(int userId);
    // The stored recorder row, as it is stored, for every user who holds none of its
    // endpoint.
    static bool copyDeviceForAllUsers(int deviceRowId);
    static bool addChannelForAllUsers(const ChannelInfo& channel);
    static bool addChannelForAllUsers(const QString& endpoint, const QString& uuid, const QString& name);
    static bool insertChannel(int deviceId, const QString& uuid, const QString& name, int& newId);
    static bool insertChannel(int deviceId, const ChannelInfo& channel, int& newId);
    static bool insertChannel(int deviceId, const ChannelRecord& channel, int& newId);
    static int channelId(int deviceId, const QString& uuid);
    static int userChannelId(int userId, const QString& uuid);
    static bool renameChannel(int userId, const ChannelInfo& channel, const QString& name);
    static bool renameChannel(int userId, const QString& uuid, const QString& name);
    static bool updateChannelRights(const ChannelRecord& channel);
    static bool updateUserChannelRights(const QList<DeviceRecord>& devices);

    // Layouts
    static bool createLayoutTemplates(int userId);
    static int insertLayout(int userId, int resolution, const QString& name, bool isTemplate,
                            const QUuid& uuid, const QList<CameraLayoutCell>& cells);
    static bool insertLayoutCell(int layoutId, const CameraLayoutCell& cell);
    static bool addLayout(int userId, bool isTemplate, const ViewLayoutRecord& layout);
    static bool deleteLayout(int userId, const QUuid& uuid);
    static bool deleteLayoutCells(int layoutId);
    static bool rewriteLayout(int layoutId, const ViewLayoutRecord& layout);
    static bool updateLayout(int userId, const ViewLayoutRecord& layout);
    static bool updateViewLayout(int viewId, const ViewLayoutRecord& layout);
    static int layoutId(int userId, const QUuid& uuid);
    static int viewLayoutId(int viewId);
    static bool loadLayout(int layoutId, ViewLayoutRecord& layout);
    static bool loadLayoutCells(int layoutId, QList<ViewLayoutCellRecord>& cells);
    static bool loadUserLayouts(int userId, QList<ViewLayoutRecord>& layouts);
    static bool loadUserLayout(int userId, const QString& uuid, ViewLayoutRecord& layout);

    // Views
    static bool insertView(int userId, bool bookmark, const ViewInfo& view);
    static bool insertView(int userId, bool bookmark, const ViewRecord& view);
    static bool updateView(int viewId, const ViewInfo& view);
    static bool updateView(int viewId, const ViewRecord& view);
    static bool deleteView(int viewId);
    static bool renameView(int viewId, const QString& name);
    static bool setViewTabIndex(int viewId, int index);
    static int viewId(int userId, bool bookmark, const QUuid& uuid);
    static bool loadViews(int userId, bool bookmark, QMap<QUuid, ViewRecord>& views);
    static bool loadTabViews(int userId, QMap<QUuid, ViewRecord>& views);
    static bool loadBookmarkViews(int userId, QMap<QUuid, ViewRecord>& views);
    static bool setLayoutView(int layoutId, int viewId);

    // View cameras
    static int insertViewCamera(int viewId, const ViewCameraRecord& camera);
    static bool loadViewCameras(int viewId, QList<ViewCameraRecord>& cameras);
    static bool deleteViewCameras(int viewId);
    // Every camera of a recorder in the user's tabs, monitors and bookmarks.
    static bool deleteServerViewCameras(int userId, const QString& endpoint);

    // Conversions between the stored and the shown form of a view.
    static ViewRecord viewRecordFromInfo(const ViewInfo& view);

private:
    static void reportError(const QString& text);
    static void reportStatementFailure(const QString& reason, const QString& statement);
    // Prepares the statement, lets bind give its values and runs it. A session found
    // gone is opened again (at most once a second); a statement that had not run when
    // it failed so, and is not part of a transaction, is then run once more.
    static bool runStatement(QSqlQuery& query, const QString& statement, const std::function<void(QSqlQuery&)>& bind);
    static int firstId(QSqlQuery& query);
    // A value for a named placeholder of a statement.
    using NamedValue = std::pair<const char*, QVariant>;
    // Prepares the statement, binds each value to its placeholder and runs it.
    static bool run(QSqlQuery& query, const QString& statement, const std::vector<NamedValue>& values);
    // The same for a statement with positional placeholders, bound in order.
    static bool runInOrder(QSqlQuery& query, const QString& statement, const QVariantList& values);
    static bool insertDeviceRow(int userId, const DeviceRecord& device, const QString& endpoint, int& newId);
    // A recorder's stored values (its password encrypted) for a statement's
    // placeholders; false, told, when the password cannot be encrypted.
    static bool deviceValues(const DeviceRecord& device, const QString& endpoint, std::vector<NamedValue>& values);
    // Before a recorder password is encrypted: a missing key file while
    // encrypted passwords are stored is reported, not silently replaced.
    static void warnOfLostKey();
    enum class LoadResult { Ok, Missing, Failed };
    static LoadResult loadLayoutRow(int layoutId, ViewLayoutRecord& layout);
    // The first row of a run statement on "ViewLayouts", with its cells.
    static LoadResult readLayoutRow(QSqlQuery& query, ViewLayoutRecord& layout);
};
