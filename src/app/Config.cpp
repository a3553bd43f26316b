/*
 * Fills the program's settings (the TGlobalVars and CaptureSettings a ConfigTarget points to) with
 * first-run values, from the INI profile at ConfigFile, and writes them back there. LoadDefaults
 * sets every value without reading the profile. LoadConfig reads each section in turn and checks
 * each number against a range, so a value outside it reads as the key's default. When no profile
 * exists, LoadConfig writes one from whatever the target already holds. SaveConfig writes the same
 * sections and keys; DeriveStorageFolders must follow any change of the storage root, as the six
 * capture folders are built from it.
 */
#include "app/Config.h"

#include "lang/ResStr.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

namespace {

// Section names of the profile; each key read or written below belongs to one of them.
const QString General = QStringLiteral("General");
const QString Device = QStringLiteral("Device");
const QString Codec = QStringLiteral("Codec");
const QString Shot = QStringLiteral("Shot");
const QString Overlay = QStringLiteral("Overlay");
const QString Effect = QStringLiteral("Effect");
const QString ASF = QStringLiteral("ASF");
const QString Capture = QStringLiteral("Capture");

// A line break of the overlay text is stored as "#13", the notation language files use, since
// a profile value ends at the end of its line.
const QString LineBreakMark = QStringLiteral("#13");

// The pair "\r\n" is replaced first so that it becomes one mark: "a\r\nb" gives "a#13b", while
// replacing '\r' first would give "a#13#13b".
QString encodeLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), LineBreakMark);
    text.replace(u'\r', LineBreakMark);
    text.replace(u'\n', LineBreakMark);
    return text;
}

// Every mark becomes "\n", so text saved with "\r\n" comes back with "\n" alone, and a "#13" the
// user typed as text also comes back as a line break.
QString decodeLineBreaks(QString text) {
    return text.replace(LineBreakMark, QStringLiteral("\n"));
}

// The bounds are inclusive, and a value outside them takes the fallback rather than the nearest
// bound: inRange(301, 0, 300, 100) gives 100, not 300. When low is above high, every value takes
// the fallback.
int inRange(int value, int low, int high, int fallback) {
    return value >= low && value <= high ? value : fallback;
}

// Upper bounds of the values that come without a range of their own. A value outside reads
// as the key's default, as the ranged keys do; each bound is far beyond what any device,
// codec or the settings dialogs produce, and keeps a hand-edited file from starting endless
// work or giant allocations.
constexpr int MaxFrameCoordinate = 16384;  // overlay positions, in frame pixels
constexpr int MaxOverlaySizePercent = 300; // the settings dialog offers 0 to 300
constexpr int MaxAudioLevel = 65535;       // audio input level 0..65535
constexpr int MinAudioBalance = -32768;    // audio input balance -32768..32767
constexpr int MaxAudioBalance = 32767;
constexpr int MaxTVCountryCode = 999;             // telephone country codes
constexpr int MaxTVChannel = 999;                 // far past the last cable channel
constexpr int MaxTVFrequency = 1'100'000'000;     // Hz; analogue cable ends just above 1 GHz
constexpr int MaxAutoShotInterval = 24 * 60 * 60; // seconds: one a day
constexpr int MaxASFVideoSide = 4096;
constexpr int MaxASFVideoBitRate = 100'000'000; // bit/s
constexpr int MaxASFVideoQuality = 100;
constexpr int MaxASFKeyFrameSpacing = 3'600'000; // one hour
constexpr int MaxASFAudioChannels = 8;
constexpr int MaxASFProfile = 255;

// As with inRange, a rate outside MinFrameRate..MaxFrameRate reads as the fallback, not as the
// nearest bound.
double frameRateInRange(double rate, double fallback) {
    // 0 keeps the device's own rate; NaN fails both comparisons.
    if (rate == 0 || (rate >= MinFrameRate && rate <= MaxFrameRate))
        return rate;
    return fallback;
}

// The storage root of a first run: the videos folder, else the documents folder, else the
// program folder.
QString defaultStorageRoot(const ConfigTarget& target) {
    // Both folders end in '/' after this, unless they are empty, which is how an unknown location
    // is skipped below.
    const QString videos = AddBackslash(target.videosFolder);
    const QString documents = AddBackslash(target.documentsFolder);
    QString root;
    // The folder must exist now; with videos "/home/u/Videos" the root becomes
    // "/home/u/Videos/Kavori/". The Kavori folder itself is not created here.
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        root = videos + QStringLiteral("Kavori/");
    else if (!documents.isEmpty() && QFileInfo(documents).isDir())
        root = documents + QStringLiteral("My Video/Kavori/");
    else
        root = ProgramFolder;
    // The root must end in '/', since DeriveStorageFolders appends "DV/" and the like to it
    // directly.
    return AddBackslash(root);
}

QString programSkinFolder() {
    // QFileInfo::path drops the file name and its slash, giving ProgramFolder + "skin", and
    // AddBackslash puts the slash back.
    return AddBackslash(QFileInfo(ProgramFolder + QStringLiteral("skin/skin.ini")).path());
}

// A language name comes from the file; it names a file in the language folder and nothing
// else, so a name that would lead out of that folder keeps the current language.
bool isPlainFileName(const QString& name) {
    // Separators of both kinds are refused, as are the two dot names: "../x.ini" or "sub\\x.ini"
    // keep the current LanguageName.
    return !name.contains(u'/') && !name.contains(u'\\') && name != QStringLiteral(".") &&
           name != QStringLiteral("..");
}

// A frequency of 0 Hz is no frequency: the channel keeps its own.
void applyFrequencyOverride(CaptureSettings& capture, int frequency) {
    // With a negative channel the override map is left as it is; otherwise only the entry for the
    // current channel is set or removed.
    if (capture.TVChannel < 0)
        return;
    if (frequency > 0)
        capture.TVFrequencyOverrides.insert(capture.TVChannel, frequency);
    else
        capture.TVFrequencyOverrides.remove(capture.TVChannel);
}

// Centres a width × height window on target.screen, then lets the profile's Left and Top replace
// that position when ini is given. Example: a 1920 × 1080 screen and a 640 × 480 window give left
// 640 and top 300. Without target.window nothing is done; the size is not checked.
void centreWindow(ConfigTarget& target, int width, int height, const IniFile* ini) {
    if (!target.window)
        return;
    const int top = (target.screen.height() - height) / 2;
    const int left = (target.screen.width() - width) / 2;
    target.window->setRect(ini ? ini->readInteger(General, QStringLiteral("Left"), left) : left,
                           ini ? ini->readInteger(General, QStringLiteral("Top"), top) : top, width,
                           height);
}

} // namespace

// Adds one '/' unless the folder is empty or already ends in one: "" stays "", "a" gives "a/",
// "a/" is unchanged.
QString AddBackslash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

// Plain concatenation, so StoragePath must already end in '/': "/v/Kavori/" gives
// "/v/Kavori/DV/Default/" and the like. It runs again after each change of StoragePath, or the six
// folders keep the old root.
void DeriveStorageFolders(TGlobalVars& vars) {
    vars.DVFolder = vars.StoragePath + QStringLiteral("DV/");
    vars.DVDefaultFolder = vars.DVFolder + QStringLiteral("Default/");
    vars.TVFolder = vars.StoragePath + QStringLiteral("TV/");
    vars.TVDefaultFolder = vars.TVFolder + QStringLiteral("Default/");
    vars.ODFolder = vars.StoragePath + QStringLiteral("OtherDevices/");
    vars.ODDefaultFolder = vars.ODFolder + QStringLiteral("Default/");
}

// Either location may come back empty when the platform has none, and defaultStorageRoot then
// passes over it.
void SetUserFolders(ConfigTarget& target) {
    target.videosFolder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    target.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Returns a null pointer on any failure, and then sets *errorMessage when one is given. The format
// comes from the file's content, not its extension. Width times height is taken in qint64 so that
// two large sides cannot overflow int before they are compared with MaxOverlayPixels.
std::shared_ptr<const QImage> LoadOverlayBitmap(const QString& fileName, QString* errorMessage) {
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    const auto fail = [&](const QString& reason) {
        if (errorMessage)
            *errorMessage =
                QStringLiteral("Cannot load the picture \"%1\": %2").arg(fileName, reason);
        return std::shared_ptr<const QImage>();
    };
    const auto tooLarge = [](const QSize& size) {
        return size.width() > MaxOverlaySide || size.height() > MaxOverlaySide ||
               qint64(size.width()) * size.height() > MaxOverlayPixels;
    };
    // The header is checked before any pixel is decoded, so a damaged size field cannot make
    // us allocate gigabytes.
    const QSize announced = reader.size();
    // A reader that cannot tell the size without decoding gives an invalid size, and then only the
    // check after reading applies.
    if (announced.isValid() && tooLarge(announced))
        return fail(QStringLiteral("the picture is too large (%1 x %2)")
                        .arg(announced.width())
                        .arg(announced.height()));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(reader.errorString());
    // Checked again because the decoded picture can differ from what the header announced, or the
    // header announced nothing.
    if (tooLarge(image.size()))
        return fail(QStringLiteral("the picture is too large (%1 x %2)")
                        .arg(image.width())
                        .arg(image.height()));
    return std::make_shared<const QImage>(std::move(image));
}

// Overwrites every setting the profile holds with its first-run value and sets the global
// LanguageName; besides the folder checks of defaultStorageRoot, nothing is read from disk.
void LoadDefaults(ConfigTarget& target) {
    TGlobalVars& v = *target.vars;
    CaptureSettings& c = *target.capture;

    v.DVFilter = v.TVFilter = v.ODFilter = v.BFFilter = 3;

    v.StoragePath = defaultStorageRoot(target);

    DeriveStorageFolders(v);
    // The paths stay empty here, while LoadConfig defaults a missing path to the kind's Default
    // folder.
    v.DV_PathIndex = v.TV_PathIndex = v.OD_PathIndex = 0;
    v.DV_Path.clear();
    v.TV_Path.clear();
    v.OD_Path.clear();

    v.SkinFolder = ProgramFolder + QStringLiteral("skin/");
    LanguageName = QStringLiteral("english.ini");
    v.LanguageFile = ProgramFolder + QStringLiteral("Lang/") + LanguageName;

    // No ini is passed, so the window is centred at 640 × 480 and no stored position is consulted.
    centreWindow(target, 640, 480, nullptr);

    v.TVVideoDevice = v.DVVideoDevice = v.ODVideoDevice = -1;
    v.TVAudioDevice = v.DVAudioDevice = v.ODAudioDevice = -1;

    // Device
    c.FrameRate = 29.97;
    c.TVInputType = 0;
    c.TVCountryCode = 0;
    c.TVChannel = 0;
    v.TVFrequency = 0;
    // Channel 0 and frequency 0 remove the override of channel 0 alone; overrides of other
    // channels are kept.
    applyFrequencyOverride(c, v.TVFrequency);
    c.TVUseFrequencyOverrides = false;
    // Codec
    c.RecordingMethod = rm_AVI;
    c.VideoCompressor = 0;
    c.AudioCompressor = 0;
    c.CompressionMode = cm_CompressAfterRecording;
    c.CompressionType = ct_AudioVideo;
    // Shot
    c.AutoFilePrefix = IDS_SETTING_SHOTFRAME_FILEPREFIX;
    c.AutoFileName = fn_DateTime;
    c.BurstCount = 1;
    c.BurstInterval = 0;
    v.AutoShotFrameInterval = 60;
    v.ShotImageType = true;
    c.FrameGrabberRGBFormat = fgf_Default;
    c.FrameCaptureZoomSize = 100;
    // Overlay
    c.TextOverlay_String.clear();
    c.TextOverlay_Left = 0;
    c.TextOverlay_Top = 0;
    c.TextOverlay_Right = 100;
    c.TextOverlay_Transparent = true;
    c.TextOverlay_Align = tf_Left;
    v.BitmapFileName.clear();
    v.OverlayBitmap.reset();
    v.BitmapOverlayLeft = 0;
    v.BitmapOverlayTop = 0;
    v.BitmapOverlaySize = 100;
    v.BitmapOverlayTransparent = true;
    // Effect
    c.VideoProcessing_Rotation = rt_0_deg;
    c.VideoProcessing_Deinterlacing = di_Disabled;
    c.VideoProcessing_FlipVertical = false;
    c.VideoProcessing_FlipHorizontal = false;
    c.VideoProcessing_GrayScale = false;
    c.VideoProcessing_InvertColors = false;
    c.VideoProcessing_Brightness = 0;
    c.VideoProcessing_Contrast = 0;
    c.VideoProcessing_Saturation = 0;
    c.VideoProcessing_Hue = 0;
    // ASF
    c.ASFVideoWidth = -1;
    c.ASFVideoHeight = -1;
    c.ASFVideoBitRate = -1;
    c.ASFVideoQuality = -1;
    c.ASFVideoMaxKeyFrameSpacing = -1;
    c.ASFAudioChannels = -1;
    c.ASFProfile = -1;
    c.ASFFixedFrameRate = false;
    c.ASFDeinterlaceMode = adm_NotInterlaced;
    // Capture
    v.EnableAutoShotFrame = false;
    v.EnableMonitor = false;
    v.EnableOverlay = false;
    c.TextOverlay_Enabled = false;
    c.AudioRecording = true;
    c.AudioDeviceRendering = false;
    c.MuteAudioRendering = true;
    c.RecordingInNativeFormat = true;
    // The same 32768 LoadConfig uses when the Capture section lacks AudioInputLevel.
    c.AudioInputLevel = 32768;
    c.AudioInputBalance = 0;
}

// Without a profile file, writes the values the target holds now and returns, so whatever was set
// before this call becomes the first profile. Otherwise each value read replaces the target's; a
// bitmap that cannot be loaded ends the reading early, and the values after it stay as they were.
void LoadConfig(ConfigTarget& target) {
    if (!QFileInfo(ConfigFile).isFile()) {
        SaveConfig(target);
        return;
    }
    TGlobalVars& v = *target.vars;
    CaptureSettings& c = *target.capture;
    const IniFile ini(ConfigFile);
    // Keys are given as ASCII literals and wrapped as QLatin1String for the reader.
    const auto readInt = [&](const QString& section, const char* key, int def) {
        return ini.readInteger(section, QLatin1String(key), def);
    };
    const auto readBool = [&](const QString& section, const char* key, bool def) {
        return ini.readBool(section, QLatin1String(key), def);
    };
    const auto readString = [&](const QString& section, const char* key, const QString& def) {
        return ini.readString(section, QLatin1String(key), def);
    };

    // General. Capture files are written only below an absolute storage root: an empty or
    // relative one would put them below whatever folder the program was started from, so it
    // reads as a first run's root. A relative current folder reads as missing likewise.
    const QString root = readString(General, "StoragePath", ProgramFolder);
    // "/data/cap" gives "/data/cap/"; "cap" or an empty value gives the same root a first run
    // would.
    v.StoragePath = QDir::isAbsolutePath(root) ? AddBackslash(root) : defaultStorageRoot(target);
    DeriveStorageFolders(v);
    // An empty value stays empty, and a relative one becomes def. This must follow
    // DeriveStorageFolders, since the defaults passed in are the Default folders it derives.
    const auto readFolder = [&](const char* key, const QString& def) {
        const QString folder = readString(General, key, def);
        return folder.isEmpty() || QDir::isAbsolutePath(folder) ? folder : def;
    };
    v.DV_Path = readFolder("DV_Path", v.DVDefaultFolder);
    // The path indices are read as they stand, with no range.
    v.DV_PathIndex = readInt(General, "DV_PathIndex", 0);
    v.TV_Path = readFolder("TV_Path", v.TVDefaultFolder);
    v.TV_PathIndex = readInt(General, "TV_PathIndex", 0);
    v.OD_Path = readFolder("OD_Path", v.ODDefaultFolder);
    v.OD_PathIndex = readInt(General, "OD_PathIndex", 0);
    // The skin folder always comes from the program folder; the profile holds no skin key.
    v.SkinFolder = programSkinFolder();
    const QString language = readString(General, "Language", LanguageName);
    if (isPlainFileName(language))
        LanguageName = language;
    v.LanguageFile = ProgramFolder + QStringLiteral("Lang/") + LanguageName;
    // Width and height are read without a range and go straight to centreWindow.
    const int width = readInt(General, "Width", 640);
    const int height = readInt(General, "Height", 480);
    centreWindow(target, width, height, &ini);

    // Device
    v.TVVideoDevice = readInt(Device, "TVVideoDevice", -1);
    v.DVVideoDevice = readInt(Device, "DVVideoDevice", -1);
    v.ODVideoDevice = readInt(Device, "ODVideoDevice", -1);
    v.TVAudioDevice = readInt(Device, "TVAudioDevice", -1);
    v.DVAudioDevice = readInt(Device, "DVAudioDevice", -1);
    v.ODAudioDevice = readInt(Device, "ODAudioDevice", -1);
    c.FrameRate =
        frameRateInRange(ini.readFloat(Device, QStringLiteral("FrameRate"), 29.97), 29.97);
    // Default 0 here; the Capture section replaces this value below.
    c.AudioInputLevel = inRange(readInt(Device, "AudioLevel", 0), 0, MaxAudioLevel, 0);
    c.AudioInputBalance =
        inRange(readInt(Device, "AudioBalance", 0), MinAudioBalance, MaxAudioBalance, 0);
    c.TVInputType = inRange(readInt(Device, "TVInputType", 0), 0, 1, 0);
    // Negative values read as 0, as do values past the bounds.
    c.TVCountryCode = inRange(readInt(Device, "TVCountryCode", 0), 0, MaxTVCountryCode, 0);
    c.TVChannel = inRange(readInt(Device, "TVChannel", 0), 0, MaxTVChannel, 0);
    v.TVFrequency = inRange(readInt(Device, "TVFrequency", 0), 0, MaxTVFrequency, 0);
    applyFrequencyOverride(c, v.TVFrequency);
    c.TVUseFrequencyOverrides = readBool(Device, "IsFrequencyOverride", false);

    // Codec
    c.RecordingMethod = readInt(Codec, "CodecType", 0) == 1 ? rm_ASF : rm_AVI;
    // The index must be below the number of compressors the target reports; with none, high is -1
    // and every value reads as 0.
    c.VideoCompressor = inRange(readInt(Codec, "VideoCodec", 0), 0, target.videoCompressors - 1, 0);
    c.AudioCompressor = inRange(readInt(Codec, "AudioCodec", 0), 0, target.audioCompressors - 1, 0);
    // Both read 2 when missing or outside 0..2.
    c.CompressionMode = TCompressionMode(inRange(readInt(Codec, "CompressionMode", 2), 0, 2, 2));
    c.CompressionType = TCompressionType(inRange(readInt(Codec, "CompressionType", 2), 0, 2, 2));

    // Shot. The interval is read twice, the second time with the default 30 that stays.
    c.AutoFilePrefix = readString(Shot, "ShotFrame", QStringLiteral("File"));
    c.AutoFileName = fn_DateTime;
    // A count below 1 stays (the engine takes one frame for it).
    c.BurstCount = readInt(Shot, "BurstCount", 1);
    // A count above MaxBurstCount reads as 1, not as the maximum.
    if (c.BurstCount > MaxBurstCount)
        c.BurstCount = 1;
    v.AutoShotFrameInterval = readInt(Shot, "AutoShotFrameInterval", 60);
    // Any non-zero number reads as true.
    v.ShotImageType = readInt(Shot, "ShotImageType", 1) != 0;
    v.AutoShotFrameInterval =
        inRange(readInt(Shot, "AutoShotFrameInterval", 30), 1, MaxAutoShotInterval, 30);
    c.FrameGrabberRGBFormat =
        TFrameGrabberRGBFormat(inRange(readInt(Shot, "BitmapFormat", 0), 0, 5, 0));
    // A zoom outside 0..300 reads as 100.
    c.FrameCaptureZoomSize = inRange(readInt(Shot, "PictrueSize", 100), 0, 300, 100);

    // Overlay
    c.TextOverlay_String = decodeLineBreaks(readString(Overlay, "OverlayText", QString()));
    // Overlay positions within ±16384 are kept; -20000 reads as the key's default.
    const auto readCoordinate = [&](const char* key, int def) {
        return inRange(readInt(Overlay, key, def), -MaxFrameCoordinate, MaxFrameCoordinate, def);
    };
    c.TextOverlay_Left = readCoordinate("TextLeft", 0);
    c.TextOverlay_Top = readCoordinate("TextTop", 0);
    c.TextOverlay_Right = readCoordinate("TextRight", 100);
    c.TextOverlay_Transparent = readBool(Overlay, "TextTransparent", true);
    c.TextOverlay_Align = TTextOverlayAlign(inRange(readInt(Overlay, "TextAlign", 0), 0, 2, 0));
    v.BitmapFileName = readString(Overlay, "BitmapFileName", QString());
    // A missing file or a folder name drops any loaded picture and reading goes on; the file name
    // itself is kept as read.
    if (QFileInfo(v.BitmapFileName).isFile()) {
        QString error;
        v.OverlayBitmap = LoadOverlayBitmap(v.BitmapFileName, &error);
        if (!v.OverlayBitmap) {
            // A picture that cannot be loaded ends the loading here: the keys after it keep
            // their defaults, and the user is told why.
            if (target.reportError)
                target.reportError(error);
            return;
        }
    } else {
        v.OverlayBitmap.reset();
    }
    v.BitmapOverlayLeft = readCoordinate("BitmapOverlayLeft", 0);
    v.BitmapOverlayTop = readCoordinate("BitmapOverlayTop", 0);
    v.BitmapOverlaySize =
        inRange(readInt(Overlay, "BitmapOverlaySize", 100), 0, MaxOverlaySizePercent, 100);
    v.BitmapOverlayTransparent = readBool(Overlay, "BitmapOverlayTransparent", true);

    // Effect
    c.VideoProcessing_Rotation = TVideoRotation(inRange(readInt(Effect, "Rotation", 0), 0, 7, 0));
    c.VideoProcessing_Deinterlacing =
        TVideoDeinterlacing(inRange(readInt(Effect, "Deinterlacing", 0), 0, 2, 0));
    c.VideoProcessing_FlipVertical = readBool(Effect, "FlipVertical", false);
    c.VideoProcessing_FlipHorizontal = readBool(Effect, "FlipHorizontal", false);
    c.VideoProcessing_GrayScale = readBool(Effect, "GrayScale", false);
    c.VideoProcessing_InvertColors = readBool(Effect, "InvertColors", false);
    c.VideoProcessing_Brightness = inRange(readInt(Effect, "Brightness", 0), -128, 128, 0);
    c.VideoProcessing_Contrast = inRange(readInt(Effect, "Contrast", 0), -128, 128, 0);
    c.VideoProcessing_Saturation = inRange(readInt(Effect, "Saturation", 0), -64, 64, 0);
    c.VideoProcessing_Hue = inRange(readInt(Effect, "Hue", 0), -180, 180, 0);

    // ASF
    // -1 takes the profile's value.
    const auto readASF = [&](const char* key, int high) {
        return inRange(readInt(ASF, key, -1), -1, high, -1);
    };
    c.ASFVideoWidth = readASF("VideoWidth", MaxASFVideoSide);
    c.ASFVideoHeight = readASF("VideoHeight", MaxASFVideoSide);
    c.ASFVideoBitRate = readASF("VideoBitRate", MaxASFVideoBitRate);
    c.ASFVideoQuality = readASF("VideoQuality", MaxASFVideoQuality);
    c.ASFVideoMaxKeyFrameSpacing = readASF("KeyFrame", MaxASFKeyFrameSpacing);
    c.ASFAudioChannels = readASF("AudioChannel", MaxASFAudioChannels);
    c.ASFProfile = readASF("Profile", MaxASFProfile);
    c.ASFFixedFrameRate = readBool(ASF, "FixFrameRate", false);
    // Only the modes the engine knows can be held by the setting.
    c.ASFDeinterlaceMode =
        TASFDeinterlaceMode(inRange(readInt(ASF, "DeinterlaceMode", 0), adm_NotInterlaced,
                                    adm_DeinterlaceVerticalHalfSizeDoubleRate, adm_NotInterlaced));

    // Capture. AudioLevel and AudioBalance above are overridden here.
    v.EnableAutoShotFrame = readBool(Capture, "EnableAutoShotFrame", false);
    v.EnableMonitor = readBool(Capture, "EnableMonitor", false);
    v.EnableOverlay = readBool(Capture, "EnableOverlay", false);
    // The text overlay's switch follows the general overlay switch and has no key of its own.
    c.TextOverlay_Enabled = v.EnableOverlay;
    c.AudioRecording = readBool(Capture, "EnableAudioRecording", true);
    c.AudioDeviceRendering = readBool(Capture, "EnableAudioRendering", false);
    // Never read from the profile: muting is set on each load.
    c.MuteAudioRendering = true;
    c.RecordingInNativeFormat = readBool(Capture, "EnableNativeFormat", true);
    c.AudioInputLevel =
        inRange(readInt(Capture, "AudioInputLevel", 32768), 0, MaxAudioLevel, 32768);
    c.AudioInputBalance =
        inRange(readInt(Capture, "AudioInputBalance", 0), MinAudioBalance, MaxAudioBalance, 0);
}

// Writes every section and key LoadConfig reads, plus BF_Path and BurstInterval, which it does not
// read back. Though the target is const, the capture settings it points to are changed:
// MuteAudioRendering is set to true.
void SaveConfig(const ConfigTarget& target) {
    const TGlobalVars& v = *target.vars;
    CaptureSettings& c = *target.capture;

    // The user's configuration folder is created only now that something is written to it.
    QDir().mkpath(QFileInfo(ConfigFile).absolutePath());
    IniFile ini(ConfigFile);
    const auto writeInt = [&](const QString& section, const char* key, int value) {
        ini.writeInteger(section, QLatin1String(key), value);
    };
    const auto writeBool = [&](const QString& section, const char* key, bool value) {
        ini.writeBool(section, QLatin1String(key), value);
    };
    const auto writeString = [&](const QString& section, const char* key, const QString& value) {
        ini.writeString(section, QLatin1String(key), value);
    };

    // General
    writeString(General, "StoragePath", v.StoragePath);
    writeString(General, "DV_Path", v.DV_Path);
    writeInt(General, "DV_PathIndex", v.DV_PathIndex);
    writeString(General, "TV_Path", v.TV_Path);
    writeInt(General, "TV_PathIndex", v.TV_PathIndex);
    writeString(General, "OD_Path", v.OD_Path);
    writeInt(General, "OD_PathIndex", v.OD_PathIndex);
    writeString(General, "BF_Path", v.BF_Path);
    writeString(General, "Language", LanguageName);
    // Without a window, a 640 × 480 window at 0, 0 is stored.
    const QRect window = target.window ? *target.window : QRect(0, 0, 640, 480);
    writeInt(General, "Width", window.width());
    writeInt(General, "Height", window.height());
    writeInt(General, "Top", window.top());
    writeInt(General, "Left", window.left());

    // Device
    writeInt(Device, "TVVideoDevice", v.TVVideoDevice);
    writeInt(Device, "DVVideoDevice", v.DVVideoDevice);
    writeInt(Device, "ODVideoDevice", v.ODVideoDevice);
    writeInt(Device, "TVAudioDevice", v.TVAudioDevice);
    writeInt(Device, "DVAudioDevice", v.DVAudioDevice);
    writeInt(Device, "ODAudioDevice", v.ODAudioDevice);
    ini.writeFloat(Device, QStringLiteral("FrameRate"), c.FrameRate);
    writeInt(Device, "AudioLevel", c.AudioInputLevel);
    writeInt(Device, "AudioBalance", c.AudioInputBalance);
    writeInt(Device, "TVInputType", c.TVInputType);
    writeInt(Device, "TVCountryCode", c.TVCountryCode);
    writeInt(Device, "TVChannel", c.TVChannel);
    writeInt(Device, "TVFrequency", v.TVFrequency);
    writeBool(Device, "IsFrequencyOverride", c.TVUseFrequencyOverrides);

    // Codec
    writeInt(Codec, "CodecType", int(c.RecordingMethod));
    writeInt(Codec, "VideoCodec", c.VideoCompressor);
    writeInt(Codec, "AudioCodec", c.AudioCompressor);
    writeInt(Codec, "CompressionMode", int(c.CompressionMode));
    writeInt(Codec, "CompressionType", int(c.CompressionType));

    // Shot
    writeString(Shot, "ShotFrame", c.AutoFilePrefix);
    writeInt(Shot, "BurstCount", c.BurstCount);
    writeInt(Shot, "BurstInterval", c.BurstInterval);
    writeInt(Shot, "AutoShotFrameInterval", v.AutoShotFrameInterval);
    writeInt(Shot, "ShotImageType", v.ShotImageType ? 1 : 0);
    writeInt(Shot, "AutoShotFrameInterval", v.AutoShotFrameInterval);
    writeInt(Shot, "BitmapFormat", int(c.FrameGrabberRGBFormat));
    writeInt(Shot, "PictrueSize", c.FrameCaptureZoomSize);

    // Overlay
    writeString(Overlay, "OverlayText", encodeLineBreaks(c.TextOverlay_String));
    writeInt(Overlay, "TextLeft", c.TextOverlay_Left);
    writeInt(Overlay, "TextTop", c.TextOverlay_Top);
    writeInt(Overlay, "TextRight", c.TextOverlay_Right);
    writeBool(Overlay, "TextTransparent", c.TextOverlay_Transparent);
    writeInt(Overlay, "TextAlign", int(c.TextOverlay_Align));
    writeString(Overlay, "BitmapFileName", v.BitmapFileName);
    writeInt(Overlay, "BitmapOverlayLeft", v.BitmapOverlayLeft);
    writeInt(Overlay, "BitmapOverlayTop", v.BitmapOverlayTop);
    writeInt(Overlay, "BitmapOverlaySize", v.BitmapOverlaySize);
    writeBool(Overlay, "BitmapOverlayTransparent", v.BitmapOverlayTransparent);

    // Effect
    writeInt(Effect, "Rotation", int(c.VideoProcessing_Rotation));
    writeInt(Effect, "Deinterlacing", int(c.VideoProcessing_Deinterlacing));
    writeBool(Effect, "FlipVertical", c.VideoProcessing_FlipVertical);
    writeBool(Effect, "FlipHorizontal", c.VideoProcessing_FlipHorizontal);
    writeBool(Effect, "GrayScale", c.VideoProcessing_GrayScale);
    writeBool(Effect, "InvertColors", c.VideoProcessing_InvertColors);
    writeInt(Effect, "Brightness", c.VideoProcessing_Brightness);
    writeInt(Effect, "Contrast", c.VideoProcessing_Contrast);
    writeInt(Effect, "Saturation", c.VideoProcessing_Saturation);
    writeInt(Effect, "Hue", c.VideoProcessing_Hue);

    // ASF
    writeInt(ASF, "VideoWidth", c.ASFVideoWidth);
    writeInt(ASF, "VideoHeight", c.ASFVideoHeight);
    writeInt(ASF, "VideoBitRate", c.ASFVideoBitRate);
    writeInt(ASF, "VideoQuality", c.ASFVideoQuality);
    writeInt(ASF, "KeyFrame", c.ASFVideoMaxKeyFrameSpacing);
    writeInt(ASF, "AudioChannel", c.ASFAudioChannels);
    writeInt(ASF, "Profile", c.ASFProfile);
    writeBool(ASF, "FixFrameRate", c.ASFFixedFrameRate);
    writeInt(ASF, "DeinterlaceMode", int(c.ASFDeinterlaceMode));

    // Capture
    writeBool(Capture, "EnableAutoShotFrame", v.EnableAutoShotFrame);
    writeBool(Capture, "EnableMonitor", v.EnableMonitor);
    writeBool(Capture, "EnableOverlay", v.EnableOverlay);
    writeBool(Capture, "EnableAudioRecording", c.AudioRecording);
    writeBool(Capture, "EnableAudioRendering", c.AudioDeviceRendering);
    // Not written to the profile; only the live setting is set, as LoadConfig does on load.
    c.MuteAudioRendering = true;
    writeBool(Capture, "EnableNativeFormat", c.RecordingInNativeFormat);
    writeInt(Capture, "AudioInputLevel", c.AudioInputLevel);
    writeInt(Capture, "AudioInputBalance", c.AudioInputBalance);

    // The result is not checked, so a failed write is not reported from here.
    ini.flush();
}
