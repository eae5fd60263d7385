#pragma once

// Formatting into a growable string that may never have held text, as the
// open and save commands and the encoder settings keys do with theirs.

#include "core/text/string_long.h"

// A string with a buffer gets at least 260 bytes and the formatted text; one
// without a buffer only reads as empty and stays without one. Returns the length.
uint64_t FormatInto(LStringLongTemplate<char>* string, const char* format, LFormatArgs args);

template <class... A> uint64_t FormatInto(LStringLongTemplate<char>* string, const char* format, const A&... args)
{
    const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
    return FormatInto(string, format, LFormatArgs{list});
}
