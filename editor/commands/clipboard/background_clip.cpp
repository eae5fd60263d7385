/*
 * Fits a background sound to a voice document so that the two can be mixed. The background is
 * converted to the voice's format, shortened, levelled, faded and cut at the mix end; the voice is
 * padded with silence where the plan needs room. Both are edited in place, and a cancelled run
 * returns with the edits made so far. Later steps rely on earlier ones, above all on the
 * conversion, because they measure both sounds in frames of one rate.
 */
#include "editor/commands/clipboard/background_clip.h"

#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_point.h"
#include "core/threads/task_context.h"
#include "editor/commands/effects/stream/envelope_operation.h"
#include "editor/commands/effects/stream/normalize_operation.h"
#include "editor/filewindow/edit_document.h"

#include <algorithm>
#include <vector>

namespace {

bool Cancelled(LTaskContext* task)
{
    // A null task means that nobody can cancel.
    return task && task->IsCancelled();
}

// Runs an operation over the whole of a sound.
int ApplyToWhole(LTaskContext* task, KREffectOperation* op, LCutListAudio* sound)
{
    // The operation borrows the sound and edits it in place, so the sound must outlive the call.
    op->sound = sound;
    op->selectionStart = 0;
    op->selectionEnd = sound->GetLength();
    return op->ApplyToSelection(task);
}

// Brings [from, to) of the background to a peak of db; false when the
// operation failed (the section is then as it was).
bool NormaliseSection(LTaskContext* task, LCutListAudio* b, LSoundTime from, LSoundTime to, int8_t db,
                      const NormalizeSettings& base)
{
    LCutListAudio section;
    b->CopyRangeTo(from, to, &section);
    // The section is a fresh list, so it takes the background's rate and channels before it is
    // processed and put back.
    section.SetFormat(b->GetRate(), b->GetChannels());
    NormalizeOperation op;
    op.settings = base;
    op.settings.method = 0;
    op.settings.target = float(DbToGain(db));
    // The work is done on the copy, and the background is touched only after it succeeded.
    if (ApplyToWhole(task, &op, &section) != kEffectDone)
        return false;
    b->DeleteRange(from, to);
    b->Insert(from, section);
    return true;
}

bool Envelope(LTaskContext* task, LCutListAudio* b, LFadePointList points)
{
    EnvelopeOperation op;
    op.process.curve = kFadeLinear;
    op.process.points = std::move(points);
    return ApplyToWhole(task, &op, b) == kEffectDone;
}

// Cuts the background down at a beat near the voice's middle so that it ends
// at the total with its own ending, the splice crossfaded.
void Shorten(LTaskContext* task, LCutListAudio* b, LSoundTime vs, LSoundTime ve,
             const BackgroundMixPlan& plan)
{
    const int32_t rate = b->GetRate();
    const LSoundTime length = b->GetLength();
    const LSoundTime mid = (vs + ve) / 2;
    std::vector<LSoundTime> beats;
    b->GetBeatPositions(&beats);
    LSoundTime cut = mid;
    // The cut moves to a beat only when the middle lies inside both the voice and the background.
    // With no beats, or no beat found, it stays in the middle.
    if (!beats.empty()) {
        LSoundTime beat = 0;
        if (mid < 1)
            cut = 0;
        else if (mid >= length)
            cut = length;
        else if (mid >= vs && mid <= ve &&
                 SnapToNearestBeat(*b, mid, std::max<LSoundTime>(vs, 0), std::min(ve, length), beats, &beat))
            cut = beat;
    }
    // The crossfade takes half the voice's length but at most five seconds: a voice of 6 s gives 3
    // s, one of 20 s gives 5 s.
    const LSoundTime x = std::min<LSoundTime>((ve - vs) / 2, LSoundTime(5) * rate);
    // Going half a fade past the cut centres the fade on it. With a cut at 20 s and a fade of 5 s,
    // a is 22.5 s and the fade out runs from 17.5 s to 22.5 s.
    const LSoundTime a = std::min(cut + x / 2, length);
    const LSoundTime t = FramesFromMs(plan.leadOutMs, rate);
    const LSoundTime s = std::max<LSoundTime>(length - x + a - t, 0);
    LCutListAudio candidate, rest;
    b->CopyRangeTo(0, a, &candidate);
    candidate.SetFormat(rate, b->GetChannels());
    if (s < length) {
        b->CopyRangeTo(s, length, &rest);
        candidate.Insert(candidate.GetLength(), rest);
    }
    // The crossfade works on a document, so the candidate is wrapped in a temporary one. The
    // background is replaced only when that call returns 0.
    KREditDocument temp("", candidate);
    temp.selectionStart = 0;
    temp.selectionEnd = candidate.GetLength();
    CrossfadeRequest fade;
    fade.document = &temp;
    fade.fadeOutStartMs = MsFromFrames(a - x, rate);
    fade.fadeOutLengthMs = MsFromFrames(x, rate);
    fade.fadeInStartMs = MsFromFrames(a, rate);
    fade.fadeInLengthMs = MsFromFrames(x, rate);
    fade.gapMs = 0;
    if (ApplyCrossfade(task, &fade) == 0)
        *b = temp.sound;
}

} // namespace

void BackgroundClipRequest::Init(KREditDocument* voiceDocument, LCutListAudio* backgroundSound,
                                 BackgroundMixPlan* mixPlan)
{
    voice = voiceDocument;
    background = backgroundSound;
    plan = mixPlan;
    if (!plan || !background || (plan->leadInMode == 0 && plan->leadOutMode == 0))
        return;
    // The padding is measured at the background's own rate, as the conversion comes later. Each
    // call of Init appends it again, so one call per request is enough.
    if (plan->backgroundPadMs > 0)
        background->InsertSilence(background->GetLength(),
                                  FramesFromMs(plan->backgroundPadMs, background->GetRate()));
}

int32_t PrepareBackgroundClip(LTaskContext* task, const BackgroundClipRequest& request)
{
    KREditDocument* v = request.voice;
    LCutListAudio* b = request.background;
    const BackgroundMixPlan* p = request.plan;
    if (!v || !b || !p)
        return 2;
    if (task)
        task->SetStatusText("Preparing Background Clip", 0);
    // The voice's rate is the common one: after this stage a frame number means the same time in
    // both sounds.
    const int32_t rate = v->sound.GetRate();
    {
        LSubTaskContext stage(task, 0, 0.2);
        if (b->GetRate() != rate || b->GetChannels() != v->sound.GetChannels()) {
            const int status = ConvertAudioFormat(task ? &stage : nullptr, {b, rate, v->sound.GetChannels()});
            if (status != 0)
                return status;
        }
    }
    if (Cancelled(task))
        return 1;
    // An empty selection, or channel mode with first and last channel equal, stands for the whole
    // voice.
    if (v->selectionStart == v->selectionEnd || (v->channelMode && v->firstChannel == v->lastChannel)) {
        v->selectionStart = 0;
        v->selectionEnd = v->sound.GetLength();
    }
    const LSoundTime vs = FramesFromMs(p->voiceStartMs, rate);
    const LSoundTime ve = FramesFromMs(p->voiceEndMs, rate);
    const LSoundTime me = FramesFromMs(p->mixEndMs, rate);

    if (p->shortenBackground) {
        LSubTaskContext stage(task, 0.2, 0.2);
        Shorten(task ? &stage : nullptr, b, vs, ve, *p);
        if (Cancelled(task))
            return 1;
    }

    {
        LSubTaskContext stage(task, 0.4, 0.2);
        LTaskContext* t = task ? &stage : nullptr;
        NormalizeSettings base;
        base.Read("Settings");
        // A failing step puts its section back and ends the stage.
        bool ok = true;
        // The parts before, after and under the voice get their own levels. A part that does not
        // exist is skipped, such as the lead-out of a background that ends before the voice does.
        if (vs > 0)
            ok = NormaliseSection(t, b, 0, std::min(vs, b->GetLength()), p->leadInLevel, base);
        if (ok && b->GetLength() > ve)
            ok = NormaliseSection(t, b, ve, b->GetLength(), p->leadOutLevel, base);
        if (ok && ve > vs)
            ok = NormaliseSection(t, b, vs, std::min(ve, b->GetLength()), p->bodyLevel, base);
        if (ok && p->duck) {
            const float g = float(DbToGain(p->bodyLevel));
            const LSoundTime n = b->GetLength();
            // The part under the voice already has the body level, so its gain stays at 1. The
            // ramps on either side last one second (rate frames) and meet the body gain at the
            // voice's edges: for a voice from 10 s to 20 s they run from 9 s to 10 s and from 20 s
            // to 21 s.
            ok = Envelope(t, b,
                          {{0, 1.0f},
                           {std::max<LSoundTime>(vs - rate, 0), 1.0f},
                           {vs - 1, g},
                           {vs, 1.0f},
                           {ve, 1.0f},
                           {ve + 1, g},
                           {std::min<LSoundTime>(ve + rate, n), 1.0f},
                           {n, 1.0f}});
        }
        // Just a cancel ends the run here; a level step that failed does not.
        if (Cancelled(task))
            return 1;
    }

    if (p->fadeOutBackground) {
        LSubTaskContext stage(task, 0.6, 0.2);
        // Full level up to the voice's end, then a straight fall to silence at the mix end.
        Envelope(task ? &stage : nullptr, b, {{0, 1.0f}, {ve, 1.0f}, {me, 0.0f}});
        if (Cancelled(task))
            return 1;
    }

    if (b->GetLength() > me)
        b->DeleteRange(me, b->GetLength());

    if (vs > 0 && vs > v->selectionStart) {
        // A selection from 1 s to 5 s with the voice due at 3 s gets 2 s of silence in front and
        // becomes 3 s to 7 s.
        const LSoundTime add = vs - v->selectionStart;
        v->sound.InsertSilence(0, add);
        v->selectionStart = vs;
        v->selectionEnd += add;
    }
    const LSoundTime tail = FramesFromMs(p->mixEndMs - p->voiceEndMs, rate);
    if (tail > 0) {
        // Sound already behind the selection counts towards the tail: a tail of 5 s with 2 s
        // available needs 3 s of silence.
        const LSoundTime available = std::max<LSoundTime>(v->sound.GetLength() - v->selectionEnd, 0);
        if (tail - available > 0) {
            v->sound.InsertSilence(v->sound.GetLength(), tail - available);
            v->selectionEnd += tail - available;
        }
    }

    if (p->duck) {
        LSubTaskContext stage(task, 0.8, 0.2);
        // Comes after the padding, so the call is given the voice with its silence in place.
        DuckBackgroundUnderVoice(task ? &stage : nullptr, b, vs, ve, *v, p->duckLevel);
        if (Cancelled(task))
            return 1;
    }

    // Moves the selection start back over the lead-in. A voice padded to start at 3 s is then
    // selected from 0.
    if (vs > 0)
        v->selectionStart = std::max<LSoundTime>(v->selectionStart - vs, 0);
    return 0;
}
