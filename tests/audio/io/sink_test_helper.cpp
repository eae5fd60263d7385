/*
 * Reads written files back as bytes, assembles little- and big-endian fields from them, and feeds
 * a sink interleaved sine frames; a field reaching past the end throws from at() instead of
 * yielding a made-up value.
 */
#include "audio/io/sink_test_helper.h"

#include <cmath>
#include <fstream>
#include <iterator>

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint16_t LoadLE16At(const std::string& b, size_t o)
{
    // The uint8_t casts keep a signed char from sign-extending: a low byte of 0x80 would otherwise
    // fill the high byte with ones.
    return uint16_t(uint8_t(b.at(o)) | uint8_t(b.at(o + 1)) << 8);
}

uint32_t LoadLE32At(const std::string& b, size_t o)
{
    return uint32_t(LoadLE16At(b, o)) | uint32_t(LoadLE16At(b, o + 2)) << 16;
}

uint16_t LoadBE16At(const std::string& b, size_t o)
{
    return uint16_t(uint8_t(b.at(o)) << 8 | uint8_t(b.at(o + 1)));
}

uint32_t LoadBE32At(const std::string& b, size_t o)
{
    return uint32_t(LoadBE16At(b, o)) << 16 | LoadBE16At(b, o + 2);
}

void WriteFramesInBlocks(LSoundSink& sink, const std::vector<float>& samples, int64_t block)
{
    int channels = sink->GetChannels();
    int64_t frames = int64_t(samples.size()) / channels;
    // block must be positive or the loop never advances; 20000 frames at 8192 go out as 8192, 8192
    // and 3616.
    for (int64_t at = 0; at < frames; at += block) {
        int64_t n = std::min(block, frames - at);
        sink->Write(samples.data() + at * channels, n);
    }
}

std::vector<float> TestSignal(int64_t frames, int channels, int32_t rate, float amplitude)
{
    std::vector<float> out(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[size_t(f * channels + c)] =
                amplitude * float(std::sin(2.0 * M_PI * (220.0 * (c + 1)) * double(f) / rate));
    return out;
}
