/*
 * Encodes float samples to AAC packets. Write turns them into 16-bit integers in a byte ring,
 * Encode feeds whole frames from the ring to the encoder, and TakePackets stamps what comes out
 * and queues it for GetPacket. EndOfInput must follow the last Write, as it pushes out the partial
 * frame and what the encoder holds back. The optional lock guards just the packet queue, not the
 * ring or the encoder.
 */
#include "video/encode/aac_encoder.h"

#include "audio/io/ffmpeg/ext_audio_file_sink.h"
#include "audio/stream/sample_convert.h"
#include "platform/media/audio_encoder.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> MakeAacAudioSpecificConfig(uint32_t rate, uint8_t channels)
{
    static const uint32_t kFrom[] = {92017, 75132, 55426, 46009, 37566, 27713,
                                     23004, 18783, 13856, 11502, 9391};
    // The limits lie between the standard rates, so an odd rate gets a near index: 48000 gives 3,
    // 44100 gives 4, anything under 9391 gives 11.
    uint32_t index = 11;
    for (uint32_t i = 0; i < 11; ++i)
        if (rate >= kFrom[i]) {
            index = i;
            break;
        }
    // Stereo at 44100 Hz: 0x1000 | 0x200 | 0x10 = 0x1210, stored as the bytes 0x12, 0x10.
    const uint16_t v = uint16_t(2 << 11 | index << 7 | std::min<uint32_t>(channels, 7) << 3);
    return {uint8_t(v >> 8), uint8_t(v)};
}

LAacEncoder::LAacEncoder(uint32_t rate, uint8_t channels, uint32_t kbps, bool threadSafe)
    : rate_(rate), channels_(channels), byteRate_(kbps * 125), threadSafe_(threadSafe)
{
    // The spare byte keeps a full ring apart from an empty one, where read_ equals write_. The
    // rest holds 16384 frames whatever the channel count.
    ring_.assign(size_t(channels) * 32768 + 1, 0);
    if (channels < 1 || channels > 8 || rate == 0) {
        failed_ = 1;
        return;
    }
    const int64_t wanted = int64_t(byteRate_) * 8;
    const std::vector<platform::media::BitRateRange> ranges =
        platform::media::OfferedAacBitRates(int(rate), channels);
    bitRate_ = ranges.empty() ? wanted : PickAacBitRate(wanted, ranges);
    platform::media::EncoderSettings e;
    e.codec = platform::media::CodecId::kAac;
    e.rate = int(rate);
    e.channels = channels;
    e.bitRate = bitRate_;
    encoder_ = std::make_unique<platform::media::AudioEncoder>();
    // A frame size of 0 would make Encode take nothing from the ring and loop forever.
    if (!encoder_->OpenForPackets(e) || encoder_->FrameSize() <= 0) {
        failed_ = 1;
        return;
    }
    framesPerPacket_ = uint32_t(encoder_->FrameSize());
    priming_ = uint32_t(encoder_->InitialPadding());
    // For layouts without a configuration number of their own (three
    // channels, seven) the encoder describes the channels in a program
    // element, which the stream follows: then its own configuration is kept.
    const std::vector<uint8_t> own = encoder_->GlobalHeader();
    // Bits 3 to 6 of the second byte are the channel configuration; 0 says that a program element
    // describes the channels.
    const bool programElement = own.size() >= 2 && ((own[1] >> 3) & 0xF) == 0;
    config_ = programElement ? own : MakeAacAudioSpecificConfig(rate, channels);
}

LAacEncoder::~LAacEncoder() = default;

uint64_t LAacEncoder::RingFree() const
{
    // With 65537 bytes, read_ 100 and write_ 60000 this is -59901, and the wrap makes it 5636.
    int64_t room = int64_t(read_) - int64_t(write_) - 1;
    if (room < 0)
        room += int64_t(ring_.size());
    return uint64_t(room);
}

bool LAacEncoder::Write(const float* samples, int64_t frames)
{
    if (failed_ || ended_ || frames < 0 || (frames > 0 && !samples))
        return false;
    const uint64_t count = uint64_t(frames) * channels_;
    // All or nothing: a block that does not fit is refused before anything is stored. With
    // 1024-frame packets at most 1023 frames stay waiting, so up to 15361 frames fit.
    if (RingFree() < count * 2)
        return false;
    block_.resize(count);
    ConvertFloatToInt16(block_.data(), samples, int64_t(count));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block_.data());
    uint64_t n = count * 2;
    while (n) {
        const uint64_t run = std::min<uint64_t>(n, ring_.size() - write_);
        memcpy(ring_.data() + write_, bytes, run);
        write_ = (write_ + run) % ring_.size();
        bytes += run;
        n -= run;
    }
    Encode();
    return true;
}

void LAacEncoder::Encode()
{
    const uint64_t frameBytes = uint64_t(channels_) * 2 * framesPerPacket_;
    for (;;) {
        const uint64_t used = ring_.size() - 1 - RingFree();
        // Less than a whole frame waits for more samples, unless the input has ended.
        if (used == 0 || (used < frameBytes && !ended_))
            break;
        const uint64_t take = std::min(used, frameBytes);
        // The last partial frame is padded with silence.
        block_.assign(frameBytes / 2, 0);
        uint8_t* out = reinterpret_cast<uint8_t*>(block_.data());
        for (uint64_t n = take; n;) {
            const uint64_t run = std::min<uint64_t>(n, ring_.size() - read_);
            memcpy(out, ring_.data() + read_, run);
            read_ = (read_ + run) % ring_.size();
            out += run;
            n -= run;
        }
        floats_.resize(block_.size());
        for (size_t i = 0; i < block_.size(); ++i)
            floats_[i] = float(block_[i]) / 32767.0f;
        encoder_->EncodeFrames(floats_.data(), int(framesPerPacket_));
        TakePackets();
    }
}

void LAacEncoder::TakePackets()
{
    platform::media::AudioEncoder::Packet p;
    while (encoder_->ReceivePacket(&p)) {
        if (p.data.empty() || p.data.size() > kAacOutputLimit)
            continue;
        LMediaPacket packet;
        packet.flags = kPacketKeyFrame;
        packet.timeNum = 1;
        packet.timeDen = int32_t(rate_);
        // By sample position: the encoder's rate varies, bytes / byte rate would drift.
        packet.pts = packetsOut_++ * int64_t(framesPerPacket_);
        packet.dts = kNoPacketTime;
        encodedBytes_ += p.data.size();
        packet.data = std::move(p.data);
        std::unique_lock<std::recursive_mutex> hold(lock_, std::defer_lock);
        if (threadSafe_)
            hold.lock();
        queue_.push_back(std::move(packet));
    }
}

bool LAacEncoder::EndOfInput()
{
    if (failed_)
        return false;
    if (!ended_) {
        // Set first, so that Encode accepts the partial frame and Write refuses further samples. A
        // second call skips all this and still answers true.
        ended_ = 1;
        Encode();
        encoder_->EndOfInput();
        TakePackets();
    }
    return true;
}

bool LAacEncoder::GetPacket(LMediaPacket& packet)
{
    if (failed_)
        return false;
    std::unique_lock<std::recursive_mutex> hold(lock_, std::defer_lock);
    if (threadSafe_)
        hold.lock();
    if (queue_.empty())
        return false;
    packet = std::move(queue_.front());
    queue_.pop_front();
    return !packet.data.empty();
}

// No locking is asked for, so the caller must keep the calls from overlapping. config_ is declared
// after encoder_ and can therefore be filled from it.
LAacEncoderQueue::LAacEncoderQueue(uint32_t rate, uint8_t channels, uint32_t kbps)
    : encoder_(rate, channels, kbps, false), byteRate_(kbps * 125), config_(encoder_.AudioSpecificConfig())
{
}

bool LAacEncoderQueue::Write(const float* samples, int64_t frames)
{
    return encoder_.Write(samples, frames);
}

bool LAacEncoderQueue::EndOfInput()
{
    return !encoder_.Failed() && encoder_.EndOfInput();
}

bool LAacEncoderQueue::GetPacket(LMediaPacket& packet)
{
    // False stands for a failed encoder as well as an empty queue; Failed() tells them apart.
    return !encoder_.Failed() && encoder_.GetPacket(packet);
}
