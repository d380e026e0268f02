#pragma once
// Demo recording and playback of the mouse: once per frame the recorder passes the live
// mouse through, records it into three growing streams (buttons, x, y), or replays the
// streams in a loop, each on its own length. The streams are kept in "DEMO.REC".
// Depends on platform (mouse, heap) and gfx2d (the file wrappers).

#include <cstdint>

enum RecorderMode : uint8_t {
  REC_RECORDING = 0,
  REC_PLAYING = 1,
  REC_IDLE = 2,
};

constexpr int32_t RECORD_CHUNK = 10000;  // samples allocated at the start and at each growth
constexpr char DEMO_FILE[] = "DEMO.REC";

// One stream of samples: the next sample to write (recording) or read (playback), and the
// allocated length (recording) or the recorded length (playback).
template <typename T>
struct RecordStream {
  T* samples = nullptr;
  int32_t position = 0;
  int32_t limit = 0;
};

struct Recorder {
  RecordStream<int16_t> x;  // raw driver x values (0..639, not halved)
  RecordStream<int16_t> y;
  RecordStream<uint8_t> buttons;  // low 8 bits of the driver's button word
};

extern uint8_t recorder_mode;  // RecorderMode
extern Recorder recorder;

// One pointer sample of the frame: live (and recorded while recording) or replayed.
void recorder_read_input(uint8_t* buttons, int16_t* x, int16_t* y);
// From REC_IDLE only: allocates the streams and starts recording. 0, or -1 (not idle, or
// out of memory; then still idle with nothing allocated).
int recorder_start_recording();
// Writes the recorded streams to path. 0 when everything was written, else -1 (errno
// says why); an existing file of that name is replaced only by a complete new one.
int recorder_save(const char* path);
// Saves the recording as DEMO.REC into the current folder when it can be written there,
// else into $XDG_DATA_HOME/zolt (made when missing), and then says where on standard
// error. A save that fails says so, naming the files and the reasons, in one line on
// standard error. 0 or -1.
int recorder_save_demo();
// From REC_IDLE only: replaces the streams by those of the file. 0, or -1 (a file that
// exists but is refused leaves no streams). Stays idle either way.
int recorder_load(const char* path);
// recorder_load of DEMO.REC where the data files are found (app/data_file.h).
int recorder_load_demo();
// Starts playback when all three streams are present; positions are kept.
void recorder_play();
// Back to REC_IDLE; the streams stay.
void recorder_stop();
// Releases the streams; positions and limits 0; the mode is unchanged.
void recorder_free();
// True when the button stream has been played or recorded to its limit.
bool recorder_at_end();
