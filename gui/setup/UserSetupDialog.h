/*
 * Declares a dialog that pairs a list of users with a tab of common rights and a tab of rights per
 * device. One user is current at a time: changeActiveUser takes a name, and the loaders and savers
 * are split the same way, common rights apart from device rights. The loaders work by user name,
 * the savers by numeric user id. The m_changed flag is shared by both tabs and tells whether edits
 * are pending.
 */
#pragma once

#include "BaseDialog.h"
#include "DatabaseRecords.h"

#include <QList>
#include <QModelIndex>
#include <QString>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class DeviceRightsTreeModel;
class DeviceRightsTreeView;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QWidget;
class UiController;

// "USER MANAGEMENT": the users of the client with their nine function rights and their
// rights per channel. Every write needs the logged-in user's user-setup right; "admin"
// is shown read-only, is never removed, renamed or given other rights here, and the
// logged-in user cannot remove itself. What is shown is what the database holds.
class UserSetupDialog : public BaseDialog
{
    Q_OBJECT

public:
    // The values are written out, so a new right needs the next free number and RIGHT_COUNT must
    // be raised with it: with PTZ at 8 the count is 9, and valid indexes run from 0 to 8.
    enum Right {
        RIGHT_DEVICES = 0,
        RIGHT_PLAYBACK = 1,
        RIGHT_EXPORT = 2,
        RIGHT_USER_SETUP = 3,
        RIGHT_GUI_SETUP = 4,
        RIGHT_CLIENT_SETUP = 5,
        RIGHT_MULTI_MONITOR = 6,
        RIGHT_AUDIO = 7,
        RIGHT_PTZ = 8,
        RIGHT_COUNT = 9
    };

    UserSetupDialog(boost::weak_ptr<UiController> controller, QWidget* parent);
    ~UserSetupDialog() override;

    bool isChanged() const { return m_changed; }
    QString currentUserName() const { return m_currentUserName; }
    // Null until the model has been created, so a caller must check before using it.
    DeviceRightsTreeModel* devicesModel() const { return m_devicesModel; }

    static QString rightName(int index);
    static QString rightDescription(int index);

public slots:
    // Overridden because a QDialog also ends in reject() on Escape, not only through a button.
    void reject() override;
    void saveRightsChanges();
    void doResetAllChanges();
    void setChanged(bool changed);
    // The overload without a parameter can be connected to signals whatever arguments they carry.
    // Since there are two, a connect by member pointer has to pick one with QOverload.
    void setChanged();
    void changeActiveUser(const QString& username);
    void updateOperationsAccess();
    void showAddUserDialog();
    void showEditUserDialog();
    void removeUsers();
    void openEmail(const QString& email);
    void selectDependedRights(QTableWidgetItem* item);
    void processChangedDevicesRights(const QModelIndex& index1, const QModelIndex& index2);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void initUi();
    void updateTitle();
    void showEmail();
    void fillUsersList(const QString& selectName);
    int userRow(const QString& name) const;
    QStringList allUserNames() const;
    void askToSaveChanges();
    void loadUserRights(const QString& username);
    void loadUserDevices(const QString& username);
    bool saveCommonRights(int userId);
    bool saveDevicesRights(int userId);
    bool channelRightsStored(int userId, const QList<DeviceRecord>& devices) const;
    bool mayWrite(const char* what) const;
    bool isProtected(const QString& name) const;
    QString loggedInUserName() const;

    bool m_changed = false;
    // The constructor is handed a weak pointer but this one is strong: while it is set, the dialog
    // keeps the controller alive.
    boost::shared_ptr<UiController> m_controller;
    QString m_currentUserName;
    DeviceRightsTreeModel* m_devicesModel = nullptr;
    QList<DeviceRecord> m_userDevices;

    QFrame* m_titleFrame = nullptr;
    QLabel* m_titleIcon = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QFrame* m_workFrame = nullptr;
    QLabel* m_usersTitleLabel = nullptr;
    QListWidget* m_usersList = nullptr;
    QTabWidget* m_rightsTab = nullptr;
    QWidget* m_commonRightsTab = nullptr;
    QTableWidget* m_commonRightsTable = nullptr;
    QWidget* m_deviceRightsTab = nullptr;
    DeviceRightsTreeView* m_deviceTree = nullptr;
    QLabel* m_emailLabel = nullptr;
    QPushButton* m_addUserBtn = nullptr;
    QPushButton* m_editUserBtn = nullptr;
    QPushButton* m_deleteUserBtn = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};
