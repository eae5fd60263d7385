#pragma once

// An edit operation over the selection of a sound: the runner copies the
// selected stretch out, lets the operation process the copy and puts the
// result back in its place. It makes no undo point: the caller decides how
// many steps one undo state covers (a drawing stroke is many steps, one state).
//
// A selection may be a frequency band drawn on the spectrogram: then the copy
// holds only that band of the stretch, and the put-back mixes the processed
// band into the stretch with the band taken out.

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <vector>

class LTaskContext;

// Answers of ApplyToSelection and of Process.
constexpr int kEffectDone = 0;
constexpr int kEffectCancelled = 1;
constexpr int kEffectFailed = 2;

// What an operation works on: frames [start, end), and with band set only
// the frequencies lowFrequency..highFrequency (Hz).
struct EffectSelection
{
    LSoundTime start = 0;
    LSoundTime end = 0;
    int32_t lowFrequency = 0;
    int32_t highFrequency = 0;
    uint8_t band = 0;
};

class KREffectOperation
{
public:
    virtual ~KREffectOperation() = default;
    virtual const char* GetName() const = 0;
    // Turns sound (the copy of the selection) into the result; 0 on success.
    virtual int Process(LTaskContext* task, LCutListAudio* sound) = 0;

    // 0 success, 1 cancelled, 2 failure. On anything but success the target
    // sound is left as it was; on success the selection end follows the
    // result's length. An empty selection, or a band with no width, is 2.
    int ApplyToSelection(LTaskContext* task);

    EffectSelection Selection() const
    {
        return {selectionStart, selectionEnd, lowFrequency, highFrequency, bandSelected};
    }

    LCutListAudio* sound = nullptr;
    LSoundTime selectionStart = 0;
    LSoundTime selectionEnd = 0;
    int32_t lowFrequency = 0;
    int32_t highFrequency = 0;
    uint8_t bandSelected = 0;
    int32_t firstChannel = 0;
    int32_t lastChannel = 0;
    uint8_t channelMode = 0;
};

// A stream over audio; with a band selected, filtered to the band (-60 dB
// outside, 0 dB inside, one step on each side).
void CreateBandSource(LSoundSource& out, const EffectSelection& selection, const LCutListAudio& audio);
// The band taken out of audio: the filter above turned upside down.
void CreateBandRemovedSource(LSoundSource& out, const EffectSelection& selection, const LCutListAudio& audio);

// out := frames [start, end) of source; with a band, that stretch rendered
// through the band filter into a new cache. 0 done, 1 cancelled, 2 failed;
// on anything but 0 out is empty (44100 Hz, one channel).
int CopySelectionAudio(LCutListAudio* out, const EffectSelection& selection, LTaskContext* task,
                       const LCutListAudio& source);

// Puts result in place of [start, end) of target. With a band, the stretch
// with the band taken out is mixed with result first. target changes only
// when every render returned 0; the status otherwise.
int ReplaceSelectionAudio(const EffectSelection& selection, LTaskContext* task, LCutListAudio* target,
                          const LCutListAudio& result);

// The sum of the inner stream and a second stream of the inner stream's
// format; a missing second stream adds nothing. Status 3 without a rate or
// channels, 2 when the inner stream is missing or not ready.
class SelectionMixSource : public LSoundFilterSource
{
public:
    SelectionMixSource(const LSoundSource& inner, const LSoundSource& second);

    void Read(float* buffer, LSoundTime frames) override;
    void Seek(LSoundTime frame) override;

private:
    LSoundSource second_;
    std::vector<float> scratch_; // kStreamBlockFrames frames of every channel
};
