#pragma once
// Records presented frames into an animated GIF on a thread of its own, so that encoding
// never holds up the frame loop: the frame loop only copies each frame (64000 indices and
// the palette) into a bounded queue.
//
// Timing: GIF delays count hundredths of a second, and browsers show a frame of less than
// two hundredths for a tenth of a second instead. So the GIF samples the screen at most
// every two hundredths: at each sample it shows the frame on screen then, and a frame
// slower than that keeps its own start. Delays are counted from the first frame in whole
// hundredths, so they add up to the time recorded: 70 frames a second become 50 frames
// of 0.02 s; 35 frames a second keep every frame, mostly at 0.03 s.

#include <cstdint>
#include <cstdio>

#include "desktop/desktop_env.h"

// What the frame loop does when the encoder is behind and the queue is full: drop the
// frame (the window keeps its pace; the frame before it shows for longer), or wait for
// the encoder (every frame arrives, as a capture of a scripted run needs).
enum class GifWhenFull : uint8_t { DROP, WAIT };

struct GifRecorderState;

struct GifRecorder {
  GifRecorderState* state = nullptr;  // null when not recording
};

struct GifRecording {
  uint32_t frames = 0;      // frames in the GIF
  uint32_t dropped = 0;     // frames the full queue turned away
  uint32_t hundredths = 0;  // the delays' sum
  int error = 0;            // errno of a failed write, 0 when the GIF is whole
};

// Starts recording into a file opened for binary writing (the recorder closes it).
// Returns 0, or -1 when out of memory or without a thread (the file is closed then).
int gif_recorder_start(GifRecorder* recorder, FILE* file, int scale, GifAspect aspect,
                       GifWhenFull when_full);
bool gif_recorder_active(const GifRecorder* recorder);
// Hands over a frame of 64000 indices with its 6-bit palette, shown from now_ns on
// (a monotonic clock).
void gif_recorder_add(GifRecorder* recorder, const uint8_t* pixels, const uint8_t* palette6,
                      uint64_t now_ns);
// True once the encoder could not write: the recording should be stopped.
bool gif_recorder_failed(const GifRecorder* recorder);
// Ends the recording at now_ns: the encoder finishes the queue, the last frame lasts until
// now_ns (at least two hundredths), the file is ended and closed. Returns 0, or -1 when the
// GIF could not be written whole (what was written stays readable).
int gif_recorder_stop(GifRecorder* recorder, uint64_t now_ns, GifRecording* result);
