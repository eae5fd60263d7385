#pragma once

// zlib is not linked: Debian's libz.so.1 is loaded at run time, by the
// components resolver for the codecs and by the decoders of compressed HTTP
// answers. This is the one table of what is loaded from it.

#include "core/text/string_long.h"

#include <cstddef>
#include <cstdint>

constexpr const char* kZlibLibraryName = "libz.so.1";
// Every one of these must resolve before the library counts as usable.
constexpr size_t kZlibFunctionCount = 7;
extern const char* const kZlibFunctionNames[kZlibFunctionCount];

// Decodes a zlib or gzip stream (window bits 15 + 32 take both headers) in
// one inflate call into out. The output may be at most 11 x length + 12
// bytes; a raw deflate stream, a longer expansion, a body past 32 bits, a
// missing library or any missing function give false with out unchanged.
bool InflateZlibOrGzip(const void* data, uint64_t length, LStringLongTemplate<char>* out);

// Tests: the library file loaded in place of kZlibLibraryName (null restores it).
void SetZlibLibraryNameForTesting(const char* name);
