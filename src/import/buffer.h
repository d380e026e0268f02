#pragma once
// A growable array of plain records on the program's heap gate (platform/mem.h), for the
// import's working lists: it never throws, and a failed growth reports false and keeps
// what it held, so every out-of-memory path of the import can be reached from a test.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/mem.h"

template <typename T>
struct ImportBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved as bytes");

  T* data = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;

  ImportBuffer() = default;
  ImportBuffer(const ImportBuffer&) = delete;
  ImportBuffer& operator=(const ImportBuffer&) = delete;
  ~ImportBuffer() { mem_free(data); }

  T& operator[](int64_t i) { return data[i]; }
  const T& operator[](int64_t i) const { return data[i]; }

  // Room for at least `wanted` records; false (nothing changed) when it cannot be had.
  bool reserve(int64_t wanted) {
    if (wanted <= capacity) return true;
    // Sizes beyond the address space (4 GiB in the page's WebAssembly) are refused, never cut.
    if (wanted > INT64_MAX / 2 / static_cast<int64_t>(sizeof(T)) ||
        static_cast<uint64_t>(wanted) > SIZE_MAX / sizeof(T))
      return false;
    void* block = mem_realloc(data, static_cast<size_t>(wanted) * sizeof(T));
    if (block == nullptr) return false;
    data = static_cast<T*>(block);
    capacity = wanted;
    return true;
  }
  // Exactly `wanted` records in use, the new ones zero.
  bool resize(int64_t wanted) {
    if (!reserve(wanted)) return false;
    if (wanted > count)
      std::memset(static_cast<void*>(data + count), 0,
                  static_cast<size_t>(wanted - count) * sizeof(T));
    count = wanted;
    return true;
  }
  // Appends one record, growing by half again when full.
  bool push(const T& value) {
    if (count == capacity && !reserve(capacity < 16 ? 16 : capacity + capacity / 2)) return false;
    data[count++] = value;
    return true;
  }
  // Hands the records over to `other` (whose own are released).
  void move_to(ImportBuffer& other) {
    if (&other == this) return;
    mem_free(other.data);
    other.data = data;
    other.count = count;
    other.capacity = capacity;
    data = nullptr;
    count = capacity = 0;
  }
  void release() {
    mem_free(data);
    data = nullptr;
    count = capacity = 0;
  }
};
