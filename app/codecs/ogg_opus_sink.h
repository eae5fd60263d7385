#pragma once

// The Ogg Opus writer (RFC 7845) over the run-time loaded libopus and libogg:
// interleaved float frames gather in a ring, go out as 20 ms packets of the
// multistream encoder and are laid into Ogg pages of at most about one
// second (48000 granule units) and 255 segments.

#include "app/codecs/loaded_libraries.h"
#include "audio/io/save/save_registry.h"
#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <vector>

class LOpusFileSink : public LSoundSinkBase
{
public:
    ~LOpusFileSink() override;
    void Write(const float* frames, LSoundTime n) override;
    // Pads what is left in the ring to one last packet, writes the last
    // pages and closes the file.
    void Finish() override;

    // For tests: packets encoded so far, frames waiting in the ring, the
    // stream's granule (48 kHz samples of the packets so far).
    int64_t PacketCount() const { return packets_; }
    int64_t FramesInRing() const;
    int64_t Granule() const { return granule_; }
    int PreSkip() const { return preSkip_; }

private:
    friend void CreateOggOpusSink(LSoundSink* out, const char* path, const LOpusSinkParams& params);
    LOpusFileSink(int32_t rate, uint8_t channels);

    // Encodes one frame of frameSize_ x channels samples; the last packet
    // sets the granule to endGranule.
    bool EncodePacket(const float* samples, bool last, int64_t endGranule);
    // Writes pages while the stream has them; flush forces partial pages out.
    bool WritePages(bool flush, bool last);
    bool WritePage();

    int frameSize_ = 960;
    int maxPacket_ = 4000 * 255;
    std::vector<unsigned char> packet_;
    int segmentsPending_ = 0;
    int64_t lastPageGranule_ = 0;
    int64_t granule_ = 0;
    int64_t packets_ = 0;
    int preSkip_ = 0;
    std::vector<float> ring_;
    uint64_t ringRead_ = 0;
    uint64_t ringWrite_ = 0;
    int fd_ = -1;
    LOpusMSEncoder* encoder_ = nullptr;
    LOggStreamState stream_{};
    bool streamInit_ = false;
    LOggPage page_{};
};

// Always leaves a writer in out; any failure (libraries, encoder, bit rate,
// file, header pages) sets its error flag.
void CreateOggOpusSink(LSoundSink* out, const char* path, const LOpusSinkParams& params);
