#pragma once

// The export's sound at another channel count: the input's frames go
// through the codec component's resampler at an unchanged rate.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
namespace media {
class Resampler;
}
} // namespace platform

class LChannelRemixSource : public LSoundFilterSource
{
public:
    // Not ready (Read gives silence, status kStreamUnsupported) when the
    // resampler cannot be opened, e.g. without libswresample.
    LChannelRemixSource(const LSoundSource& input, uint8_t outChannels);
    ~LChannelRemixSource() override;

    void Read(float* out, LSoundTime frames) override;
    bool IsReady() const { return ready_; }

private:
    std::unique_ptr<platform::media::Resampler> resampler_;
    uint8_t inChannels_ = 0;
    uint8_t outChannels_ = 0;
    std::vector<float> work_;
    bool ready_ = false;
};
