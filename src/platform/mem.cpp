// Heap wrapper with failure injection for tests.
#include "platform/mem.h"

#include <atomic>
#include <cstdlib>

namespace {
// Counted from any thread: the viewer imports models on a thread of its own.
std::atomic<long> allocation_count = 0;
std::atomic<long> live_blocks = 0;
std::atomic<long> fail_at = 0;  // allocation number that fails, 0 = none
std::atomic<bool> fail_from = false;

// Counts one request and tells whether it must fail.
bool next_request_fails() {
  const long n = ++allocation_count;
  const long at = fail_at;
  return at != 0 && (n == at || (fail_from && n > at));
}
}  // namespace

void* mem_alloc(size_t bytes) {
  if (next_request_fails() || bytes == 0) return nullptr;
  void* block = std::malloc(bytes);
  if (block) ++live_blocks;
  return block;
}

void* mem_calloc(size_t count, size_t size) {
  if (next_request_fails() || count == 0 || size == 0) return nullptr;
  if (count > static_cast<size_t>(-1) / size) return nullptr;
  void* block = std::calloc(count, size);
  if (block) ++live_blocks;
  return block;
}

void* mem_realloc(void* block, size_t bytes) {
  if (next_request_fails() || bytes == 0) return nullptr;
  void* grown = std::realloc(block, bytes);
  // Resizing an existing block leaves the count alone; only a null block makes this a new
  // allocation.
  if (grown && !block) ++live_blocks;
  return grown;
}

void mem_free(void* block) {
  if (!block) return;
  --live_blocks;
  std::free(block);
}

void mem_fail_at(long n) {
  // Turns the relative n into an absolute request number: after 10 requests, n = 1 stores 11, the
  // next one.
  fail_at = n > 0 ? allocation_count + n : 0;
  fail_from = false;
}

void mem_fail_from(long n) {
  mem_fail_at(n);
  // Must follow mem_fail_at, which clears this flag.
  fail_from = n > 0;
}

long mem_allocation_count() {
  return allocation_count;
}
long mem_live_blocks() {
  return live_blocks;
}
