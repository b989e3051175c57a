/*
 * Decides which rows of the explorer tree a view gets and what it reads from them. Rows are judged
 * by their kind, while reads go straight to the source model. Judging a disabled camera row also
 * queues a change to the source, so filtering has a side effect there.
 */
#include "SetupFilterModel.h"

#include "Client.h"
#include "ExplorerItem.h"
#include "Logging.h"
#include "QuorelApplication.h"
#include "RsServerProxy.h"
#include "ServerInfo.h"

#include <QPersistentModelIndex>
#include <QStandardItemModel>

using namespace ExplorerItem;

SetupFilterModel::SetupFilterModel(QObject* parent)
    : ExplorerSortingProxy(parent)
{
}

QVariant SetupFilterModel::data(const QModelIndex& index, int role) const
{
    // An empty check state makes views draw no check box; an invalid index has no source row to
    // ask.
    if (!index.isValid() || role == Qt::CheckStateRole) {
        return QVariant();
    }
    return sourceModel()->data(mapToSource(index), role);
}

bool SetupFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    switch (index.data(ROLE_KIND).toInt()) {
    case Bookmark:
        return false;
    case Channel: {
        QStandardItemModel* model = qobject_cast<QStandardItemModel*>(sourceModel());
        LOG_ASSERT(model);
        QStandardItem* item = model->itemFromIndex(index);
        LOG_ASSERT(item);
        // Enabled once the filtering is over: a change of the source while the proxy
        // builds its mapping would reach the proxy in the middle of that work.
        if (!item->isEnabled()) {
            // A plain index could go stale before the queued call runs; this one follows its row
            // or turns invalid. Repeated filtering may queue several calls, and the inner check
            // turns the later ones into no-ops.
            const QPersistentModelIndex later(index);
            QMetaObject::invokeMethod(
                model,
                [model, later] {
                    QStandardItem* camera = later.isValid() ? model->itemFromIndex(later) : nullptr;
                    if (camera && !camera->isEnabled()) {
                        camera->setEnabled(true);
                    }
                },
                Qt::QueuedConnection);
        }
        return true;
    }
    case Server: {
        const ServerInfo server = index.data(ROLE_DATA).value<ServerInfo>();
        // Without a client, every server row is dropped.
        Client* client = QuorelApplication::client();
        return client && client->GetServerProxy(server.GetEndpoint(), "SetupFilterModel::filterAcceptsRow");
    }
    default:
        return true;
    }
}
