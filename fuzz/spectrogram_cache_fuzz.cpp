// libFuzzer target for the spectrogram cache (".fft"): the input is a cache
// id's spectrogram file, checked against the grid and read column by column
// by the reader the spectrogram panel uses. Built like wave_file_fuzz (see
// fuzz/CMakeLists.txt).

#include "audio/storage/cut_list.h"
#include "audio/storage/spectrogram_cache.h"
#include "fuzz/fuzz_cache_folder.h"

#include <fcntl.h>

#include <vector>

// The grid the seeds are written for (fuzz_seeds makes them the same way).
constexpr uint16_t kSpectrumFuzzId = 11;
constexpr int64_t kSpectrumFuzzFrames = 512;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool audio = [] {
        // The sound's samples are never read here, only their count.
        std::string aud = fuzz::CacheFile(kSpectrumFuzzId, ".aud");
        int fd = open(aud.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fd >= 0 && ftruncate(fd, kSpectrumFuzzFrames * 2 * 4) == 0;
        if (fd >= 0)
            close(fd);
        return ok;
    }();
    if (!audio)
        return 0;
    std::string path = fuzz::CacheFile(kSpectrumFuzzId, ".fft");
    if (!fuzz::WriteScratch(path.c_str(), data, size))
        return 0;

    LSpectrogramSettings settings;
    settings.order = 4;
    settings.window = 16;
    settings.hop = 4;
    SpectrumColumnGrid grid;
    grid.MakeForFrames(kSpectrumFuzzFrames, settings, 8000, 2);
    if (CheckSpectrumFileHeader(&grid, path.c_str()))
        FUZZ_CHECK(grid.dataOffset > 0 && uint64_t(grid.dataOffset) <= size);

    LCutListSegment segment;
    segment.id = kSpectrumFuzzId;
    segment.length = kSpectrumFuzzFrames;
    LCutListAudio list;
    list.SetFormat(8000, 2);
    list.AppendSegment(segment);
    LSpectrumReader reader(settings, &list);
    std::vector<float> real(size_t(settings.window / 2)), imag(real.size());
    LSpectrumOutput out;
    out.real = real.data();
    out.imag = imag.data();
    reader.Seek(0);
    for (int i = 0; i < 256; i++) {
        int64_t moved = reader.Read(out);
        if (moved == 0)
            break;
        FUZZ_CHECK(reader.Position() <= kSpectrumFuzzFrames);
    }
    return 0;
}
