#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose shadow memory needs
// far more address space than the reader's limit: there the reader's memory is bounded by the
// sanitizer's allocator instead.

#if defined(__SANITIZE_ADDRESS__)
#define ZOLT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLT_ASAN 1
#endif
#endif
#ifndef ZOLT_ASAN
#define ZOLT_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__)
#define ZOLT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZOLT_TSAN 1
#endif
#endif
#ifndef ZOLT_TSAN
#define ZOLT_TSAN 0
#endif

#define ZOLT_SANITIZER_SHADOW (ZOLT_ASAN || ZOLT_TSAN)
