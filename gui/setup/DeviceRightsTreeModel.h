#pragma once

#include "DatabaseRecords.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QString>

class DeviceRightsTreeItem;

// One user's devices with their channels and five rights per channel, plus "All".
// A working copy only: the user setup dialog fills it and reads the channel rows back.
// The rights depend on each other: Export needs Playback, and Playback, Audio and PTZ
// need Live; a change on a device row is made on all of its channels.
class DeviceRightsTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column {
        COL_DEVICE = 0,
        COL_LIVE = 1,
        COL_PLAYBACK = 2,
        COL_EXPORT = 3,
        COL_AUDIO = 4,
        COL_PTZ = 5,
        COL_ALL = 6,
        COLUMN_COUNT = 7
    };

    // What a connected recorder itself says of one of its channels.
    struct LiveChannel {
        int number = -1;
        QString name;  // empty: the recorder gave none
    };

    explicit DeviceRightsTreeModel(QObject* parent = nullptr);
    ~DeviceRightsTreeModel() override;

    // The channels the recorder reports (live, keyed by channel uuid text) come first,
    // by their number on the recorder, under the names the explorer shows for them; the
    // rest follow in the order they were stored, under their stored names. The rows keep the channel uuids, by which the rights are saved.
    void addDevice(const DeviceRecord& device, const QHash<QString, LiveChannel>& live = {});
    void clear();
    // The column titles are translated when asked for; this tells the views that the
    // interface language changed so that they ask again.
    void retranslate();
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    // The row's item (null for an invalid index).
    DeviceRightsTreeItem* item(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    DeviceRightsTreeItem* m_root;
    bool m_editable = true;
    QString m_iconFolder;
};
