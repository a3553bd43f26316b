/*
 * Keeps the tuner settings on the UI thread and turns each change into a tune of the current
 * channel, whose report follows after the node's settle time; a scan instead walks a channel list
 * on a worker thread. Every carrier comes from tunedFrequency, which prefers a positive override
 * of the current country and input type over the plan. m_tuneSerial lets only the newest pending
 * tune report, and startScan bumps it so an earlier tune stays silent. The scan thread sees only
 * copied values and m_stop; m_scanning is cleared only by the completion queued back to the UI
 * thread.
 */
#include "platform/devices/TVTuner.h"

#include "platform/devices/TVChannelTables.h"

#include <QTimer>

namespace {

// A tuner reports a signal from 0 to 65535; drivers report full strength on a lock and
// little or nothing off one.
constexpr int LockThreshold = 0x2000;

// Packs country and input type into one hash key: the country shifted left by one, the input type
// in bit 0, so country 49 on antenna (1) gives 99 and on cable gives 98.
quint64 regionKey(int country, int inputType) {
    return (quint64(quint32(country)) << 1) | quint64(inputType & 1);
}

} // namespace

TVTuner::TVTuner(QObject* parent) : QObject(parent) {
    // Registers the struct so channelSelected can carry it over queued connections.
    qRegisterMetaType<TTVChannelInfo>();
}

TVTuner::~TVTuner() {
    // Asks a running scan to stop first, so the join waits only for the thread's current step and
    // its return to the old channel.
    m_stop = true;
    if (m_scan.joinable())
        m_scan.join();
}

void TVTuner::joinScan() {
    if (m_scan.joinable())
        m_scan.join();
}

void TVTuner::setDevice(std::shared_ptr<V4L2Node> node) {
    if (m_scanning)
        stopScan();
    // Set even when no scan runs; startScan clears it again. The join waits for any scan thread to
    // end before the new node is taken.
    m_stop = true;
    joinScan();
    m_node = std::move(node);
    m_device.reset();
    if (m_node) {
        // A node without an analogue TV tuner leaves m_device null, so tune() returns at once and
        // startScan() fails.
        auto device = std::make_unique<V4L2Device>(m_node);
        if (device->hasTuner())
            m_device = std::move(device);
    }
    if (m_device)
        tune();
}

bool TVTuner::setInputType(int type) {
    // Only 0 and 1 are accepted; regionKey keeps just bit 0 of the type.
    if (type < 0 || type > 1) {
        m_error = QStringLiteral("no input type %1").arg(type);
        return false;
    }
    m_inputType = type;
    // During a scan no tune happens here; the running scan's steps were fixed when it started.
    if (!m_scanning)
        tune();
    return true;
}

bool TVTuner::setCountryCode(int code) {
    if (code < 0) {
        m_error = QStringLiteral("no country code %1").arg(code);
        return false;
    }
    m_country = code;
    if (!m_scanning)
        tune();
    return true;
}

bool TVTuner::setChannel(int channel) {
    if (m_scanning) {
        m_error = QStringLiteral("a channel scan runs");
        return false;
    }
    m_channel = channel;
    tune();
    return true;
}

void TVTuner::setUseFrequencyOverrides(bool on) {
    if (on == m_useOverrides)
        return;
    m_useOverrides = on;
    if (!m_scanning)
        tune();
}

bool TVTuner::setFrequencyOverride(int channel, int frequency) {
    if (frequency == 0 || frequency < -1) {
        m_error = QStringLiteral("no frequency %1 Hz").arg(frequency);
        return false;
    }
    // operator[] creates the region's table when it is missing, so even a removal leaves an entry
    // for the region in m_overrides.
    QMap<int, int>& table = m_overrides[regionKey(m_country, m_inputType)];
    if (frequency == -1)
        table.remove(channel);
    else
        table.insert(channel, frequency);
    if (!m_scanning)
        tune();
    return true;
}

void TVTuner::clearFrequencyOverrides() {
    // Drops only the current region's table; other country codes and input types keep theirs.
    m_overrides.remove(regionKey(m_country, m_inputType));
    if (!m_scanning)
        tune();
}

int TVTuner::frequencyOverride(int channel) const {
    // Looks up without inserting; a missing region or channel gives -1.
    return m_overrides.value(regionKey(m_country, m_inputType)).value(channel, -1);
}

QMap<int, int> TVTuner::frequencyOverrides() const {
    return m_overrides.value(regionKey(m_country, m_inputType));
}

void TVTuner::setFrequencyOverrides(const QMap<int, int>& overrides) {
    // Non-positive values are dropped and an empty result removes the region; unlike the single
    // setter, no tune follows.
    QMap<int, int> table;
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        if (it.value() > 0)
            table.insert(it.key(), it.value());
    if (table.isEmpty())
        m_overrides.remove(regionKey(m_country, m_inputType));
    else
        m_overrides.insert(regionKey(m_country, m_inputType), table);
}

int TVTuner::tunedFrequency(int channel) const {
    const int override = frequencyOverride(channel);
    // An override is kept even while overrides are off; it only wins here when m_useOverrides is
    // set.
    if (m_useOverrides && override > 0)
        return override;
    return TVChannelTables::videoFrequency(m_country, m_inputType, channel).value_or(-1);
}

TTVChannelInfo TVTuner::report(V4L2Device& device, int channel, int frequency) const {
    TTVChannelInfo info;
    info.Channel = channel;
    info.VideoFrequency = frequency;
    // The sound carrier sits at the plan's fixed offset from the video carrier.
    info.AudioFrequency = frequency + TVChannelTables::plan(m_country, m_inputType).soundOffsetHz;
    info.OverrideFrequency = frequencyOverride(channel);
    // signal() gives -1 when the tuner does not answer, which reads as no lock.
    info.SignalLocked = device.signal() >= LockThreshold;
    return info;
}

// UI thread: tunes the current channel and reports it once the tuner has settled.
void TVTuner::tune() {
    if (!m_device)
        return;
    const int frequency = tunedFrequency(m_channel);
    if (frequency <= 0) {
        emit log(QStringLiteral("channel %1 is not in the plan of country %2")
                     .arg(m_channel)
                     .arg(m_country));
        return;
    }
    if (!m_device->setFrequency(quint32(frequency))) {
        emit log(m_device->lastError());
        return;
    }
    // Each tune takes a new serial; a report whose serial is no longer current is dropped, so
    // quick channel changes report only the last one.
    const quint64 serial = ++m_tuneSerial;
    const int channel = m_channel;
    // The timer is tied to this object and is dropped if the object is destroyed first.
    QTimer::singleShot(m_node->tunerSettleTime(), this, [this, serial, channel, frequency] {
        // A later tune or a scan took over meanwhile: its own report follows.
        if (serial != m_tuneSerial || m_scanning || !m_device)
            return;
        emit channelSelected(report(*m_device, channel, frequency));
    });
}

bool TVTuner::startScan() {
    if (!m_device) {
        m_error = QStringLiteral("no TV tuner");
        return false;
    }
    if (m_scanning) {
        m_error = QStringLiteral("a channel scan runs");
        return false;
    }
    joinScan(); // a stopped scan's thread may still be finishing its last channel
    m_scanning = true;
    m_stop = false;
    // Silences any tune report still pending from before the scan.
    ++m_tuneSerial;
    // Everything the scan thread needs is copied now: the tuner's settings stay on this
    // thread.
    const TVChannelTables::Plan plan = TVChannelTables::plan(m_country, m_inputType);
    QList<TTVChannelInfo> steps;
    for (int channel : TVChannelTables::channels(m_country, m_inputType)) {
        TTVChannelInfo step;
        step.Channel = channel;
        step.VideoFrequency = tunedFrequency(channel);
        step.AudioFrequency = step.VideoFrequency + plan.soundOffsetHz;
        step.OverrideFrequency = frequencyOverride(channel);
        steps.append(step);
    }
    // The carrier to return to after the scan; a value of 0 or less skips the return.
    const int current = tunedFrequency(m_channel);
    emit scanStarted(plan.minChannel, plan.maxChannel);

    // Scan thread: its own device object on the shared node; every report is queued to the
    // UI thread. The tuner goes back to the current channel at the end.
    m_scan = std::thread([this, steps, current, node = m_node] {
        // A separate device object keeps the scan's lastError apart from m_device's.
        V4L2Device device(node);
        const auto settle = node->tunerSettleTime();
        for (TTVChannelInfo info : steps) {
            if (m_stop)
                break;
            if (!device.setFrequency(quint32(info.VideoFrequency))) {
                const QString reason = device.lastError();
                // Functor calls on this made from the worker thread are queued and run on the UI
                // thread.
                QMetaObject::invokeMethod(this, [this, reason] { emit log(reason); });
                // A device that no longer answers ends the scan; a single refused frequency only
                // skips that channel.
                if (!device.answers())
                    break;
                continue;
            }
            // Sleeps in slices of at most 10 ms so a stop takes effect within one slice; a 250 ms
            // settle time is 25 slices.
            for (auto waited = std::chrono::milliseconds(0); waited < settle && !m_stop;
                 waited += std::chrono::milliseconds(10))
                std::this_thread::sleep_for(
                    std::min(settle - waited, std::chrono::milliseconds(10)));
            if (m_stop)
                break;
            info.SignalLocked = device.signal() >= LockThreshold;
            QMetaObject::invokeMethod(this, [this, info] { emit channelSelected(info); });
        }
        // Runs after a stop too, so the tuner ends on the channel it had before the scan.
        if (current > 0)
            device.setFrequency(quint32(current));
        QMetaObject::invokeMethod(this, [this] {
            // Cleared only here, on the UI thread, so setChannel stays refused until the
            // completion is delivered.
            m_scanning = false;
            emit scanCompleted();
        });
    });
    return true;
}

bool TVTuner::stopScan() {
    if (!m_scanning) {
        m_error = QStringLiteral("no channel scan runs");
        return false;
    }
    m_stop = true; // the thread ends after its current channel and reports completion
    return true;
}
