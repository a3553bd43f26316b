#pragma once

// Which simulated device a listed capture device stands for. The simulated devices
// themselves live in their own library (simulated/); the device list only carries the name.
namespace SimulatedDevices {

enum class Id { Camcorder, Tuner, Camera, TunerAudio, Microphone };

} // namespace SimulatedDevices
