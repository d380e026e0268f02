// The pool of a build with one thread (the page): every job runs on the calling thread,
// item after item, which is the order the one-thread frame pass takes anyway.
#include "render/thread_pool.h"

int thread_pool_start(int count) {
  return count == 1 ? 0 : -1;
}
void thread_pool_stop() {}
int thread_pool_size() {
  return 1;
}
int thread_pool_cores() {
  return 1;
}
void thread_pool_run(PoolItem item, void* data, int32_t count) {
  for (int32_t i = 0; i < count; ++i) item(data, i, 0);
}
void thread_pool_hold(bool) {}
void thread_pool_wait(int) {}
