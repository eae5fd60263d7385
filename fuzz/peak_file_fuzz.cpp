// libFuzzer target for waveform peak files (".grf"): the first 12 input bytes
// shape a one-segment edit list (channels, offset, length, column count), the
// rest is the segment's peak file, read by the column reader the waveform
// view uses and by the peak scan of normalisation. Built like wave_file_fuzz
// (see fuzz/CMakeLists.txt).

#include "audio/storage/cut_list.h"
#include "audio/storage/peak_columns.h"
#include "audio/storage/peak_file.h"
#include "fuzz/fuzz_cache_folder.h"

#include <vector>

namespace {

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12)
        return 0;
    const uint16_t id = 9;
    std::string path = fuzz::CacheFile(id, ".grf");
    if (!fuzz::WriteScratch(path.c_str(), data + 12, size - 12))
        return 0;
    uint8_t channels = uint8_t(1 + data[0] % 8);
    int64_t columns = 1 + data[1] % 64;
    bool gains = data[2] & 1, merge = data[2] & 2;
    int32_t offset = int32_t(U32(data + 4)) % (1 << 20);
    LCutListSegment segment;
    segment.id = id;
    segment.offset = offset;
    segment.length = U32(data + 8) % (1 << 24);
    segment.gain = data[3] / 64.0f;
    LCutListAudio list;
    list.SetFormat(44100, channels);
    if (segment.length > 0)
        list.AppendSegment(segment);

    LPeakColumnReader reader;
    reader.SetList(&list);
    reader.SetApplyGains(gains);
    reader.SetMergeChannels(merge);
    reader.SetRecordLimit(1 + data[3] % 16);
    reader.SetColumns(list.GetLength(), columns);
    reader.Seek(data[2] * 37);
    std::vector<LPeakEntry> out(size_t(columns) * size_t(reader.EntriesPerColumn()));
    for (int i = 0; i < 64 && reader.ColumnsLeft() > 0; i++) {
        FUZZ_CHECK(reader.ColumnsLeft() <= columns);
        if (reader.Read(out.data()) == 0)
            break;
    }
    float peak = 0;
    ScanPeakFromPeakFiles(nullptr, list, &peak);
    FUZZ_CHECK(peak >= 0);
    return 0;
}
