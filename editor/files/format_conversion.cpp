/*
 * Carries positions over from one sample rate to another and works out the format that a save or a
 * recording will really have. Bookmarks, the view and beat marks scale by the ratio of the rates,
 * while speech stretches go through milliseconds and regions are rebuilt from the milliseconds
 * they store. Every rescale reads the rate the data was counted at, so that rate is replaced only
 * once it is no longer needed. The two format queries change no document.
 */
#include "editor/files/format_conversion.h"

#include "audio/io/save/encoder_settings.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/select_region_range_dialog.h"
#include "playback/recorder/recorder.h"

#include <strings.h>

namespace {

// Truncates toward zero: 100 frames from 48000 to 44100 give 91, not 91.875. oldRate must not be
// 0, which the caller checks first.
LSoundTime Scale(LSoundTime value, int32_t oldRate, int32_t newRate)
{
    // 128-bit product: an hour at 384 kHz times a rate overflows nothing, but
    // a damaged position should not wrap either.
    return LSoundTime((__int128)value * newRate / oldRate);
}

// Start and end of a speech stretch at the new rate; the length follows.
void ConvertStretch(int64_t* start, int64_t* length, int32_t from, int32_t to)
{
    // The end is taken before the start is overwritten. From 44100 to 22050, start 44100 and
    // length 44100 give end 88200, then start 22050 and length 22050.
    const int64_t end = *start + *length;
    *start = ConvertPositionThroughMs(*start, from, to);
    *length = ConvertPositionThroughMs(end, from, to) - *start;
}

} // namespace

LSoundTime ConvertPositionThroughMs(LSoundTime frames, int32_t fromRate, int32_t toRate)
{
    return RegionMsToFrames(RegionFramesToMs(frames, fromRate), toRate);
}

void RescaleWindowMarksForRate(KRFileWindow* window, int32_t oldRate, int32_t newRate)
{
    if (!window || !window->Document() || oldRate == 0)
        return;
    KREditDocument& d = *window->Document();
    for (BookmarkNode& b : d.bookmarks) {
        b.position = Scale(b.position, oldRate, newRate);
        // The time of the mark stays; it is now counted at the new rate.
        b.rate = uint32_t(newRate);
        // Must follow the scaling, as it is computed from the new position at the new rate.
        b.milliseconds = BookmarkMilliseconds(b.position, newRate);
    }
    const LSoundTime first = Scale(d.viewStart, oldRate, newRate);
    // The length is scaled by itself, so rounding of the start does not change how much is shown.
    const LSoundTime length = Scale(d.viewEnd - d.viewStart, oldRate, newRate);
    window->SetVisibleRange(first, first + length, kSourceOther, false);

    // Speech words are kept with the rate they were made at.
    if (SpeechOverlay* speech = window->mainView.speech.get(); speech && speech->rate != newRate) {
        for (TranscriptSegment* list : {speech->shown, speech->pending}) {
            int count = 0;
            for (const TranscriptSegment* s = list; s && count < 2; s = s->next)
                ++count;
            if (count < 2)
                continue;
            for (TranscriptSegment* s = list; s; s = s->next) {
                ConvertStretch(&s->start, &s->length, speech->rate, newRate);
                for (TranscriptWord* w = s->words.first; w; w = w->next)
                    ConvertStretch(&w->start, &w->length, speech->rate, newRate);
            }
        }
        // Set only after both lists, whose conversion reads the old rate; a repeated call with the
        // same rate then leaves the words alone.
        speech->rate = newRate;
    }

    for (LSoundTime& beat : window->mainView.beatMarks)
        beat = Scale(beat, oldRate, newRate);
}

void RescaleRegionToRate(RegionNode* region, int32_t rate)
{
    if (!region || region->rate == uint32_t(rate))
        return;
    // The stored milliseconds stay untouched, so going to another rate and back adds no rounding
    // error.
    region->rate = uint32_t(rate);
    region->start = RegionMsToFrames(region->startMilliseconds, rate);
    region->end = RegionMsToFrames(region->endMilliseconds, rate);
}

void GetEncoderTargetFormat(const char* ext, const LCutListAudio* info, int32_t* rate, uint8_t* channels)
{
    // Only the channel count depends on the extension; the rate is the stream's for every format.
    // Either output pointer may be null.
    int32_t r = info ? info->GetRate() : 44100;
    uint8_t c = info ? info->GetChannels() : 1;
    if (ext && strcasecmp(ext, ".mp3") == 0) {
        MP3EncoderSettings settings;
        LoadMP3EncoderSettings(&settings, nullptr);
        c = settings.channelMode == 3 ? 1 : 2;
    } else if (ext && strcasecmp(ext, ".ogg") == 0) {
        c = uint8_t(ReadSettingInt("OggEncoder", "Channels", 2));
    }
    if (rate)
        *rate = r;
    if (channels)
        *channels = c;
}

KRRecordProbe ProbeRecordFormat(const LSoundRecordDevice& device, int32_t rate, uint8_t channels)
{
    KRRecordProbe probe;
    LSoundRecorder recorder;
    recorder.input.SetDevice(device);
    LSoundSink sink(new LNullSoundSink(rate, channels, false));
    // Level byte 129 is silence: the take would start at once.
    const float activation = float(int8_t(uint8_t(129)));
    if (!recorder.Start(sink, 216000000, activation, 0, 0)) {
        probe.state = kRecordProbeFailed;
        return probe;
    }
    // The device's own values are read while the recorder runs; after a failed start they stay 0.
    probe.rate = recorder.input.rate;
    probe.channels = uint8_t(recorder.input.channels);
    recorder.Stop();
    probe.state =
        probe.rate != rate || probe.channels != channels ? kRecordProbeDiffers : kRecordProbeMatches;
    return probe;
}
