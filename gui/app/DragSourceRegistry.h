#pragma once

#include <QObject>

// The tiles a drag can start from, each under an opaque id. Drag data carries
// the id, never an address; a drop looks the id up and ignores one it does not
// know, or whose tile is gone.
class DragSourceRegistry
{
public:
    // A new id (never 0) for a live tile.
    static quint64 add(QObject* tile);
    static void remove(quint64 id);
    // The tile of an id; null for 0, an unknown id, or a tile deleted meanwhile.
    static QObject* find(quint64 id);
};
