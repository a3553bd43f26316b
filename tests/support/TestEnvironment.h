#pragma once

// Shared by both test entry points: a private runtime folder, offscreen Qt, GStreamer
// initialised once, simulated capture devices on.
void kavoriPrepareTestEnvironment(int* argc, char*** argv);
