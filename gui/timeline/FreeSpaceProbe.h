#pragma once
// How much room the export's target disk has: the bytes this user may still write
// on the volume of a folder, and where that volume is mounted. The export creates
// its folder, so a folder that does not exist yet is judged by its nearest existing
// ancestor. The tab asks through this seam so that its thresholds can be tested
// against chosen figures.

#include <QString>
#include <QtGlobal>

#include <functional>

struct FreeSpace
{
    bool ok = false;
    quint64 available = 0;
    // The volume's mount point ("/", "/media/usb").
    QString root;
    // errno of the failure when not ok.
    int error = 0;
};

class FreeSpaceProbe
{
public:
    virtual ~FreeSpaceProbe() = default;
    // Looks at the folder: on a share that hangs, for as long as it hangs. Callers
    // on the GUI thread ask through a thread of their own.
    virtual FreeSpace probe(const QString& dir) const;

    // Called with the folder on the probing thread before each look the tab asks
    // for; empty for none. A test holds the looks there, as a share that hangs would.
    static void SetGate(std::function<void(const QString&)> gate);
    static void PassGate(const QString& dir);
};
