/*
 * Answers two yes/no questions about a cached sound, each on its own analyzer: are left and right
 * of opposite polarity, and does the first second sit off zero. Both skip an id whose status bit
 * is set, refuse one whose source record no longer matches, and adopt an answer already in the
 * side file. Otherwise they measure, write the answer chunk, and only then set the bit and post
 * the event. A cancelled measurement leaves before the write, so the question stays open.
 */
#include "audio/analysis/channel_analyzers.h"

#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/range_source.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_update.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Leaves out empty when the id's cut list has no segments, so callers test IsEmpty before using
// the stream.
void OpenCachedSound(uint16_t id, LSoundSource& out)
{
    LCutListAudio list;
    MakeCacheFileCutList(id, &list);
    if (list.SegmentCount() == 0) {
        out.Release();
        return;
    }
    CreateCutListSource(out, list);
}

bool WriteAnswer(uint16_t id, uint16_t chunk, uint8_t answer)
{
    const std::string path = GetCacheFilePath(id, ".audinfo");
    return SDFPutChunk(path.c_str(), chunk, kSDFByte, &answer, 1);
}

} // namespace

// Inverted channels -------------------------------------------------------------------

LInvertedLRChannelAnalyzer::LInvertedLRChannelAnalyzer(LAnalyzerManager* manager)
    : LAnalyzerThread(manager, kAnalysisEventAudioReady)
{
}

LInvertedLRChannelAnalyzer::~LInvertedLRChannelAnalyzer()
{
    // Analyze and IsEnabled are virtual, so the thread has to end here, while this class's part of
    // the object still exists; the base destructor would be too late.
    StopAndWait();
}

bool LInvertedLRChannelAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableInvertedLRChannelAnalyzer");
}

void LInvertedLRChannelAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisInverted))
        return;
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    // An answer from an earlier run only sets the bit; no event is posted for it.
    if (AudInfoHasChunk(id, kAudInfoInverted)) {
        SetStatusBit(id, kAnalysisInverted);
        return;
    }
    const std::string path = GetCacheFilePath(id, ".audinfo");
    if (access(path.c_str(), F_OK) != 0)
        return;
    LSoundSource stream;
    OpenCachedSound(id, stream);
    if (stream.IsEmpty() || stream->GetChannels() != 2) {
        // Only stereo has an answer; others are done without one.
        SetStatusBit(id, kAnalysisInverted);
        PostEvent(id, kAnalysisEventInverted);
        return;
    }
    uint8_t inverted = 0;
    const LSoundTime length = stream->GetLength();
    if (length >= kInvertedMinFrames) {
        // The sign of sum L x R over a few frames says nothing about two
        // unrelated channels (hard-panned instruments): only a strong
        // normalised anti-correlation over longer stretches counts.
        const LSoundTime step = length / 6;
        std::vector<float> frames(static_cast<size_t>(kInvertedStretchFrames) * 2);
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (int i = 1; i <= 5; ++i) {
            if (IsCancelled())
                return;
            stream->Seek(i * step);
            stream->Read(frames.data(), kInvertedStretchFrames);
            for (LSoundTime f = 0; f < kInvertedStretchFrames; ++f) {
                const float l = frames[static_cast<size_t>(2 * f)],
                            r = frames[static_cast<size_t>(2 * f + 1)];
                lr += static_cast<double>(l * r);
                ll += static_cast<double>(l * l);
                rr += static_cast<double>(r * r);
            }
        }
        // Dividing by both energies makes the test independent of level: R = -0.5 L gives lr =
        // -0.5 ll and a root of 0.5 ll, a ratio of -1, hence inverted. A silent channel fails the
        // first two tests and answers 0.
        inverted = ll > 0.0 && rr > 0.0 && lr < -kInvertedCorrelation * std::sqrt(ll * rr) ? 1 : 0;
    }
    if (!WriteAnswer(id, kAudInfoInverted, inverted))
        return; // side file unwritable: try again at the next wake
    SetStatusBit(id, kAnalysisInverted);
    PostEvent(id, kAnalysisEventInverted);
}

// DC offset ---------------------------------------------------------------------------

LDCOffsetAnalyzer::LDCOffsetAnalyzer(LAnalyzerManager* manager)
    : LAnalyzerThread(manager, kAnalysisEventAudioReady)
{
}

LDCOffsetAnalyzer::~LDCOffsetAnalyzer()
{
    StopAndWait();
}

bool LDCOffsetAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableDCOffsetAnalyzer");
}

void LDCOffsetAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisDCOffset))
        return;
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    if (AudInfoHasChunk(id, kAudInfoDCOffset)) {
        SetStatusBit(id, kAnalysisDCOffset);
        return;
    }
    LSoundSource stream;
    OpenCachedSound(id, stream);
    const LSoundTime second = stream.IsEmpty() ? kDefaultSampleRate : stream->GetRate();
    if (stream.IsEmpty())
        return; // no readable edit list
    LSoundSource range;
    // As many frames as the sample rate, counted from the start, make up the first second.
    CreateRangeSource(range, stream, 0, second);
    stream.Release(); // the range stream keeps its own reference
    SetStatusText("DC Offset Correction", 0);
    SetStatusText("Please Wait...", 1);
    // An empty or unreadable sound: nothing is recorded, the next wake retries.
    if (range->GetStatus() != kStreamOk)
        return;

    const uint8_t channels = range->GetChannels();
    // At least 1, so that the divisions by n below are defined.
    const LSoundTime n = std::max<LSoundTime>(1, range->GetLength());
    std::vector<float> buffer(static_cast<size_t>(kStreamBlockFrames) * channels);
    // One sum per channel, in double so that small samples are not lost against a growing total.
    std::vector<double> sums(channels, 0.0);
    double progress = 0.0;
    for (LSoundTime done = 0; done < n;) {
        const LSoundTime block = std::min(kStreamBlockFrames, n - done);
        range->Read(buffer.data(), block);
        for (LSoundTime f = 0; f < block; ++f) {
            for (uint8_t c = 0; c < channels; ++c)
                sums[c] += buffer[static_cast<size_t>(f) * channels + c];
        }
        done += block;
        progress += static_cast<double>(block) / static_cast<double>(n);
        SetProgress(progress);
        if (IsCancelled())
            return;
    }
    // The largest magnitude of the channel means decides, so opposite offsets in two channels
    // can't cancel each other.
    float x = 0.0f;
    for (double sum : sums)
        x = std::max(x, std::fabs(static_cast<float>(sum / static_cast<double>(n))));
    uint8_t offset = 0;
    // Exact zero has no logarithm and keeps the answer 0.
    if (x > 0.0f) {
        // Rounding to whole dB comes before the comparison, so the limit lies near -29.5 dB: a
        // mean of 0.034 gives -29 and answers 1, while 0.03 gives -30 and answers 0.
        const long db = std::clamp(std::lround(20.0 * std::log10(static_cast<double>(x))), -127L, 127L);
        offset = db > -30 ? 1 : 0;
    }
    if (!WriteAnswer(id, kAudInfoDCOffset, offset))
        return;
    SetStatusBit(id, kAnalysisDCOffset);
    PostEvent(id, kAnalysisEventDCOffset);
}
