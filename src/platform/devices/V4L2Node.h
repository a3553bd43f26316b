#pragma once

#include <QString>
#include <chrono>

// A V4L2 video node as the device code talks to it: one ioctl entry point. A real node is a
// file descriptor; the simulated devices (and the tests) answer from tables of their own,
// so the same device code runs on both. May be called from any thread.
class V4L2Node {
public:
    virtual ~V4L2Node() = default;
    // 0 on success, else the errno value of the failure (ENODEV once the device is gone).
    virtual int xioctl(unsigned long request, void* arg) = 0;
    // How long a tuner takes to settle after a frequency change before its signal reading
    // can be trusted.
    virtual std::chrono::milliseconds tunerSettleTime() const = 0;
};

// A device node file (/dev/videoN), opened non-blocking for controls, never for streaming:
// GStreamer's v4l2src opens the node on its own for that.
class V4L2NodeFile : public V4L2Node {
public:
    explicit V4L2NodeFile(const QString& path);
    ~V4L2NodeFile() override;
    V4L2NodeFile(const V4L2NodeFile&) = delete;
    V4L2NodeFile& operator=(const V4L2NodeFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int xioctl(unsigned long request, void* arg) override;
    std::chrono::milliseconds tunerSettleTime() const override {
        return std::chrono::milliseconds(250);
    }

private:
    int m_fd = -1;
};
