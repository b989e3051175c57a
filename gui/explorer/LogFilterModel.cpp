/*
 * Keeps a server row only while the client returns a proxy for its endpoint, and drops channel and
 * bookmark rows.
 */
#include "LogFilterModel.h"

#include "Client.h"
#include "ExplorerItem.h"
#include "QuorelApplication.h"
#include "ServerInfo.h"

using namespace ExplorerItem;

LogFilterModel::LogFilterModel(QObject* parent)
    : ExplorerSortingProxy(parent)
{
}

bool LogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    switch (index.data(ROLE_KIND).toInt()) {
    case Server: {
        // The client is not part of the model, so a change in it does not rerun this filter;
        // SimpleExplorerPanel invalidates the filter when shown.
        Client* client = QuorelApplication::client();
        const std::string endpoint = index.data(ROLE_DATA).value<ServerInfo>().GetEndpoint();
        return client && client->GetServerProxy(endpoint, "LogFilterModel::filterAcceptsRow");
    }
    case Channel:
    case Bookmark:
        return false;
    default:
        return true;
    }
}

QVariant LogFilterModel::data(const QModelIndex& index, int role) const
{
    // An empty value for the check state makes the view draw no check box.
    if (!index.isValid() || role == Qt::CheckStateRole) {
        return QVariant();
    }
    return ExplorerSortingProxy::data(index, role);
}
