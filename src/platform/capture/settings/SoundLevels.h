#pragma once

#include <QList>
#include <QMetaType>
#include <limits>

// How loud the sound of the running stream is, channel by channel, as the sound level meter
// shows it. Levels are in dB below full scale (0 dBFS is the loudest sample a file can hold);
// silence is minus infinity.
struct SoundChannelLevel {
    static constexpr double silence = -std::numeric_limits<double>::infinity();
    // A peak this close to full scale has reached it: the sound is clipped.
    static constexpr double clipLevel = -0.01;

    double level = silence; // the RMS level of the last moment
    double peak = silence;  // the loudest sample of the last moment
    double hold = silence;  // the loudest peak of the last second or so, then falling back
    // The channel reached full scale since the recording began (or, before the first one,
    // since the stream began); it stays marked until the next recording starts.
    bool clipped = false;

    bool operator==(const SoundChannelLevel&) const = default;
};

struct SoundLevels {
    QList<SoundChannelLevel> channels; // none: no sound is metered

    bool isEmpty() const { return channels.isEmpty(); }
    bool operator==(const SoundLevels&) const = default;
};

Q_DECLARE_METATYPE(SoundLevels)
