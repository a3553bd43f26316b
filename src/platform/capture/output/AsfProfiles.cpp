/*
 * Holds the fixed table of ASF profiles, lists their names, and merges a profile with the user's
 * own ASF settings into the values a recording uses.
 */
#include "platform/capture/output/AsfProfiles.h"

namespace AsfProfiles {

// Built once, on first use.
const QList<AsfProfile>& all() {
    // Audio bit rates stay at 32 kbit/s and above: the WMA encoder refuses lower ones for
    // 44.1 kHz sound.
    static const QList<AsfProfile> profiles = {
        {QStringLiteral("Web, 160 x 120, 15 fps, 100 Kbps"), 160, 120, 15, 68000, 32000, 1},
        {QStringLiteral("Web, 320 x 240, 15 fps, 250 Kbps"), 320, 240, 15, 218000, 32000, 1},
        {QStringLiteral("Broadband, 320 x 240, 25 fps, 500 Kbps"), 320, 240, 25, 436000, 64000, 2},
        {QStringLiteral("Broadband, 640 x 480, 25 fps, 1 Mbps"), 640, 480, 25, 936000, 64000, 2},
        {QStringLiteral("LAN, 640 x 480, 30 fps, 2 Mbps"), 640, 480, 30, 1872000, 128000, 2},
        {QStringLiteral("Archive PAL, 720 x 576, 25 fps, 4 Mbps"), 720, 576, 25, 3872000, 128000,
         2},
        {QStringLiteral("Archive NTSC, 720 x 480, 30 fps, 4 Mbps"), 720, 480, 30, 3872000, 128000,
         2},
    };
    return profiles;
}

QStringList names() {
    QStringList result;
    for (const AsfProfile& p : all())
        result << p.name;
    return result;
}

AsfRecordingValues resolve(const CaptureSettings& s) {
    AsfRecordingValues v;
    // Any index outside the table, including -1, means no profile.
    const bool chosen = s.ASFProfile >= 0 && s.ASFProfile < all().size();
    const AsfProfile* p = chosen ? &all()[s.ASFProfile] : nullptr;
    // A positive own value wins. Example: ASFVideoWidth 0 with profile 3 gives 640.
    const auto pick = [](int own, int profile) { return own > 0 ? own : profile; };
    v.width = pick(s.ASFVideoWidth, p ? p->width : -1);
    v.height = pick(s.ASFVideoHeight, p ? p->height : -1);
    v.videoBitRate = pick(s.ASFVideoBitRate, p ? p->videoBitRate : -1);
    // The audio bit rate comes only from the profile.
    v.audioBitRate = p ? p->audioBitRate : -1;
    v.audioChannels = pick(s.ASFAudioChannels, p ? p->audioChannels : -1);
    v.keyFrameSpacing = s.ASFVideoMaxKeyFrameSpacing > 0 ? s.ASFVideoMaxKeyFrameSpacing : -1;
    // A quality outside 0..100 becomes -1.
    v.quality = s.ASFVideoQuality >= 0 && s.ASFVideoQuality <= 100 ? s.ASFVideoQuality : -1;
    v.fixedFrameRate = s.ASFFixedFrameRate;
    // Without a profile and without a fixed rate, the frame rate stays -1.
    if (p)
        v.frameRate = p->frameRate;
    else if (s.ASFFixedFrameRate && s.FrameRate > 0)
        v.frameRate = s.FrameRate;
    v.deinterlace = s.ASFDeinterlaceMode;
    return v;
}

} // namespace AsfProfiles
