/*
 * Runs silence detection on a cached sound and stores the outcome as chunks in its side file,
 * either from two analyzer threads or directly for a calling task. Each path looks for a stored
 * chunk first and detects only when there is none; the status bit is set last, so it stands for a
 * result that is on file. Middle silences build on trim ranges: the trim analyzer's event is the
 * one the middle analyzer is constructed with, and stored trim ranges are read back to drop the
 * silences that touch them.
 */
#include "audio/analysis/silence_analyzers.h"

#include "audio/analysis/result_append.h"
#include "audio/analysis/side_file_walk.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cut_list.h"
#include "core/files/sdf_types.h"

#include <unistd.h>

namespace {

enum : uint16_t
{
    kTrimRange = 129,
    kTrimRangeStart = 130,
    kTrimRangeEnd = 131,
    kTrimRangeExtra = 132,
    kMiddleSilence = 209,
    kMiddleSilenceStart = 210,
    kMiddleSilenceEnd = 211,
};

bool AudInfoExists(uint16_t id)
{
    const std::string path = GetCacheFilePath(id, ".audinfo");
    return access(path.c_str(), F_OK) == 0;
}

// The request keeps a bare pointer to the list, so both belong to the caller and the list must
// live as long as the request is used. An empty cut list fails before any detection.
int Detect(LTaskContext* task, uint16_t id, uint8_t mode, SilenceDetectRequest* request, LCutListAudio* list)
{
    MakeCacheFileCutList(id, list);
    if (list->SegmentCount() == 0)
        return kSilenceFailed;
    request->mode = mode;
    request->sound = list;
    // One 25th of a second, 1920 frames at 48000 Hz. With a rate of 0 hop stays 0, and
    // DetectSilence refuses the sound.
    if (list->GetRate() > 0)
        request->hop = list->GetRate() / 25;
    return DetectSilence(request, task);
}

} // namespace

// Ranges go out in list order, which from trim detection is tail, then head. ReadTrimRanges
// prepends what it reads, so its list comes back head first.
bool WriteTrimRanges(uint16_t id, const SilenceRangeList& ranges)
{
    return AppendAnalysisResult(id, [&](LAudInfoAppender& writer) {
        writer.BeginChunk(kAudInfoTrim, kSDFContainer);
        for (const SilenceRange& r : ranges) {
            writer.BeginChunk(kTrimRange, kSDFContainer);
            writer.WriteUInt64Chunk(kTrimRangeStart, static_cast<uint64_t>(r.start));
            writer.WriteUInt64Chunk(kTrimRangeEnd, static_cast<uint64_t>(r.end));
            writer.WriteUInt64Chunk(kTrimRangeExtra, static_cast<uint64_t>(r.extra));
            writer.EndChunk();
        }
        writer.EndChunk();
    });
}

bool WriteMiddleSilences(uint16_t id, const SilenceRangeList& ranges)
{
    return AppendAnalysisResult(id, [&](LAudInfoAppender& writer) {
        writer.BeginChunk(kAudInfoMiddleSilence, kSDFContainer);
        for (const SilenceRange& r : ranges) {
            writer.BeginChunk(kMiddleSilence, kSDFContainer);
            writer.WriteUInt64Chunk(kMiddleSilenceStart, static_cast<uint64_t>(r.start));
            writer.WriteUInt64Chunk(kMiddleSilenceEnd, static_cast<uint64_t>(r.end));
            writer.EndChunk();
        }
        writer.EndChunk();
    });
}

bool ReadTrimRanges(uint16_t id, SilenceRangeList* ranges)
{
    LAudInfoWalk walk;
    if (!walk.Open(id))
        return false;
    LSDFChunkIterator top;
    if (!walk.FindTop(kAudInfoTrim, &top))
        return false;
    LSDFChunkIterator child;
    // A trim chunk without children is a valid empty result, unlike a missing chunk.
    if (!walk.Reader().BeginChildren(&child, top.Current()))
        return true;
    do {
        // Ranges read before the foreign child stay in the list, so callers must go by the return
        // value, not by what the list holds.
        if (child.Current().id != kTrimRange)
            return false;
        SilenceRange range;
        LSDFChunkIterator field;
        if (walk.Reader().BeginChildren(&field, child.Current())) {
            do {
                uint64_t value = 0;
                const LSDFChunk& f = field.Current();
                // In a do-while, continue jumps to the condition, so field.Next() still runs and
                // the loop moves on.
                if (f.id != kTrimRangeStart && f.id != kTrimRangeEnd && f.id != kTrimRangeExtra)
                    continue;
                // A field that is absent or shorter than 8 bytes leaves its member at 0; the range
                // is kept all the same.
                if (!walk.ReadLeading(f, &value, 8))
                    continue;
                (f.id == kTrimRangeStart ? range.start
                 : f.id == kTrimRangeEnd ? range.end
                                         : range.extra) = static_cast<int64_t>(value);
            } while (field.Next());
        }
        ranges->push_front(range);
    } while (child.Next());
    return true;
}

bool ReadMiddleSilences(uint16_t id, SilenceRangeList* ranges)
{
    LAudInfoWalk walk;
    if (!walk.Open(id))
        return false;
    LSDFChunkIterator top;
    if (!walk.FindTop(kAudInfoMiddleSilence, &top))
        return false;
    LSDFChunkIterator child;
    if (!walk.Reader().BeginChildren(&child, top.Current()))
        return true;
    do {
        if (child.Current().id != kMiddleSilence)
            continue;
        SilenceRange range;
        LSDFChunkIterator field;
        if (walk.Reader().BeginChildren(&field, child.Current())) {
            do {
                uint64_t value = 0;
                const LSDFChunk& f = field.Current();
                if (f.id != kMiddleSilenceStart && f.id != kMiddleSilenceEnd)
                    continue;
                if (!walk.ReadLeading(f, &value, 8))
                    continue;
                (f.id == kMiddleSilenceStart ? range.start : range.end) = static_cast<int64_t>(value);
            } while (field.Next());
        }
        ranges->push_back(range);
    } while (child.Next());
    return true;
}

bool AnalyzeTrimNow(uint16_t id, LTaskContext* task, LAnalyzerManager* manager)
{
    if (id == kSilenceCacheId || !AudInfoExists(id))
        return false;
    // A stored result skips detection, yet the status bit below is still set, which brings the
    // manager in line with the file. No event is posted here, unlike in LTrimAnalyzer::Analyze.
    if (!AudInfoHasChunk(id, kAudInfoTrim)) {
        SilenceDetectRequest request{};
        LCutListAudio list;
        if (Detect(task, id, kSilenceTrimMode, &request, &list) != kSilenceDone)
            return false;
        if (!WriteTrimRanges(id, request.ranges))
            return false;
    }
    manager->AddStatusBits(id, kAnalysisTrim);
    return true;
}

bool AnalyzeMiddleSilencesNow(uint16_t id, LTaskContext* task, LAnalyzerManager* manager)
{
    if (id == kSilenceCacheId || !AudInfoExists(id))
        return false;
    if (!AudInfoHasChunk(id, kAudInfoMiddleSilence)) {
        SilenceDetectRequest request{};
        LCutListAudio list;
        if (Detect(task, id, kSilenceMiddleMode, &request, &list) != kSilenceDone)
            return false;
        SilenceRangeList trim;
        // Without stored trim ranges the silences at head and tail stay in the list and are
        // written too. A later call finds the chunk and does not filter it again.
        if (ReadTrimRanges(id, &trim))
            RemoveTrimmedSilences(&request, trim);
        if (!WriteMiddleSilences(id, request.ranges))
            return false;
    }
    manager->AddStatusBits(id, kAnalysisMiddleSilence);
    return true;
}

// Trim ----------------------------------------------------------------------------------

LTrimAnalyzer::LTrimAnalyzer(LAnalyzerManager* manager) : LAnalyzerThread(manager, kAnalysisEventAudioReady)
{
}

LTrimAnalyzer::~LTrimAnalyzer()
{
    // Belongs in this destructor: once it ends, the object is only its base class, and a thread
    // still running could no longer reach this class's Analyze.
    StopAndWait();
}

bool LTrimAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableTrimAnalyzer");
}

void LTrimAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisTrim))
        return;
    // Tested before the stored chunk is looked at, so a result for a source that no longer matches
    // does not earn the status bit.
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    if (id == kSilenceCacheId)
        return;
    if (AudInfoHasChunk(id, kAudInfoTrim)) {
        SetStatusBit(id, kAnalysisTrim);
        return;
    }
    if (!AudInfoExists(id))
        return;
    SilenceDetectRequest request{};
    LCutListAudio list;
    if (Detect(this, id, kSilenceTrimMode, &request, &list) != kSilenceDone)
        return; // cancelled or failed: asked again at the next wake
    if (!WriteTrimRanges(id, request.ranges))
        return;
    // The chunk is on file before the event goes out, because the middle-silence analysis reads
    // the trim ranges from there.
    SetStatusBit(id, kAnalysisTrim);
    PostEvent(id, kAnalysisEventTrimKnown);
}

// Middle silences -----------------------------------------------------------------------

LMiddleSilenceAnalyzer::LMiddleSilenceAnalyzer(LAnalyzerManager* manager)
    : LAnalyzerThread(manager, kAnalysisEventTrimKnown)
{
}

LMiddleSilenceAnalyzer::~LMiddleSilenceAnalyzer()
{
    StopAndWait();
}

bool LMiddleSilenceAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableMiddleSilenceAnalyzer");
}

void LMiddleSilenceAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisMiddleSilence))
        return;
    if (AudInfoHasChunk(id, kAudInfoMiddleSilence)) {
        SetStatusBit(id, kAnalysisMiddleSilence);
        return;
    }
    if (!AudInfoExists(id))
        return;
    SilenceDetectRequest request{};
    LCutListAudio list;
    if (Detect(this, id, kSilenceMiddleMode, &request, &list) != kSilenceDone)
        return;
    SilenceRangeList trim;
    if (ReadTrimRanges(id, &trim))
        RemoveTrimmedSilences(&request, trim);
    if (!WriteMiddleSilences(id, request.ranges))
        return;
    SetStatusBit(id, kAnalysisMiddleSilence);
    PostEvent(id, kAnalysisEventMiddleSilence);
}
