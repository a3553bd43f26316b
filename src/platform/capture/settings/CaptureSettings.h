#pragma once

#include "platform/capture/settings/SettingRange.h"

#include <QMap>
#include <QString>

// The settings of the capture engine that the program loads from and saves to Capture.ini,
// and that the settings dialogs edit. Plain values; CaptureEngine::setSettings applies a
// changed record to whatever runs (live where the pipeline allows it).

// Stored as [Codec] CodecType; a reader that knows only AVI and ASF takes any value but
// rm_ASF as AVI. MP4 and Matroska hold H.264 video, with AAC resp. Opus sound.
enum TRecordingMethod { rm_AVI = 0, rm_ASF = 1, rm_MP4 = 2, rm_MKV = 3 };

enum TCompressionMode {
    cm_NoCompression = 0,
    cm_CompressOnTheFly = 1,
    cm_CompressAfterRecording = 2
};

enum TCompressionType { ct_Video = 0, ct_Audio = 1, ct_AudioVideo = 2 };

enum TAutoFileName { fn_Sequential = 0, fn_DateTime = 1 };

enum TFrameGrabberRGBFormat {
    fgf_Default = 0,
    fgf_RGB32 = 1,
    fgf_RGB24 = 2,
    fgf_RGB565 = 3,
    fgf_RGB555 = 4,
    fgf_RGB8 = 5
};

enum TFrameCaptureDest { fc_BmpFile = 0, fc_JpegFile = 1 };

enum TFrameGrabber {
    fg_Disabled = 0,
    fg_PreviewStream = 1,
    fg_CaptureStream = 2,
    fg_BothStreams = 3
};

enum TTextOverlayAlign { tf_Left = 0, tf_Center = 1, tf_Right = 2 };

enum TVideoRotation {
    rt_0_deg = 0,
    rt_90_deg = 1,
    rt_180_deg = 2,
    rt_270_deg = 3,
    rt_0_deg_mirror = 4,
    rt_90_deg_mirror = 5,
    rt_180_deg_mirror = 6,
    rt_270_deg_mirror = 7
};

enum TVideoDeinterlacing { di_Disabled = 0, di_HalfSize = 1, di_FullSize = 2 };

enum TASFDeinterlaceMode {
    adm_NotInterlaced = 0,
    adm_DeinterlaceNormal = 1,
    adm_DeinterlaceHalfSize = 2,
    adm_DeinterlaceHalfSizeDoubleRate = 3,
    adm_DeinterlaceInverseTelecine = 4,
    adm_DeinterlaceVerticalHalfSizeDoubleRate = 5
};

// The audio formats offered for recording, in list order: the device's own format first,
// then every rate from 8000 to 48000 Hz in 8 and 16 bits, mono and stereo.
// clang-format off
enum TAudioFormat {
    af_default = 0,
    af_8000_8b_1ch, af_8000_8b_2ch, af_8000_16b_1ch, af_8000_16b_2ch,
    af_11025_8b_1ch, af_11025_8b_2ch, af_11025_16b_1ch, af_11025_16b_2ch,
    af_16000_8b_1ch, af_16000_8b_2ch, af_16000_16b_1ch, af_16000_16b_2ch,
    af_22050_8b_1ch, af_22050_8b_2ch, af_22050_16b_1ch, af_22050_16b_2ch,
    af_24000_8b_1ch, af_24000_8b_2ch, af_24000_16b_1ch, af_24000_16b_2ch,
    af_32000_8b_1ch, af_32000_8b_2ch, af_32000_16b_1ch, af_32000_16b_2ch,
    af_44100_8b_1ch, af_44100_8b_2ch, af_44100_16b_1ch, af_44100_16b_2ch,
    af_48000_8b_1ch, af_48000_8b_2ch, af_48000_16b_1ch, af_48000_16b_2ch
};
// clang-format on

// The ranges of the whole-number settings (see SettingRange). A value that has no natural
// bound still gets one, far beyond what any device, codec or dialog produces, so a
// hand-edited file cannot start endless work or giant allocations.

// Device
constexpr SettingRange AudioInputLevelRange{0, 65535};        // 32768 is unity gain
constexpr SettingRange AudioInputBalanceRange{-32768, 32767}; // full left .. full right
constexpr SettingRange TVInputTypeRange{0, 1};                // cable, antenna
constexpr SettingRange TVCountryCodeRange{0, 999};            // telephone country codes
constexpr SettingRange TVChannelRange{0, 999};                // far past the last cable channel
constexpr SettingRange BlankTapeSecondsRange{1, 600};         // seconds of blank DV tape
// Hz; analogue cable ends just above 1 GHz.
constexpr SettingRange TVFrequencyRange{0, 1'100'000'000};

// Codec
constexpr SettingRange RecordingMethodRange{rm_AVI, rm_MKV};
constexpr SettingRange CompressionModeRange{cm_NoCompression, cm_CompressAfterRecording};
constexpr SettingRange CompressionTypeRange{ct_Video, ct_AudioVideo};
constexpr SettingRange AudioFormatRange{af_default, af_48000_16b_2ch};
// x264's rate factor for MP4 and Matroska: lower is a better picture in a larger file. Below 10
// the picture gains nothing anyone sees; past 40 it falls apart into blocks.
constexpr SettingRange H264RateFactorRange{10, 40};
// x264's own default: a size a user keeps without seeing what it costs the picture.
constexpr int DefaultH264RateFactor = 23;

// The largest burst the engine takes, and the most frames it skips between two frames of a
// burst: a burst is a handful of pictures, not an open-ended recording to picture files.
constexpr int MaxBurstCount = 100;
constexpr int MaxBurstInterval = 1000;

// Shot
constexpr SettingRange BurstCountRange{1, MaxBurstCount}; // below 1 the engine takes one frame
constexpr SettingRange BurstIntervalRange{0, MaxBurstInterval};
constexpr SettingRange FrameGrabberRGBFormatRange{fgf_Default, fgf_RGB8};
constexpr SettingRange FrameCaptureZoomSizeRange{0, 300}; // percent

// Overlay: positions in frame pixels, of the text and of the picture alike.
constexpr SettingRange FrameCoordinateRange{-16384, 16384};
constexpr SettingRange TextOverlayAlignRange{tf_Left, tf_Right};

// Video effects
constexpr SettingRange RotationRange{rt_0_deg, rt_270_deg_mirror};
constexpr SettingRange DeinterlacingRange{di_Disabled, di_FullSize};
constexpr SettingRange BrightnessRange{-128, 128};
constexpr SettingRange ContrastRange{-128, 128};
constexpr SettingRange SaturationRange{-64, 64};
constexpr SettingRange HueRange{-180, 180};

// Windows Media (ASF); -1 takes the profile's value.
constexpr SettingRange ASFVideoSideRange{-1, 4096};
constexpr SettingRange ASFVideoBitRateRange{-1, 100'000'000}; // bit/s
constexpr SettingRange ASFVideoQualityRange{-1, 100};
constexpr SettingRange ASFKeyFrameSpacingRange{-1, 3'600'000}; // one hour
constexpr SettingRange ASFAudioChannelsRange{-1, 8};
constexpr SettingRange ASFProfileRange{-1, 255};
constexpr SettingRange ASFDeinterlaceModeRange{adm_NotInterlaced,
                                               adm_DeinterlaceVerticalHalfSizeDoubleRate};

// Frame rates asked of a device; outside them (and at 0) the device runs at its own rate.
constexpr double MinFrameRate = 1.0;
constexpr double MaxFrameRate = 240.0;
// Whether a frame rate setting is one of those or 0; NaN is not.
constexpr bool InFrameRateRange(double rate) {
    return rate == 0 || (rate >= MinFrameRate && rate <= MaxFrameRate);
}

// The stream format chosen for one video device: its size ("1920x1080") and subtype (a
// fourcc such as "MJPG"); "default" for either leaves it to the device.
struct VideoFormatChoice {
    QString size;
    QString subtype;
    bool operator==(const VideoFormatChoice&) const = default;
};
constexpr int MaxVideoFormats = 64; // devices remembered

struct CaptureSettings {
    // Device
    double FrameRate = 29.97; // 0: the device's own; else MinFrameRate..MaxFrameRate
    // By video device name: the format chosen for it, taken again when it is selected.
    QMap<QString, VideoFormatChoice> VideoFormats;
    int AudioInputLevel = 32768; // AudioInputLevelRange
    int AudioInputBalance = 0;   // AudioInputBalanceRange
    int TVInputType = 0;         // 0 cable, 1 antenna
    int TVCountryCode = 0;
    int TVChannel = 0;
    QMap<int, int> TVFrequencyOverrides; // channel -> frequency in Hz
    bool TVUseFrequencyOverrides = false;

    // Codec
    TRecordingMethod RecordingMethod = rm_AVI;
    int VideoCompressor = 0; // index into EncoderRegistry::videoEncoders()
    int AudioCompressor = 0; // index into EncoderRegistry::audioEncoders()
    TCompressionMode CompressionMode = cm_CompressAfterRecording;
    TCompressionType CompressionType = ct_AudioVideo;
    TAudioFormat AudioFormat = af_default;
    // The constant quality of MP4 and Matroska recordings (H264RateFactorRange).
    int H264RateFactor = DefaultH264RateFactor;
    // Encoder properties the user set, by encoder factory: property name -> value in
    // GStreamer's serialised form. Applied over the engine's own tuning at the next recording.
    QMap<QString, QMap<QString, QString>> EncoderProperties;

    // Shot
    QString AutoFilePrefix = QStringLiteral("File");
    TAutoFileName AutoFileName = fn_DateTime;
    int BurstCount = 1;    // below 1 takes one frame; at most MaxBurstCount
    int BurstInterval = 0; // at most MaxBurstInterval
    TFrameGrabberRGBFormat FrameGrabberRGBFormat = fgf_Default;
    int FrameCaptureZoomSize = 100; // percent of the frame
    int JPEGQuality = 100;

    // Text overlay, drawn by the engine's overlay stage
    bool TextOverlay_Enabled = false;
    QString TextOverlay_String;
    int TextOverlay_Left = 0;
    int TextOverlay_Top = 0;
    int TextOverlay_Right = 100;
    bool TextOverlay_Transparent = true;
    TTextOverlayAlign TextOverlay_Align = tf_Left;

    // Video effects
    TVideoRotation VideoProcessing_Rotation = rt_0_deg;
    TVideoDeinterlacing VideoProcessing_Deinterlacing = di_Disabled;
    bool VideoProcessing_FlipVertical = false;
    bool VideoProcessing_FlipHorizontal = false;
    bool VideoProcessing_GrayScale = false;
    bool VideoProcessing_InvertColors = false;
    int VideoProcessing_Brightness = 0; // -128..128
    int VideoProcessing_Contrast = 0;   // -128..128
    int VideoProcessing_Saturation = 0; // -64..64
    int VideoProcessing_Hue = 0;        // -180..180

    // Windows Media (ASF); -1 takes the profile's value
    int ASFVideoWidth = -1;
    int ASFVideoHeight = -1;
    int ASFVideoBitRate = -1;
    int ASFVideoQuality = -1;
    int ASFVideoMaxKeyFrameSpacing = -1;
    int ASFAudioChannels = -1;
    int ASFProfile = -1;
    bool ASFFixedFrameRate = false;
    TASFDeinterlaceMode ASFDeinterlaceMode = adm_NotInterlaced;

    // Capture
    bool AudioRecording = true;
    bool AudioDeviceRendering = false;
    bool MuteAudioRendering = true;
    bool RecordingInNativeFormat = true;
    // DV tapes (native format): a new file at each new scene; files named by the scene's
    // recording date; seconds of blank tape that end a whole-tape capture.
    bool DV_SplitScenes = false;
    bool DV_NameByRecordingDate = false;
    int DV_BlankTapeSeconds = 10;

    bool operator==(const CaptureSettings&) const = default;
};
