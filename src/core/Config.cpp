#include "core/Config.h"

#include "lang/ResStr.h"
#include "lang/SafeFormat.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QUrl>
#include <climits>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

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

QString encodeLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), LineBreakMark);
    text.replace(u'\r', LineBreakMark);
    text.replace(u'\n', LineBreakMark);
    return text;
}

QString decodeLineBreaks(QString text) {
    return text.replace(LineBreakMark, QStringLiteral("\n"));
}

// Numbers without a range: any value the file holds is taken.
constexpr SettingRange AnyNumber{INT_MIN, INT_MAX};

double frameRateInRange(double rate, double fallback) {
    return InFrameRateRange(rate) ? rate : fallback;
}

// The storage root of a first run: the videos folder, else the documents folder, else the
// program folder. An installed program never captures into its install tree: without either
// folder it takes the videos folder all the same, and start-up creates it.
QString defaultStorageRoot(const ConfigTarget& target) {
    const QString videos = AddBackslash(target.videosFolder);
    const QString documents = AddBackslash(target.documentsFolder);
    QString root;
    if (!videos.isEmpty() && QFileInfo(videos).isDir())
        root = videos + QStringLiteral("Kavori/");
    else if (!documents.isEmpty() && QFileInfo(documents).isDir())
        root = documents + QStringLiteral("My Video/Kavori/");
    else if (ProgramInstalled && !videos.isEmpty())
        root = videos + QStringLiteral("Kavori/");
    else
        root = ProgramFolder;
    return AddBackslash(root);
}

QString programSkinFolder() {
    return AddBackslash(QFileInfo(ProgramFolder + QStringLiteral("skin/skin.ini")).path());
}

// A language name comes from the file; it names a file in the language folder and nothing
// else, so a name that would lead out of that folder keeps the current language.
bool isPlainFileName(const QString& name) {
    return !name.contains(u'/') && !name.contains(u'\\') && name != QStringLiteral(".") &&
           name != QStringLiteral("..");
}

// A frequency of 0 Hz is no frequency: the channel keeps its own.
void applyFrequencyOverride(CaptureSettings& capture, int frequency) {
    if (capture.TVChannel < 0)
        return;
    if (frequency > 0)
        capture.TVFrequencyOverrides.insert(capture.TVChannel, frequency);
    else
        capture.TVFrequencyOverrides.remove(capture.TVChannel);
}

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

QString AddBackslash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

namespace {

// The folder of a capture kind below the storage root.
QString kindFolderName(Mode kind) {
    switch (kind) {
    case Mode::DV:
        return QStringLiteral("DV/");
    case Mode::TV:
        return QStringLiteral("TV/");
    case Mode::OD:
        return QStringLiteral("OtherDevices/");
    case Mode::FileBrowse:
    case Mode::Home:
        break;
    }
    return QString();
}

} // namespace

void DeriveStorageFolders(TGlobalVars& vars) {
    for (const Mode kind : CaptureModes) {
        ModeState& state = vars.State(kind);
        state.Folder = vars.StoragePath + kindFolderName(kind);
        state.DefaultFolder = state.Folder + QStringLiteral("Default/");
    }
}

void SetUserFolders(ConfigTarget& target) {
    target.videosFolder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    target.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

std::shared_ptr<const QImage> LoadOverlayBitmap(const QString& fileName, QString* errorMessage) {
    const auto fail = [&](const QString& reason) {
        if (errorMessage)
            *errorMessage = FormatText(MSG_SETTING_OVERLAY_CANNOTLOADPICTURE, {fileName, reason});
        return std::shared_ptr<const QImage>();
    };
    // Opening a FIFO or a device would block the UI thread for good (or read without end).
    if (!QFileInfo(fileName).isFile())
        return fail(MSG_SETTING_OVERLAY_NOTAFILE);
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    const auto tooLargeReason = [](const QSize& size) {
        return FormatText(MSG_SETTING_OVERLAY_TOOLARGE,
                          {QString::number(size.width()), QString::number(size.height())});
    };
    const auto tooLarge = [](const QSize& size) {
        return size.width() > MaxOverlaySide || size.height() > MaxOverlaySide ||
               qint64(size.width()) * size.height() > MaxOverlayPixels;
    };
    // The header is checked before any pixel is decoded, so a damaged size field cannot make
    // us allocate gigabytes.
    const QSize announced = reader.size();
    if (announced.isValid() && tooLarge(announced))
        return fail(tooLargeReason(announced));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(reader.errorString());
    if (tooLarge(image.size()))
        return fail(tooLargeReason(image.size()));
    return std::make_shared<const QImage>(std::move(image));
}

namespace {

// ---- The keys of Capture.ini ----

// A value as the file holds it: a number, a truth, a decimal or a text.
using Value = std::variant<int, bool, double, QString>;

// Reads and writes the field a key is kept in, as a Value.
struct FieldAccess {
    Value (*get)(const ConfigTarget&) = nullptr;
    void (*set)(ConfigTarget&, const Value&) = nullptr;
};

template <typename> struct MemberOf;
template <typename C, typename T> struct MemberOf<T C::*> {
    using Owner = C;
    using Type = T;
};

template <typename C> C& ownerOf(const ConfigTarget& target) {
    if constexpr (std::is_same_v<C, TGlobalVars>)
        return *target.vars;
    else
        return *target.capture;
}

// The field Member of the target's TGlobalVars or CaptureSettings; enumerations are stored
// as their number.
template <auto Member> FieldAccess field() {
    using Owner = typename MemberOf<decltype(Member)>::Owner;
    using T = typename MemberOf<decltype(Member)>::Type;
    return {[](const ConfigTarget& target) -> Value {
                const T& value = ownerOf<Owner>(target).*Member;
                if constexpr (std::is_enum_v<T>)
                    return int(value);
                else
                    return value;
            },
            [](ConfigTarget& target, const Value& value) {
                T& into = ownerOf<Owner>(target).*Member;
                if constexpr (std::is_enum_v<T>)
                    into = T(std::get<int>(value));
                else
                    into = std::get<T>(value);
            }};
}

// The field Member of a mode's state in the target's TGlobalVars.
template <Mode Kind, auto Member> FieldAccess modeField() {
    using T = typename MemberOf<decltype(Member)>::Type;
    return {[](const ConfigTarget& target) -> Value { return target.vars->State(Kind).*Member; },
            [](ConfigTarget& target, const Value& value) {
                target.vars->State(Kind).*Member = std::get<T>(value);
            }};
}

// How a key departs from "default, read with that default, clamp, write".
enum class Rule {
    Plain,
    Lines,          // text whose line breaks are stored as "#13"
    FrameRate,      // 0 or MinFrameRate..MaxFrameRate
    StorageRoot,    // absolute or the first run's root; the kind folders follow it
    KindFolder,     // absolute or empty, else the kind's Default folder; empty by default
    Language,       // a plain file name in the language folder
    Window,         // the window's placement, read together after the table
    OverlayPicture, // the picture is loaded right after its name; a failure is only reported
    NotRead,        // defaulted and written, never read
    WrittenOnly,    // only written
};

struct Setting {
    const QString& section;
    const char* key;
    FieldAccess field;
    Value def;                      // the built-in default, and the value of a missing key
    SettingRange range = AnyNumber; // a number outside it reads as def
    Rule rule = Rule::Plain;
    // KindFolder: the folder a missing or relative value falls back to.
    FieldAccess fallback = {};
    // The highest value, when it depends on what the engine offers now.
    int (*highOf)(const ConfigTarget&) = nullptr;
};

FieldAccess languageName() {
    return {[](const ConfigTarget&) -> Value { return LanguageName; },
            [](ConfigTarget& target, const Value& value) {
                LanguageName = std::get<QString>(value);
                target.vars->LanguageFile = ProgramFolder + QStringLiteral("Lang/") + LanguageName;
            }};
}

// The values set with the codec "Setting..." buttons, all in one line:
// "factory:name=value,name=value;factory:..." with every factory, name and value
// percent-encoded, so no separator can stand inside one and a text value keeps its blanks.
QString encodeEncoderSettings(const QMap<QString, QMap<QString, QString>>& encoders) {
    const auto encoded = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    QStringList entries;
    for (auto encoder = encoders.cbegin(); encoder != encoders.cend(); ++encoder) {
        if (encoder.value().isEmpty())
            continue;
        QStringList values;
        for (auto v = encoder.value().cbegin(); v != encoder.value().cend(); ++v)
            values << encoded(v.key()) + u'=' + encoded(v.value());
        entries << encoded(encoder.key()) + u':' + values.join(u',');
    }
    return entries.join(u';');
}

// Pieces that do not have the form are left out; what the encoder does not take is skipped
// when a recording sets it.
QMap<QString, QMap<QString, QString>> decodeEncoderSettings(const QString& text) {
    const auto decoded = [](QStringView text) {
        return QUrl::fromPercentEncoding(text.toLatin1());
    };
    QMap<QString, QMap<QString, QString>> encoders;
    for (QStringView entry : QStringView(text).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        if (colon <= 0)
            continue;
        QMap<QString, QString> values;
        for (QStringView pair : entry.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            const qsizetype equals = pair.indexOf(u'=');
            if (equals > 0)
                values.insert(decoded(pair.left(equals)), decoded(pair.mid(equals + 1)));
        }
        if (!values.isEmpty())
            encoders.insert(decoded(entry.left(colon)), values);
    }
    return encoders;
}

FieldAccess encoderSettings() {
    return {[](const ConfigTarget& target) -> Value {
                return encodeEncoderSettings(target.capture->EncoderProperties);
            },
            [](ConfigTarget& target, const Value& value) {
                target.capture->EncoderProperties = decodeEncoderSettings(std::get<QString>(value));
            }};
}

// The size and subtype chosen in Device Setting for each video device, in one line:
// "device:size,subtype;device:..." with every part percent-encoded.
FieldAccess videoFormats() {
    return {[](const ConfigTarget& target) -> Value {
                QStringList entries;
                const auto& formats = target.capture->VideoFormats;
                for (auto format = formats.cbegin(); format != formats.cend(); ++format)
                    entries << QString::fromLatin1(QUrl::toPercentEncoding(format.key())) + u':' +
                                   QString::fromLatin1(
                                       QUrl::toPercentEncoding(format.value().size, "x")) +
                                   u',' +
                                   QString::fromLatin1(
                                       QUrl::toPercentEncoding(format.value().subtype));
                return entries.join(u';');
            },
            [](ConfigTarget& target, const Value& value) {
                const auto decoded = [](QStringView text) {
                    return QUrl::fromPercentEncoding(text.toLatin1());
                };
                auto& formats = target.capture->VideoFormats;
                formats.clear();
                for (QStringView entry :
                     QStringView(std::get<QString>(value)).split(u';', Qt::SkipEmptyParts)) {
                    const qsizetype colon = entry.indexOf(u':');
                    const qsizetype comma = entry.indexOf(u',', colon + 1);
                    if (colon <= 0 || comma < 0 || formats.size() >= MaxVideoFormats)
                        continue;
                    formats.insert(decoded(entry.left(colon)),
                                   {decoded(entry.mid(colon + 1, comma - colon - 1)),
                                    decoded(entry.mid(comma + 1))});
                }
            }};
}

QRect windowOf(const ConfigTarget& target) {
    return target.window ? *target.window : QRect(0, 0, 640, 480);
}

// Every key in the file's order, which is also the order of loading and saving.
const std::vector<Setting>& Settings() {
    using V = TGlobalVars;
    using C = CaptureSettings;
    using M = ModeState;
    const auto videoCodecs = [](const ConfigTarget& t) { return t.videoCompressors - 1; };
    const auto audioCodecs = [](const ConfigTarget& t) { return t.audioCompressors - 1; };
    static const std::vector<Setting> table = {
        // General
        {General, "StoragePath", field<&V::StoragePath>(), QString(), AnyNumber, Rule::StorageRoot},
        {General, "DV_Path", modeField<Mode::DV, &M::Path>(), QString(), AnyNumber,
         Rule::KindFolder, modeField<Mode::DV, &M::DefaultFolder>()},
        {General, "DV_PathIndex", modeField<Mode::DV, &M::PathIndex>(), FolderEntry::All},
        {General, "TV_Path", modeField<Mode::TV, &M::Path>(), QString(), AnyNumber,
         Rule::KindFolder, modeField<Mode::TV, &M::DefaultFolder>()},
        {General, "TV_PathIndex", modeField<Mode::TV, &M::PathIndex>(), FolderEntry::All},
        {General, "OD_Path", modeField<Mode::OD, &M::Path>(), QString(), AnyNumber,
         Rule::KindFolder, modeField<Mode::OD, &M::DefaultFolder>()},
        {General, "OD_PathIndex", modeField<Mode::OD, &M::PathIndex>(), FolderEntry::All},
        {General, "BF_Path", modeField<Mode::FileBrowse, &M::Path>(), QString(), AnyNumber,
         Rule::WrittenOnly},
        {General, "Language", languageName(), QStringLiteral("english.ini"), AnyNumber,
         Rule::Language},
        {General, "Width", {}, 640, AnyNumber, Rule::Window},
        {General, "Height", {}, 480, AnyNumber, Rule::Window},
        {General, "Top", {}, 0, AnyNumber, Rule::Window},
        {General, "Left", {}, 0, AnyNumber, Rule::Window},
        // Device
        {Device, "TVVideoDevice", modeField<Mode::TV, &M::VideoDevice>(), NoDevice},
        {Device, "DVVideoDevice", modeField<Mode::DV, &M::VideoDevice>(), NoDevice},
        {Device, "ODVideoDevice", modeField<Mode::OD, &M::VideoDevice>(), NoDevice},
        {Device, "TVAudioDevice", modeField<Mode::TV, &M::AudioDevice>(), NoDevice},
        {Device, "DVAudioDevice", modeField<Mode::DV, &M::AudioDevice>(), NoDevice},
        {Device, "ODAudioDevice", modeField<Mode::OD, &M::AudioDevice>(), NoDevice},
        {Device, "VideoFormats", videoFormats(), QString()},
        {Device, "FrameRate", field<&C::FrameRate>(), 29.97, AnyNumber, Rule::FrameRate},
        {Device, "AudioLevel", field<&C::AudioInputLevel>(), 0, AudioInputLevelRange},
        {Device, "AudioBalance", field<&C::AudioInputBalance>(), 0, AudioInputBalanceRange},
        {Device, "TVInputType", field<&C::TVInputType>(), 0, TVInputTypeRange},
        // Negative values read as 0, as do values past the bounds.
        {Device, "TVCountryCode", field<&C::TVCountryCode>(), 0, TVCountryCodeRange},
        {Device, "TVChannel", field<&C::TVChannel>(), 0, TVChannelRange},
        {Device, "TVFrequency", field<&V::TVFrequency>(), 0, TVFrequencyRange},
        {Device, "IsFrequencyOverride", field<&C::TVUseFrequencyOverrides>(), false},
        // Codec
        {Codec, "CodecType", field<&C::RecordingMethod>(), int(rm_AVI), RecordingMethodRange},
        {Codec,
         "VideoCodec",
         field<&C::VideoCompressor>(),
         0,
         {0, INT_MAX},
         Rule::Plain,
         {},
         videoCodecs},
        {Codec,
         "AudioCodec",
         field<&C::AudioCompressor>(),
         0,
         {0, INT_MAX},
         Rule::Plain,
         {},
         audioCodecs},
        {Codec, "CompressionMode", field<&C::CompressionMode>(), int(cm_CompressAfterRecording),
         CompressionModeRange},
        {Codec, "CompressionType", field<&C::CompressionType>(), int(ct_AudioVideo),
         CompressionTypeRange},
        {Codec, "H264RateFactor", field<&C::H264RateFactor>(), DefaultH264RateFactor,
         H264RateFactorRange},
        {Codec, "EncoderSettings", encoderSettings(), QString()},
        // Shot. A count below 1 stays (the engine takes one frame for it).
        {Shot, "ShotFrame", field<&C::AutoFilePrefix>(), QStringLiteral("File")},
        {Shot, "BurstCount", field<&C::BurstCount>(), 1, {INT_MIN, BurstCountRange.maximum}},
        {Shot, "BurstInterval", field<&C::BurstInterval>(), 0, AnyNumber, Rule::NotRead},
        {Shot, "AutoShotFrameInterval", field<&V::AutoShotFrameInterval>(), 60},
        {Shot, "ShotImageType", field<&V::ShotImageType>(), true},
        {Shot, "BitmapFormat", field<&C::FrameGrabberRGBFormat>(), int(fgf_Default),
         FrameGrabberRGBFormatRange},
        {Shot, "PictrueSize", field<&C::FrameCaptureZoomSize>(), 100, FrameCaptureZoomSizeRange},
        // Overlay
        {Overlay, "OverlayText", field<&C::TextOverlay_String>(), QString(), AnyNumber,
         Rule::Lines},
        {Overlay, "TextLeft", field<&C::TextOverlay_Left>(), 0, FrameCoordinateRange},
        {Overlay, "TextTop", field<&C::TextOverlay_Top>(), 0, FrameCoordinateRange},
        {Overlay, "TextRight", field<&C::TextOverlay_Right>(), 100, FrameCoordinateRange},
        {Overlay, "TextTransparent", field<&C::TextOverlay_Transparent>(), true},
        {Overlay, "TextAlign", field<&C::TextOverlay_Align>(), int(tf_Left), TextOverlayAlignRange},
        {Overlay, "BitmapFileName", field<&V::BitmapFileName>(), QString(), AnyNumber,
         Rule::OverlayPicture},
        {Overlay, "BitmapOverlayLeft", field<&V::BitmapOverlayLeft>(), 0, FrameCoordinateRange},
        {Overlay, "BitmapOverlayTop", field<&V::BitmapOverlayTop>(), 0, FrameCoordinateRange},
        {Overlay, "BitmapOverlaySize", field<&V::BitmapOverlaySize>(), 100, BitmapOverlaySizeRange},
        {Overlay, "BitmapOverlayTransparent", field<&V::BitmapOverlayTransparent>(), true},
        // Effect
        {Effect, "Rotation", field<&C::VideoProcessing_Rotation>(), int(rt_0_deg), RotationRange},
        {Effect, "Deinterlacing", field<&C::VideoProcessing_Deinterlacing>(), int(di_Disabled),
         DeinterlacingRange},
        {Effect, "FlipVertical", field<&C::VideoProcessing_FlipVertical>(), false},
        {Effect, "FlipHorizontal", field<&C::VideoProcessing_FlipHorizontal>(), false},
        {Effect, "GrayScale", field<&C::VideoProcessing_GrayScale>(), false},
        {Effect, "InvertColors", field<&C::VideoProcessing_InvertColors>(), false},
        {Effect, "Brightness", field<&C::VideoProcessing_Brightness>(), 0, BrightnessRange},
        {Effect, "Contrast", field<&C::VideoProcessing_Contrast>(), 0, ContrastRange},
        {Effect, "Saturation", field<&C::VideoProcessing_Saturation>(), 0, SaturationRange},
        {Effect, "Hue", field<&C::VideoProcessing_Hue>(), 0, HueRange},
        // ASF. -1 takes the profile's value.
        {ASF, "VideoWidth", field<&C::ASFVideoWidth>(), -1, ASFVideoSideRange},
        {ASF, "VideoHeight", field<&C::ASFVideoHeight>(), -1, ASFVideoSideRange},
        {ASF, "VideoBitRate", field<&C::ASFVideoBitRate>(), -1, ASFVideoBitRateRange},
        {ASF, "VideoQuality", field<&C::ASFVideoQuality>(), -1, ASFVideoQualityRange},
        {ASF, "KeyFrame", field<&C::ASFVideoMaxKeyFrameSpacing>(), -1, ASFKeyFrameSpacingRange},
        {ASF, "AudioChannel", field<&C::ASFAudioChannels>(), -1, ASFAudioChannelsRange},
        {ASF, "Profile", field<&C::ASFProfile>(), -1, ASFProfileRange},
        {ASF, "FixFrameRate", field<&C::ASFFixedFrameRate>(), false},
        // Only the modes the engine knows can be held by the setting.
        {ASF, "DeinterlaceMode", field<&C::ASFDeinterlaceMode>(), int(adm_NotInterlaced),
         ASFDeinterlaceModeRange},
        // Capture
        {Capture, "EnableAutoShotFrame", field<&V::EnableAutoShotFrame>(), false},
        {Capture, "EnableMonitor", field<&V::EnableMonitor>(), false},
        {Capture, "EnableOverlay", field<&V::EnableOverlay>(), false},
        {Capture, "EnableAudioRecording", field<&C::AudioRecording>(), true},
        {Capture, "EnableAudioRendering", field<&C::AudioDeviceRendering>(), false},
        {Capture, "EnableNativeFormat", field<&C::RecordingInNativeFormat>(), true},
        {Capture, "AudioInputLevel", field<&C::AudioInputLevel>(), 32768, AudioInputLevelRange},
        {Capture, "AudioInputBalance", field<&C::AudioInputBalance>(), 0, AudioInputBalanceRange},
        {Capture, "SplitScenes", field<&C::DV_SplitScenes>(), false},
        {Capture, "NameByRecordingDate", field<&C::DV_NameByRecordingDate>(), false},
        {Capture, "BlankTapeSeconds", field<&C::DV_BlankTapeSeconds>(), 10, BlankTapeSecondsRange},
    };
    return table;
}

Value readValue(const IniFile& ini, const Setting& s, const Value& def) {
    const QString key = QLatin1String(s.key);
    if (const int* number = std::get_if<int>(&def))
        return ini.readInteger(s.section, key, *number);
    if (const bool* truth = std::get_if<bool>(&def))
        return ini.readBool(s.section, key, *truth);
    if (const double* decimal = std::get_if<double>(&def))
        return ini.readFloat(s.section, key, *decimal);
    return ini.readString(s.section, key, std::get<QString>(def));
}

void writeValue(IniFile& ini, const Setting& s, const Value& value) {
    const QString key = QLatin1String(s.key);
    if (const int* number = std::get_if<int>(&value))
        ini.writeInteger(s.section, key, *number);
    else if (const bool* truth = std::get_if<bool>(&value))
        ini.writeBool(s.section, key, *truth);
    else if (const double* decimal = std::get_if<double>(&value))
        ini.writeFloat(s.section, key, *decimal);
    else
        ini.writeString(s.section, key, std::get<QString>(value));
}

// The value as read, or the default when a number is out of its range.
Value clamped(const Setting& s, const ConfigTarget& target, const Value& value) {
    const int* number = std::get_if<int>(&value);
    if (!number)
        return value;
    const SettingRange range{s.range.minimum, s.highOf ? s.highOf(target) : s.range.maximum};
    return range.contains(*number) ? *number : std::get<int>(s.def);
}

// ---- Exceptions to the table ----

// The first run's window: centred on the screen at the built-in size.
void placeWindowByDefault(ConfigTarget& target) {
    centreWindow(target, 640, 480, nullptr);
}

// The window's size is read first, and the position is centred for that size unless the file
// says otherwise.
void placeWindowFromFile(ConfigTarget& target, const IniFile& ini) {
    const int width = ini.readInteger(General, QStringLiteral("Width"), 640);
    const int height = ini.readInteger(General, QStringLiteral("Height"), 480);
    centreWindow(target, width, height, &ini);
}

Value windowValue(const ConfigTarget& target, const char* key) {
    const QRect window = windowOf(target);
    const QLatin1String name(key);
    if (name == QLatin1String("Width"))
        return window.width();
    if (name == QLatin1String("Height"))
        return window.height();
    if (name == QLatin1String("Top"))
        return window.top();
    return window.left();
}

// The interval is read a second time after the picture type, with the default 30 and a
// range; that second reading is the one that stays.
void rereadAutoShotInterval(ConfigTarget& target, const IniFile& ini) {
    const int interval = ini.readInteger(Shot, QStringLiteral("AutoShotFrameInterval"), 30);
    target.vars->AutoShotFrameInterval =
        AutoShotFrameIntervalRange.contains(interval) ? interval : 30;
}

// ... and written a second time after the picture type (in place, so the file keeps one line).
void rewriteAutoShotInterval(const ConfigTarget& target, IniFile& ini) {
    ini.writeInteger(Shot, QStringLiteral("AutoShotFrameInterval"),
                     target.vars->AutoShotFrameInterval);
}

// Loads the overlay picture named by BitmapFileName. A file that is there but cannot be loaded
// is told to the user and leaves no picture; the name stays, so the file is not forgotten and
// the keys after it are read as usual (a damaged picture must not cost the other settings).
void loadOverlayPicture(ConfigTarget& target) {
    TGlobalVars& v = *target.vars;
    if (!QFileInfo(v.BitmapFileName).isFile()) {
        v.OverlayBitmap.reset();
        return;
    }
    QString error;
    v.OverlayBitmap = LoadOverlayBitmap(v.BitmapFileName, &error);
    if (!v.OverlayBitmap && target.reportError)
        target.reportError(error);
}

// Values that follow other keys rather than a key of their own.
void derivedValues(ConfigTarget& target) {
    CaptureSettings& c = *target.capture;
    applyFrequencyOverride(c, target.vars->TVFrequency);
    c.AutoFileName = fn_DateTime;
    // The text overlay is on exactly when the overlay is; the sound is never played back
    // while capturing.
    c.TextOverlay_Enabled = target.vars->EnableOverlay;
    c.MuteAudioRendering = true;
}

} // namespace

void LoadDefaults(ConfigTarget& target) {
    TGlobalVars& v = *target.vars;
    for (const Mode mode : FolderSetModes)
        v.State(mode).Filter = FilterAll;
    v.SkinFolder = ProgramFolder + QStringLiteral("skin/");
    for (const Setting& s : Settings()) {
        switch (s.rule) {
        case Rule::StorageRoot:
            v.StoragePath = defaultStorageRoot(target);
            DeriveStorageFolders(v);
            break;
        case Rule::KindFolder:
            s.field.set(target, QString());
            break;
        case Rule::Window:
        case Rule::WrittenOnly:
            break;
        default:
            s.field.set(target, s.def);
            break;
        }
    }
    placeWindowByDefault(target);
    v.OverlayBitmap.reset();
    derivedValues(target);
    // The file name prefix of a first run comes from the language.
    target.capture->AutoFilePrefix = IDS_SETTING_SHOTFRAME_FILEPREFIX;
}

QString StoredLanguageFile() {
    QString name = QStringLiteral("english.ini");
    if (QFileInfo(ConfigFile).isFile()) {
        const QString stored =
            IniFile(ConfigFile).readString(General, QStringLiteral("Language"), name);
        if (isPlainFileName(stored))
            name = stored;
    }
    return ProgramFolder + QStringLiteral("Lang/") + name;
}

void LoadConfig(ConfigTarget& target) {
    if (!QFileInfo(ConfigFile).isFile()) {
        SaveConfig(target);
        return;
    }
    TGlobalVars& v = *target.vars;
    const IniFile ini(ConfigFile);
    v.SkinFolder = programSkinFolder();
    for (const Setting& s : Settings()) {
        switch (s.rule) {
        case Rule::Plain:
        case Rule::OverlayPicture:
            s.field.set(target, clamped(s, target, readValue(ini, s, s.def)));
            break;
        case Rule::Lines:
            s.field.set(target, decodeLineBreaks(std::get<QString>(readValue(ini, s, s.def))));
            break;
        case Rule::FrameRate: {
            const double def = std::get<double>(s.def);
            s.field.set(target, frameRateInRange(std::get<double>(readValue(ini, s, def)), def));
            break;
        }
        case Rule::StorageRoot: {
            // Capture files are written only below an absolute storage root: an empty or
            // relative one would put them below whatever folder the program was started
            // from, so it reads as a first run's root.
            // A missing key names the program folder, which for an installed program is
            // the shared install tree: that one reads as a first run's root too.
            const QString missing = ProgramInstalled ? QString() : ProgramFolder;
            const QString root = std::get<QString>(readValue(ini, s, missing));
            v.StoragePath =
                QDir::isAbsolutePath(root) ? AddBackslash(root) : defaultStorageRoot(target);
            DeriveStorageFolders(v);
            break;
        }
        case Rule::KindFolder: {
            // A relative current folder reads as missing likewise.
            const Value def = s.fallback.get(target);
            const QString folder = std::get<QString>(readValue(ini, s, def));
            s.field.set(target,
                        folder.isEmpty() || QDir::isAbsolutePath(folder) ? Value(folder) : def);
            break;
        }
        case Rule::Language: {
            const QString name = std::get<QString>(readValue(ini, s, LanguageName));
            s.field.set(target, isPlainFileName(name) ? name : LanguageName);
            break;
        }
        case Rule::Window:
        case Rule::NotRead:
        case Rule::WrittenOnly:
            break;
        }
        if (s.rule == Rule::OverlayPicture)
            loadOverlayPicture(target);
    }
    placeWindowFromFile(target, ini);
    rereadAutoShotInterval(target, ini);
    derivedValues(target);
}

void SaveConfig(const ConfigTarget& target) {
    // The user's configuration folder is created only now that something is written to it.
    QDir().mkpath(QFileInfo(ConfigFile).absolutePath());
    IniFile ini(ConfigFile);
    for (const Setting& s : Settings()) {
        if (s.rule == Rule::Window)
            writeValue(ini, s, windowValue(target, s.key));
        else if (s.rule == Rule::Lines)
            writeValue(ini, s, encodeLineBreaks(std::get<QString>(s.field.get(target))));
        else
            writeValue(ini, s, s.field.get(target));
    }
    rewriteAutoShotInterval(target, ini);
    target.capture->MuteAudioRendering = true;
    ini.flush();
}
