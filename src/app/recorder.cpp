// Recording, saving, loading and replaying the mouse streams of a demo.
//
// "DEMO.REC", little-endian, packed: "MREC", nx (i32), nx x samples (i16), ny (i32),
// ny y samples (i16), nb (i32), nb button bytes. Saving writes a temporary file beside
// the target and renames it over the old one only when every write succeeded; loading
// checks each count against the bytes left in the file before it allocates anything.
#include "app/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/data_file.h"
#include "desktop/data_path.h"
#include "gfx2d/archive.h"
#include "platform/dos_file.h"
#include "platform/input.h"
#include "platform/mem.h"

uint8_t recorder_mode = REC_IDLE;
Recorder recorder;

namespace {

constexpr uint8_t MAGIC[4] = {'M', 'R', 'E', 'C'};
constexpr size_t MAX_PATH_BYTES = 4096;
constexpr const char* TEMP_SUFFIX = ".tmp";

template <typename T>
void release(RecordStream<T>& stream) {
  mem_free(stream.samples);
  stream = RecordStream<T>{};
}

template <typename T>
bool allocate(RecordStream<T>& stream, int32_t count) {
  stream.samples = static_cast<T*>(mem_alloc(static_cast<size_t>(count) * sizeof(T)));
  stream.position = 0;
  stream.limit = stream.samples ? count : 0;
  return stream.samples != nullptr;
}

// Stores a sample, growing the stream by one chunk when it is full. A sample that does
// not fit is dropped and the stream stays as it was.
template <typename T>
void append(RecordStream<T>& stream, T value) {
  if (stream.position >= stream.limit) {
    if (stream.limit > INT32_MAX - RECORD_CHUNK) return;
    const int32_t grown = stream.limit + RECORD_CHUNK;
    void* block = mem_realloc(stream.samples, static_cast<size_t>(grown) * sizeof(T));
    if (block == nullptr) return;
    stream.samples = static_cast<T*>(block);
    stream.limit = grown;
  }
  stream.samples[stream.position++] = value;
}

// The next sample of a replayed stream, starting again from the first at its end. A
// stream without samples (released while playing) replays 0.
template <typename T>
T replay(RecordStream<T>& stream) {
  if (stream.samples == nullptr || stream.limit <= 0) return 0;
  if (stream.position >= stream.limit || stream.position < 0) stream.position = 0;
  return stream.samples[stream.position++];
}

bool write_bytes(FILE* file, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, file) == size;
}

bool write_count(FILE* file, int32_t count) {
  const auto u = static_cast<uint32_t>(count);
  const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                            static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
  return write_bytes(file, bytes, 4);
}

// The first count samples of a 16-bit stream, little-endian, in blocks.
bool write_samples(FILE* file, const int16_t* samples, int32_t count) {
  uint8_t block[4096];
  int32_t done = 0;
  while (done < count) {
    int32_t n = count - done;
    if (n > static_cast<int32_t>(sizeof(block) / 2)) n = sizeof(block) / 2;
    for (int32_t i = 0; i < n; ++i) {
      const auto u = static_cast<uint16_t>(samples[done + i]);
      block[2 * i] = static_cast<uint8_t>(u);
      block[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    if (!write_bytes(file, block, static_cast<size_t>(n) * 2)) return false;
    done += n;
  }
  return true;
}

bool write_demo(FILE* file) {
  const Recorder& r = recorder;
  const int32_t nx = r.x.samples ? r.x.position : 0;
  const int32_t ny = r.y.samples ? r.y.position : 0;
  const int32_t nb = r.buttons.samples ? r.buttons.position : 0;
  return write_bytes(file, MAGIC, 4) && write_count(file, nx) &&
         write_samples(file, r.x.samples, nx) && write_count(file, ny) &&
         write_samples(file, r.y.samples, ny) && write_count(file, nb) &&
         write_bytes(file, r.buttons.samples, static_cast<size_t>(nb));
}

// The file's size in bytes (a member's size for an archive member), or -1.
long file_size(FILE* file) {
  if (res_seek(file, 0, SEEK_END) != 0) return -1;
  const long size = res_tell(file);
  if (res_seek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

// Reads a count and checks that the file still holds that many samples of this size.
bool read_count(FILE* file, long& left, size_t sample_size, int32_t& count) {
  uint8_t b[4];
  if (left < 4 || std::fread(b, 1, 4, file) != 4) return false;
  left -= 4;
  count =
      static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return count > 0 &&
         static_cast<unsigned long>(count) * sample_size <= static_cast<unsigned long>(left);
}

template <typename T>
bool read_stream(FILE* file, long& left, RecordStream<T>& stream) {
  int32_t count = 0;
  if (!read_count(file, left, sizeof(T), count) || !allocate(stream, count)) return false;
  const size_t bytes = static_cast<size_t>(count) * sizeof(T);
  auto* raw = reinterpret_cast<uint8_t*>(stream.samples);
  if (std::fread(raw, 1, bytes, file) != bytes) return false;
  left -= static_cast<long>(bytes);
  if constexpr (sizeof(T) == 2) {
    for (int32_t i = 0; i < count; ++i) {
      const auto u = static_cast<uint16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
      stream.samples[i] = static_cast<T>(u);
    }
  }
  return true;
}

bool read_demo(FILE* file, Recorder& loaded) {
  long left = file_size(file);
  uint8_t magic[4];
  if (left < 4 || std::fread(magic, 1, 4, file) != 4 || std::memcmp(magic, MAGIC, 4) != 0) {
    return false;
  }
  left -= 4;
  return read_stream(file, left, loaded.x) && read_stream(file, left, loaded.y) &&
         read_stream(file, left, loaded.buttons);
}

}  // namespace

void recorder_read_input(uint8_t* buttons, int16_t* x, int16_t* y) {
  uint16_t live_buttons = 0;
  int16_t live_x = 0;
  int16_t live_y = 0;
  if (recorder_mode != REC_PLAYING) mouse_read(&live_buttons, &live_x, &live_y);
  uint8_t b = static_cast<uint8_t>(live_buttons);
  if (recorder_mode == REC_RECORDING) {
    append(recorder.buttons, b);
    append(recorder.x, live_x);
    append(recorder.y, live_y);
  } else if (recorder_mode == REC_PLAYING) {
    b = replay(recorder.buttons);
    live_x = replay(recorder.x);
    live_y = replay(recorder.y);
  }
  *buttons = b;
  *x = live_x;
  *y = live_y;
}

int recorder_start_recording() {
  if (recorder_mode != REC_IDLE) return -1;
  recorder_free();
  if (!allocate(recorder.x, RECORD_CHUNK) || !allocate(recorder.y, RECORD_CHUNK) ||
      !allocate(recorder.buttons, RECORD_CHUNK)) {
    recorder_free();
    return -1;
  }
  recorder_mode = REC_RECORDING;
  return 0;
}

int recorder_save(const char* path) {
  const size_t length = std::strlen(path);
  if (length == 0 || length + std::strlen(TEMP_SUFFIX) >= MAX_PATH_BYTES) {
    errno = length == 0 ? ENOENT : ENAMETOOLONG;
    return -1;
  }
  char temp[MAX_PATH_BYTES];
  std::memcpy(temp, path, length);
  std::memcpy(temp + length, TEMP_SUFFIX, std::strlen(TEMP_SUFFIX) + 1);

  FILE* file = res_open(temp, "wb");
  if (file == nullptr) return -1;
  if (file == resource_archive.file) {  // never write into the data archive
    errno = EACCES;
    return -1;
  }
  errno = 0;
  bool ok = write_demo(file);
  ok = std::fflush(file) == 0 && ok;
  ok = !std::ferror(file) && ok;
  res_close(file);

  if (ok && dos_rename(temp, path) == 0) return 0;
  const int reason = errno != 0 ? errno : EIO;
  dos_remove(temp);
  errno = reason;
  return -1;
}

int recorder_save_demo() {
  // Trying is the one sure test of a writable folder (root passes every access check).
  if (recorder_save(DEMO_FILE) == 0) return 0;
  const int here_error = errno;
  char path[DATA_PATH_BYTES];
  const bool made = data_path_user_folder(path, sizeof path) == 0;
  const int folder_error = errno;
  if (path[0] == '\0') std::snprintf(path, sizeof path, "$XDG_DATA_HOME/zolt");
  const size_t folder = std::strlen(path);
  std::snprintf(path + folder, sizeof path - folder, "/%s", DEMO_FILE);
  // A cut-off path is too long for the temporary file's name as well: it fails to save.
  const int result = made ? recorder_save(path) : -1;
  if (!made) errno = folder_error;
  if (result == 0) {
    std::fprintf(stderr, "zolt: cannot save \"%s\" here (%s); the recording is saved as \"%s\"\n",
                 DEMO_FILE, std::strerror(here_error), path);
  } else {
    const int there_error = errno;
    std::fprintf(stderr, "zolt: cannot save the recording: \"%s\": %s; \"%s\": %s\n", DEMO_FILE,
                 std::strerror(here_error), path, std::strerror(there_error));
  }
  return result;
}

int recorder_load(const char* path) {
  if (recorder_mode != REC_IDLE) return -1;
  FILE* file = res_open(path, "rb");
  if (file == nullptr) return -1;
  recorder_free();
  Recorder loaded;
  const bool ok = read_demo(file, loaded);
  res_close(file);
  if (!ok) {
    release(loaded.x);
    release(loaded.y);
    release(loaded.buttons);
    return -1;
  }
  recorder = loaded;
  return 0;
}

int recorder_load_demo() {
  char path[DATA_PATH_BYTES];
  return recorder_load(data_file(DEMO_FILE, path, sizeof path));
}

void recorder_play() {
  if (recorder.x.samples && recorder.y.samples && recorder.buttons.samples) {
    recorder_mode = REC_PLAYING;
  }
}

void recorder_stop() {
  recorder_mode = REC_IDLE;
}

void recorder_free() {
  release(recorder.x);
  release(recorder.y);
  release(recorder.buttons);
}

bool recorder_at_end() {
  return recorder.buttons.position >= recorder.buttons.limit;
}
