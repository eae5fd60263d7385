/*
 * Loops a window of the inner stream by steering that stream's position. Read cuts a request into
 * blocks, and ReadBlock switches between playing straight on and crossfading the window's end into
 * its start. An unfinished crossfade is carried to the next read in crossed_, and an unfinished
 * fade-in in atStart_.
 */
#include "playback/transport/scrub_source.h"

#include <algorithm>

LScrubSource::LScrubSource(const LSoundSource& inner, LSoundTime position, LSoundTime minimumWindow)
    : LSoundFilterSource(inner)
{
    const int32_t rate = std::max<int32_t>(GetRate(), 1);
    window_ = std::max<LSoundTime>(rate / 10, minimumWindow);
    start_ = std::max<LSoundTime>(position - window_ / 2, 0);
    fade_ = std::max<LSoundTime>(rate / 20, 1);
    // The crossfade reads rate / 20 frames from here on, so it finishes where the window does. At
    // 48000 Hz with the smallest window, 4800 frames, the fade is 2400 and the end is start_ +
    // 2400: each crossfade then runs straight into the next.
    end_ = window_ - rate / 20 + start_;
    fadeFactor_ = 1.0f / float(fade_);
    const size_t samples = size_t(kStreamBlockFrames) * std::max<int>(GetChannels(), 1);
    tail_.assign(samples, 0.0f);
    head_.assign(samples, 0.0f);
    if (GetStatus() != kStreamOk)
        return;
    input_->Seek(start_);
    // Fades in only when the inner stream landed within the first fade frames.
    atStart_ = input_->GetPosition() < fade_ + start_;
}

void LScrubSource::SetWindow(LSoundTime start, LSoundTime length)
{
    const int32_t rate = std::max<int32_t>(GetRate(), 1);
    window_ = std::max<LSoundTime>(length, rate / 10);
    start_ = std::max<LSoundTime>(start, 0);
    end_ = window_ - rate / 20 + start_;
    if (GetStatus() == kStreamOk)
        input_->Seek(start_);
    atStart_ = true;
    // A crossfade under way is dropped, since its count belongs to the old window.
    crossed_ = -1;
}

void LScrubSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = std::max<int>(GetChannels(), 1);
    if (GetStatus() != kStreamOk) {
        std::fill(buffer, buffer + frames * ch, 0.0f);
        return;
    }
    while (frames > 0) {
        // tail_ and head_ hold kStreamBlockFrames frames, so a larger block would overrun them in
        // the crossfade.
        const LSoundTime n = std::min(frames, kStreamBlockFrames);
        ReadBlock(buffer, n);
        buffer += n * ch;
        frames -= n;
    }
}

// Plays [start, end), then crossfades the fade frames after the end into the
// first fade frames of the window (across reads when a read ends inside it)
// and goes on from start + fade.
void LScrubSource::ReadBlock(float* out, LSoundTime frames)
{
    const int ch = std::max<int>(GetChannels(), 1);
    LSoundTime done = 0;
    while (done < frames) {
        float* dst = out + done * ch;
        if (crossed_ >= 0) {
            const LSoundTime n = std::min(frames - done, fade_ - crossed_);
            // One inner stream serves both sides, hence two seeks a round. The head is read last,
            // which leaves the position at start_ + fade_ when the crossfade is over, just where
            // straight playing resumes.
            input_->Seek(end_ + crossed_);
            input_->Read(tail_.data(), n);
            input_->Seek(start_ + crossed_);
            input_->Read(head_.data(), n);
            for (LSoundTime f = 0; f < n; ++f) {
                // The two weights add up to 1: with a fade of 2400, frame 600 is three quarters
                // tail and one quarter head.
                const float in = float(crossed_ + f) * fadeFactor_;
                for (int c = 0; c < ch; ++c)
                    dst[f * ch + c] =
                        tail_[size_t(f * ch + c)] * (1.0f - in) + head_[size_t(f * ch + c)] * in;
            }
            crossed_ += n;
            if (crossed_ >= fade_)
                crossed_ = -1;
            done += n;
            continue;
        }
        LSoundTime pos = input_->GetPosition();
        if (pos < start_ || pos > end_) {
            input_->Seek(start_);
            pos = start_;
            atStart_ = true;
        }
        if (pos == end_) {
            crossed_ = 0;
            continue;
        }
        // Stopping at end_ lets the next round meet it exactly and begin the crossfade.
        const LSoundTime n = std::min(frames - done, end_ - pos);
        input_->Read(dst, n);
        if (atStart_) {
            // The first pass after a move fades in from the window's start.
            for (LSoundTime f = 0; f < n && pos + f - start_ < fade_; ++f)
                for (int c = 0; c < ch; ++c)
                    dst[f * ch + c] *= float(pos + f - start_) * fadeFactor_;
            // The fade-in may take several reads, so the flag stays until the whole fade length is
            // behind.
            if (pos + n - start_ >= fade_)
                atStart_ = false;
        }
        done += n;
    }
}

LSoundTime LScrubSource::GetPosition()
{
    return GetStatus() == kStreamOk ? input_->GetPosition() : start_;
}

LSoundTime LScrubSource::GetLength()
{
    // Endless: the player never reaches the end of a scrub.
    return INT64_MAX / 4;
}

void LScrubSource::Seek(LSoundTime position)
{
    if (GetStatus() == kStreamOk)
        input_->Seek(std::clamp(position, start_, end_));
}
