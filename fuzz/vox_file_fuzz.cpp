// libFuzzer target for the headerless readers: the first byte chooses the
// codec (0 VOX ADPCM, 1-8 the PCM and G.711 layouts, 9 none) and the channel
// count, the rest is the file. Nothing in the data may make a reader claim
// more frames than the file holds or read past it.

#include "audio/io/raw/raw_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* path = fuzz::ScratchPath("vox_fuzz", ".raw");
    if (!fuzz::WriteScratch(path, data + 1, size - 1))
        return 0;
    RawAudioSettings settings;
    settings.codec = data[0] % 10;
    settings.channels = uint8_t(1 + (data[0] >> 4) % 8);
    settings.sampleRate = 8000;
    LSoundSource s;
    OpenRawAudioFile(s, path, settings);
    // Two VOX samples per byte; at most one sample per byte otherwise.
    LSoundTime bytes = LSoundTime(size - 1);
    if (s->GetLength() > (settings.codec == 0 ? 2 * bytes : bytes))
        abort();
    fuzz::ReadAndSeek(s);
    return 0;
}
