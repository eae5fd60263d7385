// libFuzzer target for the AIFF/AIFC reader: every input is written to a
// file, opened, read in full and seeked, which must never crash or read past
// what the file holds. Built as `aiff_file_fuzz` like the WAV target (see
// fuzz/CMakeLists.txt and wave_file_fuzz.cpp for a longer Clang run).

#include "audio/io/aiff/aiff_file.h"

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
        snprintf(path, sizeof path, "%s/aiff_fuzz_%d.aif", tmp && *tmp ? tmp : "/tmp", int(getpid()));
        atexit([] { unlink(path); });
    }
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    LSoundSource s;
    OpenAiffFile(s, path);
    std::vector<float> buffer(size_t(kStreamBlockFrames) * s->GetChannels());
    LSoundTime length = s->GetLength();
    for (int i = 0; i < 4 && s->GetPosition() < length; i++)
        s->Read(buffer.data(), kStreamBlockFrames);
    s->Seek(-3);
    s->Read(buffer.data(), 7);
    s->Seek(length / 2);
    s->Read(buffer.data(), 100);
    return 0;
}
