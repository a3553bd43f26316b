#pragma once

// Shared by both test entry points: a private runtime folder, offscreen Qt, GStreamer
// initialised once, simulated capture devices on.
// When $KAVORI_GST_LEAKS names this executable (a list of names separated by spaces), GStreamer's
// leaks tracer watches every GStreamer object the tests make.
void kavoriPrepareTestEnvironment(int* argc, char*** argv);

// Called with the tests' result as the process ends: with the leaks tracer on, every GStreamer
// object still alive (other than those GStreamer keeps on purpose) is listed and fails the run.
int kavoriFinishTestEnvironment(int result);
