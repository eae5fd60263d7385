/*
 * Packs H.264 pictures and MP3 sound into an AVI file that can grow past one RIFF. The set-up
 * functions fill the format records, Start reserves room for the header, and WritePacket turns
 * packets into chunks until Finish fills in all sizes. Every chunk passes through AddIndexEntry
 * first, because the entry is built from position_, the running file offset, before the chunk
 * moves it. FlushIndexes empties the indexes of both streams together, so their super indexes stay
 * equally long. The format records need their final length before Start, since the size of the
 * header area is derived from them.
 */
#include "video/mux/avi_muxer.h"

#include "core/formats/fractions.h"

#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// Builds little-endian records in memory; the calls chain, so a chain reads in the order of the
// bytes on disk. U16 keeps only the low 16 bits of its argument.
class Le
{
public:
    Le& Four(const char* t)
    {
        v.insert(v.end(), t, t + 4);
        return *this;
    }
    Le& U16(uint32_t x)
    {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
        return *this;
    }
    Le& U32(uint32_t x)
    {
        for (int s = 0; s < 32; s += 8)
            v.push_back(uint8_t(x >> s));
        return *this;
    }
    Le& U64(uint64_t x)
    {
        U32(uint32_t(x));
        return U32(uint32_t(x >> 32));
    }
    Le& Zeros(size_t n)
    {
        v.insert(v.end(), n, 0);
        return *this;
    }
    Le& Data(const std::vector<uint8_t>& d)
    {
        v.insert(v.end(), d.begin(), d.end());
        return *this;
    }
    std::vector<uint8_t> v;
};

// Reads past the end give 0, so a format record that is too short or not set yields zero fields
// that the callers test for.
uint32_t ReadLe32(const std::vector<uint8_t>& b, size_t at)
{
    if (b.size() < at + 4)
        return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t ReadLe16(const std::vector<uint8_t>& b, size_t at)
{
    return b.size() < at + 2 ? 0 : uint16_t(b[at] | b[at + 1] << 8);
}

void PutLe16(std::vector<uint8_t>& b, size_t at, uint16_t x)
{
    if (b.size() >= at + 2) {
        b[at] = uint8_t(x);
        b[at + 1] = uint8_t(x >> 8);
    }
}

const char* kChunkIds[2] = {"00dc", "01wb"};

} // namespace

LAviMuxer::LAviMuxer(LMediaOutputFile* file) : LMediaMuxer(file) {}

// Finish returns at once when the file is closed already or Start never ran, so an earlier
// explicit call does no harm here.
LAviMuxer::~LAviMuxer()
{
    Finish();
}

void LAviMuxer::SetVideoFormat(const uint8_t* record, uint32_t size)
{
    videoFormat_.assign(record, record + size);
}

void LAviMuxer::SetVideoTimeBase(uint32_t scale, uint32_t rate, uint64_t frameDuration100ns)
{
    videoScale_ = scale;
    videoRate_ = rate;
    frameDuration_ = frameDuration100ns;
}

void LAviMuxer::SetAudioFormat(const uint8_t* record, uint16_t extraSize, uint32_t sampleRate)
{
    audioFormat_.assign(record, record + 18 + extraSize);
    audioExtra_ = extraSize;
    sampleRate_ = sampleRate;
    audioPresent_ = 1;
}

// A chunk size of 0 makes WritePacket write each sound packet as its own chunk; otherwise staging_
// holds the bytes that do not yet fill a chunk, and staged_ stays below bytes between packets.
void LAviMuxer::SetFixedChunkSize(uint16_t bytes)
{
    chunkSize_ = bytes;
    staging_.assign(bytes, 0);
    staged_ = 0;
}

void LAviMuxer::RaiseLargestAudioChunk(uint32_t bytes)
{
    if (bytes > largestAudio_)
        largestAudio_ = bytes;
}

// The record is cut back to its 40 fixed bytes first, so a second call replaces the earlier data
// instead of adding to it. The first four bytes are the record's own size and must follow: 20
// bytes of data make it 60.
void LAviMuxer::SetVideoCodecData(const uint8_t* data, uint64_t size)
{
    if (!data || !size || videoFormat_.size() < 40)
        return;
    videoFormat_.resize(40);
    videoFormat_.insert(videoFormat_.end(), data, data + size);
    const uint32_t n = uint32_t(40 + size);
    for (int i = 0; i < 4; ++i)
        videoFormat_[i] = uint8_t(n >> (8 * i));
}

// Sum of everything BuildHeader emits, up to and including the "movi" tag. Without sound: 12 RIFF,
// 12 hdrl, 64 avih, 12 strl, 64 strh, 8 strf, 16032 super index and 12 movi make 16216, plus the
// picture record. A sound stream adds 16134 and its extra bytes. A change to the header layout has
// to change these numbers too, or the header would run into the first chunk or stop short of it.
uint32_t LAviMuxer::HeaderAreaSize() const
{
    const uint32_t video = uint32_t(videoFormat_.size());
    return audioPresent_ ? 32350 + video + audioExtra_ : 16216 + video;
}

uint16_t LAviMuxer::AudioBlockAlign() const
{
    return ReadLe16(audioFormat_, 12);
}

bool LAviMuxer::Put(const void* data, uint64_t size)
{
    if (!size)
        return true;
    return file_->Descriptor() != -1 && file_->Write(data, size) == size;
}

bool LAviMuxer::Start()
{
    if (opened_ || !ready_)
        return false;
    // Both tables get their full size now, so later entries are copied into place without growing
    // them. Finish also takes an empty entries table as a sign that there is nothing to complete.
    for (StandardIndex& s : index_) {
        s.entries.assign(size_t(kStandardIndexEntries) * 8, 0);
        s.super.assign(size_t(kSuperIndexEntries) * 16, 0);
    }
    const std::vector<uint8_t> zeros(HeaderAreaSize(), 0);
    if (Put(zeros.data(), zeros.size()))
        position_ += zeros.size();
    riffStart_ = 0;
    opened_ = 1;
    return true;
}

bool LAviMuxer::WriteChunk(const char fourcc[4], const uint8_t* data, uint32_t size)
{
    Le h;
    h.Four(fourcc).U32(size);
    Put(h.v.data(), 8);
    position_ += 8;
    if (size) {
        if (!Put(data, size))
            return false;
        position_ += size;
    }
    // RIFF chunks start on even offsets, so an odd payload gets a zero byte that the size field
    // does not count.
    if (size & 1) {
        const uint8_t pad = 0;
        Put(&pad, 1);
        position_ += 1;
    }
    return true;
}

// Writes one standard index chunk per stream at the current position, records each in its super
// index and empties the tables. Filling the last super index slot sets indexFull_ and returns
// false although that flush was written; from then on no packet is accepted.
bool LAviMuxer::FlushIndexes()
{
    if (indexFull_)
        return false;
    const int streams = audioPresent_ ? 2 : 1;
    for (int s = 0; s < streams; ++s) {
        StandardIndex& idx = index_[s];
        const uint64_t at = position_;
        Le h;
        // The 32-byte head is two words per entry, index type 1, the entry count, the chunk id and
        // the 64-bit base that the entry offsets are relative to. The size field leaves out the
        // first 8 bytes, hence 24.
        h.Four(s == 0 ? "ix00" : "ix01").U32(24 + 8 * idx.count).U16(2);
        h.v.push_back(0);
        h.v.push_back(1);
        h.U32(idx.count).Four(kChunkIds[s]).U64(idx.base).U32(0);
        if (Put(h.v.data(), 32))
            position_ += 32;
        if (idx.count && Put(idx.entries.data(), uint64_t(idx.count) * 8))
            position_ += uint64_t(idx.count) * 8;
        // The super index wants a duration in stream ticks: pictures for video, blocks for
        // fixed-block sound. The mask drops the top bit of an entry's size, which is a flag and
        // not part of the length.
        uint32_t duration = idx.count;
        if (s == 1) {
            uint64_t bytes = 0;
            for (uint32_t i = 0; i < idx.count; ++i)
                bytes += ReadLe32(idx.entries, size_t(i) * 8 + 4) & 0x7FFFFFFF;
            if (fixedBlock_) {
                const uint16_t align = AudioBlockAlign();
                duration =
                    align ? uint32_t(bytes / align)
                          : uint32_t(std::min<int64_t>(std::max<int64_t>(samplePosition_, 0), 0xFFFFFFFF));
            }
            audioBytes_ += bytes;
            samplePosition_ = 0;
        }
        if (idx.superCount < kSuperIndexEntries) {
            Le e;
            e.U64(at).U32(32 + 8 * idx.count).U32(duration);
            memcpy(idx.super.data() + size_t(idx.superCount) * 16, e.v.data(), 16);
            ++idx.superCount;
        }
        idx.count = 0;
        // Remembered so that Finish can rename these chunks should the file end inside its first
        // RIFF.
        indexChunks_.push_back(at);
        if (s == 0 && idx.superCount >= kSuperIndexEntries)
            indexFull_ = 1;
    }
    return !indexFull_;
}

// Must run right before the chunk is written, with position_ at the chunk's header. A flush in
// here moves position_, which is why the base is taken afterwards.
bool LAviMuxer::AddIndexEntry(int stream, uint32_t size, bool key)
{
    StandardIndex& idx = index_[stream];
    if (idx.count == kStandardIndexEntries && !FlushIndexes())
        return false;
    if (idx.count == 0)
        idx.base = position_;
    // Entry offsets have 32 bits, so a chunk too far from the base starts a new index with a new
    // base.
    if (position_ - idx.base + 8 > 0xFFFFFFFFull) {
        if (!FlushIndexes())
            return false;
        idx.base = position_;
    }
    Le e;
    // The offset points at the payload, 8 bytes past the chunk header, so the first entry of an
    // index holds 8. The top bit of the size marks a picture that is not a key frame.
    e.U32(uint32_t(position_ - idx.base + 8)).U32(size | (stream == 0 && !key ? 0x80000000u : 0));
    memcpy(idx.entries.data() + size_t(idx.count) * 8, e.v.data(), 8);
    ++idx.count;
    if (firstRiffOpen_) {
        Le l;
        // The old index differs from the standard one: it stores the offset of the chunk header
        // from the start of the file, and flag 0x10 marks a key frame. Sound always counts as key.
        l.Four(kChunkIds[stream]).U32(key || stream == 1 ? 0x10 : 0).U32(uint32_t(position_)).U32(size);
        idx1_.insert(idx1_.end(), l.v.begin(), l.v.end());
        ++idx1Count_;
    }
    return true;
}

void LAviMuxer::WriteIdx1()
{
    Le h;
    h.Four("idx1").U32(16 * idx1Count_);
    Put(h.v.data(), 8);
    position_ += 8;
    // One write; each entry counts only when written whole.
    if (idx1Count_ && file_->Descriptor() != -1)
        position_ += file_->Write(idx1_.data(), uint64_t(idx1Count_) * 16) / 16 * 16;
    // Only its count is needed from here on (the first RIFF's movi size).
    std::vector<uint8_t>().swap(idx1_);
}

void LAviMuxer::StartRiff()
{
    // Closes the current RIFF in memory only; its size excludes the 8 bytes of tag and size. The
    // two zero sizes written below are filled in by Finish.
    riffs_.push_back({riffStart_ + 4, position_ - riffStart_ - 8});
    riffStart_ = position_;
    Le h;
    h.Four("RIFF").U32(0).Four("AVIX").Four("LIST").U32(0).Four("movi");
    Put(h.v.data(), 24);
    position_ += 24;
}

bool LAviMuxer::WriteAudioChunk(const uint8_t* data, uint32_t size)
{
    if (!AddIndexEntry(1, size, true))
        return false;
    ++audioChunks_;
    return WriteChunk("01wb", data, size);
}

bool LAviMuxer::WritePacket(const LMediaPacket& packet, uint32_t stream)
{
    std::unique_lock<std::recursive_mutex> hold(lock_, std::defer_lock);
    if (audioPresent_)
        hold.lock();
    if (stream > 1 || !ready_ || !opened_ || file_->Descriptor() == -1 || indexFull_)
        return false;
    if (stream == 1 && !audioPresent_)
        return false;
    if (packet.data.empty())
        return true;
    if (packet.data.size() > 0x7FFFFFFF)
        return false; // the index keeps 31 bits of size
    const uint32_t size = uint32_t(packet.data.size());

    // The first RIFF has to leave room for its idx1, so the 16 bytes per entry and the 8-byte head
    // count towards the limit. WriteIdx1 comes before StartRiff so that the index still belongs to
    // the first RIFF.
    if (firstRiffOpen_ && position_ + (16 * uint64_t(idx1Count_) + 8) >= kFirstRiffLimit) {
        WriteIdx1();
        firstRiffOpen_ = 0;
        StartRiff();
    } else if (position_ - riffStart_ >= kRiffLimit) {
        StartRiff();
    }

    const int32_t num = packet.timeNum, den = packet.timeDen > 0 ? packet.timeDen : 1;
    const int64_t pts = packet.pts != kNoPacketTime ? packet.pts : packet.dts;
    if (stream == 0) {
        // AVI pictures have no time stamps, their place in the stream is their time. A time is
        // therefore turned into a frame number: at 30 frames per second, 100 ticks of 1/1000 s
        // give 100 * 30 / 1000 = frame 3.
        int64_t frame = int64_t(videoFrames_);
        if (pts != kNoPacketTime) {
            if (uint32_t(num) == videoScale_ && uint32_t(den) == videoRate_)
                frame = pts;
            else
                frame = int64_t(std::llround(double(pts) * videoRate_ * num / (double(videoScale_) * den)));
        }
        // Gaps are filled with empty chunks that keep the count in step with time. With 3 frames
        // written and a picture due as frame 5, two empty ones go first. A picture due earlier
        // than the count simply takes the next place.
        while (int64_t(videoFrames_) < frame) {
            if (!AddIndexEntry(0, 0, false))
                return false;
            WriteChunk("00dc", nullptr, 0);
            ++videoFrames_;
        }
        if (!AddIndexEntry(0, size, (packet.flags & kPacketKeyFrame) != 0))
            return false;
        ++videoFrames_;
        const uint32_t chunk = size + 8 + (size & 1);
        if (chunk > largestVideo_)
            largestVideo_ = chunk;
        return WriteChunk("00dc", packet.data.data(), size);
    }

    if (pts != kNoPacketTime)
        samplePosition_ = int64_t(ReadLe32(audioFormat_, 4)) * num * pts / den;
    const uint8_t* p = packet.data.data();
    uint32_t n = size;
    if (!chunkSize_) {
        const uint32_t chunk = size + 8 + (size & 1);
        if (chunk > largestAudio_)
            largestAudio_ = chunk;
        return WriteAudioChunk(p, n);
    }
    // Sound is cut by bytes, not by packet. With chunks of 417, 400 bytes staged and a packet of
    // 500, 17 bytes complete the staged chunk, 417 go out directly and 66 are staged. A packet too
    // small to fill the chunk leaves n at 0, so the steps below do nothing.
    if (staged_) {
        const uint32_t take = std::min<uint32_t>(n, chunkSize_ - staged_);
        memcpy(staging_.data() + staged_, p, take);
        staged_ += take;
        p += take;
        n -= take;
        if (staged_ == chunkSize_) {
            staged_ = 0;
            if (!WriteAudioChunk(staging_.data(), chunkSize_))
                return false;
        }
    }
    for (; n >= chunkSize_; p += chunkSize_, n -= chunkSize_)
        if (!WriteAudioChunk(p, chunkSize_))
            return false;
    if (n) {
        memcpy(staging_.data(), p, n);
        staged_ = n;
    }
    return true;
}

// Needs the final counters and riffs_[0], so Finish calls it after closing the last RIFF. The
// result is exactly HeaderAreaSize() bytes long.
std::vector<uint8_t> LAviMuxer::BuildHeader()
{
    const uint32_t H = HeaderAreaSize();
    const uint32_t vfs = uint32_t(videoFormat_.size());
    const bool junk = firstRiffOpen_ != 0;
    const int32_t width = int32_t(ReadLe32(videoFormat_, 4)), height = int32_t(ReadLe32(videoFormat_, 8));
    Le h;
    h.Four("RIFF").U32(uint32_t(riffs_.empty() ? 0 : riffs_[0].size)).Four("AVI ");
    h.Four("LIST").U32(H - 32).Four("hdrl");
    h.Four("avih").U32(56).U32(uint32_t(frameDuration_ / 10)).U32(0).U32(2).U32(0x00010810).U32(0).U32(0);
    h.U32(audioPresent_ ? 2 : 1).U32(0x100000).U32(width < 0 ? 0 : uint32_t(width));
    h.U32(uint32_t(height < 0 ? -int64_t(height) : height)).Zeros(16);

    // The whole table is written whatever its fill, which keeps the header size constant. In a
    // file of one RIFF the same bytes go out as "JUNK", which readers skip.
    auto superIndex = [&](int s) {
        h.Four(junk ? "JUNK" : "indx").U32(16024).U16(4);
        h.v.push_back(0);
        h.v.push_back(0);
        h.U32(index_[s].superCount).Four(kChunkIds[s]).Zeros(12);
        h.Data(index_[s].super);
    };
    h.Four("LIST").U32(16108 + vfs).Four("strl");
    h.Four("strh").U32(56).Four("vids");
    // The stream's handler code is the compression code from offset 16 of the bitmap header.
    h.v.insert(h.v.end(), videoFormat_.size() >= 20 ? videoFormat_.begin() + 16 : videoFormat_.end(),
               videoFormat_.size() >= 20 ? videoFormat_.begin() + 20 : videoFormat_.end());
    if (videoFormat_.size() < 20)
        h.Zeros(4);
    h.U32(0).U16(0).U16(0).U32(0).U32(videoScale_).U32(videoRate_).U32(0);
    h.U32(videoFrames_ > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(videoFrames_))
        .U32(largestVideo_)
        .U32(0)
        .U32(0)
        .Zeros(8);
    h.Four("strf").U32(vfs).Data(videoFormat_);
    superIndex(0);

    if (audioPresent_) {
        std::vector<uint8_t> format = audioFormat_;
        const uint32_t rate = sampleRate_;
        uint32_t scale, rateField;
        uint64_t length;
        // Rate over scale gives ticks per second. For fixed blocks that is bytes per second over
        // block size; otherwise one chunk is one tick of 1152 or 576 samples, so 44100 Hz reduces
        // by 36 to 1225 / 32, about 38.28 chunks per second.
        if (fixedBlock_) {
            scale = AudioBlockAlign();
            rateField = ReadLe32(format, 8);
            length = scale ? audioBytes_ / scale : 0;
        } else {
            const uint32_t S = rate < 32000 ? 576 : 1152;
            const uint32_t g = std::gcd(S, rate);
            scale = g ? S / g : 0;
            rateField = g ? rate / g : 0;
            length = audioChunks_;
            PutLe16(format, 12, 1152);
        }
        if (!scale || !rateField) {
            scale = 1;
            rateField = 15;
        }
        h.Four("LIST").U32(16126 + audioExtra_).Four("strl");
        h.Four("strh").U32(56).Four("auds").U32(0).U32(0).U16(0).U16(0).U32(0).U32(scale).U32(rateField).U32(
            0);
        h.U32(length > 0xFFFFFFFF ? 0xFFFFFFFF : uint32_t(length)).U32(largestAudio_);
        h.U32(fixedBlock_ ? 0 : 0xFFFFFFFF).U32(fixedBlock_ ? AudioBlockAlign() : 0).Zeros(8);
        h.Four("strf").U32(18 + audioExtra_).Data(format);
        superIndex(1);
    }
    const uint64_t idx1 = uint64_t(idx1Count_) * 16 + 8;
    const uint64_t firstRiff = riffs_.empty() ? 0 : riffs_[0].size;
    // The movi list starts 12 bytes before the end of the header area and stops where idx1 begins,
    // hence the first RIFF's size without header and index.
    h.Four("LIST").U32(uint32_t(firstRiff + 12 - H - idx1)).Four("movi");
    return h.v;
}

void LAviMuxer::Finish()
{
    if (file_->Descriptor() == -1 || !opened_ || !ready_ || index_[0].entries.empty())
        return;
    {
        std::unique_lock<std::recursive_mutex> hold(lock_, std::defer_lock);
        if (audioPresent_)
            hold.lock();
        // The end of the sound: a staged rest shorter than one chunk.
        if (staged_ && !indexFull_) {
            const uint32_t rest = staged_;
            staged_ = 0;
            WriteAudioChunk(staging_.data(), rest);
        }
        // The last standard indexes belong inside movi, so they are flushed before idx1 is written
        // behind it.
        if (!indexFull_)
            FlushIndexes();
        if (firstRiffOpen_)
            WriteIdx1();
    }
    riffs_.push_back({riffStart_ + 4, position_ - riffStart_ - 8});
    if (firstRiffOpen_)
        for (uint64_t at : indexChunks_) {
            file_->Seek(int64_t(at), SEEK_SET);
            Put("JUNK", 4);
        }
    const std::vector<uint8_t> header = BuildHeader();
    file_->Seek(0, SEEK_SET);
    Put(header.data(), header.size());
    // Later RIFFs have their list size 12 bytes after the RIFF size. It is 12 smaller, for the
    // "AVIX" and "LIST" tags and the size field itself.
    for (size_t i = 1; i < riffs_.size(); ++i) {
        Le s;
        s.U32(uint32_t(riffs_[i].size));
        file_->Seek(int64_t(riffs_[i].sizeField), SEEK_SET);
        Put(s.v.data(), 4);
        Le l;
        l.U32(uint32_t(riffs_[i].size - 12));
        file_->Seek(int64_t(riffs_[i].sizeField + 12), SEEK_SET);
        Put(l.v.data(), 4);
    }
    file_->Close();
}

// The negated comparison also turns away a NaN rate. Odd sides are rounded up to even. A true
// result does not promise a ready writer: a rate so high that the frame duration rounds to 0
// leaves it unready, and Start then returns false.
bool SetUpAviVideo(LAviMuxer* writer, int32_t width, int32_t height, uint64_t imageSize, double rate)
{
    if (!writer || writer->IsReady() || !(rate >= 0.01))
        return false;
    width += width & 1;
    height += height & 1;
    Le b;
    b.U32(40).U32(uint32_t(width)).U32(uint32_t(height)).U16(1).U16(12).Four("H264");
    b.U32(imageSize > 0xFFFFFFFF ? 0 : uint32_t(imageSize)).U32(0).U32(0).U32(0).U32(0);
    writer->SetVideoFormat(b.v.data(), uint32_t(b.v.size()));
    LRational r;
    DoubleToRational(&r, 1.0 / rate);
    if (r.den > 65535)
        DoubleToRational(&r, 1.0 / (std::trunc(rate * 100.0) / 100.0));
    if (r.num <= 0 || r.den <= 0)
        r = {1, 30};
    const uint64_t duration = uint64_t(std::trunc(1e7 / rate + 0.5));
    writer->SetVideoTimeBase(uint32_t(r.num), uint32_t(r.den), duration);
    if (duration > 0)
        writer->SetReady(true);
    return true;
}

std::vector<uint8_t> MakeAviMp3Format(uint8_t channels, uint32_t rate, uint32_t kbps)
{
    // Bytes of one MP3 frame of 1152 samples, rounded down: 128 kbps at 44100 Hz gives 128 *
    // 144000 / 44100 = 417.
    const int32_t block = rate ? int32_t(int64_t(kbps) * 144000 / int64_t(rate)) : 0;
    Le b;
    b.U16(0x55).U16(channels).U32(rate).U32(kbps * 1000 / 8).U16(1).U16(0).U16(12);
    b.U16(1).U32(4).U16(uint16_t(block)).U16(1).U16(0);
    return b.v;
}

int32_t SetUpAviMp3Audio(LAviMuxer* writer, uint32_t rate, uint8_t channels, uint32_t kbps)
{
    if (!writer)
        return -1;
    writer->SetFixedBlockAudio(true);
    if (rate == 0 || writer->HasAudio())
        return -1;
    const std::vector<uint8_t> format = MakeAviMp3Format(channels, rate, kbps);
    // The frame size sits at offset 24, after the 18 common bytes, a 2-byte id and 4 bytes of
    // flags.
    const uint16_t block = uint16_t(format[24] | format[25] << 8);
    writer->SetAudioFormat(format.data(), 12, rate);
    writer->SetFixedChunkSize(block);
    writer->RaiseLargestAudioChunk(uint32_t(block) + 8);
    return 1;
}
