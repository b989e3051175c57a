#pragma once

#include <QTreeView>

// The tree of the "Device Permissions" tab; the user setup dialog makes every setting.
class DeviceRightsTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit DeviceRightsTreeView(QWidget* parent = nullptr);

public slots:
    // After a check change the focus leaves the tree, so that a press on a box never
    // leaves a focus frame behind on the cell that was toggled.
    void update(const QModelIndex& topLeft, const QModelIndex& bottomRight);
};
