/*
 * Runs an edit on a copy of the selected stretch and swaps the result into the sound.
 * ApplyToSelection drives it: copy out, process, put back. The target is changed only in the last
 * step, so a failure or cancel before it leaves the sound alone. Without a band, copy and put-back
 * are plain cut-list edits. With one, the stretch is split by a filter and by the same filter with
 * its gains exchanged, and a mixing stream adds the processed band to the remainder.
 */
#include "effects/framework/effect_operation.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/resample.h"
#include "core/threads/task_context.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/frequency_response.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kBandStopDb = -60.0f;

// The band as six points in Hz and dB: `inside` within low..high and
// `outside` elsewhere, from 10 Hz to 20 kHz.
void FilterToBand(LSoundSource& out, const EffectSelection& s, const LSoundSource& input, float inside,
                  float outside)
{
    // The points sit 1 Hz apart at each edge, which makes the sides steep: a band of 200 to 4000
    // Hz gives points at 10, 199, 200, 4000, 4001 and 20000 Hz.
    LEQCurve curve;
    const float low = static_cast<float>(s.lowFrequency), high = static_cast<float>(s.highFrequency);
    const LEQPoint points[] = {{10.0f, outside}, {low - 1.0f, outside}, {low, inside},
                               {high, inside},   {high + 1.0f, outside}, {20000.0f, outside}};
    curve.PointCount = std::size(points);
    std::copy(std::begin(points), std::end(points), curve.Points);
    LFrequencyResponseProcess response;
    // An empty source has no rate to ask for, so the default rate stands in.
    curve.FillFrequencyResponse(response, input.IsEmpty() ? kDefaultSampleRate : input->GetRate());
    response.CreateStream(out, input);
}

void ClearTo44100Mono(LCutListAudio* list)
{
    list->Clear();
    list->SetFormat(kDefaultSampleRate, 1);
}

bool Cancelled(LTaskContext* task)
{
    // Work without a task cannot be cancelled.
    return task && task->IsCancelled();
}

// The render's status, 1 for a failure that a cancel caused.
int Render(LTaskContext* task, LSoundSource& stream, LCutListAudio* out)
{
    // Only a nonzero status is turned into a cancel. A render that finished with 0 stays 0 even if
    // the cancel came just before its end, so a caller that cares asks Cancelled again.
    const int status = RenderStreamToAudio(task, {out, stream.Get()});
    return status != 0 && Cancelled(task) ? kEffectCancelled : status;
}

} // namespace

void CreateBandSource(LSoundSource& out, const EffectSelection& selection, const LCutListAudio& audio)
{
    LSoundSource plain;
    CreateCutListSource(plain, audio);
    if (!selection.band) {
        out = plain;
        return;
    }
    FilterToBand(out, selection, plain, 0.0f, kBandStopDb);
}

void CreateBandRemovedSource(LSoundSource& out, const EffectSelection& selection, const LCutListAudio& audio)
{
    LSoundSource plain;
    CreateCutListSource(plain, audio);
    // There is no test of selection.band here: ReplaceSelectionAudio comes this way only after its
    // path without a band has returned.
    FilterToBand(out, selection, plain, kBandStopDb, 0.0f);
}

int CopySelectionAudio(LCutListAudio* out, const EffectSelection& selection, LTaskContext* task,
                       const LCutListAudio& source)
{
    if (!out)
        return kEffectFailed;
    // The crop works on a copy, since source must stay whole for the later put-back.
    LCutListAudio cropped = source;
    cropped.Crop(selection.start, selection.end);
    if (!selection.band) {
        *out = cropped;
        return kEffectDone;
    }
    if (task)
        task->SetStatusText("Selection to Audio", 0);
    LSoundSource band;
    CreateBandSource(band, selection, cropped);
    const int status = Render(task, band, out);
    if (status != 0)
        ClearTo44100Mono(out);
    return status;
}

int ReplaceSelectionAudio(const EffectSelection& selection, LTaskContext* task, LCutListAudio* target,
                          const LCutListAudio& result)
{
    if (!target)
        return kEffectFailed;
    // The stretch goes first and the result is inserted at the same start, so the lengths may
    // differ: 150 frames in place of 100..300 make the target 50 frames shorter.
    if (!selection.band) {
        target->DeleteRange(selection.start, selection.end);
        target->Insert(selection.start, result);
        return kEffectDone;
    }
    // Both renders work from this copy of the stretch, so target can still be left untouched when
    // one of them fails.
    LCutListAudio unprocessed = *target;
    unprocessed.Crop(selection.start, selection.end);
    if (task)
        task->SetStatusText("Selection to Audio", 0);
    LSoundSource removedStream;
    CreateBandRemovedSource(removedStream, selection, unprocessed);
    LCutListAudio removed;
    // Without the rest of the stretch the band alone would replace it: the
    // document keeps what it had.
    int status = Render(task, removedStream, &removed);
    if (status != 0)
        return status;
    // Catches a cancel that arrived after the first render had finished with 0, before the second
    // one starts.
    if (Cancelled(task))
        return kEffectCancelled;
    LSoundSource inner, second;
    CreateCutListSource(inner, removed);
    CreateCutListSource(second, result);
    // The mix adds sample to sample by index, so the processed band must first have the rate and
    // channel count of the stretch.
    if (second->GetRate() != inner->GetRate() || second->GetChannels() != inner->GetChannels())
        ConvertSourceFormat(inner->GetRate(), inner->GetChannels(), second);
    if (task)
        task->SetStatusText("Paste Over Selection", 0);
    LSoundSource mix(new SelectionMixSource(inner, second));
    LCutListAudio mixed;
    status = Render(task, mix, &mixed);
    if (status != 0)
        return status;
    target->DeleteRange(selection.start, selection.end);
    target->Insert(selection.start, mixed);
    return kEffectDone;
}

SelectionMixSource::SelectionMixSource(const LSoundSource& inner, const LSoundSource& second)
    : LSoundFilterSource(inner), second_(second)
{
    // In the bad-format case the scratch stays empty, and Read takes that as a sign to leave the
    // second stream out.
    if (rate_ < 1 || channels_ == 0)
        SetStatus(kStreamBadFormat);
    else
        scratch_.resize(size_t(kStreamBlockFrames) * channels_);
}

void SelectionMixSource::Read(float* buffer, LSoundTime frames)
{
    const size_t ch = channels_;
    // The scratch holds one block: longer reads go block by block.
    while (frames > 0) {
        const LSoundTime n = std::min(frames, kStreamBlockFrames);
        const size_t samples = size_t(n) * ch;
        // Asked again for each block, as a stream's status may change while it is read. Both
        // streams read the same n frames, which keeps them aligned.
        const bool hasSecond = !second_.IsEmpty() && second_->GetStatus() == kStreamOk && !scratch_.empty();
        if (hasSecond)
            second_->Read(scratch_.data(), n);
        // The buffer is filled here in either case, with silence if the inner stream cannot be
        // read, because the sum below adds to what it holds.
        if (!input_.IsEmpty() && input_->GetStatus() == kStreamOk)
            input_->Read(buffer, n);
        else
            std::memset(buffer, 0, samples * sizeof(float));
        if (hasSecond)
            for (size_t i = 0; i < samples; ++i)
                buffer[i] += scratch_[i];
        buffer += samples;
        frames -= n;
    }
}

void SelectionMixSource::Seek(LSoundTime frame)
{
    // Both streams move to the same frame; otherwise the band would be mixed in at a shifted time.
    LSoundFilterSource::Seek(frame);
    if (!second_.IsEmpty())
        second_->Seek(frame);
}

int KREffectOperation::ApplyToSelection(LTaskContext* task)
{
    // An empty stretch or a band of no width has nothing to process.
    if (!sound || selectionEnd <= selectionStart || (bandSelected && lowFrequency >= highFrequency) ||
        (channelMode && firstChannel > lastChannel))
        return kEffectFailed;
    if (task) {
        task->SetStatusText(GetName(), 0);
        task->SetStatusText("Please Wait...", 1);
    }
    // Taken once, so that copy and put-back use the same range; selectionEnd moves only at the
    // very end.
    const EffectSelection selection = Selection();
    LCutListAudio copy;
    int status = CopySelectionAudio(&copy, selection, task, *sound);
    if (status != kEffectDone)
        return status;
    // Works on the copy alone and may change its length, which the end of the selection follows
    // below.
    status = Process(task, &copy);
    if (status != kEffectDone)
        return status;
    // Without a band the result takes the stretch's place and must have the
    // target's format; a band is mixed in after conversion.
    if (!bandSelected && (copy.GetRate() != sound->GetRate() || copy.GetChannels() != sound->GetChannels()))
        return kEffectFailed;
    // The change in length moves the selection end: if 1000..3000 is replaced by 1500 frames, the
    // sound shrinks by 500 and the end becomes 2500.
    const LSoundTime before = sound->GetLength();
    status = ReplaceSelectionAudio(selection, task, sound, copy);
    if (status != kEffectDone)
        return status;
    // What was inserted: the result, or the band mixed into the stretch.
    selectionEnd += sound->GetLength() - before;
    return kEffectDone;
}
