/*
 * Runs the MP3 sink without a file and hands its output on as timestamped packets. GetPacket must
 * follow each Write, and also EndOfInput, which leaves the flushed bytes as the final packet.
 */
#include "video/encode/lame_encoder_queue.h"

LLameEncoderQueue::LLameEncoderQueue(const MP3EncoderSettings& settings, uint32_t rate, uint8_t channels,
                                     const char* library)
    : sink_(nullptr, &settings, rate, channels, library), byteRate_(int32_t(settings.cbrBitRate) * 125)
{
}

bool LLameEncoderQueue::Write(const float* samples, int64_t frames)
{
    if (closed_ || finished_)
        return false;
    sink_.Write(samples, frames);
    return true;
}

bool LLameEncoderQueue::EndOfInput()
{
    if (closed_)
        return false;
    // Flushes once only; a repeated call still returns true.
    if (!sink_.EncoderFailed() && !finished_)
        sink_.Finish();
    finished_ = 1;
    return true;
}

bool LLameEncoderQueue::GetPacket(LMediaPacket& packet)
{
    if (closed_ || sink_.EncoderFailed() || sink_.LastOutput().empty())
        return false;
    packet.data = sink_.LastOutput();
    sink_.ClearLastOutput();
    packet.flags = kPacketKeyFrame;
    packet.timeNum = 1;
    packet.timeDen = int32_t(sink_.GetRate());
    packet.dts = kNoPacketTime;
    if (byteRate_ == 0)
        return false;
    // Counts the bytes before this packet: at 128 kbit/s (16000 bytes per second) and 44100 Hz,
    // 8000 earlier bytes give 22050, half a second.
    packet.pts = int64_t(uint64_t(sink_.GetRate()) * handedOut_ / uint64_t(byteRate_));
    handedOut_ += packet.data.size();
    return !packet.data.empty();
}
