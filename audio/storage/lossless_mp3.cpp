#include "audio/storage/lossless_mp3.h"

#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "core/files/file_io.h"
#include "core/text/paths.h"

#include <atomic>
#include <sys/stat.h>

namespace {

std::atomic<LMP3FactsReader> gReader{nullptr};

} // namespace

void SetMP3FactsReader(LMP3FactsReader reader)
{
    gReader.store(reader);
}

bool HasLosslessSideFile(uint16_t id)
{
    if (id == kSilenceCacheId || id == kNoCacheId)
        return false;
    const std::string path = GetCacheFilePath(id, ".orvomp3");
    return FileExists(path.c_str());
}

void LoadSegmentLosslessInfo(LCutListSegment* segment)
{
    LMP3FrameInfo& info = segment->mp3;
    if (!HasLosslessSideFile(segment->id)) {
        info = {1152, 0, 0, 0};
        return;
    }
    const std::string path = GetCacheFilePath(segment->id, ".orvomp3");
    LMP3FileFacts facts;
    LMP3FactsReader reader = gReader.load();
    if (!reader || !reader(path.c_str(), &facts))
        facts = LMP3FileFacts();
    info.frameSamples = facts.mpeg1 ? 1152 : 576;
    info.encoderDelay = facts.encoderDelay;
    info.padding = facts.padding;
    uint64_t frames = facts.frameCount > facts.firstAudioFrame ? facts.frameCount - facts.firstAudioFrame : 0;
    uint64_t total = frames * facts.samplesPerFrame;
    uint64_t trim = facts.encoderDelay + facts.padding;
    info.validLength = total > trim ? total - trim : 0;
}

void CopyLosslessSideFile(uint16_t id, const char* path)
{
    const std::string target = GetCacheFilePath(id, ".orvomp3");
    if (!target[0] || !path)
        return;
    // The copy is a cache file like the others (the user's alone, whatever
    // the source's mode): a copy others could write would let them put audio
    // into the user's next lossless save. A link is copied as a link; chmod
    // would reach the user's own file.
    struct stat st;
    if (CopyFileReplacing(path, target.c_str()) && lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        chmod(target.c_str(), kCacheFileMode);
}
