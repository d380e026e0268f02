// The worker pool. A job is published under a new generation number; a worker that wakes
// for it joins it (unless it is already closed), takes items until none are left and
// leaves. The caller takes items too; when none are left it closes the job and waits for
// the workers still inside, which are finishing their last items, to leave. Only then are
// the job's items all done and its fields free for the next job.
//
// A waiting worker polls for a short while, since the jobs of one frame follow each other
// within microseconds, and then sleeps on a futex (std::atomic wait) until the next job, so
// that a waiting thread costs nothing: neither between frames nor while the calling thread
// works alone. While the renderer holds the pool (from the start of a frame pass to the end
// of its drawing) the workers are woken at once and poll a little longer between jobs:
// waking a sleeping thread takes longer than most of the frame's jobs.
//
// This file is the only one of the renderer that needs threads; a build without them
// replaces it by one whose pool is the calling thread.

#include "render/thread_pool.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How long a waiting worker polls before it sleeps: between the jobs of a held frame, and
// otherwise.
constexpr auto HELD_POLL = std::chrono::microseconds(50);
constexpr auto POLL = std::chrono::microseconds(4);
// Polls of an item that waits for another thread within a job, before it yields its core.
constexpr int WAIT_SPINS = 4000;

// The job's state word: its generation in the high half; in the low half the closed bit
// and the number of workers inside.
constexpr uint64_t CLOSED = uint64_t{1} << 31;
constexpr uint64_t INSIDE = CLOSED - 1;

uint32_t generation_of(uint64_t state) {
  return static_cast<uint32_t>(state >> 32);
}

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// The fields that every thread polls or counts on lie on cache lines of their own.
struct Pool {
  alignas(64) std::atomic<uint64_t> state{CLOSED};
  alignas(64) std::atomic<int32_t> next{0};  // the next item to take
  // The job: written before its generation is published, unchanged until it is closed and
  // no worker is inside.
  alignas(64) PoolItem item = nullptr;
  void* data = nullptr;
  int32_t count = 0;
  std::atomic<bool> stopping{false};
  alignas(64) std::atomic<bool> held{false};
  // Bumped by every publication and hold: the word the sleepers sleep on.
  alignas(64) std::atomic<uint32_t> signal{0};
  std::atomic<int32_t> sleepers{0};
  int size = 1;
  std::thread threads[MAX_RENDER_THREADS - 1];

  ~Pool() { thread_pool_stop(); }
};

Pool pool;

void work_on_job(int worker) {
  for (int32_t i; (i = pool.next.fetch_add(1, std::memory_order_relaxed)) < pool.count;) {
    pool.item(pool.data, i, worker);
  }
}

// Wakes the sleepers, if any, after a change they wait for.
void wake_sleepers() {
  pool.signal.fetch_add(1, std::memory_order_seq_cst);
  if (pool.sleepers.load(std::memory_order_seq_cst) > 0) pool.signal.notify_all();
}

// Polls for a generation after `seen` until the poll time is over: the new one, or `seen`.
uint32_t poll_generation(uint32_t seen) {
  const Clock::time_point start = Clock::now();
  for (int i = 1;; ++i) {
    const uint32_t g = generation_of(pool.state.load(std::memory_order_acquire));
    if (g != seen) return g;
    cpu_pause();
    if (i % 32 == 0) {
      const auto limit = pool.held.load(std::memory_order_relaxed) ? HELD_POLL : POLL;
      if (Clock::now() - start >= limit) return seen;
    }
  }
}

// Returns the first generation after `seen`.
uint32_t wait_for_generation(uint32_t seen) {
  for (;;) {
    uint32_t g = poll_generation(seen);
    if (g != seen) return g;
    // Announced as a sleeper before looking once more: a publisher either is seen here or
    // sees the sleeper and wakes it.
    const uint32_t signal = pool.signal.load(std::memory_order_seq_cst);
    pool.sleepers.fetch_add(1, std::memory_order_seq_cst);
    g = generation_of(pool.state.load(std::memory_order_seq_cst));
    if (g == seen) pool.signal.wait(signal, std::memory_order_seq_cst);
    pool.sleepers.fetch_sub(1, std::memory_order_relaxed);
    g = generation_of(pool.state.load(std::memory_order_acquire));
    if (g != seen) return g;
    // Woken by a hold, or for nothing: poll again.
  }
}

// Enters the job of generation g unless it is closed or already gone.
bool join(uint32_t g) {
  uint64_t s = pool.state.load(std::memory_order_acquire);
  while (generation_of(s) == g && !(s & CLOSED)) {
    if (pool.state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

// A worker starts at the generation current when it was started: the jobs before it are
// not its own.
void worker_main(int worker, uint32_t seen) {
  for (;;) {
    seen = wait_for_generation(seen);
    if (pool.stopping.load(std::memory_order_acquire)) return;
    if (!join(seen)) continue;
    work_on_job(worker);
    pool.state.fetch_sub(1, std::memory_order_release);
  }
}

// Publishes the next generation, open (or closed, which only wakes the workers).
void publish(bool closed) {
  const uint64_t g = generation_of(pool.state.load(std::memory_order_relaxed)) + 1u;
  pool.state.store((g << 32) | (closed ? CLOSED : 0), std::memory_order_seq_cst);
  wake_sleepers();
}

}  // namespace

int thread_pool_start(int count) {
  thread_pool_stop();
  if (count < 1) count = 1;
  if (count > MAX_RENDER_THREADS) count = MAX_RENDER_THREADS;
  const uint32_t now = generation_of(pool.state.load(std::memory_order_relaxed));
  // std::thread reports a refusal of the system by throwing; that is the only exception
  // the renderer meets, and it ends here.
  int started = 0;
  try {
    for (; started < count - 1; ++started) {
      pool.threads[started] = std::thread(worker_main, started + 1, now);
    }
  } catch (const std::system_error&) {
    pool.size = started + 1;
    thread_pool_stop();
    return -1;
  }
  pool.size = count;
  return 0;
}

void thread_pool_stop() {
  if (pool.size <= 1) return;
  pool.stopping.store(true, std::memory_order_release);
  publish(true);
  for (int i = 0; i < pool.size - 1; ++i) {
    if (pool.threads[i].joinable()) pool.threads[i].join();
  }
  pool.stopping.store(false, std::memory_order_relaxed);
  pool.size = 1;
}

void thread_pool_hold(bool on) {
  if (pool.size <= 1 || pool.held.load(std::memory_order_relaxed) == on) return;
  pool.held.store(on, std::memory_order_relaxed);
  if (on) wake_sleepers();
}

void thread_pool_wait(int round) {
  if (round < WAIT_SPINS) {
    cpu_pause();
  } else {
    std::this_thread::yield();
  }
}

int thread_pool_size() {
  return pool.size;
}

int thread_pool_cores() {
  return static_cast<int>(std::thread::hardware_concurrency());
}

void thread_pool_run(PoolItem item, void* data, int32_t count) {
  if (pool.size <= 1 || count <= 1) {
    for (int32_t i = 0; i < count; ++i) item(data, i, 0);
    return;
  }
  pool.item = item;
  pool.data = data;
  pool.count = count;
  pool.next.store(0, std::memory_order_relaxed);
  publish(false);
  work_on_job(0);
  // Every item is taken; a worker still inside is finishing its last one.
  pool.state.fetch_or(CLOSED, std::memory_order_acq_rel);
  for (int round = 0; pool.state.load(std::memory_order_acquire) & INSIDE; ++round) {
    thread_pool_wait(round);
  }
}
