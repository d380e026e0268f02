// The contained reader: the child against each limit (with a stand-in that misbehaves on
// request, and the real reader on a file that makes Assimp allocate without end), each ending
// with its reason and no child or descriptor left behind; imports in the background and their
// cancelling; the real reader's refusals of what lies outside the model's folder; and the
// mesh stream's decoder against damaged streams.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "import/import.h"
#include "import/mesh_stream.h"
#include "import/reader_process.h"
#include "import/sanitizer.h"
#include "model/loader.h"
#include "platform/mem.h"
#include "support/scratch_dir.h"

namespace {

using namespace std::string_literals;

int open_descriptors() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

// True when this process has no child, running or ended and not reaped.
bool no_child_left() {
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// ZOLT_READER set for the life of the value.
struct ReaderNamed {
  std::string before;
  explicit ReaderNamed(const char* program) {
    if (const char* b = std::getenv("ZOLT_READER")) before = b;
    setenv("ZOLT_READER", program, 1);
  }
  ~ReaderNamed() { setenv("ZOLT_READER", before.c_str(), 1); }
};

TEST(Reader, EachLimitEndsTheChildWithItsReason) {
  ScratchDir scratch;
  ReaderNamed fake(FAKE_READER);
  for (const char* name : {"sleep.obj", "spin.obj", "crash.obj", "orphan.obj", "hog.obj"})
    write_file(name, "v 0 0 0\n");
  write_file("garbage.obj", "ZMSH and then nothing that holds");
  struct Case {
    const char* file;
    int seconds;
    const char* detail;
  } cases[] = {
      {"sleep.obj", 1, "the reader stopped after 1 s"},   // the wall clock
      {"spin.obj", 1, "the reader stopped after 1 s"},    // the CPU time
      {"orphan.obj", 1, "the reader stopped after 1 s"},  // output closed, still running
      {"crash.obj", 1, "the reader crashed"},
      {"hog.obj", 10, "the reader ran out of memory (2 GiB)"},
      {"garbage.obj", 1, "damaged file"},
  };
  for (const Case& c : cases) {
    // ThreadSanitizer's allocator has no limit to stand in for the address space's.
    if (ZOLT_TSAN && std::strcmp(c.file, "hog.obj") == 0) continue;
    ImportOptions options;
    options.seconds = c.seconds;
    const int descriptors = open_descriptors();
    const long live = mem_live_blocks();
    const auto start = std::chrono::steady_clock::now();
    Object3D object{};
    EXPECT_EQ(import_object(object, c.file, options, nullptr), LOAD_UNREADABLE) << c.file;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_STREQ(load_error_detail(), c.detail) << c.file;
    // Well before the stand-in would end on its own (60 s), with room for a loaded machine.
    EXPECT_LT(seconds, c.seconds + 10.0) << c.file;
    EXPECT_EQ(object.polygons, nullptr) << c.file;
    EXPECT_TRUE(no_child_left()) << c.file;
    EXPECT_EQ(open_descriptors(), descriptors) << c.file;
    EXPECT_EQ(mem_live_blocks(), live) << c.file;
  }
}

TEST(Reader, AMissingReaderIsAReasonNotACrash) {
  ScratchDir scratch;
  ReaderNamed missing("/nonexistent/zolt-reader");
  write_file("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  Object3D object{};
  EXPECT_EQ(import_object(object, "a.obj", {}, nullptr), LOAD_UNREADABLE);
  EXPECT_STREQ(load_error_detail(), "the reader cannot be started");
}

TEST(Reader, ABackgroundImportFinishesOrIsCancelledAtOnce) {
  ScratchDir scratch;
  write_file("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  ImportJob* job = import_begin("a.obj", {});
  ASSERT_NE(job, nullptr);
  import_wait(job);
  EXPECT_TRUE(import_done(job));
  Object3D object{};
  ImportReport report;
  ASSERT_EQ(import_finish(job, object, &report), LOAD_OK) << load_error_detail();
  EXPECT_EQ(object.polygon_count, 1);
  object_free(&object);

  ReaderNamed fake(FAKE_READER);
  write_file("sleep.obj", "v 0 0 0\n");
  job = import_begin("sleep.obj", {});
  ASSERT_NE(job, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(import_done(job));
  const auto start = std::chrono::steady_clock::now();
  import_cancel(job);
  import_wait_cancelled();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  EXPECT_TRUE(no_child_left());
}

// A model cut short while the reader reads it, at a different moment each time: the read ends
// as a model or as a refusal with its reason, never a hang, and leaves nothing behind.
TEST(Reader, AFileCutShortWhileItIsReadEndsCleanly) {
  ScratchDir scratch;
  std::string text;
  for (int i = 0; i < 60000; ++i) {
    text += "v " + std::to_string(i % 97) + " " + std::to_string(i / 97) + " " +
            std::to_string(i % 13) + "\n";
  }
  for (int i = 1; i + 2 <= 60000; i += 3)
    text +=
        "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
  for (int delay_ms : {0, 2, 5, 10, 20, 40}) {
    SCOPED_TRACE(delay_ms);
    write_file("cut.obj", text);
    const int descriptors = open_descriptors();
    const long live = mem_live_blocks();
    ImportJob* job = import_begin("cut.obj", {});
    ASSERT_NE(job, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ASSERT_EQ(truncate("cut.obj", static_cast<off_t>(text.size() / 3)), 0);
    import_wait(job);
    Object3D object{};
    const int result = import_finish(job, object, nullptr);
    EXPECT_TRUE(result == LOAD_OK || result == LOAD_UNREADABLE) << result;
    if (result == LOAD_UNREADABLE) {
      EXPECT_STRNE(load_error_detail(), "");
    }
    object_free(&object);
    EXPECT_TRUE(no_child_left());
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(mem_live_blocks(), live);
  }
}

// The real reader reads nothing outside the model's folder, whatever the model names.
TEST(Reader, NothingOutsideTheModelsFolderIsRead) {
  ScratchDir scratch;
  std::filesystem::create_directories("outside");
  std::filesystem::create_directories("model");
  // Three triangles' worth of floats, which the buffer would make polygons of.
  std::string secret(36 * 3, '\0');
  write_file("outside/secret.bin", secret);
  write_file("model/m.gltf",
             R"({"asset":{"version":"2.0"},"buffers":[{"uri":"../outside/secret.bin",)"
             R"("byteLength":108}],"bufferViews":[{"buffer":0,"byteLength":108}],)"
             R"("accessors":[{"bufferView":0,"componentType":5126,"count":9,"type":"VEC3",)"
             R"("max":[0,0,0],"min":[0,0,0]}],"meshes":[{"primitives":[{"attributes":)"
             R"({"POSITION":0}}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})");
  Object3D object{};
  EXPECT_EQ(import_object(object, "model/m.gltf", {}, nullptr), LOAD_UNREADABLE);
  EXPECT_EQ(object.polygons, nullptr);
}

// glTF node trees nested deeper than the bound, JSON nested as deep, a node that is its own
// child and a binary glTF whose chunk passes the file's end are refused before Assimp reads
// them; a deep tree within the bound loads.
TEST(Reader, GltfTreesAndChunksAreCheckedFirst) {
  ScratchDir scratch;
  const auto chain = [](int depth) {
    std::string nodes;
    for (int i = 0; i < depth; ++i) {
      nodes += i + 1 < depth ? R"({"children":[)" + std::to_string(i + 1) + "]}," : R"({"mesh":0})";
    }
    return R"({"asset":{"version":"2.0"},"buffers":[{"uri":"data:application/octet-stream;base64,)"
           R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA","byteLength":36}],)"
           R"("bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[{"bufferView":0,)"
           R"("componentType":5126,"count":3,"type":"VEC3","max":[1,1,0],"min":[0,0,0]}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[)" +
           nodes + R"(],"scenes":[{"nodes":[0]}],"scene":0})";
  };
  write_file("deep.gltf", chain(20000));
  write_file("within.gltf", chain(500));
  write_file("json.gltf", R"({"asset":)" + std::string(5000, '[') + std::string(5000, ']') + "}");
  write_file("loop.gltf", R"({"nodes":[{"children":[1]},{"children":[0]}],"asset":{}})");
  write_file("chunk.glb", "glTF\x02\0\0\0\x40\0\0\0\xFF\xFF\xFF\xFFJSON{}"s);
  struct Case {
    const char* file;
    const char* detail;
  } cases[] = {
      {"deep.gltf", "nodes nested too deep"},
      {"json.gltf", "nodes nested too deep"},
      {"loop.gltf", "damaged file"},
      {"chunk.glb", "file ends too early"},
  };
  for (const Case& c : cases) {
    Object3D object{};
    EXPECT_EQ(import_object(object, c.file, {}, nullptr), LOAD_UNREADABLE) << c.file;
    EXPECT_STREQ(load_error_detail(), c.detail) << c.file;
  }
  Object3D object{};
  EXPECT_EQ(import_object(object, "within.gltf", {}, nullptr), LOAD_OK) << load_error_detail();
  object_free(&object);
}

// A square of two triangles in two colours, and the second triangle's corners repeated.
void good_stream(ImportBuffer<uint8_t>& out) {
  MeshStreamBuilder b;
  const int32_t v[4] = {mesh_stream_vertex(b, {0, 0, 0}), mesh_stream_vertex(b, {1, 0, 0}),
                        mesh_stream_vertex(b, {1, 1, 0}), mesh_stream_vertex(b, {0, 1, 0})};
  const auto red = static_cast<uint32_t>(mesh_stream_colour(b, {1, 0, 0}));
  const int32_t first[3] = {v[0], v[1], v[2]};
  const int32_t second[5] = {v[0], v[2], v[2], v[3], v[0]};
  ASSERT_TRUE(mesh_stream_face(b, red, first, 3));
  ASSERT_TRUE(mesh_stream_face(b, MESH_STREAM_DEFAULT_COLOUR, second, 5));
  ASSERT_TRUE(mesh_stream_encode(b, out));
}

std::vector<uint8_t> bytes_of(const ImportBuffer<uint8_t>& b) {
  return {b.data, b.data + b.count};
}

// A reader's whole stream is its answer at once, whatever the reader does after it (it is
// killed and reaped); the reader starts with the signal mask of the thread that started it,
// which has that mask again.
TEST(Reader, AWholeStreamIsTheAnswerAndTheSignalMaskIsKept) {
  ScratchDir scratch;
  ReaderNamed fake(FAKE_READER);
  ImportBuffer<uint8_t> stream;
  good_stream(stream);
  write_file("linger.obj", bytes_of(stream));
  write_file("mask.obj", bytes_of(stream));
  ImportOptions options;
  options.seconds = 5;
  const auto start = std::chrono::steady_clock::now();
  Object3D object{};
  EXPECT_EQ(import_object(object, "linger.obj", options, nullptr), LOAD_OK) << load_error_detail();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  EXPECT_EQ(object.polygon_count, 2);
  object_free(&object);
  EXPECT_TRUE(no_child_left());

  sigset_t usr2, before, after;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &usr2, &before);
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  EXPECT_EQ(import_object(object, "mask.obj", {}, nullptr), LOAD_OK) << load_error_detail();
  object_free(&object);
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  pthread_sigmask(SIG_UNBLOCK, &usr2, nullptr);
  for (int sig = 1; sig < NSIG; ++sig)
    EXPECT_EQ(sigismember(&after, sig), sigismember(&before, sig)) << "signal " << sig;
  EXPECT_EQ(import_object(object, "mask.obj", {}, nullptr), LOAD_UNREADABLE);
  EXPECT_STREQ(load_error_detail(), "the reader crashed");
  EXPECT_TRUE(no_child_left());
}

void put32(std::vector<uint8_t>& s, size_t at, uint32_t v) {
  std::memcpy(s.data() + at, &v, 4);
}

void fix_length(std::vector<uint8_t>& s) {
  const uint64_t body = s.size() - MESH_STREAM_HEADER_BYTES;
  std::memcpy(s.data() + 8, &body, 8);
}

TEST(MeshStream, AGoodStreamDecodesToItsMesh) {
  ImportBuffer<uint8_t> stream;
  good_stream(stream);
  ImportMesh mesh;
  ImportReport report{};
  ASSERT_EQ(mesh_stream_decode(stream.data, static_cast<size_t>(stream.count), {}, mesh, report),
            LOAD_OK);
  ASSERT_EQ(mesh.vertices.count, 4);
  ASSERT_EQ(mesh.polygons.count, 2);
  EXPECT_EQ(mesh.polygons[1].vertex_count, 3);  // the repeated corners merged
  EXPECT_EQ(mesh.polygons[1].colour, IMPORT_DEFAULT_COLOUR);
  EXPECT_EQ(mesh.polygons[0].colour, nearest_geo_colour({1, 0, 0}));
}

// Every way a stream can be damaged, each refused as a damaged file with nothing kept.
TEST(MeshStream, DamagedStreamsAreRefused) {
  ImportBuffer<uint8_t> built;
  good_stream(built);
  const std::vector<uint8_t> good = bytes_of(built);
  // Offsets in the good stream: header 16, up 16, subdivision 20, textures 24, colours 28
  // (one colour at 32), vertices 44 (four at 48), faces 144 (the first at 148).
  const size_t COLOURS = 28, VERTICES = 44, FIRST_VERTEX = 48, FACES = 144, FIRST_FACE = 148;
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
  };
  std::vector<Case> cases;
  const auto changed = [&](const char* what, auto change) {
    std::vector<uint8_t> s = good;
    change(s);
    cases.push_back({what, s});
  };
  changed("magic", [](auto& s) { s[0] = 'X'; });
  changed("version", [](auto& s) { s[4] = 2; });
  changed("kind", [](auto& s) { s[6] = 3; });
  changed("length", [](auto& s) { s[8] += 1; });
  changed("up axis", [](auto& s) { put32(s, 16, 7); });
  changed("subdivision 0", [](auto& s) { put32(s, 20, 0); });
  changed("colours", [&](auto& s) { put32(s, COLOURS, 0x10000000); });
  changed("colour not a number", [&](auto& s) { put32(s, COLOURS + 4, 0x7FC00000); });
  changed("vertices", [&](auto& s) { put32(s, VERTICES, 1000); });
  changed("coordinate not a number", [&](auto& s) {
    const double nan = std::nan("");
    std::memcpy(s.data() + FIRST_VERTEX, &nan, 8);
  });
  changed("faces", [&](auto& s) { put32(s, FACES, 3); });
  changed("face colour", [&](auto& s) { put32(s, FIRST_FACE, 1); });
  changed("no corners", [&](auto& s) { put32(s, FIRST_FACE + 4, 0); });
  changed("corners past the end", [&](auto& s) { put32(s, FIRST_FACE + 4, 0x40000000); });
  changed("index", [&](auto& s) { put32(s, FIRST_FACE + 8, 4); });
  changed("a byte after the last face", [](auto& s) {
    s.push_back(0);
    fix_length(s);
  });
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> s(good.begin(), good.begin() + static_cast<long>(cut));
    if (cut >= MESH_STREAM_HEADER_BYTES) fix_length(s);
    cases.push_back({"cut short", s});
  }
  ImportBuffer<uint8_t> refusal;
  ASSERT_TRUE(mesh_stream_encode_refusal(refusal, LOAD_UNREADABLE, 0, "why"));
  const std::vector<uint8_t> good_refusal = bytes_of(refusal);
  const auto refused = [&](const char* what, auto change) {
    std::vector<uint8_t> s = good_refusal;
    change(s);
    cases.push_back({what, s});
  };
  refused("refusal result", [](auto& s) { put32(s, 16, 5); });
  refused("refusal length", [](auto& s) { put32(s, 24, 4); });
  refused("refusal NUL", [](auto& s) { s[28] = 0; });
  refused("refusal too long", [](auto& s) {
    s.resize(28 + 2000, 'x');
    put32(s, 24, 2000);
    fix_length(s);
  });
  for (const Case& c : cases) {
    const long live = mem_live_blocks();
    ImportMesh mesh;
    ImportReport report{};
    EXPECT_EQ(mesh_stream_decode(c.stream.data(), c.stream.size(), {}, mesh, report),
              LOAD_UNREADABLE)
        << c.what << " (" << c.stream.size() << " bytes)";
    EXPECT_STREQ(load_error_detail(), "damaged file") << c.what;
    EXPECT_EQ(mesh.vertices.count, 0) << c.what;
    EXPECT_EQ(mesh.polygons.count, 0) << c.what;
    mesh.vertices.release();
    mesh.polygons.release();
    EXPECT_EQ(mem_live_blocks(), live) << c.what;
  }
}

TEST(MeshStream, ARefusalCarriesItsResultErrorAndReason) {
  ImportBuffer<uint8_t> refusal;
  ASSERT_TRUE(mesh_stream_encode_refusal(refusal, LOAD_CANNOT_OPEN, ENOENT, "missing"));
  ImportMesh mesh;
  ImportReport report{};
  errno = 0;
  EXPECT_EQ(mesh_stream_decode(refusal.data, static_cast<size_t>(refusal.count), {}, mesh, report),
            LOAD_CANNOT_OPEN);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_STREQ(load_error_detail(), "missing");
  // A long reason is cut at a character's end and shown cut after a whole word.
  std::string long_reason;
  while (long_reason.size() < 1100) long_reason += "\xC3\xA9t\xC3\xA9 word ";
  ASSERT_TRUE(mesh_stream_encode_refusal(refusal, LOAD_UNREADABLE, 0, long_reason.c_str()));
  EXPECT_LE(refusal.count,
            static_cast<int64_t>(MESH_STREAM_HEADER_BYTES + 12 + MESH_STREAM_REASON_MAX));
  EXPECT_EQ(mesh_stream_decode(refusal.data, static_cast<size_t>(refusal.count), {}, mesh, report),
            LOAD_UNREADABLE);
  const std::string shown = load_error_detail();
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_EQ(shown[shown.size() - 4], 'd');  // "... word..."
}

}  // namespace
