/*
 * Derives a gain from the peak files and looks for clipped runs in the samples, storing each
 * finding in the side file. Both Analyze methods take the same path: stop if the status bit is
 * set, accept a chunk that is already there, build the cut list, measure, write, and only then set
 * the bit and post the event. A failed scan or write leaves the bit clear, so the id can be tried
 * again.
 */
#include "audio/analysis/level_analyzers.h"

#include "audio/analysis/clip_detector.h"
#include "audio/analysis/result_append.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/peak_file.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_update.h"

#include <cstring>
#include <vector>

namespace {

// Updates an existing chunk 112 in place (another writer got there first).
bool UpdateGainChunk(const char* path, double gain, float peak)
{
    // Each pair is a path into the file: the outer chunk, then the sub-chunk inside it.
    const uint16_t gainIds[2] = {kAudInfoGain, kAudInfoGainPercent};
    const uint16_t peakIds[2] = {kAudInfoGain, kAudInfoGainPeak};
    return SDFPutSubChunk(path, &gain, sizeof gain, gainIds) &&
           SDFPutSubChunk(path, &peak, sizeof peak, peakIds);
}

} // namespace

// Gain level ------------------------------------------------------------------------

LGainLevelAnalyzer::LGainLevelAnalyzer(LAnalyzerManager* manager)
    : LAnalyzerThread(manager, kAnalysisEventAudioReady)
{
}

LGainLevelAnalyzer::~LGainLevelAnalyzer()
{
    StopAndWait();
}

bool LGainLevelAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableGainLevelAnalyzer");
}

void LGainLevelAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisGain))
        return;
    // Comes before the chunk test, so an id whose source record no longer matches is marked even
    // when its chunk exists.
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    if (AudInfoHasChunk(id, kAudInfoGain)) {
        SetStatusBit(id, kAnalysisGain);
        return;
    }
    LCutListAudio list;
    MakeCacheFileCutList(id, &list);
    if (list.SegmentCount() == 0)
        return; // format unreadable: try again later
    float peak = 0.0f;
    // Cancelled, or a peak file missing or short: nothing is recorded.
    if (ScanPeakFromPeakFiles(this, list, &peak) != 0)
        return;
    // The percentage that brings the peak to full scale: a peak of 0.5 gives 200. Silence has no
    // such factor and gets 0.
    const double gain = peak != 0.0f ? 100.0 / static_cast<double>(peak) : 0.0;
    const std::string path = GetCacheFilePath(id, ".audinfo");
    // The chunk is looked up again because it may have been added during the scan. If it is absent
    // or the update fails, the result is appended instead.
    const bool written = (AudInfoHasChunk(id, kAudInfoGain) && UpdateGainChunk(path.c_str(), gain, peak)) ||
                         AppendAnalysisResult(id, [&](LAudInfoAppender& writer) {
                             writer.BeginChunk(kAudInfoGain, kSDFContainer);
                             writer.WriteDoubleChunk(kAudInfoGainPercent, gain);
                             writer.WriteFloatChunk(kAudInfoGainPeak, peak);
                             writer.EndChunk();
                         });
    if (!written)
        return; // side file unwritable: try again at the next wake
    SetStatusBit(id, kAnalysisGain);
    PostEvent(id, kAnalysisEventGainLevel);
}

// Clipping ---------------------------------------------------------------------------

LClippingAnalyzer::LClippingAnalyzer(LAnalyzerManager* manager)
    : LAnalyzerThread(manager, kAnalysisEventAudioReady)
{
}

LClippingAnalyzer::~LClippingAnalyzer()
{
    StopAndWait();
}

bool LClippingAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableClippingAnalyzer");
}

void LClippingAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisClipping))
        return;
    if (AudInfoHasChunk(id, kAudInfoClipping)) {
        SetStatusBit(id, kAnalysisClipping);
        return;
    }
    LCutListAudio list;
    MakeCacheFileCutList(id, &list);
    if (list.SegmentCount() == 0)
        return;
    LSoundSource stream;
    CreateCutListSource(stream, list);
    // The empty test must come first, as the status is read through the handle.
    if (stream.IsEmpty() || stream->GetStatus() != kStreamOk)
        return;
    std::vector<std::vector<LClipEvent>> events;
    if (DetectClipping(this, stream.Get(), &events) != 0)
        return; // cancelled or unreadable: no trace
    uint8_t found = 0;
    for (const auto& channel : events) {
        if (!channel.empty())
            found = 1;
    }
    const std::string path = GetCacheFilePath(id, ".audinfo");
    // A 0 is stored as well: the chunk's presence marks the file as checked, and its byte tells
    // whether any channel had a run.
    if (!SDFPutChunk(path.c_str(), kAudInfoClipping, kSDFByte, &found, 1))
        return;
    SetStatusBit(id, kAnalysisClipping);
    PostEvent(id, kAnalysisEventClipping);
}
