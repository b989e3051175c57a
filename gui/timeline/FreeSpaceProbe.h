#pragma once
// How much room the export's target disk has: the bytes this user may still write
// on the volume of a folder, and where that volume is mounted. The export creates
// its folder, so a folder that does not exist yet is judged by its nearest existing
// ancestor. The tab asks through this seam so that its thresholds can be tested
// against chosen figures.

#include <QString>
#include <QtGlobal>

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
    virtual FreeSpace probe(const QString& dir) const;
};
