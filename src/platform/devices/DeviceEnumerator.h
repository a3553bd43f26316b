#pragma once

#include "platform/devices/CaptureDevice.h"

// Lists the capture devices of the machine, each with its kind: V4L2 video and audio
// sources from the GStreamer device monitor (a V4L2 node with a tuner is a TV tuner; an
// audio source on the same card as a tuner is TV audio), DV camcorders on FireWire. The
// simulated devices join the list through SimulatedDevices::appendTo. Runs on the UI thread; takes
// a moment.
DeviceList enumerateCaptureDevices();
