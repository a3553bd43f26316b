/*
 * Opens the node file and passes ioctls through, returning errno values instead of -1.
 */
#include "platform/devices/V4L2Node.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

V4L2NodeFile::V4L2NodeFile(const QString& path) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

V4L2NodeFile::~V4L2NodeFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

int V4L2NodeFile::xioctl(unsigned long request, void* arg) {
    if (m_fd < 0)
        return ENODEV;
    int result;
    do {
        result = ::ioctl(m_fd, request, arg);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? errno : 0;
}
