#include "effects/plugins/chain/radio_static_source.h"

#include "core/text/text_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

const uint8_t* RadioStaticSource::RandomTable()
{
    static uint8_t table[128];
    static std::once_flag once;
    // Streams may be made on several threads; the table is filled exactly once.
    std::call_once(once, [] {
        SeedRandom();
        for (uint8_t& b : table)
            b = uint8_t(rand() & 0xFF);
    });
    return table;
}

RadioStaticSource::RadioStaticSource(const LSoundSource& input) : LSoundFilterSource(input), values_(kBlockFrames)
{
    // Streams hold a usable format always; one made with none says so by its status.
    if (input.IsEmpty())
        SetStatus(kStreamInputMissing);
    else if (input->GetStatus() == kStreamBadFormat || input->GetRate() <= 0 || input->GetChannels() == 0)
        SetStatus(kStreamBadFormat);
    if (rate_ <= 0 || channels_ == 0) {
        rate_ = kDefaultSampleRate;
        channels_ = 1;
    }
    const double c = std::exp(-2.0 * M_PI * 100.0 / double(rate_));
    a_ = -c;
    b_ = 1.0 - c;
    RandomTable();
}

void RadioStaticSource::Read(float* buffer, LSoundTime frames)
{
    // Larger reads go through in blocks of the value buffer's size.
    const int channels = std::max<int>(1, channels_);
    while (frames > 0) {
        const LSoundTime n = std::min(frames, kBlockFrames);
        ReadBlock(buffer, n);
        buffer += n * channels;
        frames -= n;
    }
}

void RadioStaticSource::ReadBlock(float* buffer, LSoundTime n)
{
    const int channels = std::max<int>(1, channels_);
    if (!input_.IsEmpty() && input_->GetStatus() == kStreamOk && input_->GetChannels() == channels_)
        input_->Read(buffer, n);
    else
        std::memset(buffer, 0, size_t(n) * channels * sizeof(float));
    const uint8_t* table = RandomTable();
    double peak = 0;
    for (LSoundTime i = 0; i < n; ++i) {
        if (index_ > 127) {
            current_ = table[position_];
            index_ = current_ & 0x3F;
            position_ = (position_ + 1) % 128;
        }
        const double value = double(int8_t(current_ ^ table[index_])) / 128.0;
        index_ = (index_ + 1) % 256;
        y_ = b_ * value - a_ * y_;
        values_[size_t(i)] = y_;
        peak = std::max(peak, std::fabs(y_));
    }
    lastFrames_ = n;
    // A block without static has no peak to divide by: it stays silent.
    if (peak <= 0)
        return;
    for (LSoundTime i = 0; i < n; ++i) {
        const float add = float(values_[size_t(i)] / peak * staticGain_ * 4.0);
        float* frame = buffer + i * channels;
        for (int c = 0; c < channels; ++c)
            frame[c] += add;
    }
}
