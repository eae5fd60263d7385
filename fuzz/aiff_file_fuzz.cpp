// libFuzzer target for the AIFF/AIFC reader: every input is written to a
// file, opened, read in full and seeked, which must never crash or read past
// what the file holds. Built as `aiff_file_fuzz` like the WAV target (see
// fuzz/CMakeLists.txt and wave_file_fuzz.cpp for a longer Clang run).

#include "audio/io/aiff/aiff_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("aiff_fuzz", ".aif");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;

    LSoundSource s;
    OpenAiffFile(s, path);
    fuzz::ReadAndSeek(s);
    return 0;
}
