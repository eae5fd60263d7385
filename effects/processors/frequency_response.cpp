/*
 * Designs a symmetric FIR from percent gains and runs it over each channel with its delay
 * cancelled. DesignResponseKernel makes the taps, and the stream gives them to one convolver per
 * channel. The stream keeps a window of input read ahead: ReadInput fills it, Prime feeds its
 * start to the convolvers, and Read filters the rest and slides the window on. After any jump the
 * window must be refilled before Prime runs.
 */
#include "effects/processors/frequency_response.h"

#include "audio/stream/fft.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kSpectrumOrder = 12;
constexpr int kSpectrum = 1 << kSpectrumOrder;         // 4096
constexpr LSoundTime kPrimeFrames = kResponseTaps - 1; // frames 0..4093

// Built once; its transforms only read the tables, so every thread may share it.
const LFFT& SpectrumTransform()
{
    static const LFFT* const fft = [] {
        auto* t = new LFFT;
        t->Init(kSpectrumOrder);
        return t;
    }();
    return *fft;
}

} // namespace

std::vector<float> DesignResponseKernel(const double* gains)
{
    std::vector<float> re(kSpectrum, 0.0f);
    std::vector<float> im(kSpectrum, 0.0f);
    re[0] = static_cast<float>(gains[0]);
    // Mirroring the gains, with the imaginary part left at zero, makes the inverse transform real
    // and symmetric, which gives the linear phase.
    for (int k = 1; k < kSpectrum / 2; ++k)
        re[k] = re[kSpectrum - k] = static_cast<float>(gains[k]);
    // The bin at half the size repeats the one below it; the last gain is not used.
    re[kSpectrum / 2] = static_cast<float>(gains[kSpectrum / 2 - 1]);
    SpectrumTransform().Inverse(re.data(), im.data());
    std::vector<float> taps(kResponseTaps);
    // Rotates the result so that its peak, at index 0, lands on the centre tap: j = 2047 gives
    // 4096 % 4096 = 0. The run goes from 2049 round to 2047 and skips 2048, which leaves an odd,
    // symmetric set. Flat gains of 100 give a centre tap of 1 and zeros elsewhere.
    for (int j = 0; j < kResponseTaps; ++j)
        taps[j] = re[(kSpectrum / 2 + 1 + j) % kSpectrum] / 100.0f / static_cast<float>(kSpectrum);
    return taps;
}

LFrequencyResponseStream::LFrequencyResponseStream(const LSoundSource& input,
                                                   const std::vector<float>& kernel)
    : LSoundFilterSource(input)
{
    // The base has the input's format (a rate below 1 or no channels already
    // made that a failed input); an input that is not there is silence.
    reads_input_ = !input_.IsEmpty() && input_->GetChannels() == channels_;
    const int ch = channels_;
    ahead_.assign(static_cast<size_t>(kFill + kOverlap) * ch, 0.0f);
    scratch_.assign(static_cast<size_t>(kPrimeFrames) * ch, 0.0f);
    convolvers_.reset(new LPartitionedConvolver[ch]);
    for (int c = 0; c < ch; ++c)
        if (convolvers_[c].Init(kResponseTaps - 1) && kernel.size() >= size_t(kResponseTaps))
            convolvers_[c].SetKernel(kernel.data());
    // Frames 0..2046 stay silent: the input's frame 0 lands on frame 2047.
    ReadInput(kResponseCentreTap, kOverlap - kResponseCentreTap);
    ReadInput(kOverlap, kFill);
    position_ = 0;
    Prime();
}

void LFrequencyResponseStream::ReadInput(LSoundTime at, LSoundTime frames)
{
    float* to = ahead_.data() + at * channels_;
    if (reads_input_)
        input_->Read(to, frames);
    else
        std::fill(to, to + frames * channels_, 0.0f);
}

void LFrequencyResponseStream::Prime()
{
    for (int c = 0; c < channels_; ++c) {
        convolvers_[c].Reset();
        // Consumes 4094 frames, so the next output belongs to window frame 4094. Its centre tap
        // sits on frame 4094 - 2047 = 2047, where the constructor placed the input's first frame.
        convolvers_[c].Process(scratch_.data() + c, ahead_.data() + c, kPrimeFrames, channels_);
    }
}

void LFrequencyResponseStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = channels_;
    while (frames > 0) {
        if (position_ == kFill) {
            // The convolvers keep their history, so they are not primed again here. Old frame
            // 12286, not yet filtered, moves to 4094, exactly where the next pass starts.
            std::memmove(ahead_.data(), ahead_.data() + kFill * ch, sizeof(float) * kOverlap * ch);
            ReadInput(kOverlap, kFill);
            position_ = 0;
        }
        const LSoundTime m = std::min(kFill - position_, frames);
        const float* from = ahead_.data() + (position_ + kPrimeFrames) * ch;
        for (int c = 0; c < ch; ++c)
            convolvers_[c].Process(buffer + c, from + c, static_cast<uint64_t>(m), static_cast<uint64_t>(ch));
        position_ += m;
        buffer += m * ch;
        frames -= m;
    }
}

LSoundTime LFrequencyResponseStream::GetPosition()
{
    const LSoundTime input = input_.IsEmpty() ? 0 : input_->GetPosition();
    // Right after construction on an input at frame 0, the input stands at 10240 and position_ is
    // 0, which gives 0.
    return input - kLookAhead + position_;
}

void LFrequencyResponseStream::Seek(LSoundTime frame)
{
    // Starts 2047 frames early to give the centre tap real history. For frame 10000 the input goes
    // to 7953, and window frame 2047 then holds frame 10000.
    if (!input_.IsEmpty())
        input_->Seek(frame - kResponseCentreTap);
    ReadInput(0, kOverlap);
    ReadInput(kOverlap, kFill);
    position_ = 0;
    Prime();
}

void LFrequencyResponseProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    const std::vector<float> kernel = DesignResponseKernel(gains.data());
    out = LSoundSource(new LFrequencyResponseStream(input, kernel));
}
