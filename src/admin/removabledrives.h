#pragma once

#include <QList>
#include <QString>

namespace qv {

// A volume the operator can carry to a card: a USB stick or a memory card.
struct RemovableDrive
{
    QString root; // the folder the volume is mounted on
    QString name; // the volume's label, or its mount point when it has none
};

// Every mounted, writable-or-not volume on a removable device, in mount order. On Linux a device
// is removable when the kernel says so, or when it hangs off a USB bus (USB hard disks and many
// card readers call themselves fixed).
QList<RemovableDrive> ListRemovableDrives();

// Whether the block device `device` ("/dev/sdb1", or a link to it) is removable, read from the
// kernel's description of block devices under `sysBlock` (normally /sys/class/block).
bool IsRemovableDevice(const QString& device, const QString& sysBlock = QStringLiteral("/sys/class/block"));

} // namespace qv
