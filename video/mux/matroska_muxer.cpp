/*
 * Writes Matroska and WebM files front to back with fixed-size placeholders and goes back to fill
 * them in at the end. Start writes the EBML header, the segment head, the seek table and the info
 * block. The track description waits for the first picture, because the codec's parameter sets may
 * only arrive with it; sound that comes earlier is queued. WriteBlock then converts H.264 start
 * codes to length prefixes where needed and groups blocks into clusters. Finish adds one cue and
 * patches sizes, seek positions and duration, so the byte counters kept along the way must match
 * what was written.
 */
#include "video/mux/matroska_muxer.h"

#include "core/formats/fractions.h"
#include "video/mux/mp4_muxer.h"

#include <cmath>
#include <cstring>

namespace {

// These lengths count whole elements with id and size field, and Finish adds them up for the
// segment size. The seek head is 12 + 4 * 28 = 124. Any change to the bytes of such an element
// must change its constant.
constexpr uint64_t kSeekHeadLength = 124;
constexpr uint64_t kVoidLength = 10;
constexpr uint64_t kInfoLength = 76;
constexpr uint64_t kTagsLength = 59;
constexpr uint64_t kCuesLength = 56;
constexpr uint64_t kClusterMs = 5000;
// The three-byte size form holds at most 2^21 - 2.
constexpr uint64_t kLargestShortBlock = (uint64_t(1) << 21) - 2;

// Builds big-endian EBML elements in memory. An element is its id, a size whose leading bits tell
// how long the size field is, and the content.
class Bytes
{
public:
    Bytes& Raw(std::initializer_list<uint8_t> b)
    {
        v.insert(v.end(), b);
        return *this;
    }
    Bytes& Text(const char* s)
    {
        v.insert(v.end(), s, s + strlen(s));
        return *this;
    }
    Bytes& Data(const uint8_t* p, uint64_t n)
    {
        if (n)
            v.insert(v.end(), p, p + n);
        return *this;
    }
    Bytes& U64(uint64_t x)
    {
        for (int s = 56; s >= 0; s -= 8)
            v.push_back(uint8_t(x >> s));
        return *this;
    }
    Bytes& F64(double d)
    {
        uint64_t x;
        memcpy(&x, &d, 8);
        return U64(x);
    }
    // The eight-byte size form: 0x01 and seven bytes.
    Bytes& Size8(uint64_t n)
    {
        v.push_back(0x01);
        for (int s = 48; s >= 0; s -= 8)
            v.push_back(uint8_t(n >> s));
        return *this;
    }
    // A size of up to 126 in one byte, else the eight-byte form.
    Bytes& Size(uint64_t n) { return n <= 126 ? Raw({uint8_t(0x80 | n)}) : Size8(n); }
    std::vector<uint8_t> v;
};

uint64_t SizeLength(uint64_t n)
{
    // Must agree with Bytes::Size, since track sizes are computed before the bytes exist. 127 does
    // not fit the short form, as the byte 0xFF is reserved for an unknown size.
    return n <= 126 ? 1 : 8;
}

bool StartCodeAt(const uint8_t* p, uint64_t n)
{
    return (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1) ||
           (n >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1);
}

uint32_t BigEndian16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

} // namespace

LMatroskaMuxer::LMatroskaMuxer(LMediaOutputFile* file, const VideoExportSettings* settings)
    : LMediaMuxer(file), settings_(settings)
{
}

LMatroskaMuxer::~LMatroskaMuxer()
{
    Finish();
}

void LMatroskaMuxer::SetVideoTrack(uint32_t index, int32_t width, int32_t height, int32_t frameNum,
                                   int32_t frameDen)
{
    videoIndex_ = index;
    width_ = width;
    height_ = height;
    frameNum_ = frameNum;
    frameDen_ = frameDen;
}

void LMatroskaMuxer::SetAudioTrack(uint32_t index, uint8_t channels, int32_t rate)
{
    audioIndex_ = index;
    channels_ = channels;
    sampleRate_ = rate;
}

void LMatroskaMuxer::Put(const void* data, uint64_t size)
{
    if (file_->Descriptor() != -1)
        file_->Write(data, size);
}

uint64_t LMatroskaMuxer::Here()
{
    const int64_t at = file_->Position();
    return at < 0 ? 0 : uint64_t(at);
}

// Leaves the file position behind the patched value, so the caller has to seek before it appends
// again.
void LMatroskaMuxer::PatchU64(uint64_t at, uint64_t value)
{
    Bytes b;
    b.U64(value);
    file_->Seek(int64_t(at), SEEK_SET);
    Put(b.v.data(), 8);
}

bool LMatroskaMuxer::Start()
{
    Bytes b;
    if (settings_ && settings_->containerType == kContainerWebm)
        b.Raw({0x1A, 0x45, 0xDF, 0xA3, 0x01, 0,    0,    0,    0,    0,    0,    0x1F, 0x42, 0x86, 0x81, 0x01,
               0x42, 0xF7, 0x81, 0x01, 0x42, 0xF2, 0x81, 0x04, 0x42, 0xF3, 0x81, 0x08, 0x42, 0x82, 0x84})
            .Text("webm")
            .Raw({0x42, 0x87, 0x81, 0x01, 0x42, 0x85, 0x81, 0x01});
    else
        b.Raw({0x1A, 0x45, 0xDF, 0xA3, 0x01, 0,    0,    0,    0,    0,    0,    0x23, 0x42, 0x86, 0x81, 0x01,
               0x42, 0xF7, 0x81, 0x01, 0x42, 0xF2, 0x81, 0x04, 0x42, 0xF3, 0x81, 0x08, 0x42, 0x82, 0x88})
            .Text("matroska")
            .Raw({0x42, 0x87, 0x81, 0x04, 0x42, 0x85, 0x81, 0x02});
    Put(b.v.data(), b.v.size());
    segmentStart_ = Here();
    b.v.clear();
    // Eight zero bytes hold the place of the segment size. dataStart_, just after them, is the
    // origin that all seek and cue positions are relative to.
    b.Raw({0x18, 0x53, 0x80, 0x67}).U64(0);
    Put(b.v.data(), b.v.size());
    dataStart_ = Here();

    b.v.clear();
    b.Raw({0x11, 0x4D, 0x9B, 0x74}).Size8(0x70);
    static const uint8_t targets[4][4] = {{0x15, 0x49, 0xA9, 0x66},
                                          {0x16, 0x54, 0xAE, 0x6B},
                                          {0x12, 0x54, 0xC3, 0x67},
                                          {0x1C, 0x53, 0xBB, 0x6B}};
    for (int i = 0; i < 4; ++i) {
        b.Raw({0x4D, 0xBB}).Size8(0x12).Raw({0x53, 0xAB, 0x84}).Data(targets[i], 4);
        b.Raw({0x53, 0xAC, 0x88}).U64(0);
        // A position value lies 20 bytes into its 28-byte entry, and the entries begin 12 bytes
        // into the seek head, so the first is at dataStart_ + 32 and the next at + 60.
        seekValueAt_[i] = dataStart_ + 32 + 28 * uint64_t(i);
    }
    b.Raw({0xEC, 0x88}).U64(0);
    Put(b.v.data(), b.v.size());

    infoAt_ = Here();
    // The duration is the last element of the 76-byte info block, so its eight bytes begin at 68.
    durationAt_ = infoAt_ + 68;
    b.v.clear();
    b.Raw({0x15, 0x49, 0xA9, 0x66}).Size8(0x40);
    // A timestamp scale of 1000000 ns makes every time in the file a count of milliseconds, the
    // unit WriteBlock computes.
    b.Raw({0x2A, 0xD7, 0xB1, 0x88}).U64(1000000);
    b.Raw({0x4D, 0x80, 0x88}).Text("ORVO App");
    b.Raw({0x57, 0x41, 0x88}).Text("ORVO App");
    b.Raw({0x73, 0xA4, 0x90});
    b.v.insert(b.v.end(), 8, 0x3C);
    b.v.insert(b.v.end(), 8, 0x5A);
    b.Raw({0x44, 0x89, 0x88}).U64(0);
    Put(b.v.data(), b.v.size());
    started_ = true;
    return true;
}

void LMatroskaMuxer::SetVideoCodecData(const uint8_t* data, uint64_t size)
{
    if (data && size)
        TakeParameterSets(data, size);
}

// Size 0 keeps the data there is; a size without data clears it.
void LMatroskaMuxer::SetAudioCodecData(const uint8_t* data, uint64_t size)
{
    if (!size)
        return;
    audioCodecData_.clear();
    if (data)
        audioCodecData_.assign(data, data + size);
}

// Accepts the H.264 parameter sets in either form, as a configuration record or as units behind
// start codes, and remembers which, since WriteBlock has to treat the packets the same way. Fields
// are assigned only once the input proved complete, so short or partial input leaves earlier sets
// untouched.
void LMatroskaMuxer::TakeParameterSets(const uint8_t* in, uint64_t n)
{
    if (!in || !n)
        return;
    // Version 1, four-byte unit lengths and at least one SPS identify a record. Data with start
    // codes begins with a zero byte and cannot match.
    if (n >= 6 && in[0] == 1 && (in[4] & 3) == 3 && (in[5] & 0x1F) != 0) {
        // A configuration record: its first SPS and PPS.
        if (n < 8)
            return;
        const uint64_t spsLength = BigEndian16(in + 6);
        // The 3 bytes after the SPS are the PPS count and its 16-bit length; they must be present
        // before they are read.
        if (8 + spsLength + 3 > n)
            return;
        const uint8_t* p = in + 8 + spsLength;
        const uint64_t ppsLength = BigEndian16(p + 1);
        if (8 + spsLength + 3 + ppsLength > n)
            return;
        profile_ = in[1];
        compatibility_ = in[2];
        level_ = in[3];
        lengthSizeByte_ = in[4] | 0xFC;
        spsCountByte_ = in[5] | 0xE0;
        sps_.assign(in + 8, in + 8 + spsLength);
        ppsCount_ = p[0];
        pps_.assign(p + 3, p + 3 + ppsLength);
        codecReady_ = 1;
        recordForm_ = 1;
        // Packets that go with a configuration record carry length prefixes already, so WriteBlock
        // must not convert them.
        startCodes_ = 0;
        return;
    }
    recordForm_ = 0;
    if (settings_ && settings_->general.videoCodec == kVideoCodecH264)
        startCodes_ = 1;
    bool anyStartCode = false;
    for (uint64_t i = 0; i + 2 < n && !anyStartCode; ++i)
        anyStartCode = in[i] == 0 && in[i + 1] == 0 && in[i + 2] == 1;
    if (!anyStartCode)
        return;
    // Units as length-prefixed runs: trailing zeros and a four-byte code's
    // leading zero belong to no unit.
    const std::vector<uint8_t> units = ConvertAnnexBToLengthPrefixed(in, n);
    const uint8_t* sps = nullptr;
    uint32_t spsLength = 0;
    for (uint64_t at = 0; at + 4 <= units.size();) {
        const uint32_t length = uint32_t(units[at]) << 24 | uint32_t(units[at + 1]) << 16 |
                                uint32_t(units[at + 2]) << 8 | units[at + 3];
        const uint8_t* unit = units.data() + at + 4;
        at += 4 + length;
        if (!sps) {
            // Type 7 is an SPS. Four bytes are the minimum because its bytes 1 to 3 supply
            // profile, compatibility and level.
            if (length >= 4 && (unit[0] & 0x1F) == 7) {
                sps = unit;
                spsLength = length;
            }
        } else if ((unit[0] & 0x1F) == 8) {
            profile_ = sps[1];
            compatibility_ = sps[2];
            level_ = sps[3];
            // 0xFF stands for four-byte unit lengths, the form ConvertAnnexBToLengthPrefixed
            // produces, and 0xE1 for one SPS, both with their reserved bits set.
            lengthSizeByte_ = 0xFF;
            spsCountByte_ = 0xE1;
            sps_.assign(sps, sps + (spsLength & 0xFFFF));
            ppsCount_ = 1;
            pps_.assign(unit, unit + (length & 0xFFFF));
            codecReady_ = 1;
            return;
        }
    }
}

// An SPS of 24 bytes and a PPS of 4 give 6 + 2 + 24 + 3 + 4 = 39 bytes. Empty until parameter sets
// were taken.
std::vector<uint8_t> LMatroskaMuxer::AvcConfigurationRecord() const
{
    if (!codecReady_)
        return {};
    Bytes b;
    b.Raw({1, profile_, compatibility_, level_, lengthSizeByte_, spsCountByte_});
    b.Raw({uint8_t(sps_.size() >> 8), uint8_t(sps_.size())}).Data(sps_.data(), sps_.size());
    b.Raw({ppsCount_, uint8_t(pps_.size() >> 8), uint8_t(pps_.size())}).Data(pps_.data(), pps_.size());
    return b.v;
}

const char* LMatroskaMuxer::VideoCodecId() const
{
    switch (settings_ ? settings_->general.videoCodec : 0) {
    case 10:
    case kVideoCodecMpeg4:
        return "V_MPEG4/ISO/ASP";
    case kVideoCodecVp8:
        return "V_VP8";
    case kVideoCodecVp9:
        return "V_VP9";
    case kVideoCodecAv1:
        return "V_AV1";
    case kVideoCodecHevc:
        return "V_MPEGH/ISO/HEVC";
    default:
        return "V_MPEG4/ISO/AVC";
    }
}

const char* LMatroskaMuxer::AudioCodecId() const
{
    switch (settings_ ? settings_->general.audioCodec : 0) {
    case kAudioCodecMp3:
        return "A_MPEG/L3";
    case kAudioCodecVorbis:
        return "A_VORBIS";
    default:
        return "A_AAC";
    }
}

// Runs once, from the first packet that is not held back or from Finish. All sizes are worked out
// before any bytes are built, so each fixed number below has to equal the bytes appended further
// down.
void LMatroskaMuxer::WriteTrackDescription()
{
    const uint32_t video = settings_ ? settings_->general.videoCodec : 0;
    const bool privateVideo = codecReady_ && video != kVideoCodecVp8 && video != kVideoCodecVp9;
    const std::vector<uint8_t> record = privateVideo ? AvcConfigurationRecord() : std::vector<uint8_t>();
    const char* videoId = VideoCodecId();
    const char* audioId = AudioCodecId();
    // CodecPrivate: id, size, data; a size past 126 takes the eight-byte form.
    auto privateLength = [](uint64_t n) { return n ? 2 + SizeLength(n) + n : 0; };
    // 83 is the 13 bytes of number, UID, type and lacing, 12 of default duration, 12 of language,
    // 2 before the codec id, and the 44-byte video element with its four dimensions.
    const uint64_t videoEntry = 83 + strlen(videoId) + privateLength(record.size());
    // CodecDelay in nanoseconds: id 56 AA, size, eight bytes.
    const uint64_t codecDelay =
        audioPriming_ && sampleRate_ > 0 ? uint64_t(audioPriming_) * 1000000000 / uint64_t(sampleRate_) : 0;
    const uint64_t audioEntry =
        42 + strlen(audioId) + privateLength(audioCodecData_.size()) + (codecDelay ? 11 : 0);
    uint64_t tracksSize = 0;
    // The 9 bytes are the entry's one-byte id and its eight-byte size.
    if (videoIndex_ != kNoMatroskaTrack)
        tracksSize += videoEntry + 9;
    if (audioIndex_ != kNoMatroskaTrack)
        tracksSize += audioEntry + 9;

    Bytes b;
    b.Raw({0x16, 0x54, 0xAE, 0x6B}).Size8(tracksSize);
    const uint8_t und[8] = {'u', 'n', 'd', 0, 0, 0, 0, 0};
    if (videoIndex_ != kNoMatroskaTrack) {
        // Track numbers start at 1, so each is the stream index plus one; WriteBlock puts the same
        // number into every block.
        const uint8_t n = uint8_t(videoIndex_ + 1);
        // Frame time in nanoseconds: 1/30 gives 33333333. Without a usable denominator it is 40
        // ms, or 25 frames per second.
        const uint64_t defaultDuration =
            frameDen_ > 0 ? uint64_t(int64_t(frameNum_) * 1000000000 / frameDen_) : 40000000;
        b.Raw({0xAE}).Size8(videoEntry);
        b.Raw({0xD7, 0x81, n, 0x73, 0xC5, 0x81, n, 0x83, 0x81, 0x01, 0x9C, 0x81, 0x00});
        b.Raw({0x23, 0xE3, 0x83, 0x88}).U64(defaultDuration);
        b.Raw({0x22, 0xB5, 0x9C, 0x88}).Data(und, 8);
        b.Raw({0x86, uint8_t(0x80 | strlen(videoId))}).Text(videoId);
        if (!record.empty())
            b.Raw({0x63, 0xA2}).Size(record.size()).Data(record.data(), record.size());
        b.Raw({0xE0, 0xAA});
        b.Raw({0xB0, 0x88}).U64(uint64_t(int64_t(width_)));
        b.Raw({0xBA, 0x88}).U64(uint64_t(int64_t(height_)));
        b.Raw({0x54, 0xB0, 0x88}).U64(uint64_t(int64_t(width_)));
        b.Raw({0x54, 0xBA, 0x88}).U64(uint64_t(int64_t(height_)));
    }
    if (audioIndex_ != kNoMatroskaTrack) {
        const uint8_t n = uint8_t(audioIndex_ + 1);
        b.Raw({0xAE}).Size8(audioEntry);
        b.Raw({0xD7, 0x81, n, 0x73, 0xC5, 0x81, n, 0x83, 0x81, 0x02, 0x9C, 0x81, 0x00});
        b.Raw({0x22, 0xB5, 0x9C, 0x88}).Data(und, 8);
        b.Raw({0x86, uint8_t(0x80 | strlen(audioId))}).Text(audioId);
        if (!audioCodecData_.empty())
            b.Raw({0x63, 0xA2})
                .Size(audioCodecData_.size())
                .Data(audioCodecData_.data(), audioCodecData_.size());
        if (codecDelay)
            b.Raw({0x56, 0xAA, 0x88}).U64(codecDelay);
        b.Raw({0xE1, 0x8D, 0x9F, 0x81, channels_, 0xB5, 0x88}).F64(double(sampleRate_));
    }
    tracksAt_ = Here();
    tracksLength_ = tracksSize + 12;
    Put(b.v.data(), b.v.size());

    b.v.clear();
    b.Raw({0x12, 0x54, 0xC3, 0x67}).Size8(0x2F);
    b.Raw({0x73, 0x73}).Size8(0x25);
    b.Raw({0x63, 0xC0}).Size8(0);
    b.Raw({0x67, 0xC8}).Size8(0x11);
    b.Raw({0x45, 0xA3, 0x88}).Text("LANGUAGE");
    b.Raw({0x44, 0x87, 0x83}).Text("und");
    tagsAt_ = Here();
    tagsLength_ = kTagsLength;
    Put(b.v.data(), b.v.size());
    // Set before the queue is emptied, because the blocks that follow belong behind the track
    // description and the tags.
    headerWritten_ = 1;
    // Sound that came before the first picture, in arrival order.
    while (!pending_.empty()) {
        const Pending& p = pending_.front();
        WriteBlock(p.pts, p.dts, p.timeNum, p.timeDen, p.flags, p.data.data(), p.data.size(), audioIndex_);
        pending_.pop_front();
    }
}

bool LMatroskaMuxer::WritePacket(const LMediaPacket& packet, uint32_t stream)
{
    if (packet.data.empty())
        return true;
    // Before Start there is no segment to put a block in; after Finish no file.
    if (!started_ || file_->Descriptor() == -1)
        return false;
    if (stream != videoIndex_ && stream != audioIndex_)
        return false;
    if (!headerWritten_) {
        if (stream == audioIndex_ && videoIndex_ != kNoMatroskaTrack) {
            // The packet's bytes are copied, so the caller may drop its packet while the sound
            // waits.
            pending_.push_back(
                {packet.pts, packet.dts, packet.timeNum, packet.timeDen, packet.flags, packet.data});
            return true;
        }
        const uint32_t codec = settings_ ? settings_->general.videoCodec : 0;
        // Last chance to learn the parameter sets: a key frame may carry them in its own data, and
        // the track description cannot be changed once written.
        if (stream == videoIndex_ && codec != kVideoCodecVp8 && codec != kVideoCodecVp9 && !codecReady_ &&
            (packet.flags & kPacketKeyFrame))
            TakeParameterSets(packet.data.data(), packet.data.size());
        WriteTrackDescription();
    }
    WriteBlock(packet.pts, packet.dts, packet.timeNum, packet.timeDen, packet.flags, packet.data.data(),
               packet.data.size(), stream);
    return true;
}

// Appends one packet as a block and opens a new cluster first when its time calls for one. Even a
// packet without data moves the clock and the packet count.
void LMatroskaMuxer::WriteBlock(int64_t pts, int64_t dts, int32_t num, int32_t den, uint32_t flags,
                                const uint8_t* data, uint64_t size, uint32_t stream)
{
    const int64_t ts = pts != kNoPacketTime ? pts : dts;
    double ms;
    if (ts != kNoPacketTime)
        ms = std::trunc(double(num) * double(ts) * 1000000.0 / (double(den > 0 ? den : 1) * 1000.0));
    else if (frameDen_ > 0)
        ms = std::ceil(double(packets_) * 1000000.0 * frameNum_ / (double(frameDen_) * 1000.0));
    else
        ms = std::ceil(double(packets_) * 1000000.0 / 24000.0);
    // Times before the start have no place in an unsigned cluster clock.
    const uint64_t t = ms > 0 ? uint64_t(ms) : 0;
    if (t > largestTime_)
        largestTime_ = t;
    ++packets_;

    // The n-th cluster opens no earlier than (n - 1) * 5000 ms, at whatever packet comes first,
    // key frame or not. After a long gap the count lags behind, so several clusters may follow
    // with a single packet each until it has caught up.
    if (clusters_ == 0 || t >= clusters_ * kClusterMs) {
        if (clusters_ > 0) {
            const uint64_t end = Here();
            Bytes s;
            // A cluster's size is known only when the next one begins, so it is patched now, and
            // the file position is put back for appending. The 12 bytes are its own id and size
            // field.
            s.Size8(clusterBytes_ - 12);
            file_->Seek(int64_t(clusterAt_ + 4), SEEK_SET);
            Put(s.v.data(), 8);
            file_->Seek(int64_t(end), SEEK_SET);
        }
        clusterAt_ = Here();
        if (clusters_ == 0)
            firstClusterAt_ = clusterAt_;
        Bytes c;
        c.Raw({0x1F, 0x43, 0xB6, 0x75}).U64(0).Raw({0xE7, 0x88}).U64(t);
        Put(c.v.data(), c.v.size());
        clusterTime_ = t;
        // 22 is id and size field, 12 bytes, plus the 10-byte cluster time.
        clusterBytes_ = 22;
        clustersLength_ += 22;
        ++clusters_;
    }
    if (!data || !size)
        return;

    std::vector<uint8_t> converted;
    if (stream == videoIndex_ && settings_ && settings_->general.videoCodec == kVideoCodecH264) {
        // Recognises start codes at the head of a packet when no codec data announced them. The
        // flag then stays set for all later pictures.
        if (!recordForm_ && !startCodes_ && size >= 4 && StartCodeAt(data, size))
            startCodes_ = 1;
        if (startCodes_) {
            converted = ConvertAnnexBToLengthPrefixed(data, size);
            // data now points into converted, which has to live until the block is written.
            data = converted.data();
            size = converted.size();
        }
    }
    // Block times are signed 16-bit offsets from the cluster. The cluster rule keeps them below
    // 5000, and a packet older than its cluster goes negative: 4980 in a cluster at 5000 is -20,
    // stored as FF EC.
    const int16_t relative = int16_t(uint16_t((t - clusterTime_) & 0xFFFF));
    Bytes h;
    h.Raw({0xA3});
    // The 4 extra bytes are track number, time offset and flags. A packet of 1000 bytes has size
    // 1004, written as 20 03 EC.
    if (size + 4 <= kLargestShortBlock)
        h.Raw({uint8_t(0x20 | ((size + 4) >> 16)), uint8_t((size + 4) >> 8), uint8_t(size + 4)});
    else
        h.Size8(size + 4);
    // 0x81 + stream is the track number in the one-byte size form, so stream 1 becomes 0x82, track
    // 2.
    h.Raw({uint8_t(0x81 + stream), uint8_t(uint16_t(relative) >> 8), uint8_t(relative),
           uint8_t((flags & kPacketKeyFrame) ? 0x80 : 0x00)});
    Put(h.v.data(), h.v.size());
    Put(data, size);
    clustersLength_ += h.v.size() + size;
    clusterBytes_ += h.v.size() + size;
}

void LMatroskaMuxer::Finish()
{
    // Never started: nothing of ours is in the file. Closed: done before.
    if (!started_ || file_->Descriptor() == -1)
        return;
    // A file that got no picture still gets its tracks and the held sound.
    if (!headerWritten_)
        WriteTrackDescription();
    if (clusters_ > 0) {
        cuesAt_ = Here();
        Bytes b;
        // One cue point: time 0 on track 1, leading to the first cluster.
        b.Raw({0x1C, 0x53, 0xBB, 0x6B}).Size8(0x2C);
        b.Raw({0xBB}).Size8(0x23);
        b.Raw({0xB3, 0x88}).U64(0);
        b.Raw({0xB7}).Size8(0x10);
        b.Raw({0xF7, 0x81, 0x01, 0xF1, 0x88}).U64(firstClusterAt_ - dataStart_).Raw({0xF0, 0x81, 0x00});
        Put(b.v.data(), b.v.size());
        cuesLength_ = kCuesLength;
    }
    // Taken before the patches move the file position; the segment ends here.
    const uint64_t end = Here();
    Bytes size;
    size.Size8(kSeekHeadLength + kVoidLength + kInfoLength + tracksLength_ + tagsLength_ + clustersLength_ +
               cuesLength_);
    file_->Seek(int64_t(segmentStart_ + 4), SEEK_SET);
    Put(size.v.data(), 8);
    PatchU64(seekValueAt_[0], infoAt_ - dataStart_);
    PatchU64(seekValueAt_[1], tracksAt_ - dataStart_);
    PatchU64(seekValueAt_[2], tagsAt_ - dataStart_);
    if (cuesLength_) {
        PatchU64(seekValueAt_[3], cuesAt_ - dataStart_);
    } else {
        // No cluster, no cue to seek to: the entry becomes a Void of the same 28 bytes.
        Bytes v;
        v.Raw({0xEC}).Size8(19);
        v.v.resize(28, 0);
        // The entry begins 20 bytes before its position value. 1 id byte, 8 of size and 19 of
        // content fill the 28.
        file_->Seek(int64_t(seekValueAt_[3] - 20), SEEK_SET);
        Put(v.v.data(), v.v.size());
    }
    Bytes d;
    // Without a given duration the latest packet time stands in, which is the start of that packet
    // and not its end.
    d.F64(durationGiven_ && duration_ > 0 ? double(duration_) : double(largestTime_));
    file_->Seek(int64_t(durationAt_), SEEK_SET);
    Put(d.v.data(), 8);
    // The last cluster has no successor in WriteBlock to fill in its size.
    if (clusters_ > 0) {
        Bytes s;
        s.Size8(clusterBytes_ - 12);
        file_->Seek(int64_t(clusterAt_ + 4), SEEK_SET);
        Put(s.v.data(), 8);
    }
    file_->Seek(int64_t(end), SEEK_SET);
    file_->Close();
}

// The track added first gets index 0 and the other index 1, and packets must use the returned
// index as their stream. Odd sides are rounded up to even; a rate that is not positive leaves a
// frame time of 1/1 second.
int32_t AddMatroskaVideoTrack(LMatroskaMuxer* writer, int32_t width, int32_t height, double rate)
{
    if (!writer || writer->VideoTrackIndex() != kNoMatroskaTrack)
        return -1;
    const uint32_t index = writer->AudioTrackIndex() != kNoMatroskaTrack ? 1 : 0;
    LRational r{1, 1};
    if (rate > 0)
        DoubleToRational(&r, 1.0 / rate);
    writer->SetVideoTrack(index, width + (width & 1), height + (height & 1), r.num, r.den);
    return int32_t(index);
}

int32_t AddMatroskaAudioTrack(LMatroskaMuxer* writer, int32_t rate, uint8_t channels)
{
    if (!writer || writer->AudioTrackIndex() != kNoMatroskaTrack)
        return -1;
    const uint32_t index = writer->VideoTrackIndex() != kNoMatroskaTrack ? 1 : 0;
    writer->SetAudioTrack(index, channels, rate);
    return int32_t(index);
}
