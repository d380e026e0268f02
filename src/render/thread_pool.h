#pragma once
// The renderer's worker threads: a small fixed pool, started once, that shares out the
// items of one job at a time. The calling thread works on the job too, and the job is done
// when all of its items are: a worker that the system has not yet woken simply misses the
// job instead of holding it up.
// Running a job allocates nothing and creates no thread; between jobs the workers poll
// briefly, then sleep until the next job.
//
// thread_pool.cpp is the renderer's only file that needs threads: the one-thread build (the
// page) gives these calls with thread_pool_single.cpp, a pool of the calling thread alone.

#include <cstdint>

constexpr int MAX_RENDER_THREADS = 64;

// One item of a job: called once for every index 0 .. count - 1, on whichever thread takes
// it; `worker` (0 for the calling thread) tells a thread's own scratch storage apart.
using PoolItem = void (*)(void* data, int32_t index, int worker);

// Stops the workers of the pool running now and starts count - 1 new ones (count 1 to
// MAX_RENDER_THREADS). 0 on success; -1 when the system gives no more threads, and the
// pool is then one thread.
int thread_pool_start(int count);
// Stops and joins every worker; the pool is one thread again.
void thread_pool_stop();
// Threads that share each job, the calling one included; 1 when no pool runs.
int thread_pool_size();
// The cores the system says it has; 0 when it does not say.
int thread_pool_cores();
// Runs item(data, i, worker) for i = 0 .. count - 1, the items in any order and on any
// threads, and returns when all of them are done.
void thread_pool_run(PoolItem item, void* data, int32_t count);
// Holds the pool for the jobs that follow one another closely (one frame's): the workers
// are woken now and poll a little longer between jobs before they sleep, until the hold is
// let go.
void thread_pool_hold(bool on);
// A moment's pause for an item that waits for another thread within a job, the round-th
// time in a row: a short spin first, then giving the core away.
void thread_pool_wait(int round);
