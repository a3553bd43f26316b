#pragma once

#include "platform/devices/V4L2Node.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSize>
#include <functional>
#include <linux/videodev2.h>

// What a virtual V4L2 device offers, as tables: its controls, inputs, standards, formats,
// tuner and audio inputs.
struct VirtualV4L2Table {
    struct Control {
        quint32 id = 0;
        QByteArray name;
        v4l2_ctrl_type type = V4L2_CTRL_TYPE_INTEGER;
        qint32 minimum = 0, maximum = 0, step = 1, defaultValue = 0;
        QList<QByteArray> menu; // menu controls: item i's name, empty for an item not offered

        static Control integer(quint32 id, const char* name, int min, int max, int step, int def);
        static Control boolean(quint32 id, const char* name, int def);
        static Control menuOf(quint32 id, const char* name, QList<QByteArray> items, int def);
    };
    struct Input {
        QByteArray name;
        quint32 type = V4L2_INPUT_TYPE_CAMERA; // or V4L2_INPUT_TYPE_TUNER
        v4l2_std_id std = 0;
    };
    struct Standard {
        v4l2_std_id id = 0;
        QByteArray name;
    };
    struct Format {
        quint32 fourcc = 0;
        QByteArray description;
        QList<QSize> sizes;
        QList<int> rates; // frames per second, offered at every size ...
        // ... that the bus carries: a raw format's frames at a rate must fit into this many
        // bytes per second (0: no bound); a size that fits none keeps the slowest rate.
        qint64 busBytesPerSecond = 0;
        int bytesPerPixel = 2;
        QList<int> ratesAt(QSize size) const;
    };

    QByteArray card;
    QList<Control> controls;
    QList<Input> inputs;
    QList<Standard> standards;
    QList<Format> formats;
    bool tuner = false;
    quint32 tunerLowHz = 44000000, tunerHighHz = 958000000;
    QList<QByteArray> audioInputs;
    // Signal strength (0..65535) the tuner reads at a frequency; none: always 0.
    std::function<int(quint32 hz)> signal;
};

// A V4L2 node that answers the ioctls from its tables, like a driver: values are checked
// against the control's range (ERANGE), indexes against the tables (EINVAL). It backs the
// simulated devices, whose pictures read its state on the streaming thread, and the tests of
// the device code. Thread-safe.
class VirtualV4L2Device : public V4L2Node {
public:
    explicit VirtualV4L2Device(VirtualV4L2Table table,
                               std::chrono::milliseconds settle = std::chrono::milliseconds(0));

    int xioctl(unsigned long request, void* arg) override;
    std::chrono::milliseconds tunerSettleTime() const override { return m_settle; }

    // Faults: an unplugged device answers ENODEV to everything; a refused control answers
    // the given error to every write.
    void setUnplugged(bool unplugged);
    void refuseControl(quint32 id, int error);

    // State (any thread).
    qint32 controlValue(quint32 id) const; // 0 for an unknown control
    int controlWrites(quint32 id) const;   // accepted writes of a control since the reset
    quint32 frequencyHz() const;
    int input() const;
    v4l2_std_id standard() const;
    int audioInput() const;
    int signalAt(quint32 hz) const;
    // Puts every control back to its default and the tuner, input and standard to their
    // first entries (a device just plugged in).
    void reset();

private:
    int doIoctl(unsigned long request, void* arg);
    const VirtualV4L2Table::Control* control(quint32 id) const;

    mutable QMutex m_mutex;
    VirtualV4L2Table m_table;
    std::chrono::milliseconds m_settle;
    QHash<quint32, qint32> m_values;
    QHash<quint32, int> m_refused;
    QHash<quint32, int> m_writes;
    bool m_unplugged = false;
    int m_input = 0;
    v4l2_std_id m_std = 0;
    quint32 m_frequency = 0; // in 62.5 kHz units, as a TV tuner counts
    int m_audioInput = 0;
    v4l2_fract m_timePerFrame{1, 30};
};
