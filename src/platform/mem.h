#pragma once
// The program's one gate to the heap. Every allocation passes through here so that
// a test can make the n-th allocation fail and reach each out-of-memory path, and
// can count the blocks still held to find leaks.
//
// A request for zero bytes always fails (returns null) and, for mem_realloc, leaves
// the old block untouched: the system never obtains a zero-byte block.

#include <cstddef>

void* mem_alloc(size_t bytes);                 // null on failure
void* mem_calloc(size_t count, size_t size);   // zero-filled; null on failure or overflow
void* mem_realloc(void* block, size_t bytes);  // null on failure, old block kept
void mem_free(void* block);                    // accepts null

// Test hooks.
void mem_fail_at(long n);     // the n-th allocation from now on fails (1 = the next); 0 = none
void mem_fail_from(long n);   // the n-th allocation from now on and every later one fail
long mem_allocation_count();  // allocation requests (alloc, calloc, realloc) made so far
long mem_live_blocks();       // blocks obtained and not yet released
