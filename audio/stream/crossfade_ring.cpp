/*
 * Passes an input's audio to the caller while copying it into a ring held by the player's record.
 * AllocateRing has to succeed before CreateCrossFadeRingSource, which otherwise builds no ring
 * source. Read splits a request into pieces, and ReadPiece blends if asked to, records the result
 * and then delivers it. Seek shifts the shared index by the distance the input moved.
 */
#include "audio/stream/crossfade_ring.h"

#include <algorithm>
#include <cstring>

namespace {

// Works as a wrap-around because the ring size is a power of two.
constexpr uint64_t kRingMask = LCrossFadeSource::kRingSamples - 1;

} // namespace

bool LCrossFadeSource::AllocateRing()
{
    if (HasRing())
        return true;
    if (!ring.TryAllocate(kRingSamples))
        return false;
    std::memset(ring.Get(), 0, kRingSamples * sizeof(float));
    return true;
}

LCrossFadeRingSource::LCrossFadeRingSource(LCrossFadeSource* record, const LSoundSource& input)
    : LSoundFilterSource(input), record_(record)
{
    if (!work_.TryAllocate(kWorkSamples)) {
        SetStatus(kStreamOutOfMemory);
        return;
    }
    std::memset(work_.Get(), 0, kWorkSamples * sizeof(float));
}

void LCrossFadeRingSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = input_->GetChannels();
    if (ch > kMaxRecordedChannels || !work_.Get() || !record_->HasRing()) {
        input_->Read(buffer, frames);
        // Left pending, the request would be taken up by a later stream on the same record.
        record_->crossfade_pending.store(false);
        return;
    }
    // Pieces keep the ring index in step even for reads beyond the buffer.
    const LSoundTime piece = static_cast<LSoundTime>(kWorkSamples / ch);
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(piece, frames - done);
        ReadPiece(buffer + done * ch, n);
        done += n;
    }
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
}

void LCrossFadeRingSource::ReadPiece(float* buffer, LSoundTime frames)
{
    const int ch = input_->GetChannels();
    const uint64_t n = static_cast<uint64_t>(frames) * ch;
    float* work = work_.Get();
    input_->Read(work, frames);
    float* ring = record_->ring.Get();
    const uint64_t index = record_->ring_index;
    // The exchange reads and clears in one step, so a request that arrives during the blend is
    // kept for the next piece.
    if (record_->crossfade_pending.exchange(false)) {
        // Weights accumulate step by step in float, as the blend was tuned by.
        const float s = 1.0f / static_cast<float>(frames);
        float w = 1.0f, v = 0.0f;
        // Has to run before the recording below, which overwrites the ring samples blended in
        // here. For 4 frames the old audio weighs 1, 0.75, 0.5, 0.25.
        for (LSoundTime k = 0; k < frames; ++k) {
            for (int c = 0; c < ch; ++c) {
                const uint64_t j = static_cast<uint64_t>(k) * ch + c;
                work[j] = ring[(index + j) & kRingMask] * w + work[j] * v;
            }
            w -= s;
            v += s;
        }
    }
    // Record the block, wrapping at the ring's end.
    const uint64_t first = std::min(n, LCrossFadeSource::kRingSamples - index);
    std::memcpy(ring + index, work, first * sizeof(float));
    std::memcpy(ring, work + first, (n - first) * sizeof(float));
    record_->ring_index = (index + n) & kRingMask;
    std::memcpy(buffer, work, n * sizeof(float));
}

void LCrossFadeRingSource::Seek(LSoundTime frame)
{
    // Read before the seek changes it, as the move is the difference.
    const LSoundTime q = input_->GetPosition();
    input_->Seek(frame);
    const int64_t move = static_cast<int64_t>(input_->GetChannels()) * (frame - q);
    // A backward move wraps correctly through unsigned arithmetic: index 10 and a move of -20 give
    // 2097142.
    record_->ring_index = (record_->ring_index + static_cast<uint64_t>(move)) & kRingMask;
}

void CreateCrossFadeRingSource(LSoundSource& out, LCrossFadeSource* record, const LSoundSource& input)
{
    if (!record || !record->HasRing()) {
        out.Reset();
        return;
    }
    out = LSoundSource(new LCrossFadeRingSource(record, input));
}
