#pragma once

// The FLAC writer's hot loops are built twice, for AVX2 and plain x86-64, and
// the loader picks one. The choice runs while the program is relocated,
// before ThreadSanitizer's runtime is up, and its instrumented entry would
// crash there: the thread-checking build keeps the plain form only.
#if defined(__SANITIZE_THREAD__)
#define KLANGOR_AVX2_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KLANGOR_AVX2_CLONES
#endif
#endif
#ifndef KLANGOR_AVX2_CLONES
#define KLANGOR_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
