/*
 * Opens a V4L2 node to read what it reports about itself, and maps both video nodes and ALSA card
 * numbers to one sysfs directory per physical card, so a video node and a sound card of the same
 * hardware compare equal.
 */
#include "platform/devices/V4L2Probe.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A USB interface ("1-2:1.0") is a child of the USB device ("1-2") that also carries the
// card's other interfaces (audio); a PCI function is its own card.
QString cardOf(const QString& sysfsDevice) {
    if (sysfsDevice.isEmpty())
        return {};
    QString path = QFileInfo(sysfsDevice).canonicalFilePath();
    if (path.isEmpty())
        return {};
    const QString leaf = QFileInfo(path).fileName();
    // A USB interface name such as "1-2:1.0" has both ':' and '-', so the card is its parent
    // "1-2". A PCI function such as "0000:01:00.0" has no '-' and stays as it is.
    if (leaf.contains(QLatin1Char(':')) && leaf.contains(QLatin1Char('-')))
        path = QFileInfo(path).path();
    return path;
}

} // namespace

V4L2NodeInfo probeV4L2Node(const QString& devicePath) {
    V4L2NodeInfo info;
    const int fd = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return info;
    v4l2_capability cap{};
    if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
        // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone; otherwise
        // capabilities is all there is.
        const quint32 caps =
            (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        info.valid = true;
        info.hasTuner = caps & V4L2_CAP_TUNER;
        info.card = QString::fromUtf8(reinterpret_cast<const char*>(cap.card));
        info.busInfo = QString::fromUtf8(reinterpret_cast<const char*>(cap.bus_info));
    }
    ::close(fd);
    // The canonical path resolves symlinks, so the file name is the node's own name, the one its
    // sysfs class entry uses. The physical device is filled in even when the capability query
    // failed.
    const QString node = QFileInfo(devicePath).canonicalFilePath();
    info.physicalDevice =
        cardOf(QStringLiteral("/sys/class/video4linux/%1/device").arg(QFileInfo(node).fileName()));
    return info;
}

QString alsaCardPhysicalDevice(int cardNumber) {
    if (cardNumber < 0)
        return {};
    return cardOf(QStringLiteral("/sys/class/sound/card%1/device").arg(cardNumber));
}
