/*
 * Keeps the cells of one row and owns the rows below it, so deleting a row frees its whole
 * subtree.
 */
#include "DeviceRightsTreeItem.h"

// The parent is only stored here; the row joins the tree when the caller appends it there.
DeviceRightsTreeItem::DeviceRightsTreeItem(int type, const QList<QVariant>& data, DeviceRightsTreeItem* parent)
    : m_data(data)
    , m_parent(parent)
    , m_type(type)
{
}

DeviceRightsTreeItem::~DeviceRightsTreeItem()
{
    qDeleteAll(m_children);
}

void DeviceRightsTreeItem::appendChild(DeviceRightsTreeItem* child)
{
    m_children.append(child);
}

DeviceRightsTreeItem* DeviceRightsTreeItem::child(int row) const
{
    if (row < 0 || row >= m_children.size()) {
        return nullptr;
    }
    return m_children.at(row);
}

QVariant DeviceRightsTreeItem::data(int column) const
{
    if (column < 0 || column >= m_data.size()) {
        return QVariant();
    }
    return m_data.at(column);
}

void DeviceRightsTreeItem::setData(int column, const QVariant& value)
{
    if (column < 0 || column >= m_data.size()) {
        return;
    }
    m_data[column] = value;
    // Recursive, and it overwrites whatever a lower row held of its own.
    for (DeviceRightsTreeItem* child : qAsConst(m_children)) {
        child->setData(column, value);
    }
}

int DeviceRightsTreeItem::row() const
{
    if (!m_parent) {
        return 0;
    }
    // A linear search in the parent's list; -1 when this row was not appended yet.
    return m_parent->m_children.indexOf(const_cast<DeviceRightsTreeItem*>(this));
}

void DeviceRightsTreeItem::removeChildren()
{
    const QList<DeviceRightsTreeItem*> children = m_children;
    m_children.clear();
    qDeleteAll(children);
}
