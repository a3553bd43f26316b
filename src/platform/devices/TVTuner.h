#pragma once

#include "platform/devices/V4L2Device.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

// What a tuned channel reports.
struct TTVChannelInfo {
    int Channel = 0;
    bool SignalLocked = false;
    int OverrideFrequency = -1; // Hz; -1 when the channel has no override
    int VideoFrequency = 0;     // Hz, the carrier tuned
    int AudioFrequency = 0;     // Hz
};
Q_DECLARE_METATYPE(TTVChannelInfo)

// The TV tuner of the selected device: input type (0 cable, 1 antenna), country code,
// channel, frequency overrides kept per country code and input type, and a channel scan.
// Lives on the UI thread and emits there; the scan runs on a thread of its own, so neither
// tuning nor the tuner's settle time ever holds up the window.
class TVTuner : public QObject {
    Q_OBJECT
public:
    explicit TVTuner(QObject* parent = nullptr);
    ~TVTuner() override; // stops a scan and waits for its thread

    // The device to tune; null for none (the settings are kept and apply to the next one).
    void setDevice(std::shared_ptr<V4L2Node> node);
    bool hasTuner() const { return m_device != nullptr; }

    int inputType() const { return m_inputType; }
    bool setInputType(int type); // 0 or 1
    int countryCode() const { return m_country; }
    bool setCountryCode(int code); // 0 or more
    int channel() const { return m_channel; }
    // Tunes when a tuner is present; refused while a scan runs.
    bool setChannel(int channel);
    bool useFrequencyOverrides() const { return m_useOverrides; }
    void setUseFrequencyOverrides(bool on);

    // Sets (frequency > 0) or removes (-1) a channel's override in the current country and
    // input type, then tunes the current channel again. A frequency of 0 or below -1 is
    // refused: it names no carrier.
    bool setFrequencyOverride(int channel, int frequency);
    void clearFrequencyOverrides();
    int frequencyOverride(int channel) const; // -1 when none
    // The overrides of the current country code and input type.
    QMap<int, int> frequencyOverrides() const;
    void setFrequencyOverrides(const QMap<int, int>& overrides);

    // The carrier a channel is tuned to: its override when overrides are in use, else the
    // plan's frequency; -1 when the plan has no such channel.
    int tunedFrequency(int channel) const;

    bool startScan();
    bool stopScan();
    bool isScanning() const { return m_scanning; }

    QString lastError() const { return m_error; }

signals:
    void scanStarted(int minChannel, int maxChannel);
    void channelSelected(const TTVChannelInfo& info);
    void scanCompleted();
    void log(const QString& message);

private:
    void tune();
    void joinScan();
    TTVChannelInfo report(V4L2Device& device, int channel, int frequency) const;

    std::shared_ptr<V4L2Node> m_node;
    std::unique_ptr<V4L2Device> m_device;
    int m_inputType = 0;
    int m_country = 0;
    int m_channel = 0;
    bool m_useOverrides = false;
    QHash<quint64, QMap<int, int>> m_overrides; // (country, input type) -> channel -> Hz
    QString m_error;
    bool m_scanning = false;
    std::atomic<bool> m_stop{false};
    std::thread m_scan;
    quint64 m_tuneSerial = 0;
};
