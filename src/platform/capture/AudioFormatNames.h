#pragma once

#include <QStringList>

// The names of the audio formats offered for recording, in TAudioFormat order: "default"
// (the device's own rate and channels) first, then "8000 Hz, 8 bit, mono" and so on.
QStringList AudioFormatNames();
