// libFuzzer target for the FLAC reader and decoder: every input is written
// to a file, opened, read and seeked. No block length, partition order,
// coded number or sample count in it may make the decoder read outside its
// buffers, allocate by its say or loop without end.

#include "audio/io/flac/flac_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("flac_fuzz", ".flac");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    LSoundSource s;
    OpenFlacFile(s, path);
    fuzz::ReadAndSeek(s);
    return 0;
}
