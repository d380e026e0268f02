#pragma once
// The reader child, seen from the viewer: zolt-reader started with exec under its
// limits (address space, CPU time, no file writes, few files, no core), watched against a
// wall clock, its mesh stream gathered from a pipe, and its end told apart: a stream, running
// out of memory, passing the time limit, a crash. The child dies with its parent; a child
// that is stopped (time-out, cancel, a stream too large) is killed and reaped, its pipes
// closed: nothing is left behind.

#include <sys/types.h>

#include <cstdint>

#include "import/buffer.h"

struct ImportOptions;

// The largest stream taken: far more than any model that can be shown, once simplified.
constexpr int64_t READER_STREAM_MAX = int64_t{1} << 30;

// How the reader ends besides sending a stream (its exit status).
constexpr int READER_EXIT_NO_MEMORY = 70;
constexpr int READER_EXIT_FILE_CHANGED = 71;

// The result of reader_poll while the child runs.
constexpr int READER_RUNNING = 1;

struct ReaderLimits {
  int seconds;           // CPU time and wall clock
  int64_t memory_bytes;  // address space
};

struct ReaderRun {
  pid_t pid = -1;
  int request = -1;  // the socket the model's name is sent on
  int out = -1;      // the stream's pipe
  int err = -1;      // the child's standard error, copied to ours
  int pidfd = -1;    // the child's process descriptor, readable once it has ended (-1: none)
  int64_t started_ms = 0;
  bool out_closed = false;
  bool too_large = false;
  bool no_memory = false;  // the stream found no room in the viewer
  ReaderLimits limits = {};
  ImportBuffer<uint8_t> stream;
};

// The limits for a read of `seconds`: 2 GiB of address space, or a quarter of the machine's
// memory when that is less.
ReaderLimits reader_limits(int seconds);
// The reader program: $ZOLT_READER, else zolt-reader beside the running program, else in the
// libexec folder beside its bin folder, else in the one the build was configured for. Into
// out; false when none is there.
bool reader_program(char* out, size_t size);
// Keeps a reader started, its library loaded and its memory prepared, waiting for its model,
// so that the next read need not wait for that (the viewer's): each read takes the one waiting
// and starts the next. False stops the one waiting.
void reader_keep_ready(bool keep);
// Starts the reader on the model at path (the one waiting, when there is one), the name sent
// on its standard input (so that no name shows in the list of processes). A reader dies with
// the thread that started it. LOAD_OK, or LOAD_UNREADABLE ("the reader cannot be started")
// when there is none or no process can be made.
int reader_start(ReaderRun& run, const char* path, const ImportOptions& options,
                 const ReaderLimits& limits);
// Gathers what the child sent, waiting at most wait_ms for it. READER_RUNNING while it runs;
// then LOAD_OK with its stream in run.stream (once the stream is whole and its pipe closed; the
// child may still be ending: reader_stop reaps it, best once the stream is used),
// LOAD_NO_MEMORY when the viewer has no room for the stream, or LOAD_UNREADABLE with
// load_error_detail() saying why ("the reader ran out of memory (2 GiB)", "the reader stopped
// after 30 s", "the reader crashed", ...). A child past its time is killed here.
int reader_poll(ReaderRun& run, int wait_ms);
// Kills the child if it still runs, reaps it and closes the pipes; the stream is kept.
void reader_stop(ReaderRun& run);
// Runs the reader to its end: reader_start, then reader_poll until it is done (reader_stop
// reaps the child after LOAD_OK).
int reader_run(ReaderRun& run, const char* path, const ImportOptions& options,
               const ReaderLimits& limits);
