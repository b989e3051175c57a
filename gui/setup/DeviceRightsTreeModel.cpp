/*
 * Presents a two-level item tree, devices with their channels below them, to Qt's views. Each
 * index carries a raw pointer to its item, so rows are inserted and removed only between the
 * matching begin and end calls. addDevice sorts and fills one device at a time, data turns the
 * stored booleans into check boxes, and setData applies a toggle, then the rights that depend on
 * it, and finally announces the changed cells. The items pass a value down to their children, so
 * the same dependency code serves a channel and a whole device.
 */
#include "DeviceRightsTreeModel.h"

#include "DeviceRightsTreeItem.h"
#include "SkinPaths.h"

#include <QBrush>
#include <QColor>
#include <QVector>

#include <algorithm>

DeviceRightsTreeModel::DeviceRightsTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_iconFolder(skinPath + QStringLiteral("icons/dialogs/usersetup/"))
{
    // The root is never shown and never gets an index; the titles come from headerData, not from
    // these empty cells.
    m_root = new DeviceRightsTreeItem(DeviceRightsTreeItem::TYPE_PLAIN,
                                      {QString(), QString(), QString(), QString(), QString(), QString(), QString()},
                                      nullptr);
}

DeviceRightsTreeModel::~DeviceRightsTreeModel()
{
    delete m_root;
}

void DeviceRightsTreeModel::addDevice(const DeviceRecord& device, const QHash<QString, LiveChannel>& live)
{
    // The pointers lead into the caller's device and live map, so a Row must not outlive this
    // call.
    struct Row {
        QString key;
        const ChannelRecord* channel;
        const LiveChannel* live;
    };
    QVector<Row> rows;
    rows.reserve(device.channels.size());
    for (auto it = device.channels.cbegin(); it != device.channels.cend(); ++it) {
        // A stored channel the recorder does not report keeps a null live pointer, which the sort
        // and the naming below test.
        const auto found = live.constFind(it.key());
        rows.append({it.key(), &it.value(), found == live.cend() ? nullptr : &found.value()});
    }
    // The uuid order of the map means nothing to an operator. Stored rows were added
    // as the recorder first reported its channels, in their order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // With live numbers 2 and 1 and two other rows of id 7 and 5, the order becomes 1, 2, 5,
        // 7. Equal keys, such as two live channels left at number -1, keep the map's order because
        // the sort is stable.
        if ((a.live != nullptr) != (b.live != nullptr)) {
            return a.live != nullptr;
        }
        if (a.live) {
            return a.live->number < b.live->number;
        }
        return a.channel->id < b.channel->id;
    });

    // Announced, unlike a silent append: a view must never hold rows the model does not
    // know it has.
    beginInsertRows(QModelIndex(), m_root->childCount(), m_root->childCount());
    // The cells must stand in the order of the Column enum, since data and setData use the column
    // as the position in this list. A device's boxes start cleared, whatever rights its channels
    // have.
    auto* deviceItem = new DeviceRightsTreeItem(DeviceRightsTreeItem::TYPE_DEVICE,
                                                {device.name, false, false, false, false, false, false}, m_root);
    deviceItem->setIcon(QIcon(m_iconFolder + QStringLiteral("server_loggedin.png")));
    const QIcon channelIcon(m_iconFolder + QStringLiteral("channel_active.png"));
    for (const Row& row : qAsConst(rows)) {
        const ChannelRecord& c = *row.channel;
        // A live name wins only if it is not empty, so a recorder that gave none does not blank
        // the row.
        const QString name = row.live && !row.live->name.isEmpty() ? row.live->name : c.name;
        auto* channelItem = new DeviceRightsTreeItem(
            DeviceRightsTreeItem::TYPE_PLAIN,
            {name, c.rightLive, c.rightPlayback, c.rightExport, c.rightAudio, c.rightPtz, false}, deviceItem);
        channelItem->setChannelId(row.key);
        channelItem->setIcon(channelIcon);
        deviceItem->appendChild(channelItem);
    }
    // The device is linked with its channels already in place, so a view that reacts to
    // endInsertRows finds the complete branch.
    m_root->appendChild(deviceItem);
    endInsertRows();
}

void DeviceRightsTreeModel::clear()
{
    // The reset has to begin before the items are deleted: it makes views drop their indexes,
    // which hold pointers to these items.
    beginResetModel();
    m_root->removeChildren();
    endResetModel();
}

DeviceRightsTreeItem* DeviceRightsTreeModel::item(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return nullptr;
    }
    return static_cast<DeviceRightsTreeItem*>(index.internalPointer());
}

QModelIndex DeviceRightsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so whatever those report
    // also limits which indexes can exist.
    if (!hasIndex(row, column, parent)) {
        return QModelIndex();
    }
    const DeviceRightsTreeItem* parentItem = parent.isValid() ? item(parent) : m_root;
    DeviceRightsTreeItem* child = parentItem->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex DeviceRightsTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return QModelIndex();
    }
    DeviceRightsTreeItem* parentItem = item(index)->parentItem();
    // Devices report no parent, because their parent is the hidden root. For a channel the result
    // is the device's index in column 0, the only column that has children.
    if (!parentItem || parentItem == m_root) {
        return QModelIndex();
    }
    return createIndex(parentItem->row(), 0, parentItem);
}

int DeviceRightsTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only the first column carries children, as Qt's tree views expect; this agrees with parent,
    // which answers with column 0.
    if (parent.column() > 0) {
        return 0;
    }
    const DeviceRightsTreeItem* parentItem = parent.isValid() ? item(parent) : m_root;
    return parentItem->childCount();
}

int DeviceRightsTreeModel::columnCount(const QModelIndex&) const
{
    return COLUMN_COUNT;
}

QVariant DeviceRightsTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const DeviceRightsTreeItem* row = item(index);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return column == COL_DEVICE ? row->data(COL_DEVICE) : QVariant();
    case Qt::DecorationRole:
        return column == COL_DEVICE ? QVariant(row->icon()) : QVariant();
    case Qt::BackgroundRole:
        // The name column is tested first, so the name cell of a device row takes this colour and
        // not the one for device rows.
        if (column == COL_DEVICE) {
            return QBrush(QColor(QStringLiteral("#000008")));
        }
        if (column == COL_ALL || row->type() == DeviceRightsTreeItem::TYPE_DEVICE) {
            return QBrush(QColor(QStringLiteral("#080808")));
        }
        return QVariant();
    case Qt::CheckStateRole:
        // An invalid value here means that the view draws no check box beside the name.
        if (column == COL_DEVICE) {
            return QVariant();
        }
        return row->data(column).toBool() ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

bool DeviceRightsTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !value.isValid() || role != Qt::CheckStateRole || index.column() == COL_DEVICE) {
        return false;
    }
    DeviceRightsTreeItem* row = item(index);
    const int column = index.column();
    // Anything but fully checked, a partial state included, counts as off.
    const bool on = value.toInt() == Qt::Checked;
    // The edited cell is written first and the dependent ones after it. On a device row each of
    // these calls also overwrites the same column in all its channels.
    row->setData(column, on);
    switch (column) {
    case COL_LIVE:
        if (!on) {
            // Without Live no other right can stand, so the loop clears Playback through All.
            for (int c = COL_PLAYBACK; c <= COL_ALL; ++c) {
                row->setData(c, false);
            }
        }
        break;
    case COL_PLAYBACK:
        if (on) {
            // Switching a right on pulls in what it needs; switching it off drops what needs it,
            // and All with it.
            row->setData(COL_LIVE, true);
        } else {
            row->setData(COL_EXPORT, false);
            row->setData(COL_ALL, false);
        }
        break;
    case COL_EXPORT:
        if (on) {
            // On a channel with no rights, checking Export leaves Live, Playback and Export on,
            // while Audio, PTZ and All stay off.
            row->setData(COL_PLAYBACK, true);
            row->setData(COL_LIVE, true);
        } else {
            row->setData(COL_ALL, false);
        }
        break;
    case COL_AUDIO:
    case COL_PTZ:
        if (on) {
            row->setData(COL_LIVE, true);
        } else {
            row->setData(COL_ALL, false);
        }
        break;
    case COL_ALL:
        // The loop ends at PTZ because the All cell itself was already written above.
        for (int c = COL_LIVE; c <= COL_PTZ; ++c) {
            row->setData(c, on);
        }
        break;
    default:
        break;
    }
    // Checking the last missing right also checks All: with the other four on, switching PTZ on
    // gets there. Only the on case is needed here, as each branch that switches a right off has
    // cleared All already. The test reads the edited row's own cells, not those of its channels.
    bool all = true;
    for (int c = COL_LIVE; c <= COL_PTZ; ++c) {
        all = all && row->data(c).toBool();
    }
    if (all) {
        row->setData(COL_ALL, true);
    }
    // Every cell the dependencies may have changed with the edited one: the row's boxes
    // and the rows below it.
    emit dataChanged(index.sibling(index.row(), COL_LIVE), index.sibling(index.row(), COL_ALL));
    if (row->childCount() > 0) {
        // The parent index must be in column 0; under any other column rowCount gives 0 and both
        // corners of the range would be invalid.
        const QModelIndex first = index.siblingAtColumn(COL_DEVICE);
        emit dataChanged(this->index(0, COL_LIVE, first), this->index(row->childCount() - 1, COL_ALL, first));
    }
    return true;
}

QVariant DeviceRightsTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // QT_TR_NOOP only marks the texts for the translation tools; tr looks them up on each call, so
    // a new language takes effect at the next request. The order must follow the Column enum.
    static const char* const titles[COLUMN_COUNT] = {
        QT_TR_NOOP("Device"), QT_TR_NOOP("Live"), QT_TR_NOOP("Playback"), QT_TR_NOOP("Export"),
        QT_TR_NOOP("Audio"),  QT_TR_NOOP("PTZ"),  QT_TR_NOOP("All"),
    };
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < COLUMN_COUNT) {
        return tr(titles[section]);
    }
    return QVariant();
}

void DeviceRightsTreeModel::retranslate()
{
    // Only the titles: the cells are the user's devices and rights, and a changed cell
    // would count as an edit of them.
    emit headerDataChanged(Qt::Horizontal, 0, COLUMN_COUNT - 1);
}

Qt::ItemFlags DeviceRightsTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // The name cell is never checkable, whether or not the model is editable.
    if (index.column() == COL_DEVICE) {
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }
    if (m_editable) {
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    }
    // Every bit but "enabled": the boxes show, greyed, and cannot be toggled.
    return ~Qt::ItemFlags(Qt::ItemIsEnabled);
}
