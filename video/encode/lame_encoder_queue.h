#pragma once

// MP3 for the AVI export: the MP3 sink without a file as an audio encoder
// queue. The sink keeps only the bytes of its latest Write, so the queue is
// drained after every Write (the muxer audio sink does that).

#include "audio/io/save/encoder_settings.h"
#include "audio/io/save/mp3_file_sink.h"
#include "video/encode/audio_encoder_queue.h"

#include <cstdint>

class LLameEncoderQueue : public LAudioEncoderQueue
{
public:
    // The sink's rate is the MP3 rate chosen for rate and the settings; the
    // byte rate is the constant bit rate x 125.
    LLameEncoderQueue(const MP3EncoderSettings& settings, uint32_t rate, uint8_t channels,
                      const char* library = nullptr);

    bool Write(const float* samples, int64_t frames) override;
    // Flushes the encoder; its last bytes are the next packet.
    bool EndOfInput() override;
    // The bytes of the latest Write (or of the flush) as one packet stamped
    // rate x bytes handed out / byte rate at 1 / rate.
    bool GetPacket(LMediaPacket& packet) override;

    bool Failed() const { return sink_.EncoderFailed(); }
    uint32_t Rate() const { return uint32_t(sink_.GetRate()); }
    uint8_t Channels() const { return sink_.GetChannels(); }
    int32_t ByteRate() const { return byteRate_; }

private:
    uint8_t closed_ = 0;
    LMP3FileSink sink_;
    uint8_t finished_ = 0;
    int32_t byteRate_;
    uint64_t handedOut_ = 0;
};
