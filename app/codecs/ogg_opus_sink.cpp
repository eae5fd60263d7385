/*
 * Encodes interleaved float frames to Ogg Opus and writes the pages to a file descriptor.
 * CreateOggOpusSink sets up the encoder, opens the file and writes the two header packets; after
 * that Write fills the ring and hands each full frame to EncodePacket, which queues the packet and
 * lets WritePages emit what is due. Finish drains the ring, marks the end of the stream and closes
 * the file. Errors go into the sink's failure flag, which stops further encoding, so callers learn
 * of them there and not from a return value.
 */
#include "app/codecs/ogg_opus_sink.h"

#include "core/files/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kApplicationAudio = 2049;
constexpr int kSetBitrate = 4002;
constexpr int kSetVbr = 4006;
constexpr int kSetComplexity = 4010;
constexpr int kSetPacketLossPerc = 4014;
constexpr int kSetVbrConstraint = 4020;
constexpr int kGetLookahead = 4027;
// 255 segments of 255 bytes, the largest body an Ogg page can hold; pages are thus closed by the
// rules in WritePages and not by libogg's smaller default fill.
constexpr int kFillLimit = 65025;
constexpr size_t kTagsPacketBytes = 100;
constexpr const char* kVendor = "Klangor";

void PutLE16(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutLE32(unsigned char* p, uint32_t v)
{
    PutLE16(p, v & 0xFFFF);
    PutLE16(p + 2, v >> 16);
}

bool WriteAll(int fd, const unsigned char* data, long length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, size_t(length));
        // A signal can interrupt a write before any byte is taken, so that case is tried again;
        // short writes go on from where they stopped.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

} // namespace

LOpusFileSink::LOpusFileSink(int32_t rate, uint8_t channels) : LSoundSinkBase(rate, channels) {}

LOpusFileSink::~LOpusFileSink()
{
    Finish();
    if (encoder_)
        gOpus.opus_multistream_encoder_destroy(encoder_);
    if (streamInit_)
        gOgg.ogg_stream_clear(&stream_);
    if (fd_ >= 0)
        close(fd_);
}

int64_t LOpusFileSink::FramesInRing() const
{
    return channels_ ? int64_t((ringWrite_ - ringRead_) / channels_) : 0;
}

bool LOpusFileSink::WritePage()
{
    if (!WriteAll(fd_, page_.header, page_.headerLength) || !WriteAll(fd_, page_.body, page_.bodyLength)) {
        // A short page would leave a broken file behind: the save fails.
        SetFailed();
        return false;
    }
    return true;
}

bool LOpusFileSink::WritePages(bool flush, bool last)
{
    // Granules count 48 kHz samples whatever the encoder's rate: 480 frames at 24000 Hz advance
    // the position by 960.
    const int64_t step = int64_t(frameSize_) * 48000 / rate_;
    for (;;) {
        // The page stays open while one more packet would keep it within a second. With steps of
        // 960, after 49 packets 47040 + 960 = 48000 still waits; after the 50th the sum is 48960
        // and the page is flushed.
        const bool fill =
            !flush && !last && granule_ + step - lastPageGranule_ < 48001 && segmentsPending_ < 255;
        int r = fill ? gOgg.ogg_stream_pageout_fill(&stream_, &page_, kFillLimit)
                     : gOgg.ogg_stream_flush_fill(&stream_, &page_, kFillLimit);
        if (r == 0)
            return true;
        // A page on which no packet ends carries granule -1, which must not become the start of
        // the next page's second.
        if (gOgg.ogg_page_packets(&page_) > 0)
            lastPageGranule_ = gOgg.ogg_page_granulepos(&page_);
        segmentsPending_ = std::max(0, segmentsPending_ - int(page_.header[26]));
        if (!WritePage())
            return false;
    }
}

bool LOpusFileSink::EncodePacket(const float* samples, bool last, int64_t endGranule)
{
    int bytes =
        gOpus.opus_multistream_encode_float(encoder_, samples, frameSize_, packet_.data(), maxPacket_);
    if (bytes < 0) {
        // A lost packet is a gap in the sound: the save must not pass.
        SetFailed();
        return false;
    }
    // Lacing needs a final value below 255, so 254 bytes take 1 segment but 255 take 2 and 510
    // take 3.
    const int segments = (bytes + 255) / 255;
    if (last)
        granule_ = endGranule;
    else
        granule_ += int64_t(frameSize_) * 48000 / rate_;
    // A packet that can fit one page should not straddle two, so waiting packets are flushed first
    // when the segments would pass 255: with 250 pending, a 1300-byte packet needs 6 and forces a
    // flush, while a 1000-byte one needs 4 and joins them. Larger packets have to be split anyway.
    if (bytes + 255 < 65280) {
        while (segmentsPending_ + segments >= 256) {
            if (gOgg.ogg_stream_flush_fill(&stream_, &page_, kFillLimit) == 0)
                break;
            if (gOgg.ogg_page_packets(&page_) > 0)
                lastPageGranule_ = gOgg.ogg_page_granulepos(&page_);
            segmentsPending_ = std::max(0, segmentsPending_ - int(page_.header[26]));
            if (!WritePage())
                return false;
        }
    }
    LOggPacket op{};
    op.packet = packet_.data();
    op.bytes = bytes;
    op.beginOfStream = 0;
    op.endOfStream = last ? 1 : 0;
    op.granulePosition = granule_;
    op.packetNumber = packets_ + 3;
    gOgg.ogg_stream_packetin(&stream_, &op);
    packets_++;
    segmentsPending_ += segments;
    return WritePages(false, last);
}

void LOpusFileSink::Write(const float* frames, LSoundTime n)
{
    if (HasFailed() || fd_ < 0 || !frames || n <= 0)
        return;
    const size_t ch = channels_;
    const size_t size = ring_.size();
    const size_t call = size_t(frameSize_) * ch;
    std::vector<float> take(call);
    const float* in = frames;
    LSoundTime left = n;
    // ringRead_ and ringWrite_ count samples and only grow; the modulo is applied on access, so
    // their difference is the fill level. The inner loop leaves less than one frame behind, which
    // guarantees room for the next part and keeps this loop moving.
    while (left > 0) {
        // The ring holds one write's frames beside a frame in waiting.
        const LSoundTime part = std::min<LSoundTime>(left, LSoundTime(size / ch) - FramesInRing());
        for (size_t i = 0; i < size_t(part) * ch; i++)
            ring_[(ringWrite_ + i) % size] = in[i];
        ringWrite_ += size_t(part) * ch;
        in += size_t(part) * ch;
        left -= part;
        frames_written_ += part;
        while (ringWrite_ - ringRead_ >= call) {
            for (size_t i = 0; i < call; i++)
                take[i] = ring_[(ringRead_ + i) % size];
            ringRead_ += call;
            if (!EncodePacket(take.data(), false, 0))
                return;
        }
    }
}

void LOpusFileSink::Finish()
{
    if (fd_ < 0)
        return;
    if (!HasFailed()) {
        const size_t ch = channels_;
        const int left = int(FramesInRing());
        std::vector<float> last(size_t(frameSize_) * ch, 0.0f);
        for (size_t i = 0; i < size_t(left) * ch; i++)
            last[i] = ring_[(ringRead_ + i) % ring_.size()];
        ringRead_ = ringWrite_;
        // The end granule is the pre-skip and every real frame, so decoders
        // give back exactly the sound. The encoder holds back its look-ahead:
        // when the padding of the last packet is shorter, one more silent
        // packet carries the end out.
        const int64_t endGranule = preSkip_ + frames_written_ * 48000 / rate_;
        const int lookahead = preSkip_ * rate_ / 48000;
        // With a look-ahead of 312 and packets of 960, 1800 frames leave 840 in the ring and only
        // 120 of padding. The end granule is 2112, but two packets reach just 1920, so a third is
        // sent. With nothing left in the ring, one silent packet still goes out to carry the end
        // mark.
        const bool extra = frameSize_ - left < lookahead;
        if (EncodePacket(last.data(), !extra, endGranule) && extra) {
            std::fill(last.begin(), last.end(), 0.0f);
            EncodePacket(last.data(), true, endGranule);
        }
        if (!HasFailed())
            WritePages(true, true);
    }
    // EINVAL means that the target, a pipe for instance, can't be synced, which is no loss of
    // data. The file is synced and closed even after a failure, and fd_ = -1 then turns later
    // Write and Finish calls into no-ops.
    if (fsync(fd_) != 0 && errno != EINVAL)
        SetFailed();
    if (close(fd_) != 0)
        SetFailed();
    fd_ = -1;
    ring_.clear();
    ring_.shrink_to_fit();
}

void CreateOggOpusSink(LSoundSink* out, const char* path, const LOpusSinkParams& p)
{
    const uint8_t channels = p.channels;
    auto* sink = new LOpusFileSink(int32_t(p.rate ? p.rate : 48000), channels ? channels : 1);
    *out = LSoundSink(sink);
    auto fail = [&] { sink->SetFailed(); };
    // The rate must divide 48000 so that the scaling by 48000 / rate is exact: 24000 passes, 44100
    // does not.
    if (!path || !*path || channels == 0 || p.rate == 0 || 48000 % p.rate != 0 || p.frameSize == 0 ||
        !LoadOggLibrary() || !LoadOpusLibrary())
        return fail();
    int streams = 0;
    int coupled = 0;
    unsigned char mapping[255] = {};
    int error = 0;
    sink->encoder_ = gOpus.opus_multistream_surround_encoder_create(
        int32_t(p.rate), channels, p.mappingFamily, &streams, &coupled, mapping, kApplicationAudio, &error);
    if (!sink->encoder_ || error != 0)
        return fail();
    int32_t bitrate =
        p.bitrateType == 0 ? OpusAutomaticBitrate(p.inputRate, streams, coupled) : p.bitrateKbps * 1000;
    if (bitrate < 500 || int64_t(bitrate) > int64_t(channels) * 1024000)
        return fail();
    // Rates up to 1024 kbps a channel are accepted but cut to 256: stereo at 600 kbps is encoded
    // at 512.
    bitrate = int32_t(std::min<int64_t>(bitrate, int64_t(channels) * 256000));
    LOpusMSEncoder* e = sink->encoder_;
    if (gOpus.opus_multistream_encoder_ctl(e, kSetBitrate, bitrate) != 0 ||
        gOpus.opus_multistream_encoder_ctl(e, kSetVbr, p.bitrateType == 3 ? 0 : 1) != 0)
        return fail();
    if (p.bitrateType != 3 &&
        gOpus.opus_multistream_encoder_ctl(e, kSetVbrConstraint, p.bitrateType == 2 ? 1 : 0) != 0)
        return fail();
    int32_t lookahead = 0;
    if (gOpus.opus_multistream_encoder_ctl(e, kSetComplexity, 10) != 0 ||
        gOpus.opus_multistream_encoder_ctl(e, kSetPacketLossPerc, 0) != 0 ||
        gOpus.opus_multistream_encoder_ctl(e, kGetLookahead, &lookahead) != 0)
        return fail();
    // The encoder reports its look-ahead at its own rate, while the pre-skip is in 48 kHz samples:
    // 156 frames at 24000 Hz become 312.
    sink->preSkip_ = int(lookahead * int32_t(48000 / p.rate));
    sink->frameSize_ = int(p.frameSize);
    sink->maxPacket_ = (1275 * 3 + 7) * streams;
    sink->packet_.resize(size_t(sink->maxPacket_));
    // One block beside one waiting frame; Write relies on this size to make progress.
    sink->ring_.assign((size_t(kStreamBlockFrames) + p.frameSize) * channels, 0.0f);

    // A new file each time: a longer old one must not leave its tail.
    sink->fd_ = OpenWriterOutput(path, O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
    if (sink->fd_ < 0)
        return fail();
    flock(sink->fd_, LOCK_SH | LOCK_NB);

    // The process id is mixed in so that two processes starting in the same second usually get
    // different stream serial numbers.
    const uint32_t seed = uint32_t(time(nullptr)) ^ ((uint32_t(getpid()) << 15) & 0x7FFF8000u);
    std::minstd_rand serials(seed);
    if (gOgg.ogg_stream_init(&sink->stream_, int(serials() & 0x7FFFFFFF)) != 0)
        return fail();
    sink->streamInit_ = true;

    // Family 0 has no mapping table and takes 19 bytes; other families add two counts and one byte
    // per channel, 27 bytes for six channels.
    std::vector<unsigned char> head(p.mappingFamily == 0 ? 19 : 21 + channels, 0);
    std::memcpy(head.data(), "OpusHead", 8);
    head[8] = 1;
    head[9] = channels;
    PutLE16(&head[10], uint32_t(sink->preSkip_));
    PutLE32(&head[12], p.inputRate);
    PutLE16(&head[16], 0);
    head[18] = p.mappingFamily;
    if (p.mappingFamily != 0) {
        head[19] = uint8_t(streams);
        head[20] = uint8_t(coupled);
        std::memcpy(&head[21], mapping, channels);
    }
    std::vector<unsigned char> tags(kTagsPacketBytes, 0);
    const size_t vendor = std::strlen(kVendor);
    std::memcpy(tags.data(), "OpusTags", 8);
    PutLE32(&tags[8], uint32_t(vendor));
    std::memcpy(&tags[12], kVendor, vendor);
    PutLE32(&tags[12 + vendor], 0); // no comments; zeros after are padding
    // Each header packet is flushed at once to start its own page, as RFC 7845 demands and
    // DecodeOpusFile checks. Audio packets must not be queued before this is done.
    for (int i = 0; i < 2; i++) {
        std::vector<unsigned char>& bytes = i == 0 ? head : tags;
        LOggPacket op{};
        op.packet = bytes.data();
        op.bytes = long(bytes.size());
        op.beginOfStream = i == 0;
        op.granulePosition = 0;
        op.packetNumber = i;
        gOgg.ogg_stream_packetin(&sink->stream_, &op);
        while (gOgg.ogg_stream_flush(&sink->stream_, &sink->page_) != 0)
            if (!sink->WritePage())
                return;
    }
}
