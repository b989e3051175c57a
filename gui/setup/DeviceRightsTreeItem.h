#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

// One row of the device rights tree: the root (column titles), a device or a channel.
// A value set on a row reaches every row below it, which is how a device row sets the
// same right on all its channels.
class DeviceRightsTreeItem
{
public:
    enum Type { TYPE_PLAIN = 0, TYPE_DEVICE = 1 };

    DeviceRightsTreeItem(int type, const QList<QVariant>& data, DeviceRightsTreeItem* parent);
    virtual ~DeviceRightsTreeItem();

    DeviceRightsTreeItem(const DeviceRightsTreeItem&) = delete;
    DeviceRightsTreeItem& operator=(const DeviceRightsTreeItem&) = delete;

    // Takes ownership.
    void appendChild(DeviceRightsTreeItem* child);
    DeviceRightsTreeItem* child(int row) const;
    int childCount() const { return m_children.size(); }
    int columnCount() const { return m_data.size(); }
    QVariant data(int column) const;
    void setData(int column, const QVariant& value);
    int row() const;
    DeviceRightsTreeItem* parentItem() const { return m_parent; }
    int type() const { return m_type; }
    QString channelId() const { return m_channelId; }
    void setChannelId(const QString& id) { m_channelId = id; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon) { m_icon = icon; }
    void removeChildren();

private:
    QList<DeviceRightsTreeItem*> m_children;
    QList<QVariant> m_data;
    DeviceRightsTreeItem* m_parent;
    QString m_channelId;
    QIcon m_icon;
    int m_type;
};
