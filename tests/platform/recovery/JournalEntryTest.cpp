/*
 * Tests how a recovery journal entry is read from and written to JSON. A full second-pass entry is
 * parsed, and its compression values are checked as they land in CaptureSettings through
 * appliedTo; the entry is then written out again and compared with the input. The bounds test
 * changes one compression key at a time with withCompressionValue and runs the result through
 * reads. A last test takes compression from settings with Compression::of and applies it back,
 * both directly and through toJson and fromJson.
 */
#include "platform/recovery/JournalEntry.h"
#include "platform/capture/output/EncoderRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// A recovery journal entry is read by a later start of the program, possibly a later version:
// its keys and values stay as they are, and an entry is read only with every value in bounds.

namespace {

// A second pass's entry as this version writes it, every compression value set.
const char* const secondPassEntryText = R"({
    "stage": "second-pass",
    "file": "/videos/Kavori/OtherDevices/Default/File_raw.avi",
    "final": "/videos/Kavori/OtherDevices/Default/File.avi",
    "poster": "/videos/Kavori/OtherDevices/Default/File.jpg",
    "root": "/videos/Kavori",
    "pid": 4242,
    "processStart": "123456",
    "bootId": "a-boot",
    "compression": {
        "videoCompressor": "jpegenc",
        "audioCompressor": "",
        "compressionType": 1,
        "audioFormat": 7,
        "frameRate": 25,
        "asfVideoWidth": 320,
        "asfVideoHeight": 240,
        "asfVideoBitRate": 500000,
        "asfVideoQuality": 80,
        "asfVideoMaxKeyFrameSpacing": 5000,
        "asfAudioChannels": 2,
        "asfProfile": 3,
        "asfFixedFrameRate": true,
        "asfDeinterlaceMode": 4,
        "encoderProperties": {"jpegenc": {"quality": "70"}},
        "h264RateFactor": 30
    }
})";

// Comparing parsed objects rather than bytes makes key order and whitespace irrelevant; text that
// does not parse gives an empty object.
QJsonObject parsed(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Starts from the full valid entry so that the one key is the only difference; an Undefined value
// removes the key, modelling an entry written without it.
QByteArray withCompressionValue(const QString& key, const QJsonValue& value) {
    QJsonObject entry = parsed(secondPassEntryText);
    QJsonObject compression = entry.value(QStringLiteral("compression")).toObject();
    if (value.isUndefined())
        compression.remove(key);
    else
        compression.insert(key, value);
    // QJsonObject holds values, so the edited copy of the compression object must be put back or
    // the entry keeps the original.
    entry.insert(QStringLiteral("compression"), compression);
    return QJsonDocument(entry).toJson();
}

// The error text is dropped; the entry read is copied out only when the caller asks for it, even
// if reading failed.
bool reads(const QByteArray& data, JournalEntry* entry = nullptr) {
    JournalEntry read;
    QString error;
    const bool ok = JournalEntry::fromJson(data, &read, &error);
    if (entry)
        *entry = read;
    return ok;
}

} // namespace

TEST(RecoveryJournalEntry, EntryOfThisVersionReadsEveryValueAndIsWrittenAgainAsItWas) {
    // The entry names jpegenc, and the index comparison below needs it to be a registered video
    // encoder.
    ASSERT_GE(EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc")), 0);
    JournalEntry entry;
    QString error;
    ASSERT_TRUE(JournalEntry::fromJson(QByteArray(secondPassEntryText), &entry, &error))
        << error.toStdString();
    EXPECT_EQ(entry.stage, JournalEntry::Stage::SecondPass);
    EXPECT_EQ(entry.root, QStringLiteral("/videos/Kavori"));
    EXPECT_EQ(entry.pid, 4242);
    ASSERT_TRUE(entry.compression);
    const CaptureSettings s = entry.compression->appliedTo(CaptureSettings());
    EXPECT_EQ(s.VideoCompressor, EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc")));
    // An empty compressor name reads as no encoder, index -1.
    EXPECT_EQ(s.AudioCompressor, -1) << "no encoder named";
    // The numbers in the text are read as the enumerators' values: 1 gives ct_Audio, 7 gives
    // af_11025_16b_1ch, and 4 gives adm_DeinterlaceInverseTelecine.
    EXPECT_EQ(s.CompressionType, ct_Audio);
    EXPECT_EQ(s.AudioFormat, af_11025_16b_1ch);
    // The integer 25 in the JSON reads as the double frame rate 25.0.
    EXPECT_EQ(s.FrameRate, 25.0);
    EXPECT_EQ(s.ASFVideoWidth, 320);
    EXPECT_EQ(s.ASFVideoHeight, 240);
    EXPECT_EQ(s.ASFVideoBitRate, 500000);
    EXPECT_EQ(s.ASFVideoQuality, 80);
    EXPECT_EQ(s.ASFVideoMaxKeyFrameSpacing, 5000);
    EXPECT_EQ(s.ASFAudioChannels, 2);
    EXPECT_EQ(s.ASFProfile, 3);
    EXPECT_TRUE(s.ASFFixedFrameRate);
    EXPECT_EQ(s.ASFDeinterlaceMode, adm_DeinterlaceInverseTelecine);
    EXPECT_EQ(s.H264RateFactor, 30);
    EXPECT_EQ(s.EncoderProperties, (QMap<QString, QMap<QString, QString>>{
                                       {QStringLiteral("jpegenc"),
                                        {{QStringLiteral("quality"), QStringLiteral("70")}}}}));

    // Written again, the entry has the same keys and values.
    EXPECT_EQ(QJsonDocument::fromJson(entry.toJson()).object(), parsed(secondPassEntryText));
}

// Compression and root are optional: an entry without them reads, and writing it again leaves
// those keys out instead of writing them empty.
TEST(RecoveryJournalEntry, EntryOfAnEarlierVersionReadsWithoutCompressionOrRoot) {
    JournalEntry entry;
    ASSERT_TRUE(reads(R"({"stage": "recording", "file": "/v/File.avi", "final": "/v/File.avi",
                          "poster": "/v/File.jpg", "pid": 7, "processStart": "1",
                          "bootId": "b"})",
                      &entry));
    EXPECT_EQ(entry.stage, JournalEntry::Stage::Recording);
    EXPECT_FALSE(entry.compression);
    EXPECT_TRUE(entry.root.isEmpty());
    const QJsonObject written = QJsonDocument::fromJson(entry.toJson()).object();
    EXPECT_FALSE(written.contains(QStringLiteral("compression")));
    EXPECT_FALSE(written.contains(QStringLiteral("root")));
}

// Each integer key must take both of its bounds and refuse everything else. For asfVideoQuality,
// -1 and 100 read, while -2, 101, 1.5, "1", true, null and a missing key do not.
TEST(RecoveryJournalEntry, CompressionValuesAreReadOnlyWithinTheirBounds) {
    struct Bound {
        const char* key;
        int minimum;
        int maximum;
    };
    // As wide as Capture.ini takes them.
    for (const Bound& b :
         {Bound{"compressionType", 0, 2}, Bound{"audioFormat", 0, 32},
          Bound{"asfVideoWidth", -1, 4096}, Bound{"asfVideoHeight", -1, 4096},
          Bound{"asfVideoBitRate", -1, 100'000'000}, Bound{"asfVideoQuality", -1, 100},
          Bound{"asfVideoMaxKeyFrameSpacing", -1, 3'600'000}, Bound{"asfAudioChannels", -1, 8},
          Bound{"asfProfile", -1, 255}, Bound{"asfDeinterlaceMode", 0, 5}}) {
        SCOPED_TRACE(b.key);
        const QString key = QLatin1String(b.key);
        JournalEntry entry;
        // The minimum must also survive being written again with the same value.
        ASSERT_TRUE(reads(withCompressionValue(key, b.minimum), &entry));
        EXPECT_EQ(QJsonDocument::fromJson(entry.toJson())
                      .object()
                      .value(QStringLiteral("compression"))
                      .toObject()
                      .value(key),
                  QJsonValue(b.minimum));
        EXPECT_TRUE(reads(withCompressionValue(key, b.maximum)));
        // The value above the maximum is built as a double, so a large maximum cannot overflow an
        // int.
        for (const QJsonValue& refused :
             {QJsonValue(b.minimum - 1), QJsonValue(double(b.maximum) + 1), QJsonValue(1.5),
              QJsonValue(QStringLiteral("1")), QJsonValue(true), QJsonValue(QJsonValue::Null),
              QJsonValue(QJsonValue::Undefined)})
            EXPECT_FALSE(reads(withCompressionValue(key, refused)))
                << refused.toVariant().toString().toStdString();
    }

    // Fractional rates are accepted, as 29.97 shows. Apart from 0 itself, rates below 1 are
    // refused (0.5), and so are negative rates and rates above 240.
    for (double rate : {0.0, 1.0, 29.97, 240.0})
        EXPECT_TRUE(reads(withCompressionValue(QStringLiteral("frameRate"), rate))) << rate;
    for (const QJsonValue& refused :
         {QJsonValue(0.5), QJsonValue(240.5), QJsonValue(-1), QJsonValue(QStringLiteral("25")),
          QJsonValue(QJsonValue::Undefined)})
        EXPECT_FALSE(reads(withCompressionValue(QStringLiteral("frameRate"), refused)));

    // Only a JSON boolean is taken: 1 and "true" are refused, and the key may not be missing.
    EXPECT_TRUE(reads(withCompressionValue(QStringLiteral("asfFixedFrameRate"), false)));
    for (const QJsonValue& refused :
         {QJsonValue(1), QJsonValue(QStringLiteral("true")), QJsonValue(QJsonValue::Undefined)})
        EXPECT_FALSE(reads(withCompressionValue(QStringLiteral("asfFixedFrameRate"), refused)));

    // The H.264 rate factor as Capture.ini takes it; an entry of the version before it has none,
    // and its second pass compressed at the default.
    for (int rateFactor : {10, 40})
        EXPECT_TRUE(reads(withCompressionValue(QStringLiteral("h264RateFactor"), rateFactor)));
    // The rate factor is an integer from 10 to 40; a fraction, a string or null is refused, yet a
    // missing key is accepted, unlike the other keys.
    for (const QJsonValue& refused :
         {QJsonValue(9), QJsonValue(41), QJsonValue(23.5), QJsonValue(QStringLiteral("23")),
          QJsonValue(QJsonValue::Null)})
        EXPECT_FALSE(reads(withCompressionValue(QStringLiteral("h264RateFactor"), refused)));
    {
        // With the key removed, the second pass falls back to DefaultH264RateFactor.
        JournalEntry earlier;
        ASSERT_TRUE(reads(withCompressionValue(QStringLiteral("h264RateFactor"),
                                               QJsonValue(QJsonValue::Undefined)),
                          &earlier));
        EXPECT_EQ(earlier.compression->appliedTo(CaptureSettings()).H264RateFactor,
                  DefaultH264RateFactor);
    }

    // A compressor name must be empty or name a registered encoder. An element that is not an
    // encoder, such as filesink, is refused, as are a number and a missing key.
    for (const char* key : {"videoCompressor", "audioCompressor"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(reads(withCompressionValue(QLatin1String(key), QString())));
        for (const QJsonValue& refused : {QJsonValue(QStringLiteral("filesink")), QJsonValue(3),
                                          QJsonValue(QJsonValue::Undefined)})
            EXPECT_FALSE(reads(withCompressionValue(QLatin1String(key), refused)));
    }
}

TEST(RecoveryJournalEntry, CompressionTakenFromTheSettingsIsAppliedBackUnchanged) {
    CaptureSettings settings;
    settings.VideoCompressor = EncoderRegistry::indexOfVideo(QStringLiteral("jpegenc"));
    ASSERT_GE(settings.VideoCompressor, 0);
    settings.AudioCompressor = -1;
    settings.CompressionType = ct_Video;
    settings.AudioFormat = af_48000_16b_2ch;
    settings.H264RateFactor = 33;
    settings.FrameRate = 12.5;
    settings.ASFVideoWidth = 640;
    settings.ASFVideoHeight = 480;
    settings.ASFVideoBitRate = 1'000'000;
    settings.ASFVideoQuality = 90;
    settings.ASFVideoMaxKeyFrameSpacing = 8000;
    settings.ASFAudioChannels = 1;
    settings.ASFProfile = 2;
    settings.ASFFixedFrameRate = true;
    settings.ASFDeinterlaceMode = adm_DeinterlaceHalfSize;
    settings.EncoderProperties[QStringLiteral("jpegenc")][QStringLiteral("quality")] =
        QStringLiteral("60");

    // Compression::of captures only the values a second pass uses. Applying them to settings that
    // differ in AutoFilePrefix shows appliedTo overwrites those values and nothing else.
    const JournalEntry::Compression c = JournalEntry::Compression::of(settings);
    // The values a second pass does not use stay those of the settings it is applied to.
    CaptureSettings other;
    other.AutoFilePrefix = QStringLiteral("Other");
    // The expected result is the source settings with other's prefix, so every compression value
    // listed above must be carried across.
    const CaptureSettings applied = c.appliedTo(other);
    CaptureSettings expected = settings;
    expected.AutoFilePrefix = QStringLiteral("Other");
    EXPECT_TRUE(applied == expected);

    // And through the journal's text.
    JournalEntry entry;
    // The entry leaves root, processStart and bootId unset; it must still read, and its
    // compression must come back equal.
    entry.stage = JournalEntry::Stage::SecondPass;
    entry.file = QStringLiteral("/v/File_raw.avi");
    entry.finalName = QStringLiteral("/v/File.avi");
    entry.poster = QStringLiteral("/v/File.jpg");
    entry.pid = 1;
    entry.compression = c;
    JournalEntry read;
    ASSERT_TRUE(reads(entry.toJson(), &read));
    ASSERT_TRUE(read.compression);
    EXPECT_TRUE(read.compression->appliedTo(other) == expected);
}
