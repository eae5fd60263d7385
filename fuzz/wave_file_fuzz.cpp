// libFuzzer target for the WAV reader: every input is written to a file,
// opened, read in full and seeked, which must never crash or allocate wildly.
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
//     fuzz/wave_file_fuzz.cpp audio/io/wave/*.cpp audio/stream/sound_source.cpp -o wave_fuzz
//   ./wave_fuzz -max_total_time=180

#include "audio/io/wave/wave_file.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char path[64] = {};
    if (!path[0]) {
        snprintf(path, sizeof path, "/tmp/wave_fuzz_%d.wav", int(getpid()));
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
