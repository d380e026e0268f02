#pragma once
// Whether this build runs under AddressSanitizer, whose shadow memory needs far more address
// space than the reader's limit: there the reader's memory is bounded by the allocator instead.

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
