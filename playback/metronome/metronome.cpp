/*
 * Gives the click track its volume and joins it with the document's sound. KRMetronome::Init reads
 * the settings and builds the track, KRMetronomeSource plays that track with a gain, and
 * MixMetronomeWithSound puts it beside another sound in one stream.
 */
#include "playback/metronome/metronome.h"

#include "audio/stream/audio_mixer.h"
#include "audio/stream/decibel.h"
#include "core/settings/settings_store.h"
#include "playback/metronome/metronome_builder.h"

#include <algorithm>
#include <cstring>

int32_t MetronomeVolumeDb()
{
    const int32_t db = ReadSettingInt(kMetronomeSection, kMetronomeVolumeKey, kDefaultMetronomeVolumeDb);
    return std::clamp(db, kMetronomeMinVolumeDb, kMetronomeMaxVolumeDb);
}

void KRMetronome::Init(int32_t rate, uint8_t channels, const char* sounds_folder, LTaskContext* messages)
{
    // The limits of -48 and 12 dB make the cast to signed char lossless.
    volume = LdB<signed char>(static_cast<signed char>(MetronomeVolumeDb())).Amplitude();
    CreateMetronomeSource(source, rate, channels, sounds_folder, messages);
}

KRMetronomeSource::KRMetronomeSource(const LSoundSource& inner, int32_t rate, uint8_t channels, float gain)
    : LSoundSourceBase(rate, channels, kPeakBoundUnknown), inner_(inner), gain_(gain)
{
    length_ = inner_->GetLength();
    // A twentieth of a second: 2205 frames at 44100. The lower limit of 1 keeps Read's loop
    // advancing at rates below 20.
    chunk_ = std::max<LSoundTime>(rate_ / 20, 1);
    scratch_.resize(size_t(kScratchFrames) * channels_);
}

void KRMetronomeSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const size_t ch = channels_;
    std::memset(buffer, 0, size_t(frames) * ch * sizeof(float));
    // The track must match the format; one that does not is left silent.
    const bool usable = inner_->GetChannels() == channels_;
    float* out = buffer;
    for (LSoundTime left = frames; left > 0;) {
        // Never more than the scratch buffer holds: at 192000 a chunk would be 9600 frames, so
        // pieces of 8192 are read.
        const LSoundTime n = std::clamp<LSoundTime>(std::min(left, chunk_), 1, kScratchFrames);
        const size_t samples = size_t(n) * ch;
        // Cleared for each piece, so frames the track does not fill add silence and not the
        // previous piece again.
        std::fill_n(scratch_.begin(), samples, 0.0f);
        if (usable)
            inner_->Read(scratch_.data(), n);
        for (size_t i = 0; i < samples; ++i)
            out[i] += scratch_[i] * gain_;
        out += samples;
        left -= n;
        // Moves on even when the track is left silent, so the position keeps time with what was
        // asked for.
        position_ += n;
    }
}

void KRMetronomeSource::Seek(LSoundTime frame)
{
    position_ = frame;
    inner_->Seek(frame);
}

void MixMetronomeWithSound(LAudioMixer& mixer, const LSoundSource& metronome, const LSoundSource& sound,
                           LSoundSource& out)
{
    // A mixer used before may hold other sources; ids 0 and 1 must belong to these two.
    mixer.RemoveAllSources();
    mixer.SetSource(metronome, 0);
    mixer.SetSource(sound, 1);
    for (int32_t id : {0, 1})
        for (int32_t c : {0, 1}) {
            mixer.AddRoute(id, c, c);
        }
    mixer.CreateStream(out);
}
