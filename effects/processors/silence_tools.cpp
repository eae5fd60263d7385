#include "effects/processors/silence_tools.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cut_list.h"
#include "audio/storage/peak_file.h"
#include "audio/stream/decibel.h"
#include "audio/stream/device_adapters.h"
#include "audio/stream/sample_array.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "effects/processors/level_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr LSoundTime kScanFrames = 8192;

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

void Progress(LTaskContext* task, double fraction)
{
    if (task)
        task->SetProgress(fraction);
}

void Status(LTaskContext* task, const char* text, int line)
{
    if (task)
        task->SetStatusText(text, line);
}

bool IsLoud(const float* frame, int channels, float threshold)
{
    for (int c = 0; c < channels; ++c)
        if (std::fabs(frame[c]) > threshold)
            return true;
    return false;
}

bool TextFlag(const char* section, const char* name)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", text);
    return text[0] != '\0' && text[0] != '0';
}

} // namespace

uint32_t FindSoundRegions(LTaskContext* task, const SilenceSplitParams* params, LSoundSource* stream,
                          std::vector<SoundRegion>* regions)
{
    if (!stream || stream->IsEmpty() || !params || !regions)
        return 0;
    LSoundSourceBase* s = stream->Get();
    const int32_t rate = s->GetRate();
    const int channels = s->GetChannels();
    const LSoundTime n = rate > 163839 ? 8192 : rate >= 420 ? rate / 20 : 20;
    const float threshold = static_cast<float>(std::pow(10.0, params->thresholdDb / 20.0));
    const LSoundTime minimum = MillisecondsToFrames(params->minimumSilenceMs, rate);
    const LSoundTime length = s->GetLength();
    std::vector<float> block(static_cast<size_t>(n) * std::max(channels, 1));

    bool inside = false;
    LSoundTime start = 0, lastLoud = 0;
    auto close = [&](bool report) {
        LSoundTime end = std::min(lastLoud + 2 * n, length);
        if (end > start) {
            regions->push_back({start, end});
            if (report) {
                char text[64];
                std::snprintf(text, sizeof text, "Number of silent regions found: %d",
                              static_cast<int>(regions->size()));
                Status(task, text, 0);
            }
        }
        inside = false;
    };
    while (s->GetPosition() < length) {
        if (Cancelled(task))
            return 1;
        const LSoundTime pos = s->GetPosition();
        const LSoundTime count = std::min(n, length - pos);
        s->Read(block.data(), count);
        Progress(task, static_cast<double>(pos) / static_cast<double>(length));
        const bool loud = PeakAbsValue(block.data(), static_cast<uint64_t>(count), channels) > threshold;
        if (!inside) {
            if (loud) {
                inside = true;
                start = std::max<LSoundTime>(0, pos - n / 2);
                lastLoud = pos;
            }
        } else if (loud) {
            lastLoud = pos;
        } else if (pos - lastLoud >= minimum) {
            close(true);
        }
        if (s->GetPosition() <= pos) // a stream that does not advance would never end
            break;
    }
    if (inside)
        close(false);
    return 0;
}

signed char ReadAutoTrimThreshold()
{
    const int32_t stored = ReadSettingInt("Settings", "AutoTrimThreshold", -20);
    int threshold = static_cast<signed char>(static_cast<uint8_t>(stored & 0xFF));
    if (threshold == -128)
        threshold = LdB<signed char>::kSilence;
    return static_cast<signed char>(std::clamp(threshold, -48, -12));
}

AutoTrimSettings AutoTrimEdgeSettings(bool trimLeading, bool trimTrailing)
{
    AutoTrimSettings s;
    s.threshold = ReadAutoTrimThreshold();
    s.thresholdIsAbsolute = 1;
    s.referencePercentile = 90.0f;
    s.shortestSilence = 0;
    s.newFixedLength = 0;
    s.startMargin = 0;
    s.endPad = 0;
    s.newLengthFraction = 0.0;
    s.startAndEndOnly = 1;
    s.trimLeading = trimLeading ? 1 : 0;
    s.trimTrailing = trimTrailing ? 1 : 0;
    return s;
}

void ReadAutoTrimSettings(AutoTrimSettings* out)
{
    *out = AutoTrimSettings();
    out->threshold = ReadAutoTrimThreshold();
    out->thresholdIsAbsolute = TextFlag("Settings", "AutoTrimThresholdIsAbsolute");
    out->shortestSilence =
        std::clamp<int64_t>(ReadSettingInt64("Settings", "AutoTrimShortestSilence", 200), 25, 3600000);
    out->newFixedLength =
        std::clamp<int64_t>(ReadSettingInt64("Settings", "AutoTrimNewFixedLength", 400), 0, 10000);
    out->startMargin = std::clamp<int64_t>(ReadSettingInt64("AutoTrim", "StartMargin", 0), 0, 3600000);
    out->endPad = std::clamp<int64_t>(ReadSettingInt64("AutoTrim", "PadEnd", 0), 0, 3600000);
    const int32_t thousandths = ReadSettingInt("Settings", "AutoTrimNewLengthFraction", 0);
    out->newLengthFraction = thousandths > 0 ? std::min(thousandths / 1000.0, 10.0) : 0.0;
    out->startAndEndOnly = TextFlag("Settings", "AutoTrimStartAndEndOnly");
}

void WriteAutoTrimSettings(const AutoTrimSettings& s)
{
    auto put = [](const char* section, const char* key, int64_t value) {
        WriteSettingString(kSettingsCurrentUser, section, key, std::to_string(value).c_str());
    };
    put("Settings", "AutoTrimThreshold", s.threshold);
    put("Settings", "AutoTrimThresholdIsAbsolute", s.thresholdIsAbsolute ? 1 : 0);
    put("Settings", "AutoTrimShortestSilence", s.shortestSilence);
    put("Settings", "AutoTrimNewFixedLength", s.newFixedLength);
    put("Settings", "AutoTrimNewLengthFraction", static_cast<int64_t>(s.newLengthFraction * 1000.0));
    put("Settings", "AutoTrimStartAndEndOnly", s.startAndEndOnly ? 1 : 0);
    put("AutoTrim", "StartMargin", s.startMargin);
    put("AutoTrim", "PadEnd", s.endPad);
}

void FinishSilenceRegion(AutoTrimSettings* settings, std::unique_ptr<SilenceRegion>& region,
                         LSoundTime shortestSilence, LSoundTime newFixedLength, LSoundSourceBase* stream)
{
    std::unique_ptr<SilenceRegion> r = std::move(region);
    if (!r || !settings || !stream)
        return;
    const LSoundTime length = stream->GetLength();
    const int32_t rate = stream->GetRate();
    if (r->end > length)
        r->end = length;
    const LSoundTime span = r->end - r->start;
    const bool leading = r->start == 0;
    const bool trailing = r->end >= length;
    if (!leading && !trailing && span < shortestSilence)
        return;

    const LSoundTime a = MillisecondsToFrames(settings->startMargin, rate);
    const LSoundTime b = MillisecondsToFrames(settings->endPad, rate);
    if (leading) {
        if (span <= b)
            return;
        r->end -= b;
    } else if (trailing) {
        if (span <= a)
            return;
        r->start += a;
    } else {
        if (span <= a + b)
            return;
        r->start += a;
        r->end -= b;
    }

    const LSoundTime q = (r->end - r->start) / 4;
    const LSoundTime saved = stream->GetPosition();
    LSoundTime found = 0;
    if (!trailing && FindZeroCrossing(stream, r->end, r->end - q, r->end, &found))
        r->end = found;
    if (!leading && FindZeroCrossing(stream, r->start, r->start, r->start + q, &found))
        r->start = found;
    stream->Seek(saved);

    LSoundTime kept = static_cast<LSoundTime>(static_cast<double>(span) * settings->newLengthFraction) +
                      newFixedLength;
    r->newLength = std::min(kept, r->end - r->start);
    settings->regions.push_back(*r);
}

uint32_t TrimSilences(LTaskContext* task, const TrimSilencesRequest& request)
{
    LNullTaskContext none;
    if (!task)
        task = &none;
    AutoTrimSettings* settings = request.settings;
    if (!settings || !request.sound)
        return 0;
    task->SetStatusText("Trim Silences", 0);
    // Nothing to measure either: the stream over an empty list fails its
    // measurement, which would turn an empty sound into an error.
    if (request.sound->GetLength() <= 0)
        return 0;
    LSoundSource stream;
    CreateCutListSource(stream, *request.sound);
    LForwardingTaskContext measuring(task, 0.0, 0.5);
    LForwardingTaskContext searching(task, 0.5, 0.5);

    task->SetStatusText("Finding Peak Sample...", 1);
    float reference = 1.0f;
    if (!settings->thresholdIsAbsolute) {
        const int64_t window = 50;
        uint32_t status = MeasureStreamLevel(&measuring, &stream, &reference, PeakRms, "Finding Peak", &window,
                                             settings->referencePercentile / 100.0f);
        if (status != 0)
            return status;
    }
    if (task->IsCancelled())
        return 1;

    searching.SetStatusText("Searching for silence...", 1);
    if (stream.IsEmpty() || stream->GetLength() <= 0)
        return 0;
    LSoundSourceBase* s = stream.Get();
    const LSoundTime length = s->GetLength();
    const int channels = s->GetChannels();
    settings->regions.clear();
    s->Seek(0);
    const float threshold = reference * LdB<signed char>(settings->threshold).Amplitude();
    const LSoundTime shortest = MillisecondsToFrames(settings->shortestSilence, s->GetRate());
    const LSoundTime fixed = MillisecondsToFrames(settings->newFixedLength, s->GetRate());
    LSampleArray buffer;
    if (channels < 1 || !buffer.TryAllocate(static_cast<uint64_t>(kScanFrames) * channels))
        return 2;

    std::unique_ptr<SilenceRegion> pending;
    bool stopped = false;
    for (LSoundTime at = 0; at < length && !stopped;) {
        if (task->IsCancelled())
            return 1;
        const LSoundTime n = std::min(kScanFrames, length - at);
        s->Read(buffer.Get(), n);
        if (task->IsCancelled())
            return 1;
        searching.SetProgress(static_cast<double>(at) / static_cast<double>(length));
        for (LSoundTime i = 0; i < n; ++i) {
            const bool loud = IsLoud(buffer.Get() + i * channels, channels, threshold);
            if (!loud) {
                if (!pending) {
                    pending = std::make_unique<SilenceRegion>();
                    pending->start = at + i;
                }
                continue;
            }
            if (pending) {
                pending->end = at + i;
                FinishSilenceRegion(settings, pending, shortest, fixed, s);
            }
            if (settings->startAndEndOnly) {
                stopped = true;
                break;
            }
        }
        at += n;
    }
    if (pending) {
        pending->end = length;
        FinishSilenceRegion(settings, pending, shortest, fixed, s);
    } else if (settings->startAndEndOnly) {
        for (LSoundTime remaining = length; remaining > 0;) {
            if (task->IsCancelled())
                return 1;
            const LSoundTime n = std::min(kScanFrames, remaining);
            const LSoundTime from = remaining - n;
            s->Seek(from);
            s->Read(buffer.Get(), n);
            if (task->IsCancelled())
                return 1;
            searching.SetProgress(static_cast<double>(length - remaining) / static_cast<double>(length));
            bool done = false;
            for (LSoundTime i = n - 1; i >= 0; --i) {
                const LSoundTime frame = from + i;
                if (!IsLoud(buffer.Get() + i * channels, channels, threshold)) {
                    if (!pending) {
                        pending = std::make_unique<SilenceRegion>();
                        pending->end = frame + 1;
                    }
                    continue;
                }
                if (pending) {
                    pending->start = frame + 1;
                    FinishSilenceRegion(settings, pending, shortest, fixed, s);
                }
                done = true;
                break;
            }
            if (done)
                break;
            remaining = from;
        }
    }

    std::vector<SilenceRegion>& regions = settings->regions;
    if (settings->startAndEndOnly) {
        const LSoundTime total = request.sound->GetLength();
        for (auto it = regions.begin(); it != regions.end(); ++it) {
            if ((it->end == total && !settings->trimTrailing) || (it->start == 0 && !settings->trimLeading)) {
                regions.erase(it);
                break;
            }
        }
    }

    task->SetStatusText("Removing silence...", 1);
    LSoundTime shift = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        if (task->IsCancelled())
            return 1;
        searching.SetProgress(static_cast<double>(i) / static_cast<double>(regions.size()));
        const SilenceRegion& r = regions[i];
        const LSoundTime removed = r.end - r.start - r.newLength;
        const LSoundTime from = r.start + shift + r.newLength / 2;
        request.sound->DeleteRange(from, from + removed);
        shift -= removed;
    }
    return 0;
}
