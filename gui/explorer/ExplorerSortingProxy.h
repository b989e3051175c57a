#pragma once
// The order of the explorer tree: servers (connected first, then by login state and
// name) above the bookmark section and the bookmarks; channels by name. It hides
// nothing; filters that do derive from it and keep the order.

#include <QSortFilterProxyModel>

class ExplorerSortingProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ExplorerSortingProxy(QObject* parent);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    static bool lessThanChannels(const QModelIndex& left, const QModelIndex& right);
    static bool lessThanServers(const QModelIndex& left, const QModelIndex& right);
};
