#pragma once

// Streams that rearrange channels without filtering: two mono streams joined
// into stereo, a left/right pair read on the left stream's time line, the
// channel swap and the left-polarity repair.

#include "audio/stream/sample_array.h"
#include "audio/stream/sound_source.h"

// Joins two mono streams; as long as the longer one. Build it through
// CreateMergeMonoSource, which brings both inputs to one rate.
class LMergeMonoSource : public LSoundSourceBase
{
public:
    LMergeMonoSource(const LSoundSource& left, const LSoundSource& right);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

private:
    LSoundSource left_;
    LSoundSource right_;
    LSampleArray left_buffer_;
    LSampleArray right_buffer_;
};

// Brings both inputs to one rate (quality 0): rate when it is above 0, else
// the higher of the two; an input with more than one channel goes to mono.
void CreateMergeMonoSource(LSoundSource& out, const LSoundSource& left, const LSoundSource& right,
                           int32_t rate = 0);

// Left and right read in step; position and length are the left input's.
// Status 2 only when neither input is usable.
class LChannelPairSource : public LSoundSourceBase
{
public:
    LChannelPairSource(const LSoundSource& left, const LSoundSource& right);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override;
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;

private:
    LSoundSource left_;
    LSoundSource right_;
    float block_[kStreamBlockFrames];
};

// Exchanges the two channels of a stereo input; other counts pass unchanged.
class LSwapChannelsSource : public LSoundFilterSource
{
public:
    using LSoundFilterSource::LSoundFilterSource;
    void Read(float* buffer, LSoundTime frames) override;
};

// Negates the left channel of a stereo input; other counts pass unchanged.
class LInvertLeftSource : public LSoundFilterSource
{
public:
    using LSoundFilterSource::LSoundFilterSource;
    void Read(float* buffer, LSoundTime frames) override;
};

// The factories build these two only over stereo inputs and hand back the
// shared null stream otherwise.
void CreateSwapChannelsSource(LSoundSource& out, const LSoundSource& input);
void CreateInvertLeftSource(LSoundSource& out, const LSoundSource& input);
