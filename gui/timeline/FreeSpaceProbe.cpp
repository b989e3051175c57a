#include "FreeSpaceProbe.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <mutex>

namespace {

struct ProbeGate {
    std::mutex mutex;
    std::function<void(const QString&)> gate;
};

// Never destroyed: a look at a hanging share may still wait when the program ends.
ProbeGate& TheGate()
{
    static auto* gate = new ProbeGate;
    return *gate;
}

}  // namespace

void FreeSpaceProbe::SetGate(std::function<void(const QString&)> gate)
{
    std::lock_guard<std::mutex> lock(TheGate().mutex);
    TheGate().gate = std::move(gate);
}

void FreeSpaceProbe::PassGate(const QString& dir)
{
    std::function<void(const QString&)> gate;
    {
        std::lock_guard<std::mutex> lock(TheGate().mutex);
        gate = TheGate().gate;
    }
    if (gate) {
        gate(dir);
    }
}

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
