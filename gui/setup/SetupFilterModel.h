#pragma once

#include "ExplorerSortingProxy.h"

#include <QModelIndex>
#include <QVariant>

// The explorer tree as a camera picker: servers only while the recorder client holds a
// session for them, every camera (enabled, whatever disabled it), no bookmarks and no
// check boxes. Its user sets the ExplorerModel as the source.
class SetupFilterModel : public ExplorerSortingProxy
{
    Q_OBJECT

public:
    explicit SetupFilterModel(QObject* parent);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
