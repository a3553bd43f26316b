#pragma once

#include "platform/devices/V4L2Node.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <linux/videodev2.h>
#include <memory>
#include <optional>

// One control of a device as VIDIOC_QUERYCTRL and VIDIOC_G_CTRL report it.
struct V4L2ControlInfo {
    quint32 id = 0;
    QString name;
    v4l2_ctrl_type type = V4L2_CTRL_TYPE_INTEGER;
    qint32 minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
    quint32 flags = 0;
    QList<QPair<int, QString>> menu; // menu controls: the items the driver offers
    bool readOnly() const {
        return flags &
               (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_GRABBED);
    }
};

// A pixel format the device captures in (VIDIOC_ENUM_FMT).
struct V4L2PixelFormat {
    quint32 fourcc = 0;
    QString description;
    QString fourccText() const;
};

// The device side of a V4L2 capture device: inputs, formats and sizes, frame rates,
// analogue standards, controls, tuner and audio inputs, each through its ioctls on the node.
// Every call is one or a few ioctls; failures are reported, never hidden: a value out of a
// control's range is refused before it reaches the driver. Not tied to a thread; the node
// serialises.
class V4L2Device {
public:
    explicit V4L2Device(std::shared_ptr<V4L2Node> node);

    V4L2Node* node() const { return m_node.get(); }
    // False once the device stops answering (unplugged).
    bool answers() const;
    // Reason of the last failure, for the engine's log and the dialogs.
    QString lastError() const { return m_lastError; }
    void setError(const QString& reason) const { m_lastError = reason; }

    // ---- Inputs and standards ----
    QStringList inputs() const;
    int currentInput() const; // -1 when unknown
    bool setInput(int index);
    bool inputIsTuner(int index) const;
    QStringList standards() const;
    int currentStandard() const; // index in standards(), 0 when the device reports none
    bool setStandard(int index);

    // ---- Formats ----
    QList<V4L2PixelFormat> pixelFormats() const;
    // Discrete sizes of one format, or of all formats (fourcc 0), without repeats, in order.
    QList<QSize> frameSizes(quint32 fourcc) const;
    // Frame rates (frames per second) of a format at a size; empty when the device does
    // not say.
    QList<double> frameRates(quint32 fourcc, QSize size) const;

    // ---- Controls ----
    std::optional<V4L2ControlInfo> queryControl(quint32 id) const; // with its current value
    QList<V4L2ControlInfo> allControls() const;
    // Refused (false, lastError) when the control is unknown, read-only, the value is
    // outside its range, or the driver says no.
    bool setControl(quint32 id, qint32 value);

    // ---- Tuner ----
    bool hasTuner() const;
    bool setFrequency(quint32 hz);
    std::optional<quint32> frequency() const;
    int signal() const; // 0..65535, -1 when the tuner does not answer

    // ---- Audio inputs of the card ----
    QStringList audioInputs() const;
    int currentAudioInput() const;
    bool setAudioInput(int index);

private:
    int call(unsigned long request, void* arg, const char* what) const;
    quint32 tunerUnitHz() const;

    std::shared_ptr<V4L2Node> m_node;
    mutable QString m_lastError;
};

// GStreamer caps name and format for a V4L2 pixel format; empty when GStreamer has none we
// can decode.
struct V4L2GstFormat {
    const char* media = nullptr;  // "video/x-raw", "image/jpeg", ...
    const char* format = nullptr; // raw format name, null for compressed media
};
V4L2GstFormat gstFormatOf(quint32 fourcc);
