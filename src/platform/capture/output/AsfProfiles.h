#pragma once

#include "platform/capture/settings/CaptureSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// The Windows Media profiles the program offers for ASF recordings, a table of its own: each
// gives the picture size and frame rate, the video bit rate and the audio bit rate and
// channels. ASFProfile indexes it; -1 is no profile.
struct AsfProfile {
    QString name;
    int width;
    int height;
    int frameRate;    // frames per second
    int videoBitRate; // bits per second
    int audioBitRate; // bits per second
    int audioChannels;
};

// What an ASF recording is made with: each field is the setting's own value unless it is -1,
// then the chosen profile's; -1 (the encoder's or the source's own) when neither gives one.
struct AsfRecordingValues {
    int width = -1;
    int height = -1;
    int videoBitRate = -1;
    int audioBitRate = -1;
    int audioChannels = -1;
    int keyFrameSpacing = -1;
    int quality = -1; // 0 (the bit rate rules alone) to 100 (every frame near its best)
    // The profile's frame rate; without a profile, the capture frame rate when the rate is
    // fixed. A fixed rate repeats frames the source did not deliver; otherwise the rate is
    // the most the file holds, and a slower source keeps its own timing.
    double frameRate = -1;
    bool fixedFrameRate = false;
    TASFDeinterlaceMode deinterlace = adm_NotInterlaced;
};

namespace AsfProfiles {

const QList<AsfProfile>& all();
QStringList names();
AsfRecordingValues resolve(const CaptureSettings& settings);

} // namespace AsfProfiles
