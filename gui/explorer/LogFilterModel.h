#pragma once
// The explorer tree reduced to the servers the recorder client holds, in the explorer's
// order and without check boxes: the server picker of the log dialog.

#include "ExplorerSortingProxy.h"

class LogFilterModel : public ExplorerSortingProxy
{
    Q_OBJECT

public:
    explicit LogFilterModel(QObject* parent);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
