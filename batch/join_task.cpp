/*
 * Joins the chosen pieces into one sound, and reads and writes the stored choices that steer the
 * join. JoinBatchItems makes up to two passes: when the rate or channel count is automatic it
 * first measures the pieces and lets BatchJoinTally pick the value with the most playing time,
 * then it loads the pieces one by one, converts those that differ and adds their segments to
 * parameters->result. Status 1 from loading, measuring or converting ends the whole join, while
 * other non-zero codes drop just that piece. BatchJoinTask runs the same function behind a
 * progress window.
 */
#include "batch/join_task.h"

#include "audio/stream/sound_source.h"
#include "audio/analysis/cache_retention.h"
#include "audio/analysis/cache_reuse.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/files/file_loader.h"

#include <limits>

namespace {

constexpr int32_t kDefaultJoinRate = 44100;
constexpr uint8_t kDefaultJoinChannels = 2;
// The task tests for cancellation itself once every this many items.
constexpr uint64_t kCancelTestEvery = 4;

uint64_t gItemCounter = 0;

// "Normalize" and "BatchJoinSilence": on only for a text not starting with '0'.
bool ReadOffByDefault(const char* section, const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", text);
    return text[0] != '\0' && text[0] != '0';
}

// "AutoChannels" and "AutoSampleRate": an empty text counts as on.
bool ReadOnByDefault(const char* section, const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "1", text);
    return text[0] != '0';
}

void WriteFlag(const char* section, const char* name, bool on)
{
    WriteSettingString(kSettingsCurrentUser, section, name, on ? "1" : "0");
}

// The frames a sound's piece covers, or -1 when it cannot be measured.
struct PieceFormat
{
    int32_t rate = 0;
    uint8_t channels = 0;
    LSoundTime frames = -1;
};

// A disk file measured from the cache it was decoded into before, without
// decoding it again; false when it has no usable cache.
bool MeasureFromCache(const char* path, PieceFormat* format)
{
    uint64_t modified = 0, size = 0;
    GetFileTimeAndSize(path, &modified, &size);
    const uint16_t id = FindCacheForSourceFile(path, modified, size);
    // Ids from kNoCacheId upwards mean that no cache matches this path, time and size;
    // MeasurePiece then decodes the file instead.
    if (id >= kNoCacheId)
        return false;
    uint32_t rate = 0;
    uint8_t channels = 0;
    LSoundTime frames = 0;
    // Held while read, so a clean-up cannot take the files in between.
    AddCacheFileRef(id);
    const bool ok = GetCacheAudioInfo(id, &rate, &channels, &frames);
    ReleaseCacheFileRef(id);
    // The format keeps its rate signed, so a cached rate above the int32_t range is refused rather
    // than turned negative.
    if (!ok || rate > uint32_t(std::numeric_limits<int32_t>::max()))
        return false;
    format->rate = int32_t(rate);
    format->channels = channels;
    format->frames = frames;
    return true;
}

// 0 measured, 1 cancelled, 2 left out of the choice.
int MeasurePiece(const BatchJoinItem& item, LTaskContext* task, double from, double share,
                 LMP3LosslessContext* sharedContext, PieceFormat* format)
{
    // The cache is asked first because decoding is slow. A file decoded here is used for its rate,
    // channels and length only; the joining pass loads it again.
    if (item.kind == kJoinItemDiskFile) {
        if (MeasureFromCache(item.name.c_str(), format))
            return 0;
        LCutListAudio loaded;
        LSubTaskContext sub(task, from, share);
        const int status = LoadBatchJoinItem(item, &loaded, &sub, sharedContext);
        if (status != 0)
            return status;
        format->rate = loaded.GetRate();
        format->channels = loaded.GetChannels();
        format->frames = loaded.GetLength();
        return 0;
    }
    if (!item.sound || item.kind > kJoinItemModifiedFile)
        return 2;
    const LCutListAudio& sound = *item.sound;
    format->rate = sound.GetRate();
    format->channels = sound.GetChannels();
    const LSoundTime total = sound.GetLength();
    // A region that spans the whole sound counts as the sound. Otherwise the length is end minus
    // start, which is negative when the end lies first; the caller weighs that as 0.
    if (item.kind != kJoinItemRegion || (item.start <= 0 && item.end >= total))
        format->frames = total;
    else
        format->frames = item.end - item.start;
    return 0;
}

} // namespace

// Ids are unique only since the last reset. Starting from 0 again keeps them small, which matters
// because the join window adds them to kJoinAddItemBase to form menu commands within a limited
// range.
void ResetBatchJoinItemCounter()
{
    gItemCounter = 0;
}

uint64_t NextBatchJoinItemId()
{
    return gItemCounter++;
}

void ReadBatchJoinSettings(BatchJoinParameters* parameters)
{
    parameters->normalize = ReadOffByDefault("BatchJoin", "Normalize");
    parameters->autoChannels = ReadOnByDefault("BatchJoin", "AutoChannels");
    parameters->autoSampleRate = ReadOnByDefault("BatchJoin", "AutoSampleRate");
    parameters->sampleRate = ReadSettingInt("BatchJoin", "SampleRate", kDefaultJoinRate);
    // Only the low byte of the stored number is kept: 258 reads as 2, and 256 as 0, which
    // JoinBatchItems replaces with its default.
    parameters->channels = uint8_t(ReadSettingInt("BatchJoin", "Channels", kDefaultJoinChannels) & 0xFF);
}

void WriteBatchJoinSettings(const BatchJoinParameters& parameters)
{
    WriteFlag("BatchJoin", "Normalize", parameters.normalize);
    WriteFlag("BatchJoin", "AutoChannels", parameters.autoChannels);
    WriteFlag("BatchJoin", "AutoSampleRate", parameters.autoSampleRate);
    WriteSettingInt("BatchJoin", "SampleRate", parameters.sampleRate);
    WriteSettingInt("BatchJoin", "Channels", parameters.channels);
}

void ReadBatchJoinSilenceSettings(BatchJoinParameters* parameters)
{
    parameters->insertSilence = ReadOffByDefault("Settings", "BatchJoinSilence");
    parameters->silenceMs = ReadSettingInt("Settings", "BatchJoinSilenceTime", 300);
}

void WriteBatchJoinSilenceSettings(const BatchJoinParameters& parameters)
{
    WriteFlag("Settings", "BatchJoinSilence", parameters.insertSilence);
    WriteSettingInt("Settings", "BatchJoinSilenceTime", int32_t(parameters.silenceMs));
}

// A known value gains weight in place; a new one goes to the front. Heaviest relies on this order
// to settle ties.
void BatchJoinTally::Add(uint32_t value, int64_t weight)
{
    for (Entry& entry : entries_) {
        if (entry.value == value) {
            entry.total += weight;
            return;
        }
    }
    entries_.push_front({value, weight});
}

// The strict comparison keeps the first of equal totals, and the newest value stands first. With
// 44100 added at weight 2000 and then 48000 at weight 2000, the answer is 48000.
uint32_t BatchJoinTally::Heaviest() const
{
    const Entry* kept = nullptr;
    for (const Entry& entry : entries_) {
        if (!kept || entry.total > kept->total)
            kept = &entry;
    }
    return kept ? kept->value : 0;
}

// Whole seconds and the remainder are converted apart, so that a long frame count is not
// multiplied by 1000. 66150 frames at 44100 Hz give 1 * 1000 + 22050 * 1000 / 44100 = 1500 ms.
int64_t JoinFramesToMs(LSoundTime frames, int32_t rate)
{
    if (rate < 1)
        return 0;
    return (frames / rate) * 1000 + ((frames % rate) * 1000) / rate;
}

LSoundTime JoinMsToFrames(int64_t ms, int32_t rate)
{
    // A hand-edited setting may ask for more than a list can hold: the
    // answer is held at the bounds.
    return MillisecondsToFrames(ms, rate);
}

// Disk files are decoded and the loader's status is returned unchanged; callers compare it with 0
// and 1. Open files and regions are copied from the document's sound, which is only read.
int LoadBatchJoinItem(const BatchJoinItem& item, LCutListAudio* out, LTaskContext* task,
                      LMP3LosslessContext* sharedContext)
{
    if (!out)
        return 2;
    if (item.kind == kJoinItemDiskFile) {
        FileLoadRequest request;
        request.path = item.name;
        request.sound = out;
        request.promptSettings = false; // never ask about headerless formats here
        const int status = LoadAudioFileIntoCutList(task, &request);
        if (status == kLoadDone)
            out->SetContext(sharedContext);
        return status;
    }
    if (!item.sound || item.kind > kJoinItemModifiedFile)
        return 2;
    const LCutListAudio& sound = *item.sound;
    // Only a region that cuts something off needs the range copy, and its target must have the
    // source's format set first. A region from 0 to the sound's end takes the plain copy below.
    if (item.kind == kJoinItemRegion && (item.start > 0 || item.end < sound.GetLength())) {
        out->SetFormat(sound.GetRate(), sound.GetChannels());
        // Pads with silence past the sound's end.
        sound.CopyRangeTo(item.start, item.end, out);
    } else {
        *out = sound;
    }
    return 0;
}

int JoinBatchItems(LTaskContext* task, BatchJoinParameters* parameters, LMP3LosslessContext* sharedContext)
{
    BatchJoinParameters& p = *parameters;
    if (p.items.empty())
        return 0;
    const double count = double(p.items.size());
    double share = 1.0 / count;
    int32_t rate = p.sampleRate;
    uint8_t channels = p.channels;
    uint64_t tested = 0; // items counted for the every-4th cancellation test
    uint64_t k = 0;      // progress slots used

    // Cancelling in either pass goes through here, so a half-joined sound is not left in the
    // result.
    auto cancelled = [&]() {
        p.result.Clear();
        return 1;
    };

    if (p.autoSampleRate || p.autoChannels) {
        task->SetStatusText("Analyzing Files", 0);
        // Each piece now takes two slots, and k runs on through both passes. With 4 pieces the
        // share is 0.125: measuring covers 0 to 0.5 and joining starts at k = 4, which is 0.5.
        share = 0.5 / count;
        BatchJoinTally rates, channelCounts;
        for (const BatchJoinItem& item : p.items) {
            task->SetProgress(double(k) * share);
            if (++tested % kCancelTestEvery == 0 && task->IsCancelled())
                return cancelled();
            PieceFormat format;
            const int status = MeasurePiece(item, task, double(k) * share, share, sharedContext, &format);
            ++k;
            if (status == 1)
                return cancelled();
            // A piece that cannot be measured has no say in the format, but the second pass still
            // tries to load it.
            if (status != 0)
                continue;
            // A region ending before it starts weighs nothing.
            const int64_t weight = JoinFramesToMs(format.frames > 0 ? format.frames : 0, format.rate);
            if (p.autoSampleRate)
                rates.Add(uint32_t(format.rate), weight);
            if (p.autoChannels)
                channelCounts.Add(format.channels, weight);
        }
        if (p.autoSampleRate)
            rate = int32_t(rates.Heaviest());
        if (p.autoChannels)
            channels = uint8_t(channelCounts.Heaviest());
    }

    // A missing or nonsensical rate (the join window takes free text) joins
    // at the default rather than handing a negative rate to the converter.
    if (rate < 1)
        rate = kDefaultJoinRate;
    // Heaviest gives 0 when no piece could be measured, so the automatic choice ends at this
    // default too.
    if (channels == 0)
        channels = kDefaultJoinChannels;
    p.result.SetFormat(rate, channels);

    // The gap is counted in frames of the final rate, so it can be worked out only once that rate
    // is known: 300 ms at 44100 Hz are 13230 frames.
    const LSoundTime silence = p.insertSilence ? JoinMsToFrames(p.silenceMs, rate) : 0;

    task->SetStatusText("Joining Files", 0);
    for (const BatchJoinItem& item : p.items) {
        task->SetProgress(double(k) * share);
        if (++tested % kCancelTestEvery == 0 && task->IsCancelled())
            return cancelled();
        LSubTaskContext sub(task, double(k) * share, share);
        ++k;
        LCutListAudio loaded;
        const int status = LoadBatchJoinItem(item, &loaded, &sub, sharedContext);
        if (status == 1)
            return cancelled();
        if (status != 0)
            continue;
        // Empty pieces are dropped before the gap is added, or two gaps would follow each other.
        if (loaded.GetRate() == 0 || loaded.SegmentCount() == 0 || loaded.GetLength() == 0)
            continue;
        if (loaded.GetRate() != rate || loaded.GetChannels() != channels) {
            const int converted = ConvertAudioFormat(&sub, {&loaded, rate, channels});
            if (converted == 1)
                return cancelled();
            if (converted != 0)
                continue;
        }
        // The gap goes in front of a piece and only after something has been joined, so the result
        // neither starts nor ends with silence. If the second of three pieces fails, the result is
        // first, gap, third.
        if (silence > 0 && p.result.SegmentCount() > 0) {
            LCutListSegment gap;
            gap.id = kSilenceCacheId;
            gap.length = silence;
            gap.gain = 1.0f;
            p.result.AppendSegment(gap);
        }
        p.result.TakeSegments(&loaded);
    }
    return 0;
}

BatchJoinTask::BatchJoinTask(LWindow* owner, BatchJoinParameters* parameters,
                             LMP3LosslessContext* sharedContext)
    : LTaskWorker(owner, "Batch Join", 0), parameters(parameters), sharedContext(sharedContext)
{
}

void BatchJoinTask::Run()
{
    // Until this assignment status holds its initial 2, which tells a task that has not run from
    // one that joined (0) or was cancelled (1).
    status = JoinBatchItems(this, parameters, sharedContext);
}
