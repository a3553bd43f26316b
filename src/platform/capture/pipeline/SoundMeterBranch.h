#pragma once

#include "platform/capture/settings/CaptureSettings.h"
#include "platform/gst/GstPtr.h"

#include <QString>

// The sound of a preview, measured for the sound level meter and then dropped: the same
// format, input level and balance as a recording of the same settings takes it, so the meter
// shows before the recording what the recording will hold.
//   audio source ! audioconvert ! audioresample ! capsfilter ! volume ! audiopanorama
//     ! meter stage ! fakesink
// Built on the UI thread.
class SoundMeterBranch {
public:
    // Adds the branch behind source (already in pipeline): behind its pad sourcePad when given
    // (the sound a DV camcorder's stream carries, from the stage that demuxes it), else behind
    // whichever pad links. A source of the branch's own (a sound card) counts as part of the
    // branch: its faults take the meter down, not the picture. False with a reason when an
    // element is missing or will not link.
    bool build(GstBin* pipeline, GstElement* source, const CaptureSettings& settings,
               QString* error, const char* sourcePad = nullptr);

    // Any thread: as RecordingBranch::setAudioLevel.
    void setAudioLevel(int level, int balance);

    // True when object is one of the branch's elements or inside one.
    bool contains(GstObject* object) const;

private:
    GstElement* m_source = nullptr; // each owned by the pipeline
    GstElement* m_volume = nullptr;
    GstElement* m_panorama = nullptr;
    QList<GstElement*> m_elements;
};
