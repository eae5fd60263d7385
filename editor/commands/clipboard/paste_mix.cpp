/*
 * Lays out a background bed against a voice in milliseconds and does the audio work of mixing:
 * ducking a bed, mixing a clip into a document and crossfading two parts of one. The plan is plain
 * arithmetic on lengths and settings and touches no audio. The audio functions share one pattern:
 * build edit lists, chain sources over them, render the result into a new list and splice it in
 * only after its status and length were checked. A failed or cancelled render therefore leaves the
 * target's audio as it was.
 */
#include "editor/commands/clipboard/paste_mix.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/ducking_source.h"
#include "audio/stream/mix_source.h"
#include "audio/stream/stream_time.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/edit_document.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The silent setting gives an exact 0 rather than a very small gain. Otherwise 0 dB is 1.0 and -6
// dB about 0.5.
double DbToGain(int8_t db)
{
    return db <= kSilentDb ? 0.0 : std::pow(10.0, db / 20.0);
}

int64_t FramesFromMs(int64_t ms, int32_t rate)
{
    return MillisecondsToFrames(ms, rate);
}

int64_t MsFromFrames(int64_t frames, int32_t rate)
{
    return FramesToMilliseconds(frames, rate);
}

// ---- the plan --------------------------------------------------------------

void BackgroundMixPlan::Extend(int64_t ms)
{
    // Pad only as far as the background falls short: one already longer than
    // ms needs no silence at its end.
    const int64_t padded = std::max(backgroundMs_ + backgroundPadMs, totalMs);
    // With a bed of 4000 ms, a voice and total of 3000 ms and ms at 5000, the pad grows by 1000,
    // the total becomes 5000 and the extra 2000. Repeating the call with the same ms changes
    // nothing.
    if (ms > padded)
        backgroundPadMs += ms - padded;
    if (ms > totalMs) {
        totalMs = ms;
        extraMs = ms - voiceMs;
    }
}

// Narrowing without these limits could wrap a large value round to the other sign. 200 becomes
// 127, and everything below -126 becomes silence.
int8_t ClampDbSetting(int64_t value)
{
    if (value > 127)
        return 127;
    if (value < -126)
        return kSilentDb;
    return int8_t(value);
}

BackgroundMixChoices ReadBackgroundMixChoices()
{
    constexpr const char* kSection = "PasteBackground";
    char text[kSettingTextSize];
    BackgroundMixChoices c;
    ReadSettingString(kSettingsCurrentUser, kSection, "bFixedVolume", "", text);
    c.fixedVolume = text[0] != '0';
    ReadSettingString(kSettingsCurrentUser, kSection, "bDuck", "", text);
    // Ducking and a fixed volume exclude each other, and the fixed volume wins. Unlike the fixed
    // volume, ducking also needs a value to be present.
    c.duck = !c.fixedVolume && text[0] != 0 && text[0] != '0';
    c.bodyLevel = ClampDbSetting(ReadSettingInt(kSection, "dbVolume", -6));
    c.duckLevel = ClampDbSetting(ReadSettingInt(kSection, "dbDuck", -14));
    c.leadInMode = ReadSettingInt(kSection, "eLeadIn", 0);
    c.leadInLevel = ClampDbSetting(ReadSettingInt(kSection, "dbLeadIn", -6));
    c.leadOutMode = ReadSettingInt(kSection, "eLeadOut", 0);
    c.leadOutAdjust = ReadSettingInt(kSection, "eLeadOutAdjust", 0);
    c.leadOutLevel = ClampDbSetting(ReadSettingInt(kSection, "dbLeadOut", -6));
    // The lead lengths are read only for the modes that use them; in other modes they keep the
    // default of the choices.
    if (c.leadInMode == 1 || c.leadInMode == 2)
        c.leadInMs = ReadSettingInt64(kSection, "msLeadIn", 3000);
    if (c.leadOutMode == 2 || c.leadOutMode == 3)
        c.leadOutMs = ReadSettingInt64(kSection, "msLeadOut", 3000);
    return c;
}

BackgroundMixPlan BackgroundMixPlan::FromSettings(const LCutListAudio& clip, int64_t voiceMs)
{
    return Build(ReadBackgroundMixChoices(), MsFromFrames(clip.GetLength(), clip.GetRate()), voiceMs);
}

// Works on the given values alone. The order counts: the pad and total are set first, then
// stretched for leads that name a total length, then the voice is placed, and only then is the
// lead-out applied.
BackgroundMixPlan BackgroundMixPlan::Build(const BackgroundMixChoices& c, int64_t backgroundMs,
                                           int64_t voiceMs)
{
    BackgroundMixPlan p;
    p.fixedVolume = c.fixedVolume;
    p.bodyLevel = c.bodyLevel;
    p.duckLevel = c.duckLevel;
    p.duck = c.duck;
    p.leadInMode = c.leadInMode;
    p.leadInMs = (c.leadInMode == 1 || c.leadInMode == 2) ? c.leadInMs : 0;
    p.leadInLevel = c.leadInLevel;
    p.leadOutMode = c.leadOutMode;
    p.leadOutAdjust = c.leadOutAdjust;
    p.leadOutMs = (c.leadOutMode == 2 || c.leadOutMode == 3) ? c.leadOutMs : 0;
    p.leadOutLevel = c.leadOutLevel;

    p.backgroundMs_ = backgroundMs;
    p.voiceMs = voiceMs;
    // A voice of 10000 ms over a bed of 7000 needs 3000 ms of silence after the bed; a longer bed
    // needs none.
    p.backgroundPadMs = voiceMs > backgroundMs ? voiceMs - backgroundMs : 0;
    p.totalMs = voiceMs;
    p.extraMs = 0;

    if (p.leadInMode == 2)
        p.Extend(p.leadInMs);
    if (p.leadOutMode == 3)
        p.Extend(p.leadOutMs);
    // ApplyLeadOut starts from the voice position and mix end set here, so the two calls can't be
    // swapped.
    PlaceLeadIn(&p);
    ApplyLeadOut(&p);
    // The lead-out may have moved the end of the mix past the total, so the pad and total are
    // brought up to it last.
    p.Extend(p.mixEndMs);
    return p;
}

void BackgroundMixPlan::PlaceLeadIn(BackgroundMixPlan* p)
{
    switch (p->leadInMode) {
    case 2:
        // In mode 2 the lead-in length is a total that the voice ends on: with 10000 ms and a
        // voice of 6000, the voice runs from 4000 to 10000. A voice longer than that sets the end
        // itself.
        if (p->leadInMs <= p->voiceMs) {
            p->voiceEndMs = p->mixEndMs = p->voiceMs;
        } else {
            p->voiceStartMs = p->leadInMs - p->voiceMs;
            p->voiceEndMs = p->mixEndMs = p->leadInMs;
        }
        break;
    case 1:
        // In mode 1 the length is a plain delay: 3000 ms before a voice of 6000 puts it at 3000 to
        // 9000.
        p->voiceStartMs = p->leadInMs;
        p->voiceEndMs = p->mixEndMs = p->leadInMs + p->voiceMs;
        break;
    default:
        p->voiceEndMs = p->mixEndMs = p->voiceMs;
        break;
    }
}

void BackgroundMixPlan::ApplyLeadOut(BackgroundMixPlan* p)
{
    switch (p->leadOutMode) {
    case 1:
        // The bed plays to its own end, and at least as long as the voice.
        p->mixEndMs = std::max(p->voiceEndMs, p->backgroundMs_);
        break;
    case 2:
        if (p->leadInMode == 2) {
            // d is the time left in front of the voice once the lead-out is kept behind it. In a
            // total of 10000 with a voice of 6000, a lead-out of 2000 leaves d = 2000 and the
            // voice at 2000 to 8000. A lead-out of 5000 gives d = -1000, so the voice starts at 0
            // and the mix grows to 11000.
            const int64_t d = p->mixEndMs - (p->leadOutMs + p->voiceMs);
            if (d < 0) {
                p->voiceStartMs = 0;
                p->voiceEndMs = p->voiceMs;
                p->mixEndMs = p->leadOutMs + p->voiceMs;
            } else {
                p->voiceStartMs = d;
                p->voiceEndMs = p->voiceMs + d;
                p->mixEndMs = p->leadInMs;
            }
        } else if (p->leadInMode == 1) {
            p->voiceStartMs = p->leadInMs;
            p->voiceEndMs = p->leadInMs + p->voiceMs;
            p->mixEndMs = p->voiceEndMs + p->leadOutMs;
        } else {
            p->voiceEndMs = p->voiceMs;
            p->mixEndMs = p->voiceMs + p->leadOutMs;
        }
        break;
    case 3: {
        // t is the total length asked for in mode 3. If the lead-in names a total as well, the
        // longer one counts.
        const int64_t t = p->leadInMode == 2 ? std::max(p->leadInMs, p->leadOutMs) : p->leadOutMs;
        switch (p->leadOutAdjust) {
        case 2:
            // The fade is flagged only when the mix ended before t and had to be lengthened.
            if (p->mixEndMs < t) {
                p->fadeOutBackground = 1;
                p->mixEndMs = t;
            }
            break;
        case 1:
            // A bed longer than the total is cut at a beat to end at it.
            if (p->backgroundMs_ > t)
                p->shortenBackground = 1;
            if (p->mixEndMs < t)
                p->mixEndMs = t;
            break;
        case 0:
            if (p->leadInMode == 2) {
                // Centres the voice: 6000 ms in a total of 10000 runs from 2000 to 8000. The lower
                // limit keeps a voice longer than the total starting at 0.
                p->voiceStartMs = std::max<int64_t>(0, (t - p->voiceMs) / 2);
                p->voiceEndMs = p->voiceStartMs + p->voiceMs;
                if (p->mixEndMs < t)
                    p->mixEndMs = t;
            } else if (p->leadInMode == 1) {
                const int64_t over = p->mixEndMs - p->leadOutMs;
                if (over <= 0) {
                    p->mixEndMs = p->leadOutMs;
                } else {
                    // Half of the overrun is taken from the lead-in. With a lead-in of 3000, a
                    // voice of 6000 and 8000 asked for, over is 1000 and the voice moves to 2500
                    // to 8500, while the mix end stays at 9000. Limiting c to the start keeps the
                    // voice from moving before 0.
                    const int64_t c = std::min(over, p->voiceStartMs);
                    p->voiceStartMs -= c / 2;
                    p->voiceEndMs = p->voiceStartMs + p->voiceMs;
                }
            } else if (p->mixEndMs < p->leadOutMs) {
                p->mixEndMs = p->leadOutMs;
            }
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

// ---- ducking ----------------------------------------------------------------

int DuckBackgroundUnderVoice(LTaskContext* task, LCutListAudio* background, LSoundTime vs, LSoundTime ve,
                             const KREditDocument& voice, int8_t duckLevel)
{
    if (!background)
        return 2;
    // Both ends are brought inside the bed, and ve no lower than vs, so a voice range outside the
    // bed comes out empty and counts as done.
    vs = std::clamp<LSoundTime>(vs, 0, background->GetLength());
    ve = std::clamp<LSoundTime>(ve, vs, background->GetLength());
    if (ve <= vs)
        return 0;
    LCutListAudio section;
    background->CopyRangeTo(vs, ve, &section);
    section.SetFormat(background->GetRate(), background->GetChannels());
    LCutListAudio voiceRange;
    // The voice's side signal is its process range, limited to the audio that exists. If nothing
    // is left, the side is an empty list that still carries the voice's format.
    const LSoundTime from = std::min(voice.selectionStart, voice.sound.GetLength());
    const LSoundTime to = std::clamp(voice.GetProcessEnd(), from, voice.sound.GetLength());
    if (to > from)
        voice.sound.CopyRangeTo(from, to, &voiceRange);
    voiceRange.SetFormat(voice.sound.GetRate(), voice.sound.GetChannels());

    LSoundSource music, side;
    CreateCutListSource(music, section);
    CreateCutListSource(side, voiceRange);
    LSoundSource ducked(new LDuckingSource(music, side, LdB<signed char>(duckLevel)));
    if (task)
        task->SetStatusText("Paste Mix", 0);
    LCutListAudio rendered;
    const int status = RenderStreamToAudio(task, {&rendered, ducked.Get()});
    // The section must come back at its old length, or the bed after it would move against the
    // voice.
    if (status != 0 || rendered.GetLength() != ve - vs)
        return status == 1 ? 1 : 2; // the background still holds the section
    background->DeleteRange(vs, ve);
    background->Insert(vs, rendered);
    return 0;
}

// ---- the direct mix --------------------------------------------------------

void PasteMixGains(int8_t volume, int32_t pan, uint8_t channels, float* gains)
{
    // For stereo the pan runs from 0 to 100 as a quarter circle, so the two gains keep the same
    // combined power. At 50 both equal g; at 0 the left gain is about 1.41 g and the right 0.
    // Other channel counts ignore the pan.
    const double g = DbToGain(volume);
    if (channels == 2) {
        const double theta = pan / 100.0 * M_PI / 2.0;
        gains[0] = float(g * std::sqrt(2.0) * std::cos(theta));
        gains[1] = float(g * std::sqrt(2.0) * std::sin(theta));
        return;
    }
    for (uint8_t c = 0; c < channels; ++c)
        gains[c] = float(g);
}

namespace {

// The document's range plus the clip at its channel gains, for the clip's
// length.
class PasteMixSource : public LSoundSourceBase
{
public:
    PasteMixSource(const LSoundSource& document, const LSoundSource& clip, LSoundTime start,
                   LSoundTime length, const float* gains, float peak)
        : LSoundSourceBase(document->GetRate(), document->GetChannels(), peak), document_(document),
          clip_(clip), start_(start), length_(length), gains_(gains, gains + document->GetChannels()),
          scratch_(size_t(kStreamBlockFrames) * document->GetChannels())
    {
        // Puts both inputs in place before the first read: the document at start_, the clip at its
        // beginning.
        Seek(0);
    }

    void Read(float* buffer, LSoundTime frames) override
    {
        const uint8_t ch = channels_;
        // Frames past the clip's end stay silent, because only n frames are read over the zeros.
        // Once the position is beyond the length, n is 0.
        std::fill(buffer, buffer + frames * ch, 0.0f);
        const LSoundTime n = std::clamp<LSoundTime>(length_ - position_, 0, frames);
        if (n > 0) {
            document_->Read(buffer, n);
            // The scratch buffer holds kStreamBlockFrames frames, so a single read must not ask
            // for more.
            clip_->Read(scratch_.data(), n);
            for (LSoundTime i = 0; i < n; ++i)
                for (uint8_t c = 0; c < ch; ++c)
                    buffer[i * ch + c] += scratch_[size_t(i * ch + c)] * gains_[c];
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    // Both inputs move together; seeking only one would mix the clip at the wrong place.
    void Seek(LSoundTime frame) override
    {
        position_ = frame;
        document_->Seek(start_ + frame);
        clip_->Seek(frame);
    }

private:
    LSoundSource document_;
    LSoundSource clip_;
    LSoundTime start_;
    LSoundTime length_;
    LSoundTime position_ = 0;
    std::vector<float> gains_;
    std::vector<float> scratch_;
};

} // namespace

int ApplyPasteMix(LTaskContext* task, const PasteMixRequest& request)
{
    KREditDocument* doc = request.document;
    if (!doc || !request.clip)
        return 2;
    // A reversed selection is not put in order here: nothing is mixed and the result is 0.
    if (doc->selectionStart > doc->selectionEnd)
        return 0;
    if (task) {
        task->SetStatusText("Pasting Mix", 0);
        task->SetStatusText("Please Wait...", 1);
    }
    const int32_t rate = doc->sound.GetRate();
    const uint8_t channels = doc->sound.GetChannels();
    if (channels == 0 || rate <= 0)
        return 2;

    // A private copy, so that converting the format leaves the caller's clip alone.
    LCutListAudio clip(*request.clip);
    if (clip.GetRate() != rate || clip.GetChannels() != channels) {
        LSubTaskContext step(task, 0.0, 0.0);
        if (ConvertAudioFormat(task ? &step : nullptr, {&clip, rate, channels}) != 0)
            return 2;
    }
    const LSoundTime clipLength = clip.GetLength();
    if (clipLength <= 0)
        return 0;

    // Work on a copy: the document changes only once the mix is rendered.
    LCutListAudio sound(doc->sound);
    const LSoundTime start = std::min(doc->selectionStart, sound.GetLength());
    LSoundTime end = std::clamp(doc->selectionEnd, start, sound.GetLength());
    // A clip longer than the selection gets room made for it, so later audio moves back instead of
    // being mixed over. With 100 to 300 selected and a clip of 500 frames, 300 frames of silence
    // go in at 300 and the end becomes 600.
    if (clipLength > end - start) {
        sound.InsertSilence(end, clipLength - (end - start));
        end = start + clipLength;
    }

    std::vector<float> gains(channels);
    PasteMixGains(request.volume, request.pan, channels, gains.data());
    float peak = 1.0f;
    // The peak allows for full scale from the document plus the clip at its gain: gains of 0.5
    // give 1.5.
    for (float g : gains)
        peak = std::max(peak, 1.0f + std::fabs(g));

    LSoundSource documentSource;
    CreateCutListSource(documentSource, sound);
    LSoundSource clipSource;
    CreateCutListSource(clipSource, clip);
    if (task)
        task->SetStatusText("Mixing the selected audio", 1);
    LSoundSource mix(new PasteMixSource(documentSource, clipSource, start, clipLength, gains.data(), peak));

    // Mixing and writing are one pass: the written share is the mixed one.
    LCutListAudio mixed;
    LSubTaskContext render(task, 0.0, 0.6);
    const int status = RenderStreamToAudio(task ? &render : nullptr, {&mixed, mix.Get()});
    if (status != 0)
        return status == 1 ? 1 : 2;
    if (mixed.GetLength() != clipLength)
        return 2;

    // Exactly as many frames go out as come in, so audio after the clip keeps its place. The
    // document is assigned last, from the finished copy.
    sound.DeleteRange(start, start + clipLength);
    sound.Insert(start, mixed);
    doc->sound = sound;
    doc->selectionStart = start;
    doc->selectionEnd = end;
    return 0;
}

// ---- the crossfade ---------------------------------------------------------

namespace {

// Only the upper side is limited: the sum of two faded parts at most 1.0.
class ClipAboveSource : public LSoundFilterSource
{
public:
    explicit ClipAboveSource(const LSoundSource& input) : LSoundFilterSource(input) {}
    void Read(float* buffer, LSoundTime frames) override
    {
        Input()->Read(buffer, frames);
        for (LSoundTime i = 0; i < frames * channels_; ++i)
            buffer[i] = std::min(buffer[i], 1.0f);
    }
};

// silenceBefore + sound[from, to) + silenceAfter as an edit list.
LCutListAudio PaddedPart(const LCutListAudio& sound, LSoundTime from, LSoundTime to, LSoundTime before,
                         LSoundTime after)
{
    LCutListAudio part;
    part.SetFormat(sound.GetRate(), sound.GetChannels());
    // An empty range leaves a part made only of the asked-for silence, in the sound's format.
    if (to > from)
        sound.CopyRangeTo(from, to, &part);
    part.SetFormat(sound.GetRate(), sound.GetChannels());
    if (before > 0)
        part.InsertSilence(0, before);
    if (after > 0)
        part.InsertSilence(part.GetLength(), after);
    return part;
}

} // namespace

// Fades out a0 to a1 while b0 to b1 fades in, the second starting gap frames after the first. Both
// are padded to one common length, mixed, and put back in place of the audio from a0 on, or in
// place of the whole sound.
int ApplyCrossfade(LTaskContext* task, CrossfadeRequest* request)
{
    if (task) {
        task->SetStatusText("Applying Cross Fade", 0);
        task->SetStatusText("Please Wait", 1);
    }
    if (!request || !request->document)
        return 2;
    KREditDocument* doc = request->document;
    const LCutListAudio& sound = doc->sound;
    const LSoundTime n = sound.GetLength();
    const int32_t rate = sound.GetRate();
    const LSoundTime gap = FramesFromMs(request->gapMs, rate);
    const auto clampStart = [n](LSoundTime f) { return f < 1 ? 0 : std::min(f, n); };
    LSoundTime a0 = clampStart(FramesFromMs(request->fadeOutStartMs, rate));
    const LSoundTime a1 =
        std::min(a0 + std::max<LSoundTime>(FramesFromMs(request->fadeOutLengthMs, rate), 0), n);
    // Measured before a0 moves back for a negative gap, so it remains the length of the fade
    // itself.
    const LSoundTime la = a1 - a0;
    const LSoundTime b0 = clampStart(FramesFromMs(request->fadeInStartMs, rate));
    const LSoundTime b1 =
        std::min(b0 + std::max<LSoundTime>(FramesFromMs(request->fadeInLengthMs, rate), 0), n);
    const LSoundTime lb = b1 - b0;
    LSoundTime back = 0, pad = 0;
    // A negative gap starts the fade-in first, so the first part needs earlier audio at full
    // level. With a gap of -100 and a0 at 60, 60 frames come from the sound and the other 40 are
    // silence.
    if (gap < 0) {
        back = std::min(-gap, a0);
        a0 -= back;
        pad = std::max<LSoundTime>(-gap - back, 0);
    }
    // Silence after the fade-out while the fade-in is still running: with a gap of 100 and both
    // fades 400 long, tailA is 100 and the total 500.
    const LSoundTime tailA = std::max<LSoundTime>(gap - la + lb, 0);
    const LSoundTime total = la + tailA + back + pad;
    const LSoundTime lead = std::max<LSoundTime>(gap, 0);
    // If the fade-in finishes first, the second part goes on at full level to the total: fades of
    // 500 and 200 with no gap give a tailB of 300. What would lie past the end of the sound is
    // filled with silence.
    const LSoundTime tailB = std::max<LSoundTime>(total - (lb + lead), 0);
    const LSoundTime end = b1 + tailB;
    const LSoundTime endClamped = std::min(end, n);
    const LSoundTime overflow = std::max<LSoundTime>(end - n, 0);
    if (total <= 0)
        return 2;

    // Both parts come out exactly total frames long, which the mix and the length checks below
    // build on.
    const LCutListAudio partA = PaddedPart(sound, a0, a1, pad, tailA);
    const LCutListAudio partB = PaddedPart(sound, b0, endClamped, lead, overflow);
    // The points count frames within the padded part: full level through back and pad, down to 0
    // over la frames, then 0 to the end. The fade-in mirrors this after its lead.
    request->fadeOut.curve = request->fadeOutCurve;
    request->fadeOut.points = {
        {0, 1.0f}, {back + pad, 1.0f}, {la + back + pad, 0.0f}, {partA.GetLength(), 0.0f}};
    request->fadeIn.curve = request->fadeInCurve;
    request->fadeIn.points = {{0, 0.0f}, {lead, 0.0f}, {lead + lb, 1.0f}, {partB.GetLength(), 1.0f}};
    LSoundSource sourceA, sourceB, fadedA, fadedB;
    CreateCutListSource(sourceA, partA);
    CreateCutListSource(sourceB, partB);
    request->fadeOut.CreateStream(fadedA, sourceA);
    request->fadeIn.CreateStream(fadedB, sourceB);
    if (task && task->IsCancelled())
        return 2;

    LMixSource* mix = new LMixSource(rate, sound.GetChannels());
    LSoundSource mixHandle(mix);
    if (!mix->AddInput(fadedA) || !mix->AddInput(fadedB))
        return 2;
    LSoundSource limited(new ClipAboveSource(mixHandle));
    LCutListAudio mixed;
    LSubTaskContext render(task, 0.0, 1.0);
    const int status = RenderStreamToAudio(task ? &render : nullptr, {&mixed, limited.Get()});
    if (status != 0)
        return status == 1 ? 1 : 2;
    // The splice and the new selection rely on exactly total frames, so a longer mix is cut and a
    // shorter one fails.
    if (mixed.GetLength() > total)
        mixed.Crop(0, total);
    if (mixed.GetLength() != total)
        return 2;

    if (request->replaceWhole) {
        doc->sound = mixed;
        doc->selectionStart = 0;
    } else {
        // Audio between the two parts is dropped. In 3000 frames with parts at 1000 to 1400 and
        // 1600 to 2000 and no gap, 1000 frames stay, 400 are mixed and the last 1000 follow, 2400
        // in all. The tail is copied out before the delete removes it.
        LCutListAudio result(sound);
        LCutListAudio tail;
        if (endClamped < n)
            result.CopyRangeTo(endClamped, n, &tail);
        result.DeleteRange(a0, n);
        result.Insert(a0, mixed);
        if (tail.GetLength() > 0)
            result.Insert(result.GetLength(), tail);
        doc->sound = result;
        doc->selectionStart = a0;
    }
    // The selection ends up on the crossfaded stretch, wherever it was put.
    doc->selectionEnd = doc->selectionStart + total;
    return 0;
}
