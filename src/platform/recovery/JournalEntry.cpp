#include "platform/recovery/JournalEntry.h"

#include "platform/capture/output/EncoderProperties.h"
#include "platform/capture/output/EncoderRegistry.h"
#include "platform/capture/output/RecordingBranch.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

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

QString videoFactory(int index) {
    const auto& list = EncoderRegistry::videoEncoders();
    return index >= 0 && index < list.size() ? list[index].factoryName : QString();
}

QString audioFactory(int index) {
    const auto& list = EncoderRegistry::audioEncoders();
    return index >= 0 && index < list.size() ? list[index].factoryName : QString();
}

QJsonObject compressionToJson(const JournalEntry::Compression& c) {
    QJsonObject properties;
    for (auto encoder = c.encoderProperties.cbegin(); encoder != c.encoderProperties.cend();
         ++encoder) {
        QJsonObject values;
        for (auto value = encoder->cbegin(); value != encoder->cend(); ++value)
            values.insert(value.key(), value.value());
        properties.insert(encoder.key(), values);
    }
    return QJsonObject{
        {QStringLiteral("videoCompressor"), c.videoCompressor},
        {QStringLiteral("audioCompressor"), c.audioCompressor},
        {QStringLiteral("compressionType"), int(c.compressionType)},
        {QStringLiteral("audioFormat"), int(c.audioFormat)},
        {QStringLiteral("frameRate"), c.frameRate},
        {QStringLiteral("asfVideoWidth"), c.asfVideoWidth},
        {QStringLiteral("asfVideoHeight"), c.asfVideoHeight},
        {QStringLiteral("asfVideoBitRate"), c.asfVideoBitRate},
        {QStringLiteral("asfVideoQuality"), c.asfVideoQuality},
        {QStringLiteral("asfVideoMaxKeyFrameSpacing"), c.asfVideoMaxKeyFrameSpacing},
        {QStringLiteral("asfAudioChannels"), c.asfAudioChannels},
        {QStringLiteral("asfProfile"), c.asfProfile},
        {QStringLiteral("asfFixedFrameRate"), c.asfFixedFrameRate},
        {QStringLiteral("asfDeinterlaceMode"), int(c.asfDeinterlaceMode)},
        {QStringLiteral("encoderProperties"), properties},
    };
}

// Every value must be there, of its type and within its bounds: an entry of this version
// writes them all, so anything else was not written by it.
bool compressionFromJson(const QJsonObject& object, JournalEntry::Compression* c, QString* error) {
    auto fail = [error](const QString& reason) {
        *error = reason;
        return false;
    };
    // The compression values are bound as widely as the settings file allows.
    auto integer = [&](const char* key, SettingRange range, int* out) {
        const QJsonValue value = object.value(QLatin1String(key));
        const double number = value.toDouble(NAN);
        if (!value.isDouble() || number != std::floor(number) || number < range.minimum ||
            number > range.maximum)
            return fail(QStringLiteral("compression value %1 out of bounds").arg(key));
        *out = int(number);
        return true;
    };
    auto encoder = [&](const char* key, bool video, QString* out) {
        const QJsonValue value = object.value(QLatin1String(key));
        const QString name = value.toString();
        if (!value.isString() ||
            (!name.isEmpty() && (video ? EncoderRegistry::indexOfVideo(name)
                                       : EncoderRegistry::indexOfAudio(name)) < 0))
            return fail(QStringLiteral("unknown encoder \"%1\"").arg(name.left(64)));
        *out = name;
        return true;
    };
    int type = 0, format = 0, deinterlace = 0;
    if (!encoder("videoCompressor", true, &c->videoCompressor) ||
        !encoder("audioCompressor", false, &c->audioCompressor) ||
        !integer("compressionType", CompressionTypeRange, &type) ||
        !integer("audioFormat", AudioFormatRange, &format) ||
        !integer("asfVideoWidth", ASFVideoSideRange, &c->asfVideoWidth) ||
        !integer("asfVideoHeight", ASFVideoSideRange, &c->asfVideoHeight) ||
        !integer("asfVideoBitRate", ASFVideoBitRateRange, &c->asfVideoBitRate) ||
        !integer("asfVideoQuality", ASFVideoQualityRange, &c->asfVideoQuality) ||
        !integer("asfVideoMaxKeyFrameSpacing", ASFKeyFrameSpacingRange,
                 &c->asfVideoMaxKeyFrameSpacing) ||
        !integer("asfAudioChannels", ASFAudioChannelsRange, &c->asfAudioChannels) ||
        !integer("asfProfile", ASFProfileRange, &c->asfProfile) ||
        !integer("asfDeinterlaceMode", ASFDeinterlaceModeRange, &deinterlace))
        return false;
    c->compressionType = TCompressionType(type);
    c->audioFormat = TAudioFormat(format);
    c->asfDeinterlaceMode = TASFDeinterlaceMode(deinterlace);
    const QJsonValue rate = object.value(QStringLiteral("frameRate"));
    c->frameRate = rate.toDouble(NAN);
    if (!rate.isDouble() || !InFrameRateRange(c->frameRate))
        return fail(QStringLiteral("compression value frameRate out of bounds"));
    const QJsonValue fixed = object.value(QStringLiteral("asfFixedFrameRate"));
    if (!fixed.isBool())
        return fail(QStringLiteral("compression value asfFixedFrameRate out of bounds"));
    c->asfFixedFrameRate = fixed.toBool();

    const QJsonValue properties = object.value(QStringLiteral("encoderProperties"));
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
        QMap<QString, QString>& read = c->encoderProperties[factory];
        for (auto v = values.constBegin(); v != values.constEnd(); ++v) {
            const QString name = v.key();
            const QString value = v.value().toString();
            if (!v.value().isString() || name.size() > MaxPropertyName ||
                value.size() > MaxPropertyValue ||
                !EncoderProperties::check(factory, name, value).isEmpty())
                return fail(QStringLiteral("a value of %1 the encoder refuses").arg(factory));
            read.insert(name, value);
        }
    }
    return true;
}

} // namespace

JournalEntry::Compression JournalEntry::Compression::of(const CaptureSettings& settings) {
    Compression c;
    c.videoCompressor = videoFactory(settings.VideoCompressor);
    c.audioCompressor = audioFactory(settings.AudioCompressor);
    c.compressionType = settings.CompressionType;
    c.audioFormat = settings.AudioFormat;
    c.frameRate = settings.FrameRate;
    c.asfVideoWidth = settings.ASFVideoWidth;
    c.asfVideoHeight = settings.ASFVideoHeight;
    c.asfVideoBitRate = settings.ASFVideoBitRate;
    c.asfVideoQuality = settings.ASFVideoQuality;
    c.asfVideoMaxKeyFrameSpacing = settings.ASFVideoMaxKeyFrameSpacing;
    c.asfAudioChannels = settings.ASFAudioChannels;
    c.asfProfile = settings.ASFProfile;
    c.asfFixedFrameRate = settings.ASFFixedFrameRate;
    c.asfDeinterlaceMode = settings.ASFDeinterlaceMode;
    const RecordingFormat format = RecordingFormat::secondPass(settings);
    for (const QString& factory : {format.videoEncoder, format.audioEncoder}) {
        const auto values = settings.EncoderProperties.constFind(factory);
        if (factory.isEmpty() || values == settings.EncoderProperties.cend())
            continue;
        // Only what the encoder gets: a value it refuses or that is not offered (edited into
        // Capture.ini by hand) would make the entry one this program could not have written.
        const QMap<QString, QString> taken = EncoderProperties::accepted(factory, *values);
        if (!taken.isEmpty())
            c.encoderProperties.insert(factory, taken);
    }
    return c;
}

CaptureSettings JournalEntry::Compression::appliedTo(CaptureSettings settings) const {
    // An empty name stands for an index that named no encoder; -1 names none again.
    settings.VideoCompressor =
        videoCompressor.isEmpty() ? -1 : EncoderRegistry::indexOfVideo(videoCompressor);
    settings.AudioCompressor =
        audioCompressor.isEmpty() ? -1 : EncoderRegistry::indexOfAudio(audioCompressor);
    settings.CompressionType = compressionType;
    settings.AudioFormat = audioFormat;
    settings.FrameRate = frameRate;
    settings.ASFVideoWidth = asfVideoWidth;
    settings.ASFVideoHeight = asfVideoHeight;
    settings.ASFVideoBitRate = asfVideoBitRate;
    settings.ASFVideoQuality = asfVideoQuality;
    settings.ASFVideoMaxKeyFrameSpacing = asfVideoMaxKeyFrameSpacing;
    settings.ASFAudioChannels = asfAudioChannels;
    settings.ASFProfile = asfProfile;
    settings.ASFFixedFrameRate = asfFixedFrameRate;
    settings.ASFDeinterlaceMode = asfDeinterlaceMode;
    settings.EncoderProperties = encoderProperties;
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
    if (!hasSuffix(read.file, {"avi", "asf"}) || !hasSuffix(read.finalName, {"avi", "asf"}) ||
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
