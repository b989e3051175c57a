/*
 * Hands out ids for QObjects from one process-wide table, whose mutex lets add, remove and find
 * run on different threads.
 */
#include "DragSourceRegistry.h"

#include <QHash>
#include <QMutex>
#include <QPointer>

namespace {

struct Registry
{
    QMutex mutex;
    quint64 next = 1;
    QHash<quint64, QPointer<QObject>> tiles;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

quint64 DragSourceRegistry::add(QObject* tile)
{
    if (!tile) {
        return 0;
    }
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Ids count up from 1 and are not reused, so one kept after remove finds nothing instead of a
    // newer tile.
    const quint64 id = r.next++;
    r.tiles.insert(id, QPointer<QObject>(tile));
    return id;
}

void DragSourceRegistry::remove(quint64 id)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.tiles.remove(id);
}

QObject* DragSourceRegistry::find(quint64 id)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.tiles.constFind(id);
    return it == r.tiles.constEnd() ? nullptr : it.value().data();
}
