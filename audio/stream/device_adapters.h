#pragma once

// What the recorder puts between an input device and the sink of the file
// being recorded (a channel adapter and a resampler), the per-channel peak
// of the level meters, and the builder of the two-input mix.

#include "audio/stream/mix_source.h"
#include "audio/stream/sound_sink.h"

#include <cstdint>

// A sink that takes frames of `channels` channels and writes the target's
// count: the target itself when they agree, the adapter for 2->1, 1->2, 2->6,
// 6->2 and 8->2, and for any other pair a failed null sink (44100 Hz, mono),
// so that nothing is recorded and the failure shows. A 2->4 request lands
// there too: no adapter builds 4-channel frames from 2.
LSoundSink CreateChannelAdapterSink(const LSoundSink& target, uint8_t channels);

// The largest magnitude of one channel of interleaved frames (0 for silence).
float ChannelPeak(int channel, const float* samples, int64_t frames, int channels);
// The largest magnitude over every sample of frames x channels (0 for none).
float PeakAbsValue(const float* samples, uint64_t frames, uint32_t channels);

// Constructs a two-input mix in memory (at least sizeof(LMixSource), suitably
// aligned); the caller destroys it with std::destroy_at. A rate below 1 gives
// 44100 and a count of 0 gives 1, each with status 3.
LMixSource* InitTwoInputMixSource(void* memory, int32_t rate, uint8_t channels);
// The next input slot takes the input converted to the mix's format; the
// mix's length grows to the longest input. False when both slots are taken.
bool AddMixInput(LMixSource* mixer, const LSoundSource& input);
// AddMixInput when there is a mixer; nothing otherwise.
void AddMixInputIfAny(LMixSource* mixer, const LSoundSource& input);
