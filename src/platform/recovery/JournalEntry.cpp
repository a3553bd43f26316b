#include "platform/recovery/JournalEntry.h"

#include "platform/capture/output/EncoderProperties.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/output/RecordingBranch.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <type_traits>
#include <vector>

namespace {

const QLatin1String recordingStage("recording");
const QLatin1String secondPassStage("second-pass");

// An absolute name with nothing to resolve: no "." or ".." parts, no doubled separators.
bool isPlainAbsolute(const QString& path) {
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path && !path.endsWith(u'/') &&
           !path.contains(QChar(0));
}

bool hasSuffix(const QString& path, std::initializer_list<const char*> suffixes) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* allowed : suffixes)
        if (suffix == QLatin1String(allowed))
            return true;
    return false;
}

// An entry names at most a video and an audio encoder; the properties an encoder offers
// number a few dozen, and their values are numbers, nicks or short texts.
constexpr int MaxEncoders = 2;
constexpr int MaxProperties = 256;
constexpr int MaxPropertyName = 64;
constexpr int MaxPropertyValue = 1024;

const QLatin1String compressionKey("compression");

// ---- The values of a second pass ----

using Compression = JournalEntry::Compression;

// One value of a second pass: its key in the entry; how it is taken from the settings when
// the entry is written, written, read back, and given to the settings of the recovery.
struct CompressionValue {
    const char* key;
    void (*take)(const CaptureSettings& from, Compression& into);
    QJsonValue (*write)(const Compression& from);
    // False for a value this program does not write, with the reason in *error; a value
    // out of its bounds leaves *error to the caller.
    bool (*read)(const QJsonValue& value, Compression& into, QString* error);
    void (*give)(const Compression& from, CaptureSettings& into);
};

template <typename> struct MemberOf;
template <typename C, typename T> struct MemberOf<T C::*> { using Type = T; };

// The setting Member as it is: a whole number or an enumeration within Range, the frame rate
// within its own range, or a truth.
template <auto Member, SettingRange Range = SettingRange{0, 0}>
CompressionValue setting(const char* key) {
    using T = typename MemberOf<decltype(Member)>::Type;
    if constexpr (std::is_same_v<T, double>)
        static_assert(Member == &CaptureSettings::FrameRate, "the one decimal value");
    return {
        key,
        [](const CaptureSettings& from, Compression& into) { into.values.*Member = from.*Member; },
        [](const Compression& from) -> QJsonValue {
            if constexpr (std::is_enum_v<T>)
                return int(from.values.*Member);
            else
                return from.values.*Member;
        },
        [](const QJsonValue& value, Compression& into, QString*) {
            // NaN for anything but a number; it fails every comparison.
            const double number = value.toDouble(NAN);
            if constexpr (std::is_same_v<T, bool>) {
                if (!value.isBool())
                    return false;
                into.values.*Member = value.toBool();
            } else if constexpr (std::is_same_v<T, double>) {
                if (!value.isDouble() || !InFrameRateRange(number))
                    return false;
                into.values.*Member = number;
            } else {
                if (!value.isDouble() || number != std::floor(number) || number < Range.minimum ||
                    number > Range.maximum)
                    return false;
                into.values.*Member = T(int(number));
            }
            return true;
        },
        [](const Compression& from, CaptureSettings& into) { into.*Member = from.values.*Member; }};
}

const QList<EncoderInfo>& encoders(bool video) {
    return video ? EncoderRegistry::videoEncoders() : EncoderRegistry::audioEncoders();
}

int indexOfEncoder(bool video, const QString& factory) {
    return video ? EncoderRegistry::indexOfVideo(factory) : EncoderRegistry::indexOfAudio(factory);
}

// The encoder of the setting Index, by its factory name: an index into the encoder list
// names another encoder once plugins come or go. An empty name stands for an index that
// named none, and gives -1 again; a name not offered here is refused.
template <QString Compression::*Name, int CaptureSettings::*Index, bool Video>
CompressionValue encoder(const char* key) {
    return {key,
            [](const CaptureSettings& from, Compression& into) {
                const QList<EncoderInfo>& list = encoders(Video);
                const int index = from.*Index;
                into.*Name =
                    index >= 0 && index < list.size() ? list[index].factoryName : QString();
            },
            [](const Compression& from) -> QJsonValue { return from.*Name; },
            [](const QJsonValue& value, Compression& into, QString* error) {
                const QString name = value.toString();
                if (!value.isString() || (!name.isEmpty() && indexOfEncoder(Video, name) < 0)) {
                    *error = QStringLiteral("unknown encoder \"%1\"").arg(name.left(64));
                    return false;
                }
                into.*Name = name;
                return true;
            },
            [](const Compression& from, CaptureSettings& into) {
                const QString& name = from.*Name;
                into.*Index = name.isEmpty() ? -1 : indexOfEncoder(Video, name);
            }};
}

// The user's own values for the encoders the second pass uses.
CompressionValue encoderProperties(const char* key) {
    return {key,
            [](const CaptureSettings& from, Compression& into) {
                const RecordingFormat format = RecordingFormat::secondPass(from);
                for (const QString& factory : {format.videoEncoder, format.audioEncoder}) {
                    const auto values = from.EncoderProperties.constFind(factory);
                    if (factory.isEmpty() || values == from.EncoderProperties.cend())
                        continue;
                    // Only what the encoder gets: a value it refuses or that is not offered
                    // (edited into Capture.ini by hand) would make the entry one this
                    // program could not have written.
                    const QMap<QString, QString> taken =
                        EncoderProperties::accepted(factory, *values);
                    if (!taken.isEmpty())
                        into.values.EncoderProperties.insert(factory, taken);
                }
            },
            [](const Compression& from) -> QJsonValue {
                QJsonObject properties;
                const auto& encoders = from.values.EncoderProperties;
                for (auto encoder = encoders.cbegin(); encoder != encoders.cend(); ++encoder) {
                    QJsonObject values;
                    for (auto value = encoder->cbegin(); value != encoder->cend(); ++value)
                        values.insert(value.key(), value.value());
                    properties.insert(encoder.key(), values);
                }
                return properties;
            },
            [](const QJsonValue& properties, Compression& into, QString* error) {
                const auto fail = [error](const QString& reason) {
                    *error = reason;
                    return false;
                };
                if (!properties.isObject() || properties.toObject().size() > MaxEncoders)
                    return fail(QStringLiteral("encoder properties out of bounds"));
                const QJsonObject encoders = properties.toObject();
                for (auto it = encoders.constBegin(); it != encoders.constEnd(); ++it) {
                    const QString factory = it.key();
                    if (EncoderRegistry::indexOfVideo(factory) < 0 &&
                        EncoderRegistry::indexOfAudio(factory) < 0)
                        return fail(QStringLiteral("properties of an unknown encoder"));
                    if (!it.value().isObject() || it.value().toObject().size() > MaxProperties)
                        return fail(QStringLiteral("encoder properties out of bounds"));
                    const QJsonObject values = it.value().toObject();
                    QMap<QString, QString>& read = into.values.EncoderProperties[factory];
                    for (auto v = values.constBegin(); v != values.constEnd(); ++v) {
                        const QString name = v.key();
                        const QString value = v.value().toString();
                        if (!v.value().isString() || name.size() > MaxPropertyName ||
                            value.size() > MaxPropertyValue ||
                            !EncoderProperties::check(factory, name, value).isEmpty())
                            return fail(
                                QStringLiteral("a value of %1 the encoder refuses").arg(factory));
                        read.insert(name, value);
                    }
                }
                return true;
            },
            [](const Compression& from, CaptureSettings& into) {
                into.EncoderProperties = from.values.EncoderProperties;
            }};
}

// The rate factor of an H.264 second pass, within its range; entries of versions before it had
// none and compressed at the default.
CompressionValue h264RateFactor(const char* key) {
    return {key,
            [](const CaptureSettings& from, Compression& into) {
                into.values.H264RateFactor = from.H264RateFactor;
            },
            [](const Compression& from) -> QJsonValue { return from.values.H264RateFactor; },
            [](const QJsonValue& value, Compression& into, QString*) {
                if (value.isUndefined()) {
                    into.values.H264RateFactor = DefaultH264RateFactor;
                    return true;
                }
                const double number = value.toDouble(NAN);
                if (!value.isDouble() || number != std::floor(number) ||
                    number < H264RateFactorRange.minimum || number > H264RateFactorRange.maximum)
                    return false;
                into.values.H264RateFactor = int(number);
                return true;
            },
            [](const Compression& from, CaptureSettings& into) {
                into.H264RateFactor = from.values.H264RateFactor;
            }};
}

// Every value of a second pass, in the order they are read. An entry of this version writes
// them all, so an entry without one, or with one out of its bounds, was not written by it.
const std::vector<CompressionValue>& CompressionValues() {
    using S = CaptureSettings;
    using C = Compression;
    static const std::vector<CompressionValue> table = {
        encoder<&C::videoCompressor, &S::VideoCompressor, true>("videoCompressor"),
        encoder<&C::audioCompressor, &S::AudioCompressor, false>("audioCompressor"),
        setting<&S::CompressionType, CompressionTypeRange>("compressionType"),
        setting<&S::AudioFormat, AudioFormatRange>("audioFormat"),
        setting<&S::ASFVideoWidth, ASFVideoSideRange>("asfVideoWidth"),
        setting<&S::ASFVideoHeight, ASFVideoSideRange>("asfVideoHeight"),
        setting<&S::ASFVideoBitRate, ASFVideoBitRateRange>("asfVideoBitRate"),
        setting<&S::ASFVideoQuality, ASFVideoQualityRange>("asfVideoQuality"),
        setting<&S::ASFVideoMaxKeyFrameSpacing, ASFKeyFrameSpacingRange>(
            "asfVideoMaxKeyFrameSpacing"),
        setting<&S::ASFAudioChannels, ASFAudioChannelsRange>("asfAudioChannels"),
        setting<&S::ASFProfile, ASFProfileRange>("asfProfile"),
        setting<&S::ASFDeinterlaceMode, ASFDeinterlaceModeRange>("asfDeinterlaceMode"),
        setting<&S::FrameRate>("frameRate"),
        setting<&S::ASFFixedFrameRate>("asfFixedFrameRate"),
        encoderProperties("encoderProperties"),
        h264RateFactor("h264RateFactor"),
    };
    return table;
}

QJsonObject compressionToJson(const Compression& c) {
    QJsonObject object;
    for (const CompressionValue& v : CompressionValues())
        object.insert(QLatin1String(v.key), v.write(c));
    return object;
}

bool compressionFromJson(const QJsonObject& object, Compression* c, QString* error) {
    for (const CompressionValue& v : CompressionValues()) {
        QString reason;
        if (!v.read(object.value(QLatin1String(v.key)), *c, &reason)) {
            *error = !reason.isEmpty() ? reason
                                       : QStringLiteral("compression value %1 out of bounds")
                                             .arg(QLatin1String(v.key));
            return false;
        }
    }
    return true;
}

} // namespace

JournalEntry::Compression JournalEntry::Compression::of(const CaptureSettings& settings) {
    Compression c;
    for (const CompressionValue& v : CompressionValues())
        v.take(settings, c);
    return c;
}

CaptureSettings JournalEntry::Compression::appliedTo(CaptureSettings settings) const {
    for (const CompressionValue& v : CompressionValues())
        v.give(*this, settings);
    return settings;
}

QByteArray JournalEntry::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("stage"),
                  stage == Stage::Recording ? recordingStage : secondPassStage);
    object.insert(QStringLiteral("file"), file);
    object.insert(QStringLiteral("final"), finalName);
    object.insert(QStringLiteral("poster"), poster);
    if (!root.isEmpty())
        object.insert(QStringLiteral("root"), root);
    object.insert(QStringLiteral("pid"), pid);
    object.insert(QStringLiteral("processStart"), QString::fromLatin1(processStart));
    object.insert(QStringLiteral("bootId"), QString::fromLatin1(bootId));
    if (compression)
        object.insert(compressionKey, compressionToJson(*compression));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool JournalEntry::fromJson(const QByteArray& data, JournalEntry* entry, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(parse.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("not an object"));
    const QJsonObject object = document.object();
    JournalEntry read;
    const QString stage = object.value(QStringLiteral("stage")).toString();
    if (stage == recordingStage)
        read.stage = Stage::Recording;
    else if (stage == secondPassStage)
        read.stage = Stage::SecondPass;
    else
        return fail(QStringLiteral("unknown stage \"%1\"").arg(stage));
    read.file = object.value(QStringLiteral("file")).toString();
    read.finalName = object.value(QStringLiteral("final")).toString();
    read.poster = object.value(QStringLiteral("poster")).toString();
    const QJsonValue root = object.value(QStringLiteral("root"));
    if (!root.isUndefined() && !root.isString())
        return fail(QStringLiteral("a root that is no name"));
    read.root = root.toString();
    read.pid = object.value(QStringLiteral("pid")).toInteger();
    read.processStart = object.value(QStringLiteral("processStart")).toString().toLatin1();
    read.bootId = object.value(QStringLiteral("bootId")).toString().toLatin1();

    // Recovery rewrites and renames what an entry names: an entry may only name a recording,
    // its first pass and its poster, side by side in one folder.
    for (const QString* path : {&read.file, &read.finalName, &read.poster})
        if (!isPlainAbsolute(*path))
            return fail(QStringLiteral("\"%1\" is not a plain absolute name").arg(*path));
    const QString folder = QFileInfo(read.finalName).path();
    if (QFileInfo(read.file).path() != folder || QFileInfo(read.poster).path() != folder)
        return fail(QStringLiteral("the files are not in one folder"));
    if (!root.isUndefined() && (!isPlainAbsolute(read.root) || !isBelow(folder, read.root)))
        return fail(QStringLiteral("the files are not below the root \"%1\"").arg(read.root));
    if (!hasSuffix(read.file, {"avi", "asf", "mp4", "mkv"}) ||
        !hasSuffix(read.finalName, {"avi", "asf", "mp4", "mkv"}) ||
        !hasSuffix(read.poster, {"jpg"}))
        return fail(QStringLiteral("names of an unknown kind"));
    if (read.stage == Stage::SecondPass && !read.needsSecondPass())
        return fail(QStringLiteral("a second pass onto its own source"));
    if (read.pid <= 0)
        return fail(QStringLiteral("no process"));
    // Entries of earlier versions have none: their second pass takes the current settings.
    if (object.contains(compressionKey)) {
        const QJsonValue value = object.value(compressionKey);
        QString reason;
        Compression compression;
        if (!value.isObject() || !read.needsSecondPass())
            return fail(QStringLiteral("compression values where none belong"));
        if (!compressionFromJson(value.toObject(), &compression, &reason))
            return fail(reason);
        read.compression = compression;
    }
    *entry = read;
    return true;
}

QString JournalEntry::posterFor(const QString& recording) {
    return recording.left(recording.size() - 4) + QStringLiteral(".jpg");
}

bool JournalEntry::isBelow(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + u'/');
}
