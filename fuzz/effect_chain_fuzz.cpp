// libFuzzer target for the effect chain reader: every input is written to a
// file, read as a chain, written back, cloned, described and run as a stream,
// which must never crash or read outside an effect's record. Built like
// wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "audio/stream/silence_source.h"
#include "audio/stream/sound_process.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"
#include "effects/processors/sound_process_multi.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Takes the input through a chain's whole life by way of two scratch files whose names carry the
// process id, so parallel runs don't share them. The bytes are read from the first file into a
// chain, which is then written to the second. After that each processor is queried and cloned, and
// the chain renders silence with a seek between two reads. The paths are built on first use and
// kept, so the exit handler removes the same files.
const char* TempPath(const char* tag)
{
    // The slot for a tag that begins with 'o' is 1, for others 0. Static storage starts zeroed, so
    // an empty first byte means the path is not built yet.
    static char paths[2][512];
    char* path = paths[tag[0] == 'o'];
    if (!path[0]) {
        const char* tmp = getenv("TMPDIR");
        snprintf(path, 512, "%s/effect_chain_fuzz_%s_%d.ecf", tmp && *tmp ? tmp : "/tmp", tag, int(getpid()));
    }
    return path;
}

void Exercise(KRSoundProcessMulti& chain)
{
    for (LSoundProcess* p = chain.First(); p; p = p->next) {
        char text[260];
        p->GetName(text, sizeof text);
        for (int32_t i = 0; i < p->GetParamCount() && i < 100; ++i) {
            LSoundProcessParamInfo info;
            p->GetParamInfo(i, info);
        }
        for (int32_t i = 0; i < p->GetPresetCount(); ++i)
            p->GetPresetName(i, text);
        p->FindMatchingPreset();
        std::unique_ptr<LSoundProcess> copy(p->Clone());
    }
    LSoundSource in(new LSilenceSource(44100, 2, 20000));
    LSoundSource out;
    chain.CreateStream(out, in);
    // Sized from the finished stream's channel count, not from the two channels of the silence
    // that feeds it.
    std::vector<float> buffer(size_t(kStreamBlockFrames) * out->GetChannels());
    out->Read(buffer.data(), 1024);
    out->Seek(100);
    out->Read(buffer.data(), 129);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool cleanup = [] {
        atexit([] {
            unlink(TempPath("in"));
            unlink(TempPath("out"));
        });
        return true;
    }();
    (void)cleanup;
    FILE* f = fopen(TempPath("in"), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    KRSoundProcessMulti chain;
    {
        LFileHandle file(open(TempPath("in"), O_RDONLY | O_CLOEXEC));
        LBufferedFile buffered(file.Descriptor());
        LSDFReader reader;
        LSDFChunkIterator it;
        // Input refused here leaves the chain as constructed, and writing and rendering still run
        // on it.
        if (reader.Open(&buffered, kSDFTypeEffectChain) && reader.BeginRoot(&it))
            chain.ReadProcesses(reader, it);
    }
    {
        LFileHandle file(open(TempPath("out"), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        LSDFWriter writer;
        if (writer.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault)) {
            chain.WriteProcesses(writer);
            writer.Close();
        }
    }
    Exercise(chain);
    return 0;
}
