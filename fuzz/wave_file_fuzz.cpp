// libFuzzer target for the WAV reader: every input is written to a file,
// opened, read in full and seeked, which must never crash or allocate wildly.
// The build makes it as `wave_file_fuzz` (see fuzz/CMakeLists.txt): with Clang
// on libFuzzer, otherwise on corpus_driver.cpp. A longer run with Clang:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//     -DKLANGOR_SANITIZE=ON && cmake --build build-fuzz --target wave_file_fuzz
//   build-fuzz/fuzz/wave_file_fuzz -max_total_time=180 corpus/

#include "audio/io/wave/wave_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("wave_fuzz", ".wav");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;

    LSoundSource s;
    OpenWaveFile(s, path);
    fuzz::ReadAndSeek(s);
    s->IsGrowing();

    char name[260];
    LWaveFormatReader reader;
    GetWaveFormatName(reader, name, path);
    uint8_t format[18];
    ReadWaveFormatHeader(format, path);
    return 0;
}
