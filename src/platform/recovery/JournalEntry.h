#pragma once

#include "platform/capture/settings/CaptureSettings.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// One recording or second pass in progress, as the recovery journal keeps it: which files it
// writes, and which process writes them. Plain values; any thread.
struct JournalEntry {
    enum class Stage {
        Recording,  // `file` is being recorded; it becomes `finalName` (itself, or through a
                    // second pass when the two differ)
        SecondPass, // `file` is a finished first pass being compressed into `finalName`
    };

    Stage stage = Stage::Recording;
    QString file;            // absolute
    QString finalName;       // absolute; the name the program announced
    QString poster;          // absolute; the picture that stands for finalName (it may not exist)
    qint64 pid = 0;          // the writing process, with the marks that tell it from a later one
    QByteArray processStart; // /proc/<pid>/stat start time
    QByteArray bootId;       // /proc/sys/kernel/random/boot_id
    // Absolute; the storage root the program recorded under, which holds the three names.
    // Entries of earlier versions have none.
    QString root;

    // What a second pass compresses with, taken from the settings when the entry is written,
    // so that a recovery after the settings were changed still makes the file that was asked
    // for. Encoders go by name: an index into the encoder list names another encoder once
    // plugins come or go. The container follows finalName.
    struct Compression {
        QString videoCompressor; // encoder factory; empty when none was chosen
        QString audioCompressor; // encoder factory; empty when none was chosen
        TCompressionType compressionType = ct_AudioVideo;
        TAudioFormat audioFormat = af_default;
        double frameRate = 0;
        int asfVideoWidth = -1;
        int asfVideoHeight = -1;
        int asfVideoBitRate = -1;
        int asfVideoQuality = -1;
        int asfVideoMaxKeyFrameSpacing = -1;
        int asfAudioChannels = -1;
        int asfProfile = -1;
        bool asfFixedFrameRate = false;
        TASFDeinterlaceMode asfDeinterlaceMode = adm_NotInterlaced;
        // The user's own values for the encoders the second pass uses, by encoder.
        QMap<QString, QMap<QString, QString>> encoderProperties;

        static Compression of(const CaptureSettings& settings);
        // settings with these values in place of their own.
        CaptureSettings appliedTo(CaptureSettings settings) const;
    };
    // Set when finalName comes from a second pass; absent in the entries of earlier versions.
    std::optional<Compression> compression;

    bool needsSecondPass() const { return file != finalName; }

    QByteArray toJson() const;
    // False with a reason for anything that is not an entry this program wrote: bad syntax,
    // an unknown stage, a name that is not absolute and clean, files in different folders or
    // outside the root, names of another kind than a recording and its poster, or
    // compression values out of their bounds (an encoder that is not offered here, a value
    // the encoder refuses).
    // Needs gst_init (the encoders are looked up).
    static bool fromJson(const QByteArray& data, JournalEntry* entry, QString* error);

    // The poster beside a recording: the name's last four characters replaced by ".jpg", as
    // the main window names it.
    static QString posterFor(const QString& recording);

    // Whether path lies below the folder root, by their names alone (both plain absolute).
    static bool isBelow(const QString& path, const QString& root);
};
