/*
 * Tests how the program finds its program, language and configuration paths, and how it reads and
 * writes Capture.ini. Every simulated start runs LoadDefaults and then LoadConfig on a
 * ConfigTarget that points at the fixture's TGlobalVars, CaptureSettings and window rectangle.
 * Missing, unreadable or out-of-range keys fall back to defaults. SaveConfig writes 83 keys in a
 * fixed order. Paths such as ConfigFile, ProgramFolder, LanguageFolder and LanguageName are
 * globals set by InitGlobalPaths, so each test sets them again before it reads. Reported errors
 * reach m_errors through a static pointer, because the reportError callback captures nothing.
 */
#include "core/Config.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One start of the program as far as Capture.ini goes: fresh state, LoadDefaults, LoadConfig.
class ConfigTest : public ::testing::Test {
public:
    void SetUp() override {
        // Every test works inside its own temporary folder, which is removed when the fixture
        // ends.
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.path() + QStringLiteral("/program");
        ASSERT_TRUE(QDir().mkpath(m_program));
        // Program folder and configuration folder are the same here, so ConfigFile is
        // program/Capture.ini and each test reads and writes its own copy.
        InitGlobalPaths(m_program, m_program);
        resetState();
    }

    void resetState() {
        // Each start begins from fresh structures, so no value read in an earlier case can survive
        // into the next one.
        m_vars = TGlobalVars{};
        m_capture = CaptureSettings{};
        m_window = QRect();
        m_errors.clear();
        // The callback below captures nothing, so it reaches this fixture's list through the
        // static pointer, which is set again on every reset.
        s_errors = &m_errors;
        m_target = ConfigTarget{};
        m_target.vars = &m_vars;
        m_target.capture = &m_capture;
        m_target.window = &m_window;
        // The window is centred on this screen: the default 640 x 480 window lands at ((1920 -
        // 640) / 2, (1080 - 480) / 2) = (640, 300).
        m_target.screen = QSize(1920, 1080);
        // With 5 video encoders, VideoCodec indexes 0 to 4 are accepted; with 3 audio encoders,
        // AudioCodec 0 to 2.
        m_target.videoCompressors = 5;
        m_target.audioCompressors = 3;
        m_target.reportError = [](const QString& message) { s_errors->append(message); };
    }

    // The reset comes first, because LoadDefaults and LoadConfig fill whatever state they are
    // given.
    void start() {
        resetState();
        // Defaults go in before the file is read, so any key the file lacks or rejects keeps its
        // default.
        LoadDefaults(m_target);
        LoadConfig(m_target);
    }

    void writeConfig(const QByteArray& content) {
        // WriteOnly truncates the file, so each case's content replaces the last case's content
        // completely.
        QFile file(ConfigFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray configBytes() const {
        QFile file(ConfigFile);
        // A missing file, or a ConfigFile that is a folder, reads as empty bytes.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    QString makeFolder(const QString& name) {
        const QString path = m_dir.path() + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QTemporaryDir m_dir;
    QString m_program;
    TGlobalVars m_vars;
    CaptureSettings m_capture;
    QRect m_window;
    QStringList m_errors;
    ConfigTarget m_target;
    // Points at the current fixture's m_errors after each resetState.
    static inline QStringList* s_errors = nullptr;
};

// Keys of a complete file, by section, in the order of the file.
const QList<QPair<QString, QStringList>> AllKeys = {
    {"General",
     {"StoragePath", "DV_Path", "DV_PathIndex", "TV_Path", "TV_PathIndex", "OD_Path",
      "OD_PathIndex", "BF_Path", "Language", "Width", "Height", "Top", "Left"}},
    {"Device",
     {"TVVideoDevice", "DVVideoDevice", "ODVideoDevice", "TVAudioDevice", "DVAudioDevice",
      "ODAudioDevice", "VideoFormats", "FrameRate", "AudioLevel", "AudioBalance", "TVInputType",
      "TVCountryCode", "TVChannel", "TVFrequency", "IsFrequencyOverride"}},
    {"Codec",
     {"CodecType", "VideoCodec", "AudioCodec", "CompressionMode", "CompressionType",
      "H264RateFactor", "EncoderSettings"}},
    {"Shot",
     {"ShotFrame", "BurstCount", "BurstInterval", "AutoShotFrameInterval", "ShotImageType",
      "BitmapFormat", "PictrueSize"}},
    {"Overlay",
     {"OverlayText", "TextLeft", "TextTop", "TextRight", "TextTransparent", "TextAlign",
      "BitmapFileName", "BitmapOverlayLeft", "BitmapOverlayTop", "BitmapOverlaySize",
      "BitmapOverlayTransparent"}},
    {"Effect",
     {"Rotation", "Deinterlacing", "FlipVertical", "FlipHorizontal", "GrayScale", "InvertColors",
      "Brightness", "Contrast", "Saturation", "Hue"}},
    {"ASF",
     {"VideoWidth", "VideoHeight", "VideoBitRate", "VideoQuality", "KeyFrame", "AudioChannel",
      "Profile", "FixFrameRate", "DeinterlaceMode"}},
    {"Capture",
     {"EnableAutoShotFrame", "EnableMonitor", "EnableOverlay", "EnableAudioRecording",
      "EnableAudioRendering", "EnableNativeFormat", "AudioInputLevel", "AudioInputBalance",
      "SplitScenes", "NameByRecordingDate", "BlankTapeSeconds"}},
};

TEST(AddBackslashTest, AppendsOneSlash) {
    // A slash is added only to a non-empty path that does not already end in one; the empty string
    // stays empty, and /a// is left as it is, without collapsing.
    const QPair<QString, QString> cases[] = {{"", ""},       {"/", "/"},      {"/a", "/a/"},
                                             {"/a/", "/a/"}, {"a b", "a b/"}, {"/a//", "/a//"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AddBackslash(in), out) << in.toStdString();
}

TEST_F(ConfigTest, GlobalPathsEndInSlash) {
    // An empty configuration folder means the configuration is kept beside the program when that
    // folder can be written.
    InitGlobalPaths(m_program, QString());
    EXPECT_EQ(ProgramFolder, m_program + u'/');
    EXPECT_EQ(LanguageFolder, m_program + QStringLiteral("/Lang/"));
    EXPECT_EQ(GlobalVars.SkinFolder, m_program + QStringLiteral("/skin/"));
    EXPECT_EQ(GlobalVars.LanguageFile, m_program + QStringLiteral("/Lang/english.ini"));
    EXPECT_EQ(LanguageName, QStringLiteral("english.ini"));
    // A writable program folder keeps the configuration beside the program.
    EXPECT_EQ(ConfigFile, m_program + QStringLiteral("/Capture.ini"));

    // A program folder that already ends in a slash gets no second one.
    InitGlobalPaths(m_program + u'/', m_dir.path() + QStringLiteral("/conf"));
    EXPECT_EQ(ProgramFolder, m_program + u'/');
    EXPECT_EQ(ConfigFile, m_dir.path() + QStringLiteral("/conf/Capture.ini"));
    // InitGlobalPaths only names the configuration folder; it does not create it.
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/conf")));
}

TEST_F(ConfigTest, ConfigGoesToTheUserFolderWhenTheProgramFolderIsNotWritable) {
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    const QString xdg = m_dir.path() + QStringLiteral("/xdg");
    // The variable only has to be set while InitGlobalPaths computes ConfigFile, so it is restored
    // right after the call.
    qputenv("XDG_CONFIG_HOME", xdg.toLocal8Bit());
    // A program folder that does not exist cannot be written, whoever runs the test.
    InitGlobalPaths(m_dir.path() + QStringLiteral("/no-such-program"), QString());
    if (oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldXdg);
    EXPECT_EQ(ConfigFile, xdg + QStringLiteral("/kavori/Capture.ini"));
    EXPECT_FALSE(QFileInfo::exists(xdg)); // created only when written

    // With no file there, this is a first run, and LoadConfig writes the defaults, creating the
    // folders on the way.
    start();
    EXPECT_TRUE(QFileInfo(ConfigFile).isFile());
    EXPECT_EQ(IniFile(ConfigFile).readString("General", "Language", QString()), "english.ini");
}

// On a first run, the storage root is a folder below Videos when Videos exists, else a My Video
// folder below Documents, else the program folder.
TEST_F(ConfigTest, FirstRunWritesTheDefaults) {
    struct Case {
        const char* name;
        bool videos;
        bool documents;
        QString expectedRoot; // relative to the temporary folder; empty: the program folder
    };
    const Case cases[] = {
        {"videos and documents", true, true, QStringLiteral("/Videos/Kavori/")},
        {"videos only", true, false, QStringLiteral("/Videos/Kavori/")},
        {"documents only", false, true, QStringLiteral("/Documents/My Video/Kavori/")},
        {"neither", false, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file written by the previous case would otherwise be read, and no first run would
        // happen.
        QFile::remove(ConfigFile);
        QDir(m_dir.path() + QStringLiteral("/Videos")).removeRecursively();
        QDir(m_dir.path() + QStringLiteral("/Documents")).removeRecursively();
        if (c.videos)
            makeFolder(QStringLiteral("Videos"));
        if (c.documents)
            makeFolder(QStringLiteral("Documents"));

        resetState();
        // The folders are named whether they exist or not, as the XDG lookup does.
        m_target.videosFolder = m_dir.path() + QStringLiteral("/Videos");
        // One folder is given with a trailing slash and one without; both must give a root with
        // exactly one slash between its parts.
        m_target.documentsFolder = m_dir.path() + QStringLiteral("/Documents/");
        LoadDefaults(m_target);
        LoadConfig(m_target);

        // An empty expected root stands for the program folder, which already ends in a slash.
        const QString root =
            c.expectedRoot.isEmpty() ? ProgramFolder : m_dir.path() + c.expectedRoot;
        EXPECT_EQ(m_vars.StoragePath, root);
        EXPECT_EQ(m_vars.State(Mode::DV).DefaultFolder, root + QStringLiteral("DV/Default/"));
        EXPECT_EQ(m_vars.State(Mode::OD).Folder, root + QStringLiteral("OtherDevices/"));
        // A first run leaves the current DV folder empty while its default folder is set.
        EXPECT_TRUE(m_vars.State(Mode::DV).Path.isEmpty());
        EXPECT_EQ(m_vars.AutoShotFrameInterval, 60);
        EXPECT_TRUE(m_vars.ShotImageType);
        EXPECT_EQ(m_vars.State(Mode::DV).Filter, 3);
        EXPECT_EQ(m_vars.State(Mode::FileBrowse).Filter, 3);
        // No device is chosen on a first run.
        EXPECT_EQ(m_vars.State(Mode::TV).VideoDevice, -1);
        // The default 640 x 480 window, centred on the 1920 x 1080 screen.
        EXPECT_EQ(m_window, QRect(640, 300, 640, 480));
        // A first run stores 32768 under both audio keys, as checked in the file below.
        EXPECT_EQ(m_capture.AudioInputLevel, 32768);
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("DV"))); // created by the window

        ASSERT_TRUE(QFileInfo(ConfigFile).isFile());
        const IniFile ini(ConfigFile);
        EXPECT_EQ(ini.readString("General", "StoragePath", QString()), root);
        EXPECT_TRUE(ini.hasKey("General", "DV_Path"));
        // The key exists with an empty value, so readString returns the empty value, not the
        // fallback "missing".
        EXPECT_EQ(ini.readString("General", "DV_Path", "missing"), QString());
        // The first run writes 60, while an existing file without the key reads as 30, as other
        // tests show.
        EXPECT_EQ(ini.readInteger("Shot", "AutoShotFrameInterval", 0), 60);
        EXPECT_EQ(ini.readString("General", "Language", QString()), "english.ini");
        EXPECT_EQ(ini.readString("Shot", "ShotFrame", QString()), "File");
        EXPECT_EQ(ini.readInteger("Capture", "AudioInputLevel", 0), 32768);
        EXPECT_EQ(ini.readInteger("Device", "AudioLevel", 0), 32768);
    }
}

TEST_F(ConfigTest, FileHoldsEveryKeyOnceInTableOrder) {
    // A first run writes the complete file that is then examined.
    start();
    QStringList headers;
    // Section headers are taken from the raw bytes, because sectionKeys alone cannot show in what
    // order the sections are written.
    for (const QByteArray& line : configBytes().split('\n')) {
        if (line.startsWith('['))
            headers.append(QString::fromUtf8(line));
    }
    QStringList expectedHeaders;
    const IniFile ini(ConfigFile);
    int keys = 0;
    for (const auto& [section, names] : AllKeys) {
        expectedHeaders.append(u'[' + section + u']');
        EXPECT_EQ(ini.sectionKeys(section), names) << section.toStdString();
        keys += int(names.size());
    }
    EXPECT_EQ(headers, expectedHeaders);
    // 13 + 15 + 7 + 7 + 11 + 10 + 9 + 11 = 83 keys in all.
    EXPECT_EQ(keys, 83);
    // Each key is written once, even though its value is both a first-run default and a read one.
    EXPECT_EQ(configBytes().count("AutoShotFrameInterval="), 1);
}

TEST_F(ConfigTest, FileWithoutStoragePathUsesTheProgramFolder) {
    // The file exists but has no StoragePath, so this is not a first run, and the Videos folder
    // made below is ignored.
    writeConfig("[General]\nLanguage=english.ini\n");
    m_target.videosFolder = makeFolder(QStringLiteral("Videos"));
    LoadDefaults(m_target);
    LoadConfig(m_target);
    // The program folder becomes the root, and each mode's current path falls to its Default
    // subfolder.
    EXPECT_EQ(m_vars.StoragePath, ProgramFolder);
    EXPECT_EQ(m_vars.State(Mode::DV).Path, ProgramFolder + QStringLiteral("DV/Default/"));
    EXPECT_EQ(m_vars.State(Mode::TV).Path, ProgramFolder + QStringLiteral("TV/Default/"));
    EXPECT_EQ(m_vars.State(Mode::OD).Path, ProgramFolder + QStringLiteral("OtherDevices/Default/"));
    EXPECT_EQ(m_vars.State(Mode::DV).Folder, ProgramFolder + QStringLiteral("DV/"));
    // An existing file is read, not written.
    EXPECT_EQ(configBytes(), QByteArray("[General]\nLanguage=english.ini\n"));
}

struct ValueCase {
    const char* section;
    const char* key;
    const char* text;
    int expected;
};

TEST_F(ConfigTest, ClampsAndDefaultsOfSingleKeys) {
    using Getter = std::function<int(const ConfigTest&)>;
    // Wraps a member pointer as an int getter; auto lets one helper serve fields of different
    // types, such as bool, enum and int.
    const auto capture = [](auto member) {
        return Getter([member](const ConfigTest& t) { return int(t.m_capture.*member); });
    };
    const auto vars = [](auto member) {
        return Getter([member](const ConfigTest& t) { return int(t.m_vars.*member); });
    };
    // Reads a member of the per-mode state that Mode selects.
    const auto state = [](Mode mode, auto member) {
        return Getter(
            [mode, member](const ConfigTest& t) { return int(t.m_vars.State(mode).*member); });
    };
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        Getter get;
        int expected;
    };
    // Each range is checked inside, at its edge and past it. Brightness and Contrast take -128 to
    // 128 and Saturation -64 to 64, else 0. H264RateFactor takes 10 to 40, else 23. PictrueSize
    // takes 0 to 300, else 100. A non-number reads as the default, and 0x10 reads as hexadecimal
    // 16. CodecType 1 to 3 picks ASF, MP4 or MKV, and anything else picks AVI. ShotImageType turns
    // any non-zero value into 1. An unknown key changes nothing.
    const Case cases[] = {
        {"Effect", "Brightness", "200", capture(&CaptureSettings::VideoProcessing_Brightness), 0},
        {"Effect", "Brightness", "-128", capture(&CaptureSettings::VideoProcessing_Brightness),
         -128},
        {"Effect", "Brightness", "128", capture(&CaptureSettings::VideoProcessing_Brightness), 128},
        {"Effect", "Brightness", "bright", capture(&CaptureSettings::VideoProcessing_Brightness),
         0},
        {"Effect", "Contrast", "-129", capture(&CaptureSettings::VideoProcessing_Contrast), 0},
        {"Effect", "Contrast", "0x10", capture(&CaptureSettings::VideoProcessing_Contrast), 16},
        {"Effect", "Saturation", "64", capture(&CaptureSettings::VideoProcessing_Saturation), 64},
        {"Effect", "Saturation", "65", capture(&CaptureSettings::VideoProcessing_Saturation), 0},
        {"Effect", "Hue", "-180", capture(&CaptureSettings::VideoProcessing_Hue), -180},
        {"Effect", "Hue", "181", capture(&CaptureSettings::VideoProcessing_Hue), 0},
        {"Effect", "Rotation", "7", capture(&CaptureSettings::VideoProcessing_Rotation), 7},
        {"Effect", "Rotation", "8", capture(&CaptureSettings::VideoProcessing_Rotation), 0},
        {"Effect", "Deinterlacing", "3", capture(&CaptureSettings::VideoProcessing_Deinterlacing),
         0},
        {"Effect", "FlipVertical", "2", capture(&CaptureSettings::VideoProcessing_FlipVertical), 1},
        {"Codec", "CodecType", "4", capture(&CaptureSettings::RecordingMethod), rm_AVI},
        {"Codec", "CodecType", "1", capture(&CaptureSettings::RecordingMethod), rm_ASF},
        {"Codec", "CodecType", "2", capture(&CaptureSettings::RecordingMethod), rm_MP4},
        {"Codec", "CodecType", "3", capture(&CaptureSettings::RecordingMethod), rm_MKV},
        {"Codec", "CodecType", "-1", capture(&CaptureSettings::RecordingMethod), rm_AVI},
        {"Codec", "CompressionMode", "3", capture(&CaptureSettings::CompressionMode), 2},
        {"Codec", "CompressionMode", "-1", capture(&CaptureSettings::CompressionMode), 2},
        {"Codec", "CompressionMode", "0", capture(&CaptureSettings::CompressionMode), 0},
        {"Codec", "CompressionType", "3", capture(&CaptureSettings::CompressionType), 2},
        {"Codec", "CompressionType", "1", capture(&CaptureSettings::CompressionType), 1},
        {"Codec", "VideoCodec", "4", capture(&CaptureSettings::VideoCompressor), 4},
        {"Codec", "VideoCodec", "5", capture(&CaptureSettings::VideoCompressor), 0},
        {"Codec", "VideoCodec", "-1", capture(&CaptureSettings::VideoCompressor), 0},
        {"Codec", "AudioCodec", "2", capture(&CaptureSettings::AudioCompressor), 2},
        {"Codec", "AudioCodec", "3", capture(&CaptureSettings::AudioCompressor), 0},
        {"Codec", "H264RateFactor", "30", capture(&CaptureSettings::H264RateFactor), 30},
        {"Codec", "H264RateFactor", "10", capture(&CaptureSettings::H264RateFactor), 10},
        {"Codec", "H264RateFactor", "9", capture(&CaptureSettings::H264RateFactor), 23},
        {"Codec", "H264RateFactor", "41", capture(&CaptureSettings::H264RateFactor), 23},
        {"Device", "TVInputType", "1", capture(&CaptureSettings::TVInputType), 1},
        {"Device", "TVInputType", "2", capture(&CaptureSettings::TVInputType), 0},
        {"Device", "TVCountryCode", "-5", capture(&CaptureSettings::TVCountryCode), 0},
        {"Device", "TVCountryCode", "49", capture(&CaptureSettings::TVCountryCode), 49},
        {"Device", "TVChannel", "-1", capture(&CaptureSettings::TVChannel), 0},
        {"Device", "TVFrequency", "-100", vars(&TGlobalVars::TVFrequency), 0},
        {"Device", "TVVideoDevice", "2", state(Mode::TV, &ModeState::VideoDevice), 2},
        {"Device", "ODAudioDevice", "x", state(Mode::OD, &ModeState::AudioDevice), -1},
        {"Shot", "BitmapFormat", "5", capture(&CaptureSettings::FrameGrabberRGBFormat), 5},
        {"Shot", "BitmapFormat", "6", capture(&CaptureSettings::FrameGrabberRGBFormat), 0},
        {"Shot", "PictrueSize", "0", capture(&CaptureSettings::FrameCaptureZoomSize), 0},
        {"Shot", "PictrueSize", "300", capture(&CaptureSettings::FrameCaptureZoomSize), 300},
        {"Shot", "PictrueSize", "301", capture(&CaptureSettings::FrameCaptureZoomSize), 100},
        {"Shot", "PictrueSize", "-1", capture(&CaptureSettings::FrameCaptureZoomSize), 100},
        {"Shot", "ShotImageType", "0", vars(&TGlobalVars::ShotImageType), 0},
        {"Shot", "ShotImageType", "2", vars(&TGlobalVars::ShotImageType), 1},
        {"Shot", "ShotImageType", "bmp", vars(&TGlobalVars::ShotImageType), 1},
        {"Shot", "BurstCount", "0", capture(&CaptureSettings::BurstCount), 0},
        {"Shot", "AutoShotFrameInterval", "45", vars(&TGlobalVars::AutoShotFrameInterval), 45},
        {"Shot", "AutoShotFrameInterval", "soon", vars(&TGlobalVars::AutoShotFrameInterval), 30},
        {"Shot", "Other", "1", vars(&TGlobalVars::AutoShotFrameInterval), 30},
        {"Overlay", "TextAlign", "2", capture(&CaptureSettings::TextOverlay_Align), 2},
        {"Overlay", "TextAlign", "3", capture(&CaptureSettings::TextOverlay_Align), 0},
        {"Overlay", "TextTransparent", "0", capture(&CaptureSettings::TextOverlay_Transparent), 0},
        {"ASF", "DeinterlaceMode", "4", capture(&CaptureSettings::ASFDeinterlaceMode), 4},
        {"ASF", "DeinterlaceMode", "9", capture(&CaptureSettings::ASFDeinterlaceMode), 0},
        {"ASF", "Profile", "12", capture(&CaptureSettings::ASFProfile), 12},
        {"Capture", "EnableOverlay", "1", capture(&CaptureSettings::TextOverlay_Enabled), 1},
        {"Capture", "EnableAudioRecording", "0", capture(&CaptureSettings::AudioRecording), 0},
        {"Capture", "EnableAudioRendering", "1", capture(&CaptureSettings::MuteAudioRendering), 1},
        {"Capture", "AudioInputBalance", "-300", capture(&CaptureSettings::AudioInputBalance),
         -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.text);
        // The file holds only the one key, so every other key takes its default and cannot hide a
        // wrong reading.
        writeConfig(QByteArray("[") + c.section + "]\n" + c.key + "=" + c.text + "\n");
        start();
        EXPECT_EQ(c.get(*this), c.expected);
    }
}

// Values without a range of their own get an upper bound; outside it they read as the key's
// default. Each bound is checked at its edge and just past it.
TEST_F(ConfigTest, BoundsOfOtherwiseUnboundedKeys) {
    using Getter = std::function<double(const ConfigTest&)>;
    const auto capture = [](auto member) {
        return Getter([member](const ConfigTest& t) { return double(t.m_capture.*member); });
    };
    const auto vars = [](auto member) {
        return Getter([member](const ConfigTest& t) { return double(t.m_vars.*member); });
    };
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        Getter get;
        double expected;
    };
    // Frame rates are doubles, so these getters convert to double and the comparison below is
    // EXPECT_DOUBLE_EQ.
    const auto frameRate = capture(&CaptureSettings::FrameRate);
    const auto burstCount = capture(&CaptureSettings::BurstCount);
    const auto overlaySize = vars(&TGlobalVars::BitmapOverlaySize);
    // FrameRate takes 0 or 1 to 240, else 29.97, which also covers nan and inf. BurstCount takes
    // up to 100, else 1. AutoShotFrameInterval takes 1 to 86400, else 30. BitmapOverlaySize takes
    // 0 to 300, else 100. Overlay positions take -16384 to 16384. AudioInputLevel takes 0 to
    // 65535, else 32768. Out-of-range ASF values read as -1.
    const Case cases[] = {
        {"Device", "FrameRate", "25", frameRate, 25},
        {"Device", "FrameRate", "0", frameRate, 0}, // the device's own rate
        {"Device", "FrameRate", "1", frameRate, 1},
        {"Device", "FrameRate", "240", frameRate, 240},
        {"Device", "FrameRate", "240.5", frameRate, 29.97},
        {"Device", "FrameRate", "1e308", frameRate, 29.97},
        {"Device", "FrameRate", "0.0001", frameRate, 29.97},
        {"Device", "FrameRate", "-30", frameRate, 29.97},
        {"Device", "FrameRate", "nan", frameRate, 29.97},
        {"Device", "FrameRate", "inf", frameRate, 29.97},
        {"Shot", "BurstCount", "100", burstCount, 100},
        {"Shot", "BurstCount", "101", burstCount, 1},
        {"Shot", "BurstCount", "2147483647", burstCount, 1},
        {"Shot", "BurstCount", "-5", burstCount, -5}, // taken as one frame by the engine
        {"Shot", "AutoShotFrameInterval", "86400", vars(&TGlobalVars::AutoShotFrameInterval),
         86400},
        {"Shot", "AutoShotFrameInterval", "86401", vars(&TGlobalVars::AutoShotFrameInterval), 30},
        {"Shot", "AutoShotFrameInterval", "0", vars(&TGlobalVars::AutoShotFrameInterval), 30},
        {"Overlay", "BitmapOverlaySize", "300", overlaySize, 300},
        {"Overlay", "BitmapOverlaySize", "0", overlaySize, 0},
        {"Overlay", "BitmapOverlaySize", "301", overlaySize, 100},
        {"Overlay", "BitmapOverlaySize", "20000", overlaySize, 100},
        {"Overlay", "BitmapOverlaySize", "-1", overlaySize, 100},
        {"Overlay", "BitmapOverlayLeft", "-16384", vars(&TGlobalVars::BitmapOverlayLeft), -16384},
        {"Overlay", "BitmapOverlayLeft", "16385", vars(&TGlobalVars::BitmapOverlayLeft), 0},
        {"Overlay", "BitmapOverlayTop", "-2147483648", vars(&TGlobalVars::BitmapOverlayTop), 0},
        {"Overlay", "TextLeft", "16384", capture(&CaptureSettings::TextOverlay_Left), 16384},
        {"Overlay", "TextTop", "99999", capture(&CaptureSettings::TextOverlay_Top), 0},
        {"Overlay", "TextRight", "2147483647", capture(&CaptureSettings::TextOverlay_Right), 100},
        {"Device", "TVCountryCode", "999", capture(&CaptureSettings::TVCountryCode), 999},
        {"Device", "TVCountryCode", "1000", capture(&CaptureSettings::TVCountryCode), 0},
        {"Device", "TVChannel", "999", capture(&CaptureSettings::TVChannel), 999},
        {"Device", "TVChannel", "1000", capture(&CaptureSettings::TVChannel), 0},
        {"Device", "TVFrequency", "1100000000", vars(&TGlobalVars::TVFrequency), 1100000000},
        {"Device", "TVFrequency", "1100000001", vars(&TGlobalVars::TVFrequency), 0},
        {"Capture", "AudioInputLevel", "65535", capture(&CaptureSettings::AudioInputLevel), 65535},
        {"Capture", "AudioInputLevel", "65536", capture(&CaptureSettings::AudioInputLevel), 32768},
        {"Capture", "AudioInputLevel", "-1", capture(&CaptureSettings::AudioInputLevel), 32768},
        {"Capture", "AudioInputBalance", "-32768", capture(&CaptureSettings::AudioInputBalance),
         -32768},
        {"Capture", "AudioInputBalance", "32768", capture(&CaptureSettings::AudioInputBalance), 0},
        {"ASF", "VideoWidth", "4096", capture(&CaptureSettings::ASFVideoWidth), 4096},
        {"ASF", "VideoWidth", "4097", capture(&CaptureSettings::ASFVideoWidth), -1},
        {"ASF", "VideoHeight", "-2", capture(&CaptureSettings::ASFVideoHeight), -1},
        {"ASF", "VideoBitRate", "100000000", capture(&CaptureSettings::ASFVideoBitRate), 100000000},
        {"ASF", "VideoBitRate", "100000001", capture(&CaptureSettings::ASFVideoBitRate), -1},
        {"ASF", "VideoQuality", "100", capture(&CaptureSettings::ASFVideoQuality), 100},
        {"ASF", "VideoQuality", "101", capture(&CaptureSettings::ASFVideoQuality), -1},
        {"ASF", "KeyFrame", "3600001", capture(&CaptureSettings::ASFVideoMaxKeyFrameSpacing), -1},
        {"ASF", "AudioChannel", "8", capture(&CaptureSettings::ASFAudioChannels), 8},
        {"ASF", "AudioChannel", "9", capture(&CaptureSettings::ASFAudioChannels), -1},
        {"ASF", "Profile", "256", capture(&CaptureSettings::ASFProfile), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + c.text);
        writeConfig(QByteArray("[") + c.section + "]\n" + c.key + "=" + c.text + "\n");
        start();
        // Exact equality of doubles holds, because the expected 29.97 is the same literal the
        // default is set from, up to a few ULPs.
        EXPECT_DOUBLE_EQ(c.get(*this), c.expected);
    }
}

// Capture files go only below an absolute storage root: an empty or relative one reads as a
// first run's root, a relative current folder as a missing one.
TEST_F(ConfigTest, EmptyOrRelativeFoldersReadAsMissing) {
    // The first-run root below Videos, which an empty or relative StoragePath falls back to.
    const QString videos = makeFolder(QStringLiteral("Videos"));
    const QString firstRunRoot = videos + QStringLiteral("/Kavori/");
    const QString absolute = m_dir.path() + QStringLiteral("/Store/");
    struct Case {
        QByteArray root;
        QByteArray dvPath;
        QString expectedRoot;
        QString expectedDVPath; // empty: the root's DV Default folder
    };
    // A relative root, even ".", reads as missing. A relative DV_Path is dropped in favour of the
    // DV Default folder, while an absolute one is kept.
    const Case cases[] = {
        {"", "", firstRunRoot, QString()},
        {"relative/", "", firstRunRoot, QString()},
        {"../../escape/", "", firstRunRoot, QString()},
        {".", "", firstRunRoot, QString()},
        {absolute.toUtf8(), "", absolute, QString()},
        {absolute.toUtf8(), "DV/Trip/", absolute, QString()},
        {absolute.toUtf8(), "../Trip/", absolute, QString()},
        {absolute.toUtf8(), (absolute + "DV/Trip/").toUtf8(), absolute, absolute + "DV/Trip/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.toStdString() + " " + c.dvPath.toStdString());
        QByteArray content = "[General]\nStoragePath=" + c.root + "\n";
        // Without a DV_Path in the file, the key is absent, not empty, and the current DV folder
        // falls to its Default folder.
        if (!c.dvPath.isEmpty())
            content += "DV_Path=" + c.dvPath + "\n";
        writeConfig(content);
        resetState();
        m_target.videosFolder = videos;
        LoadDefaults(m_target);
        LoadConfig(m_target);
        EXPECT_EQ(m_vars.StoragePath, c.expectedRoot);
        EXPECT_EQ(m_vars.State(Mode::DV).DefaultFolder,
                  c.expectedRoot + QStringLiteral("DV/Default/"));
        EXPECT_EQ(m_vars.State(Mode::DV).Path, c.expectedDVPath.isEmpty()
                                                   ? c.expectedRoot + QStringLiteral("DV/Default/")
                                                   : c.expectedDVPath);
        // TV_Path is never in these files, so it always follows the root.
        EXPECT_EQ(m_vars.State(Mode::TV).Path, c.expectedRoot + QStringLiteral("TV/Default/"));
    }
    // A current folder stored empty stays empty for the folder list to fill.
    writeConfig("[General]\nStoragePath=" + absolute.toUtf8() + "\nOD_Path=\n");
    // OD_Path is present but empty, which is not the same as a missing key.
    start();
    EXPECT_TRUE(m_vars.State(Mode::OD).Path.isEmpty());
}

TEST_F(ConfigTest, WindowIsCentredForTheSizeRead) {
    struct Case {
        const char* content;
        QRect expected;
    };
    // An 800 x 600 window centres at ((1920 - 800) / 2, (1080 - 600) / 2) = (560, 240). Top and
    // Left, when present, replace the centred position. Top alone keeps Left centred at 640. A
    // width that is not a number keeps 640 x 480.
    const Case cases[] = {
        {"[General]\nWidth=800\nHeight=600\n", QRect(560, 240, 800, 600)},
        {"[General]\nWidth=800\nHeight=600\nTop=10\nLeft=20\n", QRect(20, 10, 800, 600)},
        {"[General]\nTop=-5\n", QRect(640, -5, 640, 480)},
        {"[General]\nWidth=wide\n", QRect(640, 300, 640, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        writeConfig(c.content);
        start();
        EXPECT_EQ(m_window, c.expected);
    }
}

TEST_F(ConfigTest, AudioLevelIsOverriddenByAudioInputLevel) {
    struct Case {
        const char* content;
        int level;
        int balance;
    };
    // AudioLevel and AudioBalance under Device are ignored; only the Capture keys set the level
    // and balance, and an unreadable level reads as 32768.
    const Case cases[] = {
        {"[Device]\nAudioLevel=100\nAudioBalance=7\n", 32768, 0},
        {"[Device]\nAudioLevel=100\n[Capture]\nAudioInputLevel=500\nAudioInputBalance=-9\n", 500,
         -9},
        {"[Capture]\nAudioInputLevel=loud\n", 32768, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        writeConfig(c.content);
        start();
        EXPECT_EQ(m_capture.AudioInputLevel, c.level);
        EXPECT_EQ(m_capture.AudioInputBalance, c.balance);
    }
}

TEST_F(ConfigTest, FrequencyOverrideOfTheCurrentChannel) {
    struct Case {
        const char* content;
        QMap<int, int> overrides;
    };
    // An override for the current channel is built only from a positive TVFrequency. A negative
    // channel is clamped to 0, so the override lands on channel 0.
    const Case cases[] = {
        {"[Device]\nTVChannel=4\nTVFrequency=175250000\n", {{4, 175250000}}},
        {"[Device]\nTVChannel=4\nTVFrequency=0\n", {}},
        {"[Device]\nTVChannel=4\nTVFrequency=-7\n", {}},
        {"[Device]\nTVChannel=4\n", {}},
        {"[Device]\nTVChannel=-3\nTVFrequency=1000\n", {{0, 1000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        writeConfig(c.content);
        start();
        EXPECT_EQ(m_capture.TVFrequencyOverrides, c.overrides);
    }

    // An override the engine already holds for the channel is not replaced by 0 Hz.
    writeConfig("[Device]\nTVChannel=4\nTVFrequency=0\n");
    resetState();
    // The engine already holds overrides for channels 4 and 5 before the file is read.
    m_capture.TVFrequencyOverrides = {{4, 55250000}, {5, 62250000}};
    LoadDefaults(m_target);
    LoadConfig(m_target);
    // A stored 0 Hz for channel 4 removes that channel's entry instead of writing 0, and channel
    // 5's entry is kept.
    EXPECT_EQ(m_capture.TVFrequencyOverrides, (QMap<int, int>{{5, 62250000}}));
}

TEST_F(ConfigTest, LanguageNameStaysInTheLanguageFolder) {
    // StoredLanguageFile reads the Language key straight from ConfigFile; with no file yet, it
    // gives english.ini.
    EXPECT_EQ(StoredLanguageFile(), m_program + QStringLiteral("/Lang/english.ini"));
    struct Case {
        const char* value;
        const char* expected;
    };
    // Only a bare file name is kept. Any value holding a path separator, forward or back, an
    // absolute path or ".." falls back to english.ini inside LanguageFolder.
    const Case cases[] = {
        {"german.ini", "german.ini"},   {"../../etc/passwd", "english.ini"},
        {"/etc/passwd", "english.ini"}, {"..", "english.ini"},
        {"sub\\x.ini", "english.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Resets LanguageName to english.ini, so the value left by the previous case's start
        // cannot pass for a correct read.
        InitGlobalPaths(m_program, m_program);
        writeConfig(QByteArray("[General]\nLanguage=") + c.value + "\n");
        // What the splash reads on its own, before the window reads the file.
        EXPECT_EQ(StoredLanguageFile(), LanguageFolder + QString::fromUtf8(c.expected));
        // The full read must agree with what StoredLanguageFile gave before it.
        start();
        EXPECT_EQ(LanguageName, QString::fromUtf8(c.expected));
        EXPECT_EQ(m_vars.LanguageFile, LanguageFolder + QString::fromUtf8(c.expected));
    }
}

TEST_F(ConfigTest, BurstIntervalAndBFPathAreWrittenButNeverRead) {
    start();
    // The file browser's path and BurstInterval are written from memory on every save.
    m_vars.State(Mode::FileBrowse).Path = m_program + QStringLiteral("/DV/Trip/");
    m_capture.BurstInterval = 5;
    SaveConfig(m_target);
    const IniFile written(ConfigFile);
    EXPECT_EQ(written.readString("General", "BF_Path", QString()),
              m_vars.State(Mode::FileBrowse).Path);
    EXPECT_EQ(written.readInteger("Shot", "BurstInterval", -1), 5);

    start();
    // Reading does not take them back: the file browser path comes back empty and BurstInterval
    // comes back as 0.
    EXPECT_TRUE(m_vars.State(Mode::FileBrowse).Path.isEmpty());
    EXPECT_EQ(m_capture.BurstInterval, 0);
    // The next save therefore writes the empty path and 0.
    SaveConfig(m_target);
    const IniFile next(ConfigFile);
    EXPECT_EQ(next.readString("General", "BF_Path", "missing"), QString());
    EXPECT_EQ(next.readInteger("Shot", "BurstInterval", -1), 0);
}

TEST_F(ConfigTest, MultiLineOverlayTextRoundTrips) {
    struct Case {
        QString text;
        QByteArray stored;
        QString readBack;
    };
    // Each line break is stored as #13, with \r\n and a lone \r each counting as one break;
    // reading turns every #13 into \n.
    const Case cases[] = {
        {"Line one\nLine two", "Line one#13Line two", "Line one\nLine two"},
        {"a\r\nb\rc\n", "a#13b#13c#13", "a\nb\nc\n"},
        {"\n\nx", "#13#13x", "\n\nx"},
        {"[Evil]\nStoragePath=/etc/", "[Evil]#13StoragePath=/etc/", "[Evil]\nStoragePath=/etc/"},
        {"plain", "plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        start();
        m_capture.TextOverlay_String = c.text;
        SaveConfig(m_target);
        // The whole stored line sits between two newlines, so no part of the text spilled onto a
        // line of its own.
        EXPECT_TRUE(configBytes().contains("\nOverlayText=" + c.stored + "\n"));
        start();
        EXPECT_EQ(m_capture.TextOverlay_String, c.readBack);
        // Text shaped like a section header and key stays inside OverlayText, and StoragePath is
        // not set from it.
        EXPECT_NE(m_vars.StoragePath, QStringLiteral("/etc/"));
    }
}

// A 101 x 61 picture, saved in the format its suffix names.
QString makePicture(const QString& fileName) {
    // Magenta with a diagonal line of another colour, so a loaded picture can be told from a blank
    // or wrong one.
    QImage image(101, 61, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    // The y coordinate wraps at 61, so x = 61 draws at y = 0 again; pixel (0, 0) is on the line.
    for (int x = 0; x < 101; ++x)
        image.setPixel(x, x % 61, qRgb(0, 128, 255));
    EXPECT_TRUE(image.save(fileName));
    return fileName;
}

QByteArray bmpHeader(qint32 width, qint32 height) {
    // A 14-byte file header plus a 40-byte info header, followed by 16 bytes standing for pixels.
    QByteArray bytes(54, '\0');
    const auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Declares a file size of 70 bytes and pixel data starting at byte 54.
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    // Width and height are taken as given, so 100000 x 100000 at 24 bits promises far more pixel
    // bytes than the 16 that follow.
    put32(18, quint32(width));
    put32(22, quint32(height));
    bytes[26] = 1;
    // One plane at 24 bits per pixel.
    bytes[28] = 24;
    return bytes + QByteArray(16, '\x7f');
}

TEST_F(ConfigTest, OverlayPictureLoadsOrIsReportedAndTheRestIsRead) {
    const QString good = makePicture(m_dir.filePath(QStringLiteral("logo.bmp")));
    // Cut in the pixels, the reader keeps the rows it got; cut in the header, it has nothing.
    QFile::copy(good, m_dir.filePath(QStringLiteral("short.bmp")));
    // 2000 bytes keeps the header and some rows of pixels.
    QFile::resize(m_dir.filePath(QStringLiteral("short.bmp")), 2000);
    QFile::copy(good, m_dir.filePath(QStringLiteral("truncated.bmp")));
    // 40 bytes ends inside the 54-byte header.
    QFile::resize(m_dir.filePath(QStringLiteral("truncated.bmp")), 40);
    const auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString garbage = writeFile(QStringLiteral("garbage.bmp"), QByteArray(3000, 'z'));
    const QString empty = writeFile(QStringLiteral("empty.bmp"), QByteArray());
    const QString huge = writeFile(QStringLiteral("huge.bmp"), bmpHeader(100000, 100000));
    // One pixel wider than the largest overlay side that is accepted.
    const QString wide = writeFile(QStringLiteral("wide.bmp"), bmpHeader(MaxOverlaySide + 1, 1));
    const QString png = makePicture(m_dir.filePath(QStringLiteral("logo.png")));

    struct Case {
        const char* name;
        QString file;
        bool loads;
        bool reported;
        bool complete = true;
    };
    // A missing name, a missing file or a folder gives no picture and no report. Contents that
    // cannot be read as a picture give one report naming the file. Only the BMP cut in its pixels
    // loads; complete is false for it, because part of its rows is gone and pixel (0, 0) is not
    // checked.
    const Case cases[] = {
        {"good BMP", good, true, false},
        {"good PNG", png, true, false},
        {"BMP cut in its pixels", m_dir.filePath(QStringLiteral("short.bmp")), true, false, false},
        {"no name", QString(), false, false},
        {"missing", m_dir.filePath(QStringLiteral("missing.bmp")), false, false},
        {"a folder", m_dir.path(), false, false},
        {"BMP cut in its header", m_dir.filePath(QStringLiteral("truncated.bmp")), false, true},
        {"garbage", garbage, false, true},
        {"empty", empty, false, true},
        {"huge header", huge, false, true},
        {"too wide", wide, false, true},
    };
    // Every key after the picture's name, with a value other than its default.
    const QByteArray after = "BitmapOverlayLeft=5\nBitmapOverlayTop=6\nBitmapOverlaySize=50\n"
                             "BitmapOverlayTransparent=0\n"
                             "[Effect]\nBrightness=10\nHue=-180\n"
                             "[Capture]\nEnableAutoShotFrame=1\nEnableOverlay=1\n"
                             "AudioInputLevel=9\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TextLeft comes before the picture's name and everything in after comes behind it, so
        // keys on both sides must still be read.
        writeConfig("[Device]\nAudioLevel=8\n[Overlay]\nTextLeft=7\nBitmapFileName=" +
                    c.file.toUtf8() + "\n" + after);
        start();
        EXPECT_EQ(m_capture.TextOverlay_Left, 7);
        EXPECT_EQ(m_vars.BitmapFileName, c.file);
        // OverlayBitmap is set only when the picture could be loaded.
        EXPECT_EQ(bool(m_vars.OverlayBitmap), c.loads);
        if (c.loads) {
            EXPECT_EQ(m_vars.OverlayBitmap->size(), QSize(101, 61));
            if (c.complete) {
                EXPECT_EQ(m_vars.OverlayBitmap->pixel(0, 0), qRgb(0, 128, 255));
            }
        }
        if (c.reported) {
            ASSERT_EQ(m_errors.size(), 1);
            EXPECT_TRUE(m_errors.front().contains(c.file));
        } else {
            EXPECT_TRUE(m_errors.isEmpty());
        }
        // A picture that cannot be loaded costs no other setting: all are read, and the
        // file written at the end of the run keeps them.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "read" : "written back and read again");
            EXPECT_EQ(m_vars.BitmapOverlayLeft, 5);
            EXPECT_EQ(m_vars.BitmapOverlayTop, 6);
            EXPECT_EQ(m_vars.BitmapOverlaySize, 50);
            EXPECT_FALSE(m_vars.BitmapOverlayTransparent);
            EXPECT_EQ(m_capture.VideoProcessing_Brightness, 10);
            EXPECT_EQ(m_capture.VideoProcessing_Hue, -180);
            EXPECT_TRUE(m_vars.EnableAutoShotFrame);
            EXPECT_TRUE(m_vars.EnableOverlay);
            // The single EnableOverlay key sets both the global flag and the capture setting's
            // text overlay.
            EXPECT_TRUE(m_capture.TextOverlay_Enabled);
            EXPECT_EQ(m_capture.AudioInputLevel, 9);
            SaveConfig(m_target);
            start();
        }
    }
}

TEST_F(ConfigTest, SaveThenLoadKeepsEveryKey) {
    start();
    // A space and a non-ASCII letter in the root must survive writing and reading.
    const QString root = m_dir.path() + QStringLiteral("/Store Ä/");
    m_vars.StoragePath = root;
    // Fills each mode's Folder and DefaultFolder from the new StoragePath.
    DeriveStorageFolders(m_vars);
    m_vars.State(Mode::DV).Path = root + QStringLiteral("DV/Holiday/");
    m_vars.State(Mode::DV).PathIndex = 2;
    m_vars.State(Mode::TV).Path = root + QStringLiteral("TV/News/");
    m_vars.State(Mode::TV).PathIndex = 3;
    m_vars.State(Mode::OD).Path = root + QStringLiteral("OtherDevices/Default/");
    m_vars.State(Mode::OD).PathIndex = 1;
    // LanguageName is a global, so it is set directly rather than through m_vars.
    LanguageName = QStringLiteral("german.ini");
    m_window = QRect(11, 22, 700, 500);
    m_vars.State(Mode::TV).VideoDevice = 0;
    m_vars.State(Mode::DV).VideoDevice = 1;
    m_vars.State(Mode::OD).VideoDevice = 2;
    m_vars.State(Mode::TV).AudioDevice = 3;
    m_vars.State(Mode::DV).AudioDevice = 4;
    m_vars.State(Mode::OD).AudioDevice = 5;
    // Together with channel 9 below, this frequency comes back as an override for channel 9.
    m_vars.TVFrequency = 182250000;
    m_vars.AutoShotFrameInterval = 17;
    m_vars.ShotImageType = false;
    const QString picture = makePicture(m_dir.filePath(QStringLiteral("logo.bmp")));
    m_vars.BitmapFileName = picture;
    m_vars.BitmapOverlayLeft = 31;
    m_vars.BitmapOverlayTop = 32;
    m_vars.BitmapOverlaySize = 33;
    m_vars.BitmapOverlayTransparent = false;
    m_vars.EnableAutoShotFrame = true;
    m_vars.EnableMonitor = true;
    m_vars.EnableOverlay = true;

    CaptureSettings& c = m_capture;
    c.FrameRate = 25;
    c.AudioInputLevel = 40000;
    c.AudioInputBalance = -1200;
    c.TVInputType = 1;
    c.TVCountryCode = 49;
    c.TVChannel = 9;
    c.TVUseFrequencyOverrides = true;
    // Device names with the separators of the line keep every character.
    c.VideoFormats = {{QStringLiteral("Kavori Test Camera"),
                       {QStringLiteral("1920x1080"), QStringLiteral("MJPG")}},
                      {QStringLiteral("Cam: one; two, =three ü"),
                       {QStringLiteral("default"), QStringLiteral("YUYV")}}};
    c.RecordingMethod = rm_ASF;
    c.VideoCompressor = 4;
    c.AudioCompressor = 2;
    c.CompressionMode = cm_CompressOnTheFly;
    c.CompressionType = ct_Audio;
    c.H264RateFactor = 31;
    // Values with the separators of the line, blanks and non-Latin letters keep every
    // character.
    c.EncoderProperties = {
        {QStringLiteral("avenc_mpeg4"),
         {{QStringLiteral("bitrate"), QStringLiteral("750000")},
          {QStringLiteral("pass"), QStringLiteral("quant")}}},
        {QStringLiteral("x264enc"),
         {{QStringLiteral("tune"), QStringLiteral("zerolatency+fastdecode")},
          {QStringLiteral("option-string"), QStringLiteral(" a=1:b;c,d%20 ü ")}}}};
    c.AutoFilePrefix = QStringLiteral("Clip ß");
    c.BurstCount = 4;
    c.FrameGrabberRGBFormat = fgf_RGB565;
    c.FrameCaptureZoomSize = 250;
    c.TextOverlay_Enabled = true;
    c.TextOverlay_String = QStringLiteral("Camera 1\nHall");
    c.TextOverlay_Left = 41;
    c.TextOverlay_Top = 42;
    c.TextOverlay_Right = 43;
    c.TextOverlay_Transparent = false;
    c.TextOverlay_Align = tf_Right;
    c.VideoProcessing_Rotation = rt_270_deg_mirror;
    c.VideoProcessing_Deinterlacing = di_FullSize;
    c.VideoProcessing_FlipVertical = true;
    c.VideoProcessing_FlipHorizontal = true;
    c.VideoProcessing_GrayScale = true;
    c.VideoProcessing_InvertColors = true;
    c.VideoProcessing_Brightness = -128;
    c.VideoProcessing_Contrast = 128;
    c.VideoProcessing_Saturation = -64;
    c.VideoProcessing_Hue = 180;
    c.ASFVideoWidth = 320;
    c.ASFVideoHeight = 240;
    c.ASFVideoBitRate = 500000;
    c.ASFVideoQuality = 80;
    c.ASFVideoMaxKeyFrameSpacing = 8000;
    c.ASFAudioChannels = 2;
    c.ASFProfile = 6;
    c.ASFFixedFrameRate = true;
    c.ASFDeinterlaceMode = adm_DeinterlaceInverseTelecine;
    c.AudioRecording = false;
    c.AudioDeviceRendering = true;
    c.MuteAudioRendering = false;
    c.RecordingInNativeFormat = false;

    const TGlobalVars savedVars = m_vars;
    const QRect savedWindow = m_window;
    CaptureSettings expected = m_capture;
    SaveConfig(m_target);
    // SaveConfig itself sets MuteAudioRendering, so the expected copy taken before the save is
    // corrected below.
    EXPECT_TRUE(m_capture.MuteAudioRendering);

    // Resets LanguageName to english.ini, so german.ini coming back proves that it was read from
    // the file.
    InitGlobalPaths(m_program, m_program);
    start();
    EXPECT_TRUE(m_errors.isEmpty());

    expected.MuteAudioRendering = true;
    expected.TVFrequencyOverrides = {{9, 182250000}};
    // Compares every field of CaptureSettings at once through its operator==.
    EXPECT_EQ(m_capture, expected);
    EXPECT_EQ(m_window, savedWindow);
    EXPECT_EQ(LanguageName, QStringLiteral("german.ini"));
    EXPECT_EQ(m_vars.LanguageFile, LanguageFolder + QStringLiteral("german.ini"));
    const TGlobalVars& v = m_vars;
    const TGlobalVars& s = savedVars;
    EXPECT_EQ(v.StoragePath, s.StoragePath);
    EXPECT_EQ(v.State(Mode::DV).Folder, s.State(Mode::DV).Folder);
    EXPECT_EQ(v.State(Mode::TV).DefaultFolder, s.State(Mode::TV).DefaultFolder);
    EXPECT_EQ(v.State(Mode::OD).DefaultFolder, s.State(Mode::OD).DefaultFolder);
    EXPECT_EQ(v.State(Mode::DV).Path, s.State(Mode::DV).Path);
    EXPECT_EQ(v.State(Mode::DV).PathIndex, s.State(Mode::DV).PathIndex);
    EXPECT_EQ(v.State(Mode::TV).Path, s.State(Mode::TV).Path);
    EXPECT_EQ(v.State(Mode::TV).PathIndex, s.State(Mode::TV).PathIndex);
    EXPECT_EQ(v.State(Mode::OD).Path, s.State(Mode::OD).Path);
    EXPECT_EQ(v.State(Mode::OD).PathIndex, s.State(Mode::OD).PathIndex);
    EXPECT_EQ(v.State(Mode::TV).VideoDevice, s.State(Mode::TV).VideoDevice);
    EXPECT_EQ(v.State(Mode::DV).VideoDevice, s.State(Mode::DV).VideoDevice);
    EXPECT_EQ(v.State(Mode::OD).VideoDevice, s.State(Mode::OD).VideoDevice);
    EXPECT_EQ(v.State(Mode::TV).AudioDevice, s.State(Mode::TV).AudioDevice);
    EXPECT_EQ(v.State(Mode::DV).AudioDevice, s.State(Mode::DV).AudioDevice);
    EXPECT_EQ(v.State(Mode::OD).AudioDevice, s.State(Mode::OD).AudioDevice);
    EXPECT_EQ(v.TVFrequency, s.TVFrequency);
    EXPECT_EQ(v.AutoShotFrameInterval, s.AutoShotFrameInterval);
    EXPECT_EQ(v.ShotImageType, s.ShotImageType);
    EXPECT_EQ(v.BitmapFileName, s.BitmapFileName);
    ASSERT_TRUE(v.OverlayBitmap);
    EXPECT_EQ(v.OverlayBitmap->size(), QSize(101, 61));
    EXPECT_EQ(v.BitmapOverlayLeft, s.BitmapOverlayLeft);
    EXPECT_EQ(v.BitmapOverlayTop, s.BitmapOverlayTop);
    EXPECT_EQ(v.BitmapOverlaySize, s.BitmapOverlaySize);
    EXPECT_EQ(v.BitmapOverlayTransparent, s.BitmapOverlayTransparent);
    EXPECT_EQ(v.EnableAutoShotFrame, s.EnableAutoShotFrame);
    EXPECT_EQ(v.EnableMonitor, s.EnableMonitor);
    EXPECT_EQ(v.EnableOverlay, s.EnableOverlay);

    // A second save of what was loaded writes the same file.
    const QByteArray first = configBytes();
    SaveConfig(m_target);
    // What was loaded is written back unchanged, so each key's stored form is stable.
    EXPECT_EQ(configBytes(), first);
}

// A hand-edited or cut line of encoder settings keeps the pieces that have the form.
TEST_F(ConfigTest, EncoderSettingsReadWhatHasTheForm) {
    using Values = QMap<QString, QMap<QString, QString>>;
    const QString x264 = QStringLiteral("x264enc");
    const QString bitrate = QStringLiteral("bitrate");
    struct Case {
        const char* text;
        Values expected;
    };
    // Settings are written as encoder:key=value pairs joined by commas, with encoders joined by
    // semicolons. %3B%2C comes back as ";,", while a lone % is kept literally. A pair without "="
    // and a pair with an empty key are dropped, and so are empty segments, segments with an empty
    // encoder name and segments without ":". An empty value is kept.
    const Case cases[] = {
        {"x264enc:bitrate=900", {{x264, {{bitrate, QStringLiteral("900")}}}}},
        {"x264enc:bitrate=900,tune", {{x264, {{bitrate, QStringLiteral("900")}}}}},
        {";;x264enc:bitrate=%3B%2C;:pass=5;jpegenc", {{x264, {{bitrate, QStringLiteral(";,")}}}}},
        {"x264enc:bitrate=", {{x264, {{bitrate, QString()}}}}},
        {"x264enc:=5,bitrate=1%", {{x264, {{bitrate, QStringLiteral("1%")}}}}},
        {"nothing to read", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeConfig(QByteArray("[Codec]\nEncoderSettings=") + c.text + "\n");
        start();
        EXPECT_EQ(m_capture.EncoderProperties, c.expected);
    }
}

TEST_F(ConfigTest, UnwritableConfigurationNeverStopsTheProgram) {
    // Capture.ini where no file can be: below a plain file.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a plain file can never be created, so nothing can be read or written there.
    InitGlobalPaths(m_program, blocker.fileName() + QStringLiteral("/conf"));
    start();
    EXPECT_FALSE(QFileInfo::exists(ConfigFile));
    // With no readable file, this start counts as a first run, and its defaults stay in memory.
    EXPECT_EQ(m_vars.AutoShotFrameInterval, 60);
    // The failed save must not stop or crash the test.
    SaveConfig(m_target);

    // A Capture.ini that is a folder.
    InitGlobalPaths(m_program, m_program);
    // A folder where the file should be reads as no file and is left in place.
    ASSERT_TRUE(QDir().mkpath(ConfigFile));
    start();
    EXPECT_EQ(m_vars.AutoShotFrameInterval, 60);
    EXPECT_TRUE(QFileInfo(ConfigFile).isDir());
    QDir(ConfigFile).removeRecursively();

    // A read-only Capture.ini: read as usual; saving leaves it as it was unless we are root.
    writeConfig("[Shot]\nAutoShotFrameInterval=12\n");
    // Only read permission for owner and group, so the save below cannot open the file for
    // writing.
    QFile::setPermissions(ConfigFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    start();
    EXPECT_EQ(m_vars.AutoShotFrameInterval, 12);
    m_vars.AutoShotFrameInterval = 99;
    SaveConfig(m_target);
    // Root ignores file permissions, so the unchanged content is checked only for other users.
    if (geteuid() != 0) {
        EXPECT_EQ(configBytes(), QByteArray("[Shot]\nAutoShotFrameInterval=12\n"));
    }
}

TEST_F(ConfigTest, DamagedConfigurationFilesStartWithDefaults) {
    QByteArray binary;
    for (int i = 0; i < 5000; ++i)
        binary.append(char((i * 131 + 7) % 256));
    // An empty file, binary bytes, a file cut inside a section header, a few bytes that are not
    // text and a very long run of brackets.
    const QByteArray cases[] = {
        QByteArray(),
        binary,
        "[General]\nStoragePath=/tmp/x/\n[Dev",
        "\xFF\xFE\x00",
        QByteArray(100000, '['),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(20).toHex().toStdString());
        writeConfig(bytes);
        start();
        // The file exists, so these are the defaults of a read, not the first-run values.
        EXPECT_EQ(m_vars.AutoShotFrameInterval, 30);
        EXPECT_EQ(m_capture.AudioInputLevel, 32768);
        EXPECT_EQ(m_capture.FrameRate, 29.97);
        // Whatever was or was not read from the file, the storage root still ends in a slash.
        EXPECT_TRUE(m_vars.StoragePath.endsWith(u'/'));
        // Saving and reading again must give a file that reads as usual.
        SaveConfig(m_target);
        start();
        EXPECT_EQ(m_vars.AutoShotFrameInterval, 30);
    }
}

} // namespace

// A file in which every key holds a value of its own, unlike every other key's and its
// default, comes back byte for byte: each key is read into the field it is written from, and
// the stored form of every value stays as it is. (BF_Path and BurstInterval are never read:
// they hold what a fresh start writes; the two audio keys of Device and Capture share one
// setting, so they hold one value.)
TEST_F(ConfigTest, FileOfDistinctValuesIsWrittenBackByteForByte) {
    // The file uses \r\n line ends and percent escapes in VideoFormats, and it names a picture
    // that does not exist. It still comes back byte for byte, so saving uses \r\n as well.
    const QByteArray file = "[General]\r\n"
                            "StoragePath=/srv/kavori store/\r\n"
                            "DV_Path=/srv/kavori store/DV/Holiday/\r\n"
                            "DV_PathIndex=2\r\n"
                            "TV_Path=/srv/kavori store/TV/News/\r\n"
                            "TV_PathIndex=3\r\n"
                            "OD_Path=/srv/kavori store/OtherDevices/Desk/\r\n"
                            "OD_PathIndex=4\r\n"
                            "BF_Path=\r\n"
                            "Language=german.ini\r\n"
                            "Width=701\r\n"
                            "Height=502\r\n"
                            "Top=13\r\n"
                            "Left=14\r\n"
                            "[Device]\r\n"
                            "TVVideoDevice=5\r\n"
                            "DVVideoDevice=6\r\n"
                            "ODVideoDevice=7\r\n"
                            "TVAudioDevice=8\r\n"
                            "DVAudioDevice=9\r\n"
                            "ODAudioDevice=10\r\n"
                            "VideoFormats=Kavori%20Test%20Camera:1920x1080,MJPG\r\n"
                            "FrameRate=25\r\n"
                            "AudioLevel=40001\r\n"
                            "AudioBalance=-1201\r\n"
                            "TVInputType=1\r\n"
                            "TVCountryCode=49\r\n"
                            "TVChannel=11\r\n"
                            "TVFrequency=182250000\r\n"
                            "IsFrequencyOverride=1\r\n"
                            "[Codec]\r\n"
                            "CodecType=1\r\n"
                            "VideoCodec=4\r\n"
                            "AudioCodec=2\r\n"
                            "CompressionMode=1\r\n"
                            "CompressionType=0\r\n"
                            "H264RateFactor=31\r\n"
                            "EncoderSettings=x264enc:tune=zerolatency\r\n"
                            "[Shot]\r\n"
                            "ShotFrame=Clip\r\n"
                            "BurstCount=12\r\n"
                            "BurstInterval=0\r\n"
                            "AutoShotFrameInterval=17\r\n"
                            "ShotImageType=0\r\n"
                            "BitmapFormat=2\r\n"
                            "PictrueSize=250\r\n"
                            "[Overlay]\r\n"
                            "OverlayText=Camera 1#13Hall\r\n"
                            "TextLeft=41\r\n"
                            "TextTop=42\r\n"
                            "TextRight=43\r\n"
                            "TextTransparent=0\r\n"
                            "TextAlign=2\r\n"
                            "BitmapFileName=/srv/no such logo.bmp\r\n"
                            "BitmapOverlayLeft=31\r\n"
                            "BitmapOverlayTop=32\r\n"
                            "BitmapOverlaySize=33\r\n"
                            "BitmapOverlayTransparent=0\r\n"
                            "[Effect]\r\n"
                            "Rotation=3\r\n"
                            "Deinterlacing=1\r\n"
                            "FlipVertical=1\r\n"
                            "FlipHorizontal=1\r\n"
                            "GrayScale=1\r\n"
                            "InvertColors=1\r\n"
                            "Brightness=-100\r\n"
                            "Contrast=101\r\n"
                            "Saturation=-50\r\n"
                            "Hue=150\r\n"
                            "[ASF]\r\n"
                            "VideoWidth=320\r\n"
                            "VideoHeight=240\r\n"
                            "VideoBitRate=500000\r\n"
                            "VideoQuality=80\r\n"
                            "KeyFrame=8000\r\n"
                            "AudioChannel=3\r\n"
                            "Profile=6\r\n"
                            "FixFrameRate=1\r\n"
                            "DeinterlaceMode=2\r\n"
                            "[Capture]\r\n"
                            "EnableAutoShotFrame=1\r\n"
                            "EnableMonitor=1\r\n"
                            "EnableOverlay=1\r\n"
                            "EnableAudioRecording=0\r\n"
                            "EnableAudioRendering=1\r\n"
                            "EnableNativeFormat=0\r\n"
                            "AudioInputLevel=40001\r\n"
                            "AudioInputBalance=-1201\r\n"
                            "SplitScenes=1\r\n"
                            "NameByRecordingDate=1\r\n"
                            "BlankTapeSeconds=17\r\n";
    writeConfig(file);
    start();
    // A picture file that does not exist is not reported, as the overlay test above shows.
    EXPECT_TRUE(m_errors.isEmpty());
    SaveConfig(m_target);
    // Compared as std::string, so a failure prints both texts.
    EXPECT_EQ(configBytes().toStdString(), file.toStdString());
}
