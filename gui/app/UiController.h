#pragma once

#include "ConfigFile.h"
#include "DatabaseRecords.h"
#include "MainWindowState.h"
#include "UserSession.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <boost/shared_ptr.hpp>

#include <set>
#include <string>

class ChannelInfo;
class MainView;
class QTranslator;
class ServerConnectionInfoEx;

// The program's one translator of the interface texts.
extern QTranslator appTranslator;

// Between the windows, the local database and the recorder client: logs operators in
// and out, connects the operator's stored recorders while logged in, keeps the database
// in step with the recorders and channels the client reports, carries the user
// administration (for operators with the user-setup right), pushes the view settings
// into the stream service and chooses the interface language.
class UiController : public QObject, public UserSessionObserver
{
    Q_OBJECT
    Q_PROPERTY(QWidget* mainView READ mainView WRITE setMainWindow)
    Q_PROPERTY(bool liveMode READ liveMode)

public:
    explicit UiController(const ConfigSettings& state, QObject* parent = nullptr);
    ~UiController() override;

    // The main window: observes the session after this controller, takes the stored
    // state (which shows it), its "changed()" saves the settings file with its state,
    // and it ends the program on a termination signal. A widget that is no MainView is
    // refused (logged as an error).
    void setMainWindow(QWidget* window);
    QWidget* mainView() const { return m_mainView; }
    // The same window as the panels below it reach it; null without one.
    MainView* mainWindowView() const;
    // The menu panel's LIVE button; true until the window is set.
    bool liveMode() const;

    boost::shared_ptr<UserSession> userSession() const { return m_session; }
    ConfigSettings mainWindowState() const { return m_state; }
    QString currentUserName() const;
    QString autologinUserName() const;
    QStringList userNames() const;

    // Answered from the session for the logged-in user (or an empty name), else from
    // the database.
    QList<DeviceRecord> userDevices(const QString& name) const;
    QString userEmail(const QString& name) const;
    int userId(const QString& name) const;
    UserRecord userRecord(const QString& name) const;
    UserRightsRecord userRights(const QString& name) const;

    // User administration. Refused (false, a WARN) without the logged-in user's
    // user-setup right where another account is concerned, and always for removing
    // "admin" or oneself and for renaming "admin".
    bool addUser(const UserRecord& user);
    bool updateUser(const UserRecord& user);
    bool removeUsers(const QStringList& names);
    bool updateUserRights(int userId, const UserRightsRecord& rights);
    bool updateUserChannelRights(int userId, const QList<DeviceRecord>& devices);
    bool setAutologin(const QString& userName);
    void saveUserSetting(const QString& name, const QVariant& value, int userId = -1);
    void renameChannel(const ChannelInfo& channel, const QString& name);

    bool login(const QString& user, bool autologin, const QString& password);
    void logout();
    void disconnectDevice(const DeviceRecord& device);
    // The window shown in a stored state (its geometries and mode); nothing without a window.
    void applyMainWindowState(const MainWindowState& state);
    // A recorder's edited connection, stored before the client removes the old one and
    // adds the new: the logged-in user's row takes it, with its channels and their
    // rights, and the views keep its cameras (deviceMoved tells the shown ones of a new
    // address); the other users' rows take only a new address. False (told) when it was
    // not stored: the client is then to be left as it is.
    bool replaceDevice(const std::string& oldEndpoint, const ServerConnectionInfoEx& info);
    // A recorder the operator deletes: every user's rows of it go first, and only then
    // does the client remove it. False (told) when they could not be deleted, and the
    // client keeps it.
    bool deleteDevice(const std::string& endpoint);

    static int languageIndex(const QString& code);
    static void loadTranslation(int index);
    void loadTranslationForCode(const QString& code);

    void userSessionUpdated(UserSession* session) override;

signals:
    // A recorder edited to a new address: the cameras of the old one are its cameras.
    void deviceMoved(std::string oldEndpoint, std::string newEndpoint);

public slots:
    void addDevice(const ServerConnectionInfoEx& deviceInfo);
    void removeDevice(const std::string& deviceEndpoint, bool removePermanently);
    void addChannel(const ChannelInfo& chanInfo);
    void saveConfigSettings();

private:
    void connectClientSignals();
    void connectUserDevices();
    void disconnectUserDevices();
    // True when the logged-in user holds the user-setup right; else a WARN naming what.
    bool mayAdministerUsers(const char* what) const;

    boost::shared_ptr<UserSession> m_session;
    QPointer<QWidget> m_mainView;
    MainView* m_window = nullptr;
    ConfigSettings m_state;
    // The old endpoints of edited recorders, until the client reports their removal,
    // and their new ones, until it reports their addition: the rows are stored already.
    std::set<std::string> m_replacedEndpoints;
    std::set<std::string> m_editedEndpoints;
    // Recorders whose rows are deleted already, until the client reports their removal.
    std::set<std::string> m_deletedEndpoints;
    // Recorders connected because the user's rows list them, one entry for each
    // connection until the client reports its addition: the report stores nothing that
    // is no longer stored then.
    std::multiset<std::string> m_storedEndpointsConnecting;
};

// Was the forced end of every script host of the user at a failed start and at exit;
// nothing of the kind runs here, so nothing is ended.
void terminateWscript();
