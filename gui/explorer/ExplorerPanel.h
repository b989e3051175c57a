#pragma once
// The "EXPLORER" panel of the left dock: the explorer tree, sorted, with the menus and
// the double click that turn what the operator does on it into requests for the tabs,
// the device dialog and the camera names. It changes no tab itself.

#include "ExplorerModel.h"
#include "ServerInfo.h"
#include "Types.h"

#include <QFrame>
#include <QList>
#include <QUuid>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class ExplorerSortingProxy;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeView;
class UiController;
class UserSession;

class ExplorerPanel : public QFrame
{
    Q_OBJECT

public:
    explicit ExplorerPanel(QWidget* parent = nullptr);
    ~ExplorerPanel() override;

    void setUiController(boost::weak_ptr<UiController> controller);
    void setModel(ExplorerModel* model);
    ExplorerModel* model() const { return m_model; }
    virtual void updateForUserSession(UserSession* session);

    bool isExpanded() const { return m_expanded; }
    QTreeView* treeView() const { return m_treeView; }
    ExplorerSortingProxy* proxy() const { return m_proxy; }

    // The channels of the server that record (and, with activeOnly, are online), in
    // the order they arrived; empty when the server's item is gone.
    QList<ChannelInfo> serverChannels(const ServerInfo& server, bool activeOnly) const;
    void renameCamera(const ChannelInfo& channel);

signals:
    void toggled(bool checked);
    void addChannelRequested(ChannelInfo data);
    void addChannelsToCurrentRequested(QList<ChannelInfo> channels);
    void exportRequested(QList<ChannelInfo> channels);
    void serverSetupDialogRequested(ServerInfo server);
    void deviceConnectionsDialogRequested(ServerInfo serverInfo);
    void loginDialogRequested(ServerInfoList serverList, bool autologin);
    void bookmarkRemoveRequested(QUuid id);
    void bookmarkRenameRequested(QUuid id);
    void changeStreamTypeRequested(StreamType streamType, std::string endpoint);

public slots:
    void toggle(bool checked, bool sendSignal);
    void toggle(bool checked);
    void expandItem(QModelIndex index);
    void expandItem();
    void updateScroll(QModelIndex index);
    void showContextMenu(QPoint point);
    void doDoubleClick(QModelIndex index);
    void expandAllServerItems();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void showDevicesContextMenu(QMenu& menu);
    void showServerContextMenu(QMenu& menu, const ServerInfo& server);
    void showChannelContextMenu(QMenu& menu, const ChannelInfo& channel);
    void showBookmarkContextMenu(QMenu& menu, const QUuid& id);
    QModelIndex findServerIndex(const ServerInfo& server) const;
    bool hasDeviceRight() const;

    ExplorerModel* m_model = nullptr;
    boost::shared_ptr<UiController> m_controller;
    bool m_expanded = false;
    QAction* m_addCamerasAction = nullptr;
    QAction* m_mainStreamAction = nullptr;
    QAction* m_subStreamAction = nullptr;
    QAction* m_mobileStreamAction = nullptr;
    QAction* m_autoStreamAction = nullptr;
    QAction* m_manageDeviceAction = nullptr;

    QFrame* m_titleFrame = nullptr;
    QLabel* m_title = nullptr;
    QFrame* m_sizeFrame = nullptr;
    QPushButton* m_sizeButton = nullptr;
    QFrame* m_workFrame = nullptr;
    QTreeView* m_treeView = nullptr;
    ExplorerSortingProxy* m_proxy = nullptr;
};
