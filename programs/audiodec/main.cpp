// The stream decoder program the media reader starts for AC-3, AAC and AMR-NB
// audio, AC-3 and AAC on libavcodec's own decoders through the adapter, AMR-NB
// on Debian's opencore decoder (FFmpeg is not loaded for it):
//   klangor-audiodec -o raw                    AC-3
//   klangor-audiodec -s RATE -l TYPE -d -w -   AAC of that rate and object type
//   klangor-audiodec -x - -                    AMR-NB
//   klangor-audiodec IN OUT                    an AMR-NB file into raw PCM
// AC-3 and AAC packets come on standard input behind a 4-byte big-endian
// length, and each packet's 16-bit stereo PCM goes out the same way (length 0
// when it gave nothing). AAC at 24 kHz or less comes out at twice its rate,
// as an implicit-SBR decoder gives it. AMR-NB comes in the storage format
// ("#!AMR\n", then frames) and goes out as 320 bytes (160 samples, 8 kHz
// mono) for every frame. The file form reads the same storage format from IN
// and writes the same PCM, without lengths, to OUT (removed again when the
// decode fails). Exits 0 at the end of its input.

#include "core/files/file_io.h"
#include "platform/media/codec_component.h"

#include <opencore-amrnb/interf_dec.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform::media;

namespace {

// Standard input and output, or the files of the file form.
int gIn = STDIN_FILENO;
int gOut = STDOUT_FILENO;

bool WriteAll(const void* data, size_t size)
{
    return WriteFully(gOut, data, size);
}

// 1 filled, 0 clean end before the first byte, -1 cut or failed.
int ReadFull(uint8_t* p, size_t size)
{
    const uint64_t got = ReadFully(gIn, p, size);
    return got == size ? 1 : got == 0 ? 0 : -1;
}

int16_t ToPcm(float x)
{
    const float clamped = x != x ? 0.0f : std::fmax(-1.0f, std::fmin(1.0f, x));
    return int16_t(std::lround(clamped * 32767.0f));
}

// Brings decoded frames to the output's rate and channels.
class Output
{
public:
    Output(int rate, int channels) : rate_(rate), channels_(channels) {}
    void SetRate(int rate) { rate_ = rate; }

    // Converts frames of (rate, channels) into 16-bit little-endian PCM.
    bool Convert(const std::vector<float>& in, int rate, int channels, std::vector<uint8_t>* pcm)
    {
        pcm->clear();
        if (in.empty() || channels <= 0)
            return true;
        if (rate <= 0)
            rate = rate_;
        const std::vector<float>* from = &in;
        if (channels == 1) {
            // Mono goes to both sides at its own level, not mixed down by 3 dB.
            stereo_.resize(in.size() * 2);
            for (size_t i = 0; i < in.size(); i++)
                stereo_[2 * i] = stereo_[2 * i + 1] = in[i];
            from = &stereo_;
            channels = 2;
        }
        const int frames = int(from->size() / size_t(channels));
        const float* samples = from->data();
        if (rate != rate_ || channels != channels_) {
            if (rate != inRate_ || channels != inChannels_) {
                if (!resampler_.Open(rate, channels, rate_, channels_))
                    return false;
                inRate_ = rate;
                inChannels_ = channels;
            }
            const int room = int(int64_t(frames) * rate_ / rate) + 256;
            converted_.resize(size_t(room) * size_t(channels_));
            const int got = resampler_.Convert(from->data(), frames, converted_.data(), room);
            if (got < 0)
                return false;
            converted_.resize(size_t(got) * size_t(channels_));
            samples = converted_.data();
        } else {
            converted_.assign(from->begin(), from->end());
            samples = converted_.data();
        }
        pcm->resize(converted_.size() * 2);
        for (size_t i = 0; i < converted_.size(); i++) {
            const uint16_t v = uint16_t(ToPcm(samples[i]));
            (*pcm)[2 * i] = uint8_t(v);
            (*pcm)[2 * i + 1] = uint8_t(v >> 8);
        }
        return true;
    }

private:
    int rate_;
    int channels_;
    int inRate_ = 0;
    int inChannels_ = 0;
    Resampler resampler_;
    std::vector<float> stereo_;
    std::vector<float> converted_;
};

// The MPEG-4 rate table's index of rate; 15 (explicit) for any other.
int FrequencyIndex(int rate)
{
    static const int kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
    for (int i = 0; i < 13; i++)
        if (kRates[i] == rate)
            return i;
    return 15;
}

int RunLengthPrefixed(CodecId codec, int outRate, const std::vector<uint8_t>& extra)
{
    PacketDecoder decoder;
    if (!decoder.Open(codec, 0, 0, extra)) {
        fprintf(stderr, "klangor-audiodec: the decoder did not open\n");
        return 2;
    }
    Output output(outRate, 2);
    std::vector<uint8_t> packet, pcm;
    std::vector<float> frames;
    for (;;) {
        uint8_t prefix[4];
        const int r = ReadFull(prefix, 4);
        if (r == 0)
            return 0;
        if (r < 0)
            return 1;
        const uint32_t size = uint32_t(prefix[0]) << 24 | uint32_t(prefix[1]) << 16 | uint32_t(prefix[2]) << 8 |
                              uint32_t(prefix[3]);
        if (size > (64u << 20))
            return 1;
        packet.resize(size);
        if (size > 0 && ReadFull(packet.data(), size) != 1)
            return 1;
        frames.clear();
        // A packet the decoder refuses gives an empty block; the stream goes on.
        if (size > 0 && decoder.Decode(packet.data(), int(size), &frames)) {
            // The first packets tell an AC-3 stream's own rate.
            if (outRate == 0 && decoder.Rate() > 0)
                output.SetRate(outRate = decoder.Rate());
            if (!output.Convert(frames, decoder.Rate(), decoder.Channels(), &pcm))
                return 1;
        } else {
            pcm.clear();
        }
        const uint32_t n = uint32_t(pcm.size());
        const uint8_t out[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        if (!WriteAll(out, 4) || !WriteAll(pcm.data(), pcm.size()))
            return 1;
    }
}

int RunAmr()
{
    // Bytes after the frame header by frame type, as the storage format has
    // them; types 9 to 15 are the header alone.
    static const int kFrameBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
    uint8_t header[6];
    if (ReadFull(header, 6) != 1 || memcmp(header, "#!AMR\n", 6) != 0) {
        fprintf(stderr, "klangor-audiodec: no AMR header\n");
        return 1;
    }
    // Debian's AMR-NB decoder, not FFmpeg's: it reads the comfort-noise
    // frames too, which FFmpeg's drops.
    void* decoder = Decoder_Interface_init();
    if (!decoder) {
        fprintf(stderr, "klangor-audiodec: the decoder did not open\n");
        return 2;
    }
    uint8_t frame[32];
    int16_t samples[160];
    uint8_t pcm[320];
    int result = 0;
    for (;;) {
        const int r = ReadFull(frame, 1);
        if (r <= 0) {
            result = r == 0 ? 0 : 1;
            break;
        }
        const int size = kFrameBytes[(frame[0] >> 3) & 15];
        if (size > 0 && ReadFull(frame + 1, size_t(size)) != 1) {
            result = 1;
            break;
        }
        // Exactly one frame's samples for every frame header.
        Decoder_Interface_Decode(decoder, frame, samples, 0);
        for (size_t i = 0; i < 160; i++) {
            const uint16_t v = uint16_t(samples[i]);
            pcm[2 * i] = uint8_t(v);
            pcm[2 * i + 1] = uint8_t(v >> 8);
        }
        if (!WriteAll(pcm, sizeof pcm)) {
            result = 1;
            break;
        }
    }
    Decoder_Interface_exit(decoder);
    return result;
}

// The file form: an AMR-NB file in, its PCM out; no half-written output stays.
int RunAmrFile(const std::string& in, const std::string& out)
{
    gIn = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    if (gIn < 0) {
        fprintf(stderr, "klangor-audiodec: %s: cannot open\n", in.c_str());
        return 1;
    }
    gOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (gOut < 0) {
        fprintf(stderr, "klangor-audiodec: %s: cannot create\n", out.c_str());
        close(gIn);
        return 1;
    }
    int r = RunAmr();
    if (close(gOut) != 0 && r == 0)
        r = 1;
    close(gIn);
    if (r != 0)
        unlink(out.c_str());
    return r;
}

int Usage()
{
    fprintf(stderr, "usage: klangor-audiodec -o raw | -s RATE -l TYPE -d -w - | -x - - | IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // AMR-NB needs no FFmpeg: its forms run before the libraries load.
    if (args == std::vector<std::string>{"-x", "-", "-"})
        return RunAmr();
    if (args.size() == 2 && !args[0].empty() && args[0][0] != '-' && !args[1].empty() && args[1][0] != '-')
        return RunAmrFile(args[0], args[1]);
    if (!LoadCodecLibraries()) {
        fprintf(stderr, "klangor-audiodec: the codec libraries are not installed\n");
        return 2;
    }
    if (args == std::vector<std::string>{"-o", "raw"})
        return RunLengthPrefixed(CodecId::kAc3, 0, {});
    if (args.size() == 7 && args[0] == "-s" && args[2] == "-l" && args[4] == "-d" && args[5] == "-w" &&
        args[6] == "-") {
        char* end = nullptr;
        const long rate = strtol(args[1].c_str(), &end, 10);
        if (*end || rate <= 0 || rate > 768000)
            return Usage();
        const long type = strtol(args[3].c_str(), &end, 10);
        if (*end || type < 1 || type > 30)
            return Usage();
        // The codec configuration the stream had, but for its channels, which
        // the arguments do not tell: configuration 1 (mono), which the
        // decoder widens by itself when the first element is a stereo pair;
        // a mono stream then reaches both sides at its own level.
        std::vector<uint8_t> config;
        const int index = FrequencyIndex(int(rate));
        if (index < 15) {
            config = {uint8_t(type << 3 | index >> 1), uint8_t((index & 1) << 7 | 1 << 3)};
        } else {
            config = {uint8_t(type << 3 | 15 >> 1), uint8_t(0x80 | (rate >> 17)), uint8_t(rate >> 9),
                      uint8_t(rate >> 1), uint8_t((rate & 1) << 7)};
        }
        const int outRate = rate <= 24000 ? int(rate) * 2 : int(rate);
        return RunLengthPrefixed(CodecId::kAac, outRate, config);
    }
    return Usage();
}
