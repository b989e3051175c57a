/*
 * Gives up the keyboard focus when its slot runs, whatever the range.
 */
#include "DeviceRightsTreeView.h"

DeviceRightsTreeView::DeviceRightsTreeView(QWidget* parent)
    : QTreeView(parent)
{
}

void DeviceRightsTreeView::update(const QModelIndex&, const QModelIndex&)
{
    clearFocus();
}
