/*
 * Replaces listed clipped runs by a smooth arch while the stream is read. Read copies the input
 * channel by channel and calls RepairRun at each run; that reads the whole run with its flanks and
 * fits a cubic between them. Repaired samples wait in the channel's state until delivered, so a
 * run may span several reads. Each channel's runs must be in ascending order, since the list is
 * only walked forward between seeks.
 */
#include "audio/analysis/declip_source.h"

#include "audio/stream/sample_array.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr LSoundTime kFlank = 4; // samples read on each side of a run

bool SlopesAgree(double s1, double s2, double s3)
{
    const double lo = std::min({s1, s2, s3}), hi = std::max({s1, s2, s3});
    return lo > 0.0 && hi <= 2.0 * lo;
}

// Two zeros pass, a zero against anything else fails.
bool WithinFactor4(double a, double b)
{
    a = std::fabs(a);
    b = std::fabs(b);
    return std::max(a, b) <= 4.0 * std::min(a, b);
}

} // namespace

int ReadStreamBlocks(LTaskContext* task, LSoundSourceBase* stream, float* buffer, uint64_t capacity,
                     LSoundTime frames)
{
    if (!stream || !buffer || stream->GetStatus() != kStreamOk || stream->GetChannels() == 0 || frames < 0)
        return 2;
    const uint64_t ch = stream->GetChannels();
    // Dividing the capacity avoids the overflow that frames times channels could have.
    if (capacity / ch < uint64_t(frames))
        return 2;
    LSoundTime done = 0;
    // The odd piece goes first so that the rest are whole blocks: with blocks of 8192, 20000
    // frames are read as 3616, 8192 and 8192.
    LSoundTime piece = frames % kStreamBlockFrames;
    if (piece == 0)
        piece = kStreamBlockFrames;
    while (done < frames) {
        if (task && task->IsCancelled())
            return 1;
        stream->Read(buffer + done * ch, piece);
        if (stream->GetStatus() != kStreamOk)
            return 2;
        done += piece;
        piece = kStreamBlockFrames;
    }
    return 0;
}

LDeclipSource::LDeclipSource(const LSoundSource& input, std::vector<std::vector<LClipEvent>> runs)
    : LSoundFilterSource(input), runs_(std::move(runs)), state_(GetChannels())
{
    // Gives every channel a list, empty where none was passed, so Read and Seek can index by
    // channel.
    runs_.resize(GetChannels());
}

bool LDeclipSource::ReadRegion(LSoundTime start, LSoundTime frames)
{
    const uint64_t count = uint64_t(frames) * GetChannels();
    // The guarded allocation refuses a run too long for the memory there is.
    if (!work_.TryAllocate(count)) {
        SetStatus(kStreamOutOfMemory);
        return false;
    }
    input_->Seek(start);
    if (ReadStreamBlocks(nullptr, input_.Get(), work_.Get(), count, frames) != 0) {
        // A failure without an input status of its own still has to leave an error here.
        SetStatus(input_->GetStatus() != kStreamOk ? input_->GetStatus() : uint8_t(kStreamInputMissing));
        return false;
    }
    return true;
}

// An empty result means a bad argument or a failed read; a run that does not qualify comes back
// unchanged at full length.
std::vector<float> LDeclipSource::RepairRun(int channel, LSoundTime s, LSoundTime len)
{
    const int ch = GetChannels();
    if (len < 1 || channel < 0 || channel >= ch)
        return {};
    if (!ReadRegion(s - kFlank, len + 2 * kFlank))
        return {};
    // Index 0 to 3 are the samples before the run, 4 to L + 3 the run, L + 4 to L + 7 those after
    // it.
    auto x = [&](LSoundTime i) { return double(work_[size_t(i) * ch + channel]); };
    std::vector<float> out(static_cast<size_t>(len));
    for (LSoundTime i = 0; i < len; ++i)
        out[size_t(i)] = work_[size_t(i + kFlank) * ch + channel];

    const LSoundTime L = len;
    if (s <= 3 || s + L + 4 > input_->GetLength())
        return out;
    // Flips negative plateaus, so the steps below deal only with upward peaks; k is the clip
    // level.
    const double sigma = x(4) >= 0.0 ? 1.0 : -1.0;
    const double k = sigma * x(4);
    if (!(sigma * x(3) < k) || !(sigma * x(L + 4) < k))
        return out;
    if (!SlopesAgree(sigma * (x(1) - x(0)), sigma * (x(2) - x(1)), sigma * (x(3) - x(2))) ||
        !SlopesAgree(sigma * (x(L + 4) - x(L + 5)), sigma * (x(L + 5) - x(L + 6)),
                     sigma * (x(L + 6) - x(L + 7))))
        return out;
    // The curve runs from the last sample before the run (t = 0) to the first after it (t = 1),
    // which is L + 1 steps. Slopes per sample are scaled by n to slopes per unit of t.
    const double n = double(L + 1);
    const double p0 = sigma * x(3), p1 = sigma * x(L + 4);
    const double m0 = n * sigma * (x(3) - x(2)), m1 = n * sigma * (x(L + 5) - x(L + 4));
    // a0 and a1 are the curve's second derivatives at its ends, brought back to per-sample units
    // by n * n; b0 and b1 are the bends measured in the flanks. Both must point down and be of
    // similar size, or the run stays as it is.
    const double a0 = (6.0 * (p1 - p0) - 4.0 * m0 - 2.0 * m1) / (n * n);
    const double a1 = (6.0 * (p0 - p1) + 2.0 * m0 + 4.0 * m1) / (n * n);
    const double b0 = sigma * (x(1) - 2.0 * x(2) + x(3));
    const double b1 = sigma * (x(L + 4) - 2.0 * x(L + 5) + x(L + 6));
    if (!(a0 < 0.0 && a1 < 0.0 && b0 < 0.0 && b1 < 0.0) || !WithinFactor4(a0, b0) || !WithinFactor4(a1, b1))
        return out;
    for (LSoundTime i = 0; i < L; ++i) {
        const double t = double(i + 1) / n, t2 = t * t, t3 = t2 * t;
        const double h =
            (2 * t3 - 3 * t2 + 1) * p0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * p1 + (t3 - t2) * m1;
        // Never below the clip level, though it may rise above it: with L = 5, k = 0.85, both ends
        // at 0.8 and slopes of 0.1 up and down, the middle sample (t = 0.5) becomes 0.95.
        out[size_t(i)] = float(sigma * std::max(h, k));
    }
    return out;
}

void LDeclipSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = GetChannels();
    block_.resize(size_t(frames) * ch);
    input_->Seek(position_);
    input_->Read(block_.data(), frames);
    if (input_->GetStatus() != kStreamOk) {
        SetStatus(input_->GetStatus());
        return;
    }
    const LSoundTime end = position_ + frames;
    for (int c = 0; c < ch; ++c) {
        ChannelState& st = state_[size_t(c)];
        const std::vector<LClipEvent>& list = runs_[size_t(c)];
        // j is the next output frame of this channel; both lambdas advance it, so each frame is
        // written once and in order.
        LSoundTime j = 0;
        auto plain_to = [&](LSoundTime stop) {
            for (; j < stop; ++j)
                buffer[j * ch + c] = block_[size_t(j) * ch + c];
        };
        auto deliver = [&]() {
            while (j < frames && st.waiting_at < st.waiting.size())
                buffer[(j++) * ch + c] = st.waiting[st.waiting_at++];
            if (st.waiting_at >= st.waiting.size()) {
                st.waiting.clear();
                st.waiting_at = 0;
            }
        };
        // The rest of a run begun in an earlier read comes first.
        deliver();
        while (j < frames && st.run < list.size() && list[st.run].firstFrame < end) {
            const LClipEvent& run = list[st.run++];
            const LSoundTime run_end = run.firstFrame + run.length;
            if (run.length < 1 || run_end <= position_ + j)
                continue; // empty, or already behind us
            plain_to(std::max<LSoundTime>(run.firstFrame - position_, j));
            std::vector<float> repaired = RepairRun(c, run.firstFrame, run.length);
            if (repaired.empty())
                break; // the read failed; the status says so
            // After a seek into a run only its rest is delivered.
            st.waiting = std::move(repaired);
            // For a run at frame 100 and a read starting at 103 this is 3, so delivery begins with
            // the fourth repaired sample. What does not fit waits for the next read.
            st.waiting_at = size_t(position_ + j - run.firstFrame);
            deliver();
        }
        plain_to(frames);
    }
    position_ = end;
    // RepairRun moves the shared input, so it is put back to the read position.
    input_->Seek(position_);
}

void LDeclipSource::Seek(LSoundTime frame)
{
    input_->Seek(frame);
    position_ = frame;
    for (size_t c = 0; c < state_.size(); ++c) {
        ChannelState& st = state_[c];
        st.waiting.clear();
        st.waiting_at = 0;
        const std::vector<LClipEvent>& list = runs_[c];
        // Picks the first run that ends after frame, so a seek into a run still repairs it from
        // its true start and gives the same samples as reading straight through.
        st.run = size_t(std::find_if(list.begin(), list.end(),
                                     [&](const LClipEvent& r) { return r.firstFrame + r.length > frame; }) -
                        list.begin());
    }
}
