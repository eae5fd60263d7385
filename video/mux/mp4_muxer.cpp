/*
 * Writes MP4 and QuickTime files: sample payloads go straight to disk inside one mdat box while an
 * index of them grows in memory, and a moov box built from that index completes the file. Start
 * writes the file type, a spare 8-byte box and an mdat header without a size. WritePacket converts
 * times to the track's scale and appends. CompleteFile patches the mdat size, has WriteMovieBox
 * serialise the tracks and closes the file. A track has to be added before its packets arrive.
 * Both writers share LMp4MuxerBase and differ in brands, spare box type and the details that
 * follow quickTime_.
 */
#include "video/mux/mp4_muxer.h"

#include "core/formats/rescale.h"
#include "core/settings/diagnostic_record.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Big-endian bytes of one movie box, built in memory and written at once;
// open boxes get their sizes when they close.
class BoxWriter
{
public:
    // Keeps the low 8 bits, so U16 and U32 can pass values on unmasked: U16(0x1234) appends 0x12,
    // then 0x34.
    void U8(uint32_t v) { bytes_.push_back(uint8_t(v)); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v);
    }
    void U64(uint64_t v)
    {
        U32(uint32_t(v >> 32));
        U32(uint32_t(v));
    }
    // 4 or 8 bytes by the box version.
    void Sized(uint64_t v, bool wide) { wide ? U64(v) : U32(uint32_t(v)); }
    // Reads exactly four bytes, so shorter names must be padded, as in "qt  " and "url ".
    void Type(const char* t) { Bytes(t, 4); }
    void Bytes(const void* data, uint64_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void Zeros(uint64_t n) { bytes_.insert(bytes_.end(), n, 0); }
    // Size 0 and the type; Close writes the size.
    uint64_t Open(const char* type)
    {
        const uint64_t start = bytes_.size();
        U32(0);
        Type(type);
        // An offset rather than a pointer, because the vector may move its bytes as it grows.
        return start;
    }
    // The size runs from the box's first byte, header included, to the end of the buffer, so a
    // parent may close only after its last child. A box opened at 100 and closed with 140 bytes in
    // the buffer gets size 40.
    void Close(uint64_t start) { PutU32(start, uint32_t(bytes_.size() - start)); }
    uint64_t Size() const { return bytes_.size(); }
    void PutU32(uint64_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    const std::vector<uint8_t>& Data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The identity transform in fixed point: 0x10000 is 1.0 with 16 fraction bits, and the last
// element has 30 fraction bits, so its 1.0 is 0x40000000.
void WriteMatrix(BoxWriter& w)
{
    const uint32_t identity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (uint32_t v : identity)
        w.U32(v);
}

uint64_t Rescale(int64_t a, int64_t b, int64_t c, uint32_t mode)
{
    return uint64_t(RescaleRounded(a, b, c, mode));
}

void WriteFileTypeBox(LMediaOutputFile* file, const char* major,
                      std::initializer_list<const char*> compatible)
{
    BoxWriter w;
    const uint64_t box = w.Open("ftyp");
    w.Type(major);
    w.U32(0x200);
    // A null brand is skipped, which lets a caller pass the codec's brand without checking that
    // there is one.
    for (const char* brand : compatible)
        if (brand)
            w.Type(brand);
    w.Close(box);
    file->Write(w.Data().data(), w.Size());
}

// Accepts the four-byte and the three-byte start code. Each length test stands before its byte
// reads, so a short buffer is not read past its end.
bool StartsWithStartCode(const uint8_t* p, uint64_t n)
{
    return (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1) ||
           (n >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1);
}

// A NAL unit inside a length-prefixed buffer.
struct NalUnit
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The units point into the buffer, which must stay alive and unchanged while they are used. A
// length that runs past the end is cut to what is left: a prefix of 100 with 20 bytes remaining
// gives a unit of 20. Fewer than four trailing bytes are ignored.
std::vector<NalUnit> SplitLengthPrefixed(const std::vector<uint8_t>& buffer)
{
    std::vector<NalUnit> units;
    uint64_t at = 0;
    while (at + 4 <= buffer.size()) {
        uint64_t len = (uint64_t(buffer[at]) << 24) | (uint64_t(buffer[at + 1]) << 16) |
                       (uint64_t(buffer[at + 2]) << 8) | buffer[at + 3];
        at += 4;
        len = std::min<uint64_t>(len, buffer.size() - at);
        units.push_back({buffer.data() + at, uint32_t(len)});
        at += len;
    }
    return units;
}

// The length is spread over four 7-bit groups, the high bit saying that another follows, so a
// header takes five bytes whatever the length. WriteEsds counts on that in its sums. A length of
// 300 becomes 80 80 82 2C.
void WriteDescriptorHeader(BoxWriter& w, uint32_t tag, uint32_t n)
{
    w.U8(tag);
    w.U8(0x80 | (n >> 21 & 0x7F));
    w.U8(0x80 | (n >> 14 & 0x7F));
    w.U8(0x80 | (n >> 7 & 0x7F));
    w.U8(n & 0x7F);
}

// While set, WriteMp4Sample behaves as if memory for the sample index had run out.
std::atomic<bool> gRefuseSampleIndex{false};

} // namespace

void RefuseMp4SampleIndexForTesting(bool refuse)
{
    gRefuseSampleIndex = refuse;
}

// Finds the start codes first, then copies each unit behind a 4-byte big-endian length. Data
// without a start code comes back unchanged; null or fewer than 5 bytes gives an empty result. The
// bytes 00 00 00 01 67 42 00 00 01 68 become 00 00 00 02 67 42 00 00 00 01 68.
std::vector<uint8_t> ConvertAnnexBToLengthPrefixed(const uint8_t* data, uint64_t size)
{
    std::vector<uint8_t> out;
    if (!data || size < 5)
        return out;
    // Start positions (first byte after each start code) and where each code begins.
    std::vector<std::pair<uint64_t, uint64_t>> codes;
    for (uint64_t i = 0; i + 2 < size;) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            codes.push_back({i, i + 3});
            i += 3;
        } else {
            ++i;
        }
    }
    if (codes.empty())
        return std::vector<uint8_t>(data, data + size);
    for (size_t k = 0; k < codes.size(); ++k) {
        const uint64_t begin = codes[k].second;
        uint64_t end = k + 1 < codes.size() ? codes[k + 1].first : size;
        // A four-byte code's leading zero and any padding belong to no unit.
        while (end > begin && data[end - 1] == 0)
            --end;
        // Two start codes with nothing but zeros between them yield no unit, so no zero length is
        // written.
        if (end == begin)
            continue;
        const uint32_t len = uint32_t(end - begin);
        const uint8_t head[4] = {uint8_t(len >> 24), uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)};
        out.insert(out.end(), head, head + 4);
        out.insert(out.end(), data + begin, data + end);
    }
    return out;
}

// ---- Construction and tracks --------------------------------------------

LMp4MuxerBase::LMp4MuxerBase(LMediaOutputFile* file, const VideoExportSettings* settings, bool quickTime)
    : LMediaMuxer(file), settings_(settings), quickTime_(quickTime)
{
    // The settings must not be null and must outlive the writer: they are read here and again for
    // the frame rate when the movie box is built.
    GetVideoStreamSettings(*settings_, &stream_);
}

// The base does not complete the file; the destructors of the two writers do.
LMp4MuxerBase::~LMp4MuxerBase() = default;

// Returns the track's index, which is also the stream number WritePacket expects, or -1. Video
// gets 0 unless the audio track was added first.
int32_t AddMp4VideoTrack(LMp4MuxerBase* writer, int32_t width, int32_t height, double rate)
{
    if (writer->videoIndex_ != -1)
        return -1;
    LRational r;
    DoubleToRational(&r, 1.0 / rate);
    // A rate whose frame duration needs a denominator of 65536 or more is cut to two decimals and
    // converted again: 23.97602 is then treated as 23.97.
    if (r.den >= 0x10000)
        DoubleToRational(&r, 1.0 / (std::trunc(rate * 100) / 100));
    // A rate that gives no positive frame duration cannot time any frame.
    if (r.num <= 0 || r.den <= 0)
        return -1;
    const int32_t index = writer->audioIndex_ != -1 ? 1 : 0;
    writer->videoIndex_ = index;
    writer->trackCount_++;
    LMp4Track& t = writer->tracks_[index];
    t.kind = 0;
    t.width = width + (width & 1);
    t.height = height + (height & 1);
    writer->frameDuration_ = r;
    // Doubling gives a finer scale and keeps the frame duration a whole number of units. For a
    // frame duration of 1/25 the scale goes from 25 to 12800 and one frame lasts 512 units; for
    // 1001/30000 it stays 30000 and a frame lasts 1001.
    int64_t scale = r.den;
    while (scale < 10000)
        scale *= 2;
    t.timeNum = 1;
    t.timeScale = int32_t(scale);
    t.sampleDuration = uint32_t(RescaleRounded(1, scale * r.num, r.den, kRoundNearest));
    const char* type = nullptr;
    switch (writer->stream_.videoCodec) {
    case kVideoCodecH264:
        type = "avc1";
        break;
    case kVideoCodecHevc:
        type = "hvc1";
        break;
    case kVideoCodecMpeg4:
        type = "mp4v";
        break;
    default:
        return -1;
    }
    memcpy(t.entryType, type, 4);
    return index;
}

int32_t AddMp4AudioTrack(LMp4MuxerBase* writer, uint32_t rate, uint8_t channels)
{
    if (writer->audioIndex_ != -1)
        return -1;
    const int32_t index = writer->videoIndex_ != -1 ? 1 : 0;
    writer->audioIndex_ = index;
    writer->trackCount_++;
    LMp4Track& t = writer->tracks_[index];
    t.kind = 1;
    t.channels = channels ? channels : 2;
    // A rate in the export settings wins; the caller's only fills in for a missing one. It also
    // serves as the time scale, so one unit is one audio frame, and a packet lasts as many units
    // as the codec packs into it.
    if (writer->stream_.sampleRate == 0)
        writer->stream_.sampleRate = rate;
    t.sampleRate = writer->stream_.sampleRate;
    t.timeNum = 1;
    t.timeScale = int32_t(t.sampleRate);
    switch (writer->stream_.audioCodec) {
    case kAudioCodecAac:
        t.frameSize = 1024;
        break;
    case kAudioCodecMp3:
        // MP3 packs half as many frames into a packet at the low rates: 22050 Hz gives 576, 44100
        // Hz gives 1152.
        t.frameSize = t.sampleRate < 32000 ? 576 : 1152;
        break;
    case kAudioCodecAc3:
        t.frameSize = 256;
        break;
    case kAudioCodecAmrNb:
        t.frameSize = 160;
        break;
    default:
        t.frameSize = 0;
        break;
    }
    t.sampleDuration = t.frameSize;
    t.bitRate = writer->stream_.audioBitRate * 1000;
    memcpy(t.entryType, "mp4a", 4);
    return index;
}

// Keeps a copy that is read only when the movie box is written, so data that arrives after the
// last packet still counts. Null or empty data clears the earlier copy, and without a video track
// the call does nothing.
void LMp4MuxerBase::SetVideoCodecData(const uint8_t* data, uint64_t size)
{
    if (videoIndex_ == -1)
        return;
    std::vector<uint8_t>& kept = tracks_[videoIndex_].codecData;
    kept.clear();
    if (data && size)
        kept.assign(data, data + size);
}

// The primed frames stay in the file as ordinary samples; the count only moves the start of the
// edit in WriteEditList.
void LMp4MuxerBase::SetAudioPriming(uint32_t frames)
{
    if (audioIndex_ == 0 || audioIndex_ == 1)
        tracks_[audioIndex_].priming = frames;
}

void LMp4MuxerBase::SetAudioCodecData(const uint8_t* data, uint64_t size)
{
    if (audioIndex_ != 0 && audioIndex_ != 1)
        return;
    std::vector<uint8_t>& kept = tracks_[audioIndex_].codecData;
    kept.clear();
    if (data && size)
        kept.assign(data, data + size);
}

// ---- Samples ------------------------------------------------------------

bool LMp4MuxerBase::WritePacket(const LMediaPacket& packet, uint32_t stream)
{
    if (packet.data.empty())
        return true;
    // Neither case is written: WriteMp4Sample refuses both, and leaves a diagnostic message for
    // the oversized one. The stream test also keeps the index into tracks_ below within its two
    // entries.
    if (packet.data.size() > kMp4MaxSampleSize || stream > 1)
        return WriteMp4Sample(kNoPacketTime, kNoPacketTime, packet.data.data(), packet.data.size(), stream,
                              false);
    // A stream nobody added has no time scale to place its samples in.
    if (int32_t(stream) != videoIndex_ && int32_t(stream) != audioIndex_)
        return false;
    const LMp4Track& t = tracks_[stream];
    // Packet times count units of timeNum / timeDen seconds, so the factor to track units is
    // timeScale * timeNum / timeDen. A pts of 3 in units of 1/25 becomes 1536 at a scale of 12800.
    const int64_t scale = int64_t(t.timeScale) * packet.timeNum;
    int64_t p = packet.pts == kNoPacketTime
                    ? kNoPacketTime
                    : RescaleRounded(packet.pts, scale, packet.timeDen, kRoundNearest);
    int64_t d = packet.dts == kNoPacketTime
                    ? kNoPacketTime
                    : RescaleRounded(packet.dts, scale, packet.timeDen, kRoundNearest);
    if (int32_t(stream) == audioIndex_) {
        // Audio counts frames; the packets' own stamps are not used.
        p = d = audioSampleCounter_;
        // Packets follow each other without gaps: with AAC they start at 0, 1024, 2048 and so on.
        audioSampleCounter_ += t.frameSize;
    } else {
        // A packet with one stamp uses it for both times, which gives a composition offset of 0.
        if (p == kNoPacketTime)
            p = d;
        if (d == kNoPacketTime)
            d = p;
    }
    return WriteMp4Sample(p, d, packet.data.data(), packet.data.size(), stream,
                          (packet.flags & kPacketKeyFrame) != 0);
}

// Writes the payload at the file's current position first and indexes it afterwards. Times are in
// track units already. The index entry is what makes a sample reachable, since the movie box is
// built from these records alone.
bool LMp4MuxerBase::WriteMp4Sample(int64_t presentation, int64_t decode, const uint8_t* data, uint64_t size,
                                   uint32_t stream, bool key)
{
    if (size == 0)
        return true;
    if (size > kMp4MaxSampleSize) {
        char message[64];
        snprintf(message, sizeof message, "%s: %d", "PKT_SZ", int(size));
        RecordDiagnosticMessage(message);
        return false;
    }
    if (stream > 1)
        return false;
    LMp4Track& t = tracks_[stream];
    file_->Write(data, size);
    // Room is made here, where a failed allocation can be caught and reported as false; the
    // push_back below then finds spare capacity and does not allocate.
    if (t.samples.size() == t.samples.capacity() || gRefuseSampleIndex) {
        try {
            if (gRefuseSampleIndex)
                throw std::bad_alloc();
            t.samples.reserve(t.samples.capacity() + 1024);
        } catch (const std::bad_alloc&) {
            return false; // the payload stays in the file, unindexed
        }
    }
    const int64_t position = file_->Position();
    LMp4SampleRecord record;
    // The position is read after the write, so the sample began its own size earlier: 100 bytes
    // that end at 148 start at 48.
    record.offset = uint64_t(position < 0 ? 0 : position) - size;
    record.size = uint32_t(size);
    record.decodeTime = decode;
    if (presentation == kNoPacketTime)
        presentation = decode;
    if (t.firstPresentation == kNoPacketTime)
        t.firstPresentation = presentation;
    // Runs from the first sample's presentation to the end of this one: first at 0, this one at
    // 1024 with 512 units per sample, gives 1536.
    t.duration = presentation - t.firstPresentation + t.sampleDuration;
    t.nextDecodeTime = decode + t.sampleDuration;
    // Bit 0 notes that some sample is shown at another time than it is decoded; WriteSampleTables
    // writes a ctts box for a video track only then.
    if (presentation != decode)
        t.flags |= 1;
    record.compositionOffset = presentation - decode;
    if (key) {
        record.syncFlags = 1;
        t.syncCount++;
    }
    t.samples.push_back(record);
    payloadLength_ += size;
    return true;
}

// Joins samples that lie back to back in the file into chunks. The first sample of a chunk carries
// its number and sample count; the others keep chunk 0, by which the table code skips them. Video
// samples of 100 bytes at 48 and 148, then 50 bytes of audio, then video at 298 give chunk 1 with
// two samples and chunk 2 with one.
void LMp4MuxerBase::AssignMp4Chunks(LMp4Track& t)
{
    std::vector<LMp4SampleRecord>& s = t.samples;
    for (LMp4SampleRecord& r : s) {
        r.chunk = 0;
        r.samplesInChunk = 1;
    }
    if (s.empty())
        return;
    s[0].chunk = 1;
    t.chunkCount = 1;
    size_t open = 0;
    uint64_t bytes = s[0].size;
    for (size_t i = 1; i < s.size(); ++i) {
        // A payload of the other track in between breaks the offset match, and the byte limit ends
        // a long run. A sample larger than the limit still gets a chunk of its own.
        if (s[i].offset == s[open].offset + bytes && bytes + s[i].size <= kMp4MaxChunkBytes) {
            s[open].samplesInChunk++;
            bytes += s[i].size;
        } else {
            s[i].chunk = s[open].chunk + 1;
            t.chunkCount++;
            open = i;
            bytes = s[i].size;
        }
    }
}

// ---- Completion and the movie box ---------------------------------------

void LMp4MuxerBase::StartMdat(const char freeType[4])
{
    const uint8_t box[8] = {
        0, 0, 0, 8, uint8_t(freeType[0]), uint8_t(freeType[1]), uint8_t(freeType[2]), uint8_t(freeType[3])};
    file_->Write(box, 8);
    const int64_t at = file_->Position();
    // This is the offset of the mdat's size field, not of the spare box before it; CompleteFile
    // steps back 8 bytes from here to reach that one. In an MP4 with four compatible brands the
    // file type box takes 32 bytes, so the mdat lies at 40 and the payload starts at 48.
    mdatPosition_ = uint64_t(at < 0 ? 0 : at);
    const uint8_t mdat[8] = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
    file_->Write(mdat, 8);
    started_ = true;
}

void LMp4MuxerBase::CompleteFile()
{
    // Without a file type box and an mdat header the size patch would land
    // on offset 0 and name a file no reader can open.
    if (!started_)
        return;
    // Taken before the seeks below move the file position.
    const int64_t end = file_->Position();
    // A box size counts its own header, so the 8 header bytes have to fit into the 32-bit field
    // along with the payload.
    if (payloadLength_ + 8 <= 0xFFFFFFFFull) {
        BoxWriter w;
        w.U32(uint32_t(payloadLength_ + 8));
        file_->Seek(int64_t(mdatPosition_), SEEK_SET);
        file_->Write(w.Data().data(), 4);
    } else {
        // The 8-byte box before the mdat makes room for the 64-bit size.
        BoxWriter w;
        // A size of 1 says that a 64-bit size follows the type. The header grows to 16 bytes by
        // starting 8 bytes earlier, so the payload and the recorded sample offsets stay where they
        // are.
        w.U32(1);
        w.Type("mdat");
        w.U64(payloadLength_ + 16);
        file_->Seek(int64_t(mdatPosition_) - 8, SEEK_SET);
        file_->Write(w.Data().data(), 16);
    }
    // The 8 is the mdat header: with the mdat at 40 and 1000 payload bytes, the MP4 movie box goes
    // to 1048. QuickTime uses the end measured above.
    WriteMovieBox(quickTime_ ? uint64_t(end < 0 ? 0 : end) : mdatPosition_ + payloadLength_ + 8);
    file_->Close();
}

namespace {

// What the box functions below need to know about the whole movie. With durationGiven set, each
// track reports movieDuration as its length instead of its own.
struct MovieContext
{
    bool quickTime;
    const VideoStreamSettings* stream;
    double frameRate;
    uint64_t movieDuration; // D, ms
    bool durationGiven;
};

void WriteTrackHeader(BoxWriter& w, const LMp4Track& t, const MovieContext& m)
{
    const uint64_t ms = m.durationGiven ? m.movieDuration : Rescale(t.duration, 1000, t.timeScale, kRoundUp);
    const bool wide = ms > 2147483646;
    // The wide form stores creation time, modification time and duration in 8 bytes instead of 4,
    // hence 12 bytes more.
    w.U32(wide ? 104 : 92);
    w.Type("tkhd");
    w.U8(wide ? 1 : 0);
    w.U8(0), w.U8(0), w.U8(3);
    w.Sized(0, wide), w.Sized(0, wide);
    w.U32(t.trackId);
    w.U32(0);
    w.Sized(ms, wide);
    w.Zeros(8);
    w.U16(0);
    w.U16(t.kind);
    // Volume with 8 fraction bits: 1.0 for sound, 0 for pictures.
    w.U16(t.kind == 1 ? 0x100 : 0);
    w.U16(0);
    WriteMatrix(w);
    // Sides carry 16 fraction bits, so a width of 1920 is stored as 0x07800000. Sound has no
    // picture size.
    w.U32(t.kind == 0 ? uint32_t(t.width) << 16 : 0);
    w.U32(t.kind == 0 ? uint32_t(t.height) << 16 : 0);
}

void WriteEditList(BoxWriter& w, const LMp4Track& t, const MovieContext& m)
{
    // The encoder's priming is decoded but not played: the edit starts
    // after it and lasts as long as the sound itself.
    const int64_t priming = t.kind == 1 ? int64_t(t.priming) : 0;
    const int64_t ms =
        m.durationGiven
            ? int64_t(m.movieDuration)
            : int64_t(Rescale(std::max<int64_t>(t.duration - priming, 0), 1000, t.timeScale, kRoundUp));
    // The track must have at least one sample; WriteMovieBox leaves out those without.
    const LMp4SampleRecord& first = t.samples[0];
    const int64_t delay =
        RescaleRounded(first.decodeTime + first.compositionOffset, 1000, t.timeScale, kRoundDown);
    const bool wide = delay >= 2147483647 || ms > 2147483646;
    const uint32_t entrySize = wide ? 20 : 12;
    // A track that starts a millisecond or more late gets an empty edit in front of the real one.
    // Two narrow entries make the elst box 40 bytes and the edts box around it 48.
    const uint32_t count = delay >= 1 ? 2 : 1;
    w.U32(24 + count * entrySize);
    w.Type("edts");
    w.U32(16 + count * entrySize);
    w.Type("elst");
    w.U8(wide ? 1 : 0);
    w.U8(0), w.U8(0), w.U8(0);
    w.U32(count);
    if (delay >= 1) {
        w.Sized(uint64_t(delay), wide);
        // A media time of -1, all bits set, marks the edit as empty: nothing plays for the length
        // of the delay.
        w.Sized(~uint64_t(0), wide);
        w.U32(0x10000);
        w.Sized(uint64_t(ms), wide);
        w.Sized(uint64_t(first.compositionOffset + priming), wide);
        w.U32(0x10000);
    } else {
        // A start before zero shortens the edit, and the media before time zero is skipped. Sound
        // that starts at 0 with 2112 primed frames begins playing at media time 2112.
        w.Sized(uint64_t(ms + delay), wide);
        w.Sized(uint64_t((first.decodeTime < 0 ? -first.decodeTime : 0) + priming), wide);
        w.U32(0x10000);
    }
}

void WriteMediaHeader(BoxWriter& w, const LMp4Track& t, const MovieContext& m)
{
    // Here the length is in the track's own units, not milliseconds: 2000 ms at a scale of 12800
    // is 25600.
    const uint64_t units = m.durationGiven ? Rescale(int64_t(m.movieDuration), t.timeScale, 1000, kRoundUp)
                                           : uint64_t(t.duration);
    const bool wide = units > 2147483646;
    w.U32(wide ? 44 : 32);
    w.Type("mdhd");
    w.U8(wide ? 1 : 0);
    w.U8(0), w.U8(0), w.U8(0);
    w.Sized(t.creationTime, wide), w.Sized(t.creationTime, wide);
    w.U32(uint32_t(t.timeScale));
    w.Sized(units, wide);
    w.U16(t.language);
    w.U16(0);
}

void WriteHandler(BoxWriter& w, const LMp4Track& t, const MovieContext& m)
{
    const uint64_t box = w.Open("hdlr");
    w.U32(0);
    if (m.quickTime)
        w.Type("mhlr");
    else
        w.U32(0);
    w.Type(t.kind == 0 ? "vide" : "soun");
    w.Zeros(12);
    const char* name = t.kind == 0 ? "VideoHandler" : "SoundHandler";
    // The extra byte is the name's terminating zero.
    w.Bytes(name, strlen(name) + 1);
    w.Close(box);
}

void WriteMediaInformationHeaders(BoxWriter& w, const LMp4Track& t)
{
    if (t.kind == 0) {
        w.U32(20), w.Type("vmhd"), w.U32(1), w.Zeros(8);
    } else {
        w.U32(16), w.Type("smhd"), w.Zeros(8);
    }
    // The sizes nest: the dinf's 36 bytes hold its own 8 and a dref of 28, which holds 16 and a
    // url entry of 12. Flag 1 in that entry says that the media lies in this same file.
    w.U32(36), w.Type("dinf");
    w.U32(28), w.Type("dref"), w.U32(0), w.U32(1);
    w.U32(12), w.Type("url "), w.U32(1);
}

void WriteEsds(BoxWriter& w, const LMp4Track& t, const MovieContext& m)
{
    const uint64_t box = w.Open("esds");
    w.U32(0);
    const uint32_t length = uint32_t(t.codecData.size());
    // Descriptor lengths are written ahead of their contents, so they are summed up front; the 5
    // is the header of the codec data's own descriptor. Two bytes of AAC configuration give 7
    // extra, hence lengths of 34 and 20 for the outer two.
    const uint32_t extra = length ? length + 5 : 0;
    WriteDescriptorHeader(w, 0x03, extra + 27);
    w.U16(t.trackId);
    w.U8(0);
    WriteDescriptorHeader(w, 0x04, extra + 13);
    const bool video = t.kind == 0;
    w.U8(video ? 0x20 : m.stream->audioCodec == kAudioCodecMp3 ? 0x6B : 0x40);
    w.U8(video ? 0x11 : 0x15);
    w.U8(0), w.U8(0), w.U8(0);
    uint64_t bytes = 0;
    for (const LMp4SampleRecord& r : t.samples)
        bytes += r.size;
    // Average bits per second: 1,000,000 bytes over 128000 units at a scale of 12800 is ten
    // seconds, so 800000. A duration of 0 gives 0 instead of a division by zero.
    const uint32_t average =
        t.duration ? uint32_t(uint64_t(t.timeScale) * (bytes * 8) / uint64_t(t.duration)) : 0;
    // The peak rate is never written lower than the measured average.
    w.U32(std::max(t.bitRate, average));
    w.U32(average);
    if (length) {
        WriteDescriptorHeader(w, 0x05, length);
        w.Bytes(t.codecData.data(), length);
    }
    WriteDescriptorHeader(w, 0x06, 1);
    w.U8(0x02);
    w.Close(box);
}

// Codec data without a start code is copied as a finished configuration record. Start-code data is
// split, and a record is built from the last SPS and the last PPS found. With fewer than 7 bytes,
// or either set absent, the box holds only its header.
void WriteAvcC(BoxWriter& w, const LMp4Track& t)
{
    const uint64_t box = w.Open("avcC");
    const std::vector<uint8_t>& data = t.codecData;
    if (data.size() >= 7) {
        if (!StartsWithStartCode(data.data(), data.size())) {
            w.Bytes(data.data(), data.size());
        } else {
            const std::vector<uint8_t> units = ConvertAnnexBToLengthPrefixed(data.data(), data.size());
            NalUnit sps, pps;
            if (units.size() >= 5)
                for (const NalUnit& u : SplitLengthPrefixed(units)) {
                    // The low five bits of the first byte are the unit type: 0x67 gives 7 for an
                    // SPS, 0x68 gives 8 for a PPS. An empty unit gets -1 and matches neither.
                    const int type = u.size ? u.data[0] & 0x1F : -1;
                    if (type == 7)
                        sps = u;
                    else if (type == 8)
                        pps = u;
                }
            if (sps.size >= 4 && pps.size) {
                w.U8(1);
                // Profile, compatibility and level are the three bytes after the SPS's unit
                // header, which is why the SPS must have at least 4 bytes.
                w.Bytes(sps.data + 1, 3);
                // The low two bits of 0xFF are the prefix length minus one, so samples use 4-byte
                // lengths; the low five bits of 0xE1 count one SPS.
                w.U8(0xFF), w.U8(0xE1);
                w.U16(sps.size);
                w.Bytes(sps.data, sps.size);
                w.U8(1);
                w.U16(pps.size);
                w.Bytes(pps.data, pps.size);
            }
        }
    }
    w.Close(box);
}

void WriteHvcC(BoxWriter& w, const LMp4Track& t, const MovieContext& m)
{
    const uint64_t box = w.Open("hvcC");
    const std::vector<uint8_t>& data = t.codecData;
    if (data.size() >= 7) {
        if (!StartsWithStartCode(data.data(), data.size())) {
            w.Bytes(data.data(), data.size());
        } else {
            const std::vector<uint8_t> units = ConvertAnnexBToLengthPrefixed(data.data(), data.size());
            NalUnit sets[3]; // VPS, SPS, PPS
            if (units.size() >= 5)
                for (const NalUnit& u : SplitLengthPrefixed(units)) {
                    // HEVC keeps the unit type in the six bits above the lowest of the first byte:
                    // 0x40, 0x42 and 0x44 give 32, 33 and 34, which index the three sets.
                    const int type = u.size ? (u.data[0] >> 1) & 0x3F : -1;
                    if (type >= 32 && type <= 34)
                        sets[type - 32] = u;
                }
            if (sets[0].size && sets[1].size && sets[2].size) {
                // Profile, constraint and level fields stay zero: not read from the sets.
                const uint8_t head[19] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0, 0xFC, 0, 0, 0};
                w.Bytes(head, 19);
                // The average frame rate counts frames per 256 seconds, so 25 is stored as 6400.
                w.U16(uint32_t(std::llround(m.frameRate * 256)) & 0xFFFF);
                // The low two bits again mean 4-byte lengths; the next byte counts the three
                // arrays that follow, one per parameter set type.
                w.U8(3);
                w.U8(3);
                for (int k = 0; k < 3; ++k) {
                    w.U8(0x20 + k);
                    w.U16(1);
                    w.U16(sets[k].size);
                    w.Bytes(sets[k].data, sets[k].size);
                }
            }
        }
    }
    w.Close(box);
}

void WriteSampleDescription(BoxWriter& w, const LMp4Track& t, const MovieContext& m)
{
    const uint64_t stsd = w.Open("stsd");
    w.U32(0);
    w.U32(1);
    const uint64_t entry = w.Open(t.kind == 0 ? t.entryType : "mp4a");
    w.Zeros(6);
    w.U16(1);
    w.U16(0);
    w.U16(0);
    if (t.kind == 0) {
        if (m.quickTime) {
            w.Type("FFMP"), w.U32(0x200), w.U32(0x200);
        } else {
            w.Zeros(12);
        }
        w.U16(uint32_t(t.width) & 0xFFFF);
        w.U16(uint32_t(t.height) & 0xFFFF);
        // Both resolutions are 72 pixels per inch with 16 fraction bits.
        w.U32(0x480000), w.U32(0x480000);
        w.U32(0);
        w.U16(1);
        w.Zeros(32);
        w.U16(0x18);
        w.U16(0xFFFF);
        switch (m.stream->videoCodec) {
        case kVideoCodecMpeg4:
            WriteEsds(w, t, m);
            break;
        case kVideoCodecH264:
            WriteAvcC(w, t);
            break;
        case kVideoCodecHevc:
            WriteHvcC(w, t, m);
            break;
        default:
            break;
        }
    } else {
        w.U32(0);
        w.U16(t.channels ? t.channels : 2);
        w.U16(16);
        w.U16(0);
        w.U16(0);
        w.U16(t.sampleRate & 0xFFFF);
        w.U16(0);
        // QuickTime expects the esds box inside a wave box, after a format entry and before an
        // empty terminator of 8 bytes; MP4 has it directly in the sample entry.
        if (m.quickTime) {
            const uint64_t wave = w.Open("wave");
            w.U32(12), w.Type("mp4a"), w.U32(0);
            WriteEsds(w, t, m);
            w.U32(8), w.U32(0);
            w.Close(wave);
        } else {
            WriteEsds(w, t, m);
        }
    }
    w.Close(entry);
    w.Close(stsd);
}

// Runs of equal values, in order.
template <class Value> std::vector<std::pair<uint32_t, Value>> Runs(const std::vector<Value>& values)
{
    std::vector<std::pair<uint32_t, Value>> runs;
    for (const Value& v : values) {
        if (!runs.empty() && runs.back().second == v)
            runs.back().first++;
        else
            runs.push_back({1, v});
    }
    return runs;
}

// The layout stts and ctts share: 16 bytes of size, type, version and count, then 8 per run.
// Values 512, 512, 512, 1024 give the runs (3, 512) and (1, 1024), so 32 bytes.
template <class Value> void WriteRunBox(BoxWriter& w, const char* type, const std::vector<Value>& values)
{
    const auto runs = Runs(values);
    w.U32(uint32_t(16 + 8 * runs.size()));
    w.Type(type);
    w.U32(0);
    w.U32(uint32_t(runs.size()));
    for (const auto& run : runs) {
        w.U32(run.first);
        w.U32(uint32_t(run.second));
    }
}

// Needs at least one sample, and AssignMp4Chunks must have run, since the stsc and chunk offset
// tables read the chunk numbers it sets.
void WriteSampleTables(BoxWriter& w, const LMp4Track& t)
{
    const std::vector<LMp4SampleRecord>& s = t.samples;
    std::vector<uint32_t> deltas;
    deltas.reserve(s.size());
    // A sample lasts until the next one is decoded; the last has no successor and uses
    // nextDecodeTime, kept up to date as samples arrive.
    for (size_t i = 0; i < s.size(); ++i)
        deltas.push_back(
            uint32_t((i + 1 < s.size() ? s[i + 1].decodeTime : t.nextDecodeTime) - s[i].decodeTime));
    WriteRunBox(w, "stts", deltas);

    // Without an stss box a player takes all samples as sync points, so the list is written only
    // when some are key frames and others are not.
    if (t.kind == 0 && t.syncCount > 0 && t.syncCount < s.size()) {
        const uint64_t box = w.Open("stss");
        w.U32(0);
        const uint64_t countAt = w.Size();
        w.U32(0);
        uint32_t count = 0;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].syncFlags & 1) {
                w.U32(uint32_t(i + 1));
                ++count;
            }
        w.PutU32(countAt, count);
        w.Close(box);
    }
    if (t.kind == 0 && (t.flags & 1)) {
        std::vector<int32_t> offsets;
        offsets.reserve(s.size());
        for (const LMp4SampleRecord& r : s)
            offsets.push_back(int32_t(r.compositionOffset));
        WriteRunBox(w, "ctts", offsets);
    }

    uint64_t box = w.Open("stsc");
    w.U32(0);
    uint64_t countAt = w.Size();
    w.U32(0);
    uint32_t entries = 0, last = 0;
    // An entry holds until the next one, so one is written only where the samples per chunk
    // change: chunks of 2, 2 and 1 samples give entries for chunks 1 and 3. Starting from 0 makes
    // the first chunk always count as a change.
    for (const LMp4SampleRecord& r : s)
        if (r.chunk != 0 && r.samplesInChunk != last) {
            w.U32(r.chunk), w.U32(r.samplesInChunk), w.U32(1);
            last = r.samplesInChunk;
            ++entries;
        }
    w.PutU32(countAt, entries);
    w.Close(box);

    box = w.Open("stsz");
    w.U32(0);
    const bool constant =
        std::all_of(s.begin(), s.end(), [&](const LMp4SampleRecord& r) { return r.size == s[0].size; });
    // A size other than 0 here applies to all samples and replaces the list; 0 announces one size
    // per sample.
    w.U32(constant ? s[0].size : 0);
    w.U32(uint32_t(s.size()));
    if (!constant)
        for (const LMp4SampleRecord& r : s)
            w.U32(r.size);
    w.Close(box);

    // Samples are appended as they arrive, so the last one has the track's highest offset and
    // decides the width for the whole table.
    const bool wide = s.back().offset > 0xFFFFFFFFull;
    box = w.Open(wide ? "co64" : "stco");
    w.U32(0);
    w.U32(t.chunkCount);
    for (const LMp4SampleRecord& r : s)
        if (r.chunk != 0)
            w.Sized(r.offset, wide);
    w.Close(box);
}

} // namespace

// Builds the whole moov box in memory and writes it at the given position in one go. A track
// without samples is left out, while the other keeps the id that follows from its index.
void LMp4MuxerBase::WriteMovieBox(uint64_t position)
{
    BoxWriter w;
    const uint64_t moov = w.Open("moov");
    std::vector<LMp4Track*> written;
    for (int i = 0; i < trackCount_ && i < 2; ++i) {
        LMp4Track& t = tracks_[i];
        if (t.samples.empty())
            continue;
        t.creationTime = creationTime_;
        t.trackId = uint32_t(i + 1);
        AssignMp4Chunks(t);
        written.push_back(&t);
    }
    // The first track with a positive length fixes the movie's duration.
    uint64_t movie = uint64_t(duration_);
    uint32_t nextTrackId = 2;
    for (LMp4Track* t : written) {
        if (t->timeScale <= 0)
            continue;
        // The next free id has to lie above those in use: with tracks 1 and 2 written it is 3.
        nextTrackId = std::max(nextTrackId, t->trackId + 1);
        if (!durationGiven_) {
            const uint64_t d = Rescale(t->duration, 1000, t->timeScale, kRoundUp);
            if (int64_t(d) > int64_t(movie)) {
                movie = d;
                // The flag ends the search and also reaches the boxes below through the context,
                // so the other track then reports this length too.
                durationGiven_ = 1;
            }
        }
    }
    duration_ = int64_t(movie);
    if (movie != 0) {
        const bool wide = movie > 4294967294ull;
        w.U32(wide ? 120 : 108);
        w.Type("mvhd");
        w.U8(wide ? 1 : 0);
        w.U8(0), w.U8(0), w.U8(0);
        w.Sized(creationTime_, wide), w.Sized(creationTime_, wide);
        w.U32(1000);
        w.Sized(movie, wide);
        w.U32(0x10000);
        w.U16(0x100);
        w.Zeros(10);
        WriteMatrix(w);
        w.Zeros(24);
        w.U32(nextTrackId);
    }
    const MovieContext m{quickTime_, &stream_, settings_->frames.frameRate, movie, durationGiven_ != 0};
    for (LMp4Track* t : written) {
        const uint64_t trak = w.Open("trak");
        WriteTrackHeader(w, *t, m);
        WriteEditList(w, *t, m);
        const uint64_t mdia = w.Open("mdia");
        WriteMediaHeader(w, *t, m);
        WriteHandler(w, *t, m);
        const uint64_t minf = w.Open("minf");
        WriteMediaInformationHeaders(w, *t);
        const uint64_t stbl = w.Open("stbl");
        WriteSampleDescription(w, *t, m);
        WriteSampleTables(w, *t);
        w.Close(stbl);
        w.Close(minf);
        w.Close(mdia);
        w.Close(trak);
    }
    w.Close(moov);
    file_->Seek(int64_t(position), SEEK_SET);
    file_->Write(w.Data().data(), w.Size());
}

// ---- The two writers ----------------------------------------------------

LMp4Muxer::LMp4Muxer(LMediaOutputFile* file, const VideoExportSettings* settings)
    : LMp4MuxerBase(file, settings, false)
{
}

LMp4Muxer::~LMp4Muxer()
{
    // Finish does its work once, so an explicit call before destruction does no harm, and a writer
    // nobody finished still completes its file here.
    Finish();
}

bool LMp4Muxer::Start()
{
    creationTime_ = 0;
    // The file type box has to come first in the file; StartMdat then records where the payload
    // begins.
    WriteFileType();
    StartMdat("free");
    return true;
}

void LMp4Muxer::WriteFileType()
{
    const char* codecBrand = nullptr;
    switch (StreamSettings().videoCodec) {
    case kVideoCodecMpeg4:
        codecBrand = "mpg4";
        break;
    case kVideoCodecH264:
        codecBrand = "avc1";
        break;
    case kVideoCodecHevc:
        codecBrand = "hevc";
        break;
    default:
        break;
    }
    WriteFileTypeBox(file_, "isom", {"isom", "iso2", codecBrand, "mp41"});
}

void LMp4Muxer::Finish()
{
    if (finished_)
        return;
    // Set before the work starts, so a second call does not patch a file that is already closed.
    finished_ = 1;
    CompleteFile();
}

LMovMuxer::LMovMuxer(LMediaOutputFile* file, const VideoExportSettings* settings)
    : LMp4MuxerBase(file, settings, true)
{
}

LMovMuxer::~LMovMuxer()
{
    CompleteFile();
}

bool LMovMuxer::Start()
{
    creationTime_ = 0;
    WriteFileTypeBox(file_, "qt  ", {"qt  "});
    // The wide box serves as the free box does in MP4: 8 bytes that a 64-bit mdat header can take
    // over.
    StartMdat("wide");
    return true;
}
