/*
 * Decodes an MP3 through mpg123 or through OpenMP3File into interleaved floats, and measures how
 * far two such vectors lie apart. The refOffset skips samples that only the reference has at its
 * start. Reading through OpenMP3File sets and then clears a shared decoder factory, so such reads
 * must not overlap.
 */
#include "audio/io/mp3/mp3_reference_helper.h"

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/mp3/mp3_layer3_decoder.h"
#include "audio/io/reference_tools_helper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

std::vector<float> DecodeWithMpg123(const std::string& path)
{
    std::string raw;
    if (!RunReferenceTool({"mpg123", "-q", "-e", "f32", "-s", path}, &raw))
        return {};
    // Only whole floats are kept: 10 bytes of output would give 2 samples.
    std::vector<float> v(raw.size() / sizeof(float));
    memcpy(v.data(), raw.data(), v.size() * sizeof(float));
    return v;
}

std::ostream& operator<<(std::ostream& out, const Mp3Accuracy& a)
{
    // Scaled from full scale 1.0 to 16-bit steps, so the 2^-14 limit prints as 2 LSB.
    return out << "rms " << a.rms * 32768 << " LSB, max " << a.max * 32768 << " LSB over " << a.compared
               << " samples";
}

Mp3Accuracy CompareSamples(const std::vector<float>& ours, const std::vector<float>& ref, size_t refOffset,
                           int channels, int64_t skipFrom, int64_t skipTo)
{
    Mp3Accuracy a;
    // An offset past the end of ref gives zero samples; the bare unsigned subtraction would wrap.
    const size_t n = std::min(ours.size(), ref.size() > refOffset ? ref.size() - refOffset : 0);
    double sum = 0, max = 0;
    size_t compared = 0;
    for (size_t i = 0; i < n; i++) {
        const int64_t frame = int64_t(i) / channels;
        if (frame >= skipFrom && frame < skipTo)
            continue;
        const double d = std::fabs(double(ours[i]) - double(ref[i + refOffset]));
        sum += d * d;
        max = std::max(max, d);
        compared++;
    }
    a.compared = compared;
    // With nothing compared the error reads as full scale, not as a perfect 0.
    a.rms = compared ? std::sqrt(sum / double(compared)) : 1;
    a.max = compared ? max : 1;
    return a;
}

Mp3Read ReadThroughOpenMP3File(const std::string& path)
{
    Mp3Read r;
    // The decoder is made at the open; tests after this one see none again.
    SetMpegFrameDecoderFactory(MakeMpegLayer3Decoder);
    LSoundSource s;
    OpenMP3File(s, path.c_str());
    // Cleared ahead of the status check, so the early return leaves no factory set either.
    SetMpegFrameDecoderFactory(nullptr);
    if (s.IsEmpty() || s->GetStatus() != kStreamOk)
        return r;
    r.opened = true;
    r.lengthAtOpen = s->GetLength();
    r.channels = s->GetChannels();
    r.rate = s->GetRate();
    r.samples = ReadWholeStream(s);
    r.lengthAtEnd = s->GetLength();
    return r;
}
