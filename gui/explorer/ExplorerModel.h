#pragma once
// The explorer tree: the recorders the logged-in user may see, their camera channels
// and the user's bookmarks. It follows the recorder client's signals (queued) and the
// current tab (through the host of the tabs), and is the source of every channel
// dragged from the explorer onto a tile.

#include "ExplorerItem.h"
#include "RsClient.h"
#include "ServerInfo.h"
#include "Types.h"
#include "ViewRole.h"

#include <QMap>
#include <QSet>
#include <QStandardItemModel>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <string>

class ExplorerViewQueries;
class UiController;
class UserSession;

class ExplorerModel : public QStandardItemModel
{
    Q_OBJECT

public:
    ExplorerModel(boost::weak_ptr<UiController> controller, QObject* parent);
    ~ExplorerModel() override;

    // The host of the tabs that answers for the current tab; null answers nothing.
    void setViewQueries(ExplorerViewQueries* queries) { m_queries = queries; }
    ExplorerViewQueries* viewQueries() const { return m_queries; }

    void enableChannelsForViewRole(ViewRole role);
    virtual void updateForUserSession(UserSession* session);
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    QList<ChannelInfo> allChannels() const;
    bool hasAccessibleChannels() const;
    bool hasOnlineServers() const;
    bool isServerOnline(const std::string& endpoint) const;
    void requestExpandAll();

    bool channelsCheckable() const { return m_channelsCheckable; }
    bool checkingEnabled() const { return m_checkingEnabled; }
    QStandardItem* stubItem() const { return m_stubItem; }

signals:
    void channelChecked(ChannelInfo channel, bool checked);
    void channelAdded(std::string, boost::uuids::uuid id);
    void channelRemoved(std::string, boost::uuids::uuid id);
    void loginDialogRequested(ServerInfoList serverList, bool autologin);
    void bookmarkSelected(QUuid id);
    void expandServerItemRequested(QModelIndex serverIndex);

public slots:
    void processChangedItem(QStandardItem* item);
    void processClickedItem(QModelIndex index);
    void processActivatedItem(QModelIndex index);
    void onViewRoleChanged(int index, ViewRole role);
    void doRemoveRestrictedChannels(ViewRole role);
    void removeServerItem(std::string endpoint, bool);
    void updateServerItem(ServerInfo info);
    void restoreServerItemExpandedState(ServerInfo server);
    void saveServerExpandedState(QModelIndex index);
    void saveServerCollapsedState(QModelIndex index);
    void updateServerItemsAnimationIcons();
    void setChannelsCheckable(bool checkable);
    void updateChannelItem(ChannelInfo channelInfo);
    void updateChannelItem(ChannelFullId channelId);
    void removeChannelItem(std::string endpoint, boost::uuids::uuid id);
    void checkChannel(ChannelFullId channel);
    void checkChannel(QStandardItem* item);
    void selectChannelsBold(ChannelFullIdList channels);
    void disableCheckingChannels(bool disable);
    void addBookmarkItem(QUuid id, QString name);
    void removeBookmarkItem(QUuid id);
    void removeAllBookmarks();
    void addStubItem();

protected:
    void timerEvent(QTimerEvent*) override {}

private:
    QList<QStandardItem*> itemsOfKind(ExplorerItem::Kind kind) const;
    QStandardItem* findServerItem(const std::string& endpoint) const;
    QStandardItem* findServerItem(const ServerConnectionInfoEx& connection) const;
    bool findServerInfo(const std::string& endpoint, ServerInfo& out) const;
    QStandardItem* findChannelItem(const ChannelFullId& id) const;
    QStandardItem* createItem(ExplorerItem::Kind kind, const QVariant& payload, QStandardItem* parent,
                              const QString& text, const QString& iconFile, const QString& status);
    void fillServers();
    // Whether the logged-in user may not see the server: not the administrator, and
    // the user's stored channels of it hold no live right.
    bool isHiddenFromUser(const ServerInfo& info) const;
    // A server left out when the client reported it (the user's channel rows of a
    // recorder just added, or logged in for the first time, are written only after
    // its login), shown now if the user may see it, with the channels the client holds.
    void showServerLeftOut(const std::string& endpoint);
    void clearTree();
    void addServerItem(const ServerInfo& info, const QString& text);
    void updateServerItemData(QStandardItem* serverItem, const ServerInfo& info, const QString& text);
    void updateServerItemState(QStandardItem* item, const ServerInfo& info);
    void addChannelItem(const ChannelInfo& ch, const QString& name, const QString& icon, const QString& status);
    void updateChannelItemData(QStandardItem* item, const ChannelInfo& ch, const QString& name,
                               const QString& icon, const QString& status);
    void removeChannelItem(QStandardItem* item);
    void setChannelCheckState(QStandardItem* item, bool checked, bool block);
    void doEnableChannelsForViewRole(ViewRole role);
    bool isRestricted(const ChannelInfo& ch, ViewRole role, const char* dbgFrom) const;
    bool isActiveChannel(const ChannelInfo& ch) const;
    // The current tab is an export tab that holds the channel.
    bool isExportTabChannel(const ChannelInfo& ch) const;
    static void setItemBold(QStandardItem* item, bool bold);
    QIcon icon(const QString& file) const;

    boost::shared_ptr<UiController> m_controller;
    QStandardItem* m_stubItem = nullptr;
    QString m_iconPath;
    QTimer* m_animationTimer = nullptr;
    QSet<QStandardItem*> m_animatedServers;
    QMap<std::string, bool> m_expandedServers;
    bool m_channelsCheckable = false;
    bool m_checkingEnabled = true;
    ExplorerViewQueries* m_queries = nullptr;
};

// The icon file and the status text of a channel by its state.
void channelStateIcon(const ChannelInfo& channel, QString& icon, QString& status);
// The rich-text tooltips of the tree's items; outside texts are escaped.
QString serverToolTip(const ServerInfo& server);
QString channelToolTip(const ChannelInfo& channel, const QString& name, const QString& status);
