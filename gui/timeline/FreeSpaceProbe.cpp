#include "FreeSpaceProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

FreeSpace FreeSpaceProbe::probe(const QString& dir) const
{
    FreeSpace out;
    if (dir.isEmpty()) {
        out.error = ENOENT;
        return out;
    }
    QFileInfo existing(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
    while (!existing.exists() && !existing.isRoot()) {
        existing = QFileInfo(existing.absolutePath());
    }
    // A file where a folder of the path would have to be: the export cannot
    // create its folder there.
    if (!existing.exists() || !existing.isDir()) {
        out.error = existing.exists() ? ENOTDIR : ENOENT;
        return out;
    }
    errno = 0;
    const QStorageInfo storage(existing.absoluteFilePath());
    const qint64 available = storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
    if (available < 0) {
        out.error = errno != 0 ? errno : EIO;
        return out;
    }
    out.ok = true;
    out.available = static_cast<quint64>(available);
    out.root = storage.rootPath();
    return out;
}
