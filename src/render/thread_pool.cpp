// The worker pool. A job is announced by raising the generation number; each worker runs
// it once and counts itself off. Waiting starts with a short spin, since the jobs of one
// frame follow each other within microseconds, and goes to sleep on a condition variable
// after that, so that an idle viewer costs nothing between frames.

#include "render/thread_pool.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// About 20 to 60 microseconds of polling before a worker sleeps.
constexpr int SPIN_ROUNDS = 2000;

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}


struct Pool {
  std::mutex mutex;
  std::condition_variable wake;  // workers wait here for the next generation
  std::condition_variable done;  // the caller waits here for the last worker
  std::atomic<uint64_t> generation{0};
  std::atomic<int> running{0};  // workers that have not finished the current job
  std::atomic<bool> stopping{false};
  PoolJob job = nullptr;  // written before the generation is raised, read after
  void* data = nullptr;
  int size = 1;
  std::thread threads[MAX_RENDER_THREADS - 1];

  ~Pool() { thread_pool_stop(); }
};

Pool pool;

uint64_t wait_for_generation(uint64_t seen) {
  uint64_t g = pool.generation.load(std::memory_order_acquire);
  for (int i = 0; i < SPIN_ROUNDS && g == seen; ++i) {
    cpu_pause();
    g = pool.generation.load(std::memory_order_acquire);
  }
  if (g != seen) return g;
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.wake.wait(lock, [&] {
    g = pool.generation.load(std::memory_order_acquire);
    return g != seen;
  });
  return g;
}

// A worker starts at the generation current when it was started: the jobs before it are
// not its own.
void worker_main(int worker, uint64_t seen) {
  for (;;) {
    seen = wait_for_generation(seen);
    if (pool.stopping.load(std::memory_order_acquire)) return;
    pool.job(pool.data, worker);
    if (pool.running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(pool.mutex);
      pool.done.notify_one();
    }
  }
}

void announce() {
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.generation.fetch_add(1, std::memory_order_release);
  }
  pool.wake.notify_all();
}

}  // namespace

int thread_pool_start(int count) {
  thread_pool_stop();
  if (count < 1) count = 1;
  if (count > MAX_RENDER_THREADS) count = MAX_RENDER_THREADS;
  // std::thread reports a refusal of the system by throwing; that is the only exception
  // the renderer meets, and it ends here.
  const uint64_t now = pool.generation.load(std::memory_order_relaxed);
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
  announce();
  for (int i = 0; i < pool.size - 1; ++i) {
    if (pool.threads[i].joinable()) pool.threads[i].join();
  }
  pool.stopping.store(false, std::memory_order_relaxed);
  pool.size = 1;
}

void thread_pool_wait(int round) {
  if (round < SPIN_ROUNDS) {
    cpu_pause();
  } else {
    std::this_thread::yield();
  }
}

int thread_pool_size() {
  return pool.size;
}

void thread_pool_run(PoolJob job, void* data) {
  if (pool.size <= 1) {
    job(data, 0);
    return;
  }
  pool.job = job;
  pool.data = data;
  pool.running.store(pool.size - 1, std::memory_order_relaxed);
  announce();
  job(data, 0);
  for (int i = 0; i < SPIN_ROUNDS && pool.running.load(std::memory_order_acquire) != 0; ++i) {
    cpu_pause();
  }
  if (pool.running.load(std::memory_order_acquire) == 0) return;
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.done.wait(lock, [] { return pool.running.load(std::memory_order_acquire) == 0; });
}
