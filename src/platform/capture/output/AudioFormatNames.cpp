/*
 * Lists "default" followed by 32 sample formats: the rate varies slowest, then bits, then
 * channels. Index 1 is "8000 Hz, 8 bit, mono", and the count must match the enum's last value.
 */
#include "platform/capture/output/AudioFormatNames.h"

#include "platform/capture/settings/CaptureSettings.h"

QStringList AudioFormatNames() {
    QStringList names{QStringLiteral("default")};
    for (const int rate : {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000})
        for (const int bits : {8, 16})
            for (const char* channels : {"mono", "stereo"})
                names << QStringLiteral("%1 Hz, %2 bit, %3")
                             .arg(rate)
                             .arg(bits)
                             .arg(QLatin1String(channels));
    Q_ASSERT(names.size() == af_48000_16b_2ch + 1);
    return names;
}
