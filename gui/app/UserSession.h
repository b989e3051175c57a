#pragma once

#include "DatabaseRecords.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <string>
#include <vector>

struct CameraLayoutCell;
class ChannelInfo;
struct ViewInfo;
struct ViewLayoutInfo;
class UserSession;

class UserSessionObserver
{
public:
    virtual void userSessionUpdated(UserSession* session) = 0;

protected:
    ~UserSessionObserver() = default;
};

// The operator who is logged in: the user's row, rights, recorders, settings,
// layouts and views, read from the local database, and the login check.
class UserSession : public QObject
{
    Q_OBJECT

public:
    explicit UserSession(int language, QObject* parent = nullptr);

    // The stored form of a new password (see PasswordHash).
    static QString hashPassword(const QString& password);
    static bool verifyPassword(const QString& password, const QString& stored, bool* needsUpgrade = nullptr);

    bool login(const QString& userName, bool autologin, const QString& password);
    void logout();
    void doClearUserData();

    bool isLogged() const { return m_userId != -1; }
    bool isNotLogged() const { return m_userId == -1; }
    bool isAdmin() const;
    int userId() const { return m_userId; }
    QString userName() const { return m_userInfo.username; }
    UserRecord userInfo() const { return m_userInfo; }
    UserRightsRecord userRights() const { return m_userRights; }
    QList<DeviceRecord> userDevices() const { return m_userDevices; }
    // The address of every recorder the database listed for the user at any time of this
    // session: what it no longer lists was taken away meanwhile.
    QSet<QString> endpointsListedThisSession() const { return m_listedThisSession; }

    bool channelRecord(const ChannelInfo& channel, ChannelRecord& out) const;
    bool channelRecord(const QString& endpoint, const QString& uuid, ChannelRecord& out) const;
    bool isDeviceWithoutLiveChannels(const std::string& endpoint) const;

    QVariant setting(const QString& name) const;
    QMap<QString, SettingRecord> userSettings() const { return m_userSettings; }
    static QMap<QString, QVariant> defaultSettings();

    bool addLayout(const ViewLayoutRecord& layout);
    bool removeLayout(const QUuid& uuid);
    bool updateLayout(const ViewLayoutRecord& layout);
    QList<ViewLayoutRecord> userLayouts() const { return m_userLayouts; }
    ViewLayoutRecord defaultLayout() const;

    bool addView(bool bookmark, const ViewInfo& view);
    bool removeView(bool bookmark, const QUuid& uuid);
    bool renameView(bool bookmark, const QUuid& uuid, const QString& name);
    bool updateView(bool bookmark, const QUuid& uuid, const ViewInfo& view);
    // A deleted recorder's channels leave every stored view of the user.
    bool removeServerFromViews(const QString& endpoint);
    bool setViewTabIndex(const QUuid& uuid, int index);
    bool setCurrentViewIndex(int index);
    bool findView(bool bookmark, const QUuid& uuid, ViewRecord& out) const;
    int viewId(bool bookmark, const QUuid& uuid) const;
    bool findMonitorView(const QUuid& uuid, ViewRecord& out) const;
    QMap<QUuid, ViewRecord> bookmarkViews() const { return m_userBookmarkViews; }
    QMap<QUuid, ViewRecord> tabViews() const { return m_userTabViews; }
    std::vector<ViewRecord> tabViewList() const;
    static ViewInfo toViewInfo(const ViewRecord& view);

    void addObserver(UserSessionObserver* observer);
    void removeObserver(UserSessionObserver* observer);
    void notifyObservers(const QString& dbgFrom);
    bool isReady() const { return m_ready; }
    void setReady(bool ready) { m_ready = ready; }

    static QList<CameraLayoutCell> layoutCellsFromRecord(const ViewLayoutRecord& layout);
    static CameraLayoutCell layoutCellFromRecord(const ViewLayoutCellRecord& cell);
    static ViewLayoutRecord viewLayoutRecordFromInfo(const ViewLayoutInfo& info);
    static ViewLayoutInfo viewLayoutInfoFromRecord(const ViewLayoutRecord& record);

public slots:
    void updateUserInfo(bool notify);
    void updateUserInfo() { updateUserInfo(false); }
    void updateUserRights(bool notify);
    void updateUserRights() { updateUserRights(false); }
    void updateUserDevices(bool notify);
    void updateUserDevices() { updateUserDevices(false); }
    void updateUserSettings(bool notify);
    void updateUserSettings() { updateUserSettings(false); }
    void updateUserLayouts(bool notify);
    void updateUserLayouts() { updateUserLayouts(false); }
    void updateUserTabViews(bool notify);
    void updateUserTabViews() { updateUserTabViews(false); }
    void updateUserBookmarkViews(bool notify);
    void updateUserBookmarkViews() { updateUserBookmarkViews(false); }
    void update(bool notify);

private:
    bool reloadViews(bool bookmark);
    // The view without the cameras of recorders the user no longer stores.
    ViewInfo withStoredRecordersOnly(const ViewInfo& view) const;
    // The user's recorders; a stored password that cannot be read is told in one box,
    // once a session.
    bool loadDevices();
    // Whether the row of the user still exists, before defaults are written for it.
    bool accountExists() const;
    const QMap<QUuid, ViewRecord>& views(bool bookmark) const
    {
        return bookmark ? m_userBookmarkViews : m_userTabViews;
    }

    std::vector<UserSessionObserver*> m_observers;
    int m_userId = -1;
    UserRecord m_userInfo;
    UserRightsRecord m_userRights;
    QList<DeviceRecord> m_userDevices;
    QSet<QString> m_toldUnreadable;
    QSet<QString> m_listedThisSession;
    QMap<QString, SettingRecord> m_userSettings;
    QList<ViewLayoutRecord> m_userLayouts;
    QMap<QUuid, ViewRecord> m_userTabViews;
    QMap<QUuid, ViewRecord> m_userBookmarkViews;
    bool m_ready = false;

    static QMap<QString, QVariant> s_defaultSettings;
};
