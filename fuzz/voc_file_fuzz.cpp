// libFuzzer target for the Creative Voice reader: every input is written to
// a file, opened, read and seeked; no block length or count in it may make
// the reader read past the file or allocate by its say.

#include "audio/io/voc/voc_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("voc_fuzz", ".voc");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    LSoundSource s;
    OpenVocFile(s, path);
    fuzz::ReadAndSeek(s);
    return 0;
}
