/*
 * An item model that remembers the role last given to enableChannelsForViewRole and hands it back
 * through enabledRole, leaving its items alone. The slots take their arguments and do nothing, so
 * connected signals have no effect on the tree.
 */
#pragma once
// Stand-in until the explorer lands: the tree model's slots the window connects.

#include "RsClient.h"
#include "Types.h"
#include "ViewRole.h"

#include <QStandardItemModel>
#include <QString>
#include <QUuid>

#include <boost/shared_ptr.hpp>

class UiController;

class ExplorerModel : public QStandardItemModel
{
    Q_OBJECT

public:
    ExplorerModel(boost::shared_ptr<UiController>, QObject* parent) : QStandardItemModel(parent) {}

    void enableChannelsForViewRole(ViewRole role) { m_enabledRole = role; }
    ViewRole enabledRole() const { return m_enabledRole; }

public slots:
    void addBookmarkItem(QUuid, QString) {}
    void removeBookmarkItem(QUuid) {}
    void onViewRoleChanged(int, ViewRole) {}
    void disableCheckingChannels(bool) {}
    void selectChannelsBold(ChannelFullIdList) {}

signals:
    void bookmarkSelected(QUuid id);

private:
    ViewRole m_enabledRole = VIEW_ROLE_NONE;
};
