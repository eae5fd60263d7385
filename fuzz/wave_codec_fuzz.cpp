// libFuzzer target for the WAV reader's IMA ADPCM (tag 17) and GSM 6.10
// (tag 49) paths, seeded with such files only so that the run stays on their
// decoders: block sizes, step indexes and data sizes from the file may not
// make the stream longer than the bytes could hold (IMA gives at most two
// frames a byte, GSM 320 frames for 65 bytes), nor a sample pass the peak
// bound the stream states (writers skip their limiter by it).

#include "audio/io/wave/wave_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("wave_codec_fuzz", ".wav");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    uint8_t format[kWaveFormatRecordSize] = {};
    ReadWaveFormatHeader(format, path); // true for PCM only, but fills the record for any tag
    const uint16_t tag = uint16_t(format[0] | format[1] << 8);
    LSoundSource s;
    OpenWaveFile(s, path);
    if (tag != kWaveTagImaAdpcm && tag != kWaveTagGsm610) {
        fuzz::ReadAndSeek(s);
        return 0;
    }
    if (s->GetStatus() != kStreamOk)
        return 0;
    // A partial last IMA block still decodes its bytes: one block's worth of slack.
    FUZZ_CHECK(s->GetLength() >= 0 && s->GetLength() <= LSoundTime(size) * 5 + 2 * 32768);
    std::vector<float> buffer(size_t(kStreamBlockFrames) * s->GetChannels());
    for (int i = 0; i < 8 && s->GetPosition() < s->GetLength(); i++) {
        LSoundTime before = s->GetPosition();
        s->Read(buffer.data(), kStreamBlockFrames);
        LSoundTime got = s->GetPosition() - before;
        FUZZ_CHECK(got >= 0 && got <= kStreamBlockFrames);
        for (LSoundTime k = 0; k < got * s->GetChannels(); k++)
            FUZZ_CHECK(std::isfinite(buffer[size_t(k)]) && std::fabs(buffer[size_t(k)]) <= s->GetPeakBound());
    }
    fuzz::ReadAndSeek(s);
    return 0;
}
