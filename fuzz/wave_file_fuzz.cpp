// libFuzzer target for the WAV reader: every input is written to a file,
// opened, read in full and seeked, which must never crash or allocate wildly.
// The build makes it as `wave_file_fuzz` (see fuzz/CMakeLists.txt): with Clang
// on libFuzzer, otherwise on corpus_driver.cpp. A longer run with Clang:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//     -DKLANGOR_SANITIZE=ON && cmake --build build-fuzz --target wave_file_fuzz
//   build-fuzz/fuzz/wave_file_fuzz -max_total_time=180 corpus/

#include "audio/io/wave/wave_file.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char path[512] = {};
    if (!path[0]) {
        const char* tmp = getenv("TMPDIR");
        snprintf(path, sizeof path, "%s/wave_fuzz_%d.wav", tmp && *tmp ? tmp : "/tmp", int(getpid()));
        atexit([] { unlink(path); });
    }
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    LSoundSource s;
    OpenWaveFile(s, path);
    std::vector<float> buffer(size_t(kStreamBlockFrames) * s->GetChannels());
    LSoundTime length = s->GetLength();
    for (int i = 0; i < 4 && s->GetPosition() < length; i++)
        s->Read(buffer.data(), kStreamBlockFrames);
    s->Seek(-3);
    s->Read(buffer.data(), 7);
    s->Seek(length / 2);
    s->Read(buffer.data(), 100);
    s->IsGrowing();

    char name[260];
    LWaveFormatReader reader;
    GetWaveFormatName(reader, name, path);
    uint8_t format[18];
    ReadWaveFormatHeader(format, path);
    return 0;
}
