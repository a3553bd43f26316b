#pragma once

#include "platform/capture/output/UntouchedRecording.h"
#include "platform/gst/GstPtr.h"

#include <atomic>
#include <memory>

// Decodes what a DV or JPEG source sends for the picture stages, as one bin:
//   sink ! [dvdemux] ! tee ! queue ! decoder ! videoconvert ! "src"
// With keepCoded the tee also hands the source's own frames to the "coded" pad (DV: the
// whole DIF frames, sound blocks included; JPEG: the pictures), and a DV stream's sound
// comes out of the "audio" pad as PCM; the decoder then sits behind a leaky queue, so a
// slow picture never holds up the file. Every DV frame's DIF blocks are checked on the way;
// damaged ones are counted and passed on as they came. With keepSound alone, a DV stream's
// sound comes out of the "audio" pad and its frames only feed the picture (a preview that
// measures the camcorder's sound).
//
// Built on the UI thread; the counters are read from any thread.
class CodedSourceStage {
public:
    CodedSourceStage(SourceCoding coding, bool keepCoded, bool keepSound = false);
    ~CodedSourceStage();
    CodedSourceStage(const CodedSourceStage&) = delete;
    CodedSourceStage& operator=(const CodedSourceStage&) = delete;

    // Null when an element is missing. The stage holds a reference of its own; the pipeline
    // adds it and takes another.
    GstElement* bin() const { return m_bin.get(); }
    bool hasAudio() const { return m_audioOut != nullptr; }
    // The pad where frames enter the way to the decoder (after the tee, so the coded frames
    // for the file never depend on it).
    GstPadPtr decoderEntry() const;

    struct Counters {
        std::atomic<qint64> frames{0};
        std::atomic<qint64> brokenBlocks{0};
    };
    const Counters& counters() const { return *m_counters; }

private:
    static void onPadAdded(GstElement* demux, GstPad* pad, gpointer self);
    static void onNoMorePads(GstElement* demux, gpointer self);

    GstElementPtr m_bin;
    GstElement* m_tee = nullptr;
    GstElement* m_decodeQueue = nullptr;
    GstElement* m_audioOut = nullptr;
    std::shared_ptr<Counters> m_counters = std::make_shared<Counters>();
    SignalConnection m_padAdded;
    SignalConnection m_noMorePads;
};
