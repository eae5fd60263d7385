// libFuzzer target for the analysis side file (".audinfo"): the input is a
// cache id's side file, read by every reader the editor and the analyzers
// use. Built like wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "audio/analysis/analysis_readers.h"
#include "audio/storage/audinfo.h"
#include "fuzz/fuzz_cache_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint16_t id = 7;
    std::string path = fuzz::CacheFile(id, ".audinfo");
    if (!fuzz::WriteScratch(path.c_str(), data, size))
        return 0;

    uint32_t rate = 0;
    uint8_t channels = 0;
    ReadAudInfoFormat(path.c_str(), &rate, &channels);
    ForEachAudInfoSourceRecord(
        path.c_str(),
        [](const LAudInfoSource& r, void*) {
            FUZZ_CHECK(r.path.size() <= kAudInfoSourcePathMax);
            return true;
        },
        nullptr);
    LAudInfoSource source;
    ReadAudInfoFile(path.c_str(), &source);
    int64_t lastUse = 0;
    ReadAudInfoLastUse(path.c_str(), &lastUse);

    ReadAnalysisStatusBits(id);
    uint32_t value = 0;
    ReadAudInfoUInt32(id, kAudInfoTrim, &value);
    AudInfoHasChunk(id, kAudInfoGain);
    float peak = 0;
    FUZZ_CHECK(ReadAudInfoGainPeak(id, &peak));
    ReadAudioTypeClass(id);
    ReadAudInfoSourceRecord(id, &source);

    BeatInfo beats;
    if (ReadBeatInfo(id, &beats))
        FUZZ_CHECK(beats.positions.size() <= size / 8 + 1);
    TranscriptWordList words;
    ReadTranscriptWords(id, &words, 0);
    FUZZ_CHECK(uint64_t(words.Count()) <= size);
    char key[260];
    double tuning = 0, confidence = 0;
    ReadKeyInfo(id, key, &tuning, &confidence);
    FUZZ_CHECK(memchr(key, 0, sizeof key));
    return 0;
}
