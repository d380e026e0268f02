#pragma once
// The renderer's worker threads: a small fixed pool, started once, that runs one job at a
// time on every thread (the calling thread takes part as worker 0) and returns when all
// of them are done. Running a job allocates nothing and creates no thread; between the
// jobs of one frame the workers spin briefly, then sleep until the next job.

#include <atomic>
#include <cstdint>

constexpr int MAX_RENDER_THREADS = 64;

// A job: called once on every worker with its number, 0 .. thread_pool_size() - 1.
using PoolJob = void (*)(void* data, int worker);

// Stops the workers of the pool running now and starts count - 1 new ones (count 1 to
// MAX_RENDER_THREADS). 0 on success; -1 when the system gives no more threads, and the
// pool is then one thread.
int thread_pool_start(int count);
// Stops and joins every worker; the pool is one thread again.
void thread_pool_stop();
// Threads that run each job, the calling one included; 1 when no pool runs.
int thread_pool_size();
// Runs job(data, w) for every worker w and waits for all of them.
void thread_pool_run(PoolJob job, void* data);
// A moment's pause for a worker that waits for the others within a job, the `round`th
// time in a row: a short spin at first, then giving the core away, so that a worker that
// the system has put aside gets to finish.
void thread_pool_wait(int round);

// Hands out the numbers 0, 1, 2 ... one at a time to whichever worker asks first, so
// that uneven pieces of work spread over the workers. Reset it before the job starts.
struct WorkCounter {
  alignas(64) std::atomic<int32_t> next{0};

  void reset() { next.store(0, std::memory_order_relaxed); }
  int32_t take() { return next.fetch_add(1, std::memory_order_relaxed); }
};
