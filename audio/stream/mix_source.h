#pragma once

// Streams that combine several inputs: LMixSource adds them sample by sample,
// each for as long as it lasts; LSequenceSource plays a list of items one
// after another.

#include "audio/stream/sound_source.h"

#include <cstddef>
#include <vector>

class LMixSource : public LSoundSourceBase
{
public:
    // 44100 Hz, 1 channel and status 3 for an invalid format.
    LMixSource(int32_t rate, uint8_t channels, size_t capacity = 2);

    // Takes the next slot, converts the input to the mix format and extends
    // the mix length. False when every slot is taken.
    bool AddInput(const LSoundSource& input);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override;

    // Frames read from each input per piece: one block of samples.
    LSoundTime PieceFrames() const { return kStreamBlockFrames / channels_; }

private:
    std::vector<LSoundSource> inputs_;
    std::vector<LSoundTime> lengths_;
    LSoundTime length_ = 0;
    LSoundTime position_ = 0;
    int32_t last_input_ = -1;
    float mix_[kStreamBlockFrames];
};

struct LSequenceItem
{
    LSoundSource stream;     // may be failed or the null stream
    int64_t duration_ms = 0; // silence played when the stream is unusable
};

class LSequenceSource : public LSoundSourceBase
{
public:
    // Items are converted to rate and channels only when they are reached.
    LSequenceSource(int32_t rate, uint8_t channels, std::vector<LSequenceItem> items);

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override;
    // A negative frame delivers that much leading silence once and then the
    // first item from its start.
    void Seek(LSoundTime frame) override;
    bool IsGrowing() override;
    void WaitForData(uint32_t ms) override;

private:
    void Restart();
    void Advance();
    bool CurrentUsable() const;
    LSoundTime ItemFrames(const LSequenceItem& item) const;

    std::vector<LSequenceItem> items_;
    size_t next_ = 0;
    LSoundTime position_ = 0;
    LSoundTime beyond_ = 0; // frames delivered past the last item
    LSoundTime silence_left_ = 0;
    LSoundSource current_;
};

// The sequence at the highest rate and the largest channel count among the
// usable items (8000 Hz, mono without one).
void CreateSequenceSource(LSoundSource& out, std::vector<LSequenceItem> items);
// The sequence in a given format (44100 Hz or one channel and status 3 for
// an invalid rate or channel count).
void CreateSequenceSource(LSoundSource& out, std::vector<LSequenceItem> items, int32_t rate,
                          uint8_t channels);
// Appends the source to play whole (an unusable one plays no silence).
void AppendSourceToList(std::vector<LSequenceItem>& list, const LSoundSource& source);
