// The GIF recorder: a bounded queue of frame copies, an encoder thread that picks the frames
// to keep and writes them.
#include "desktop/gif_recorder.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "desktop/gif_write.h"
#include "platform/mem.h"

namespace {

constexpr int QUEUE_FRAMES = 16;  // about a quarter of a second at 70 frames a second
constexpr uint64_t NS_PER_HUNDREDTH = 10000000ull;
constexpr uint32_t SAMPLE_CS = 2;  // the shortest frame every browser shows as it is

struct Frame {
  uint8_t pixels[64000];
  uint8_t palette[768];
  uint64_t time_ns;
};

}  // namespace

struct GifRecorderState {
  GifWriter writer;
  GifWhenFull when_full = GifWhenFull::DROP;
  Frame* slots = nullptr;  // QUEUE_FRAMES queue slots, then the pending and candidate frames
  std::mutex lock;
  std::condition_variable changed;
  int head = 0;   // the oldest queued frame (the encoder may be reading it)
  int count = 0;  // queued frames, the one being read included
  bool stopping = false;
  uint64_t stop_ns = 0;
  std::atomic<bool> failed{false};
  uint32_t dropped = 0;
  std::thread encoder;
  // The encoder's own: the frame the GIF shows now and the one that came since.
  Frame* pending = nullptr;
  Frame* candidate = nullptr;
  bool started = false;
  bool has_candidate = false;
  uint64_t origin_ns = 0;
  uint32_t pending_cs = 0;  // when the pending frame starts in the GIF
  uint32_t total_cs = 0;
};

namespace {

// Hundredths from the first frame to t, rounded up: a frame shown at t is on screen at
// every whole hundredth from then on.
uint32_t hundredths(const GifRecorderState& s, uint64_t t) {
  uint64_t since = t > s.origin_ns ? t - s.origin_ns : 0;
  return static_cast<uint32_t>((since + NS_PER_HUNDREDTH - 1) / NS_PER_HUNDREDTH);
}

void emit(GifRecorderState& s, uint32_t delay_cs) {
  if (gif_writer_frame(&s.writer, s.pending->pixels, s.pending->palette,
                       static_cast<int>(delay_cs)) < 0) {
    s.failed = true;
  }
  s.total_cs += delay_cs;
}

// The sample two hundredths after the pending frame shows the candidate.
void promote_candidate(GifRecorderState& s) {
  emit(s, SAMPLE_CS);
  std::swap(s.pending, s.candidate);
  s.pending_cs += SAMPLE_CS;
  s.has_candidate = false;
}

void arrive(GifRecorderState& s, const Frame& frame) {
  if (!s.started) {
    s.started = true;
    s.origin_ns = frame.time_ns;
    *s.pending = frame;
    return;
  }
  const uint32_t c = hundredths(s, frame.time_ns);
  for (;;) {
    if (c < s.pending_cs + SAMPLE_CS) {  // not sampled yet: a later frame may replace it
      *s.candidate = frame;
      s.has_candidate = true;
      return;
    }
    if (s.has_candidate && c > s.pending_cs + SAMPLE_CS) {
      promote_candidate(s);
      continue;
    }
    emit(s, c - s.pending_cs);
    *s.pending = frame;
    s.pending_cs = c;
    s.has_candidate = false;
    return;
  }
}

void finish(GifRecorderState& s) {
  if (!s.started) return;
  const uint32_t end = hundredths(s, s.stop_ns);
  if (s.has_candidate && end > s.pending_cs + SAMPLE_CS) promote_candidate(s);
  emit(s, end > s.pending_cs + SAMPLE_CS ? end - s.pending_cs : SAMPLE_CS);
}

void encode(GifRecorderState* s) {
  for (;;) {
    std::unique_lock<std::mutex> guard(s->lock);
    s->changed.wait(guard, [s] { return s->count > 0 || s->stopping; });
    if (s->count == 0) break;  // stopping, and nothing left
    const Frame& frame = s->slots[s->head];
    guard.unlock();
    if (!s->failed) arrive(*s, frame);
    guard.lock();
    s->head = (s->head + 1) % QUEUE_FRAMES;
    --s->count;
    s->changed.notify_all();
  }
  if (!s->failed) finish(*s);
}

void destroy(GifRecorderState* s) {
  mem_free(s->slots);
  s->~GifRecorderState();
  mem_free(s);
}

// The one place a thread is started; std::thread reports failure by throwing.
bool start_encoder(GifRecorderState* s) {
  try {
    s->encoder = std::thread(encode, s);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

int gif_recorder_start(GifRecorder* recorder, FILE* file, int scale, GifAspect aspect,
                       GifWhenFull when_full) {
  recorder->state = nullptr;
  void* block = mem_alloc(sizeof(GifRecorderState));
  if (!block) {
    std::fclose(file);
    return -1;
  }
  GifRecorderState* s = new (block) GifRecorderState;
  s->when_full = when_full;
  s->slots = static_cast<Frame*>(mem_alloc(sizeof(Frame) * (QUEUE_FRAMES + 2)));
  if (!s->slots) {
    std::fclose(file);
    destroy(s);
    return -1;
  }
  s->pending = &s->slots[QUEUE_FRAMES];
  s->candidate = &s->slots[QUEUE_FRAMES + 1];
  if (gif_writer_open(&s->writer, file, scale, aspect) < 0) {
    destroy(s);
    return -1;
  }
  if (!start_encoder(s)) {
    gif_writer_close(&s->writer);
    destroy(s);
    return -1;
  }
  recorder->state = s;
  return 0;
}

bool gif_recorder_active(const GifRecorder* recorder) {
  return recorder->state != nullptr;
}

void gif_recorder_add(GifRecorder* recorder, const uint8_t* pixels, const uint8_t* palette6,
                      uint64_t now_ns) {
  GifRecorderState* s = recorder->state;
  if (!s) return;
  std::unique_lock<std::mutex> guard(s->lock);
  if (s->count == QUEUE_FRAMES) {
    if (s->when_full == GifWhenFull::DROP) {
      ++s->dropped;
      return;
    }
    s->changed.wait(guard, [s] { return s->count < QUEUE_FRAMES; });
  }
  Frame& slot = s->slots[(s->head + s->count) % QUEUE_FRAMES];
  guard.unlock();  // the encoder never reads a slot that is not yet counted
  std::memcpy(slot.pixels, pixels, sizeof slot.pixels);
  std::memcpy(slot.palette, palette6, sizeof slot.palette);
  slot.time_ns = now_ns;
  guard.lock();
  ++s->count;
  s->changed.notify_all();
}

bool gif_recorder_failed(const GifRecorder* recorder) {
  return recorder->state && recorder->state->failed;
}

int gif_recorder_stop(GifRecorder* recorder, uint64_t now_ns, GifRecording* result) {
  GifRecorderState* s = recorder->state;
  *result = GifRecording{};
  if (!s) return -1;
  {
    std::lock_guard<std::mutex> guard(s->lock);
    s->stopping = true;
    s->stop_ns = now_ns;
    s->changed.notify_all();
  }
  s->encoder.join();
  const int status = gif_writer_close(&s->writer);
  result->frames = s->writer.frames;
  result->dropped = s->dropped;
  result->hundredths = s->total_cs;
  result->error = status == 0 ? 0 : s->writer.error ? s->writer.error : EIO;
  destroy(s);
  recorder->state = nullptr;
  return status;
}
