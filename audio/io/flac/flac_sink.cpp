/*
 * Turns interleaved float frames into a FLAC file, 4,096 frames at a time, with a provisional head
 * written first and patched at the end. Write queues samples, and EncodeBlock quantises a block,
 * hashes it, encodes it and appends the frame at end_. Finish encodes what is left, then rewrites
 * the stream totals, MD5, cue sheet length and seek points in place, which works because none of
 * those fields changes size. The subclasses change only how floats become integers, and the two
 * functions at the end choose a sink from explicit or stored settings.
 */
#include "audio/io/flac/flac_sink.h"

#include "audio/io/flac/flac_clones.h"
#include "audio/io/save/encoder_settings.h"
#include "audio/io/save/sample_pack.h"
#include "core/files/replace_file.h"
#include "core/settings/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <unistd.h>

namespace {

// 4 bytes of magic, 4 of block header and 2 + 2 of block sizes come first. The 30 bytes rewritten
// here end at 42, exactly where the seek table's block header starts.
constexpr int64_t kStreamInfoRewriteAt = 12; // minimum frame size .. MD5
constexpr int64_t kSeekTableAt = 42;
constexpr uint32_t kLastBlockFlag = 0x80000000u;
constexpr uint32_t kMaxBlockLength = 0xFFFFFF;
constexpr uint32_t kSeekPointBytes = 18;

// Appends the low bytes of value, highest first: 0x1234 in 2 bytes gives 0x12, 0x34. Higher bits
// are dropped silently, so callers must keep values within the field.
void PutBE(std::vector<uint8_t>& v, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        v.push_back(uint8_t(value >> (8 * i)));
}

// Rate goes from bit 44, channels minus one from bit 41, bits minus one from bit 36, and the total
// fills the low 36 bits. 44,100 Hz, 2 channels and 16 bits with no total yet give
// 0x0AC442F000000000.
uint64_t StreamInfoWord(const FlacStreamInfo& info)
{
    return uint64_t(info.sampleRate) << 44 | uint64_t(info.channels - 1) << 41 |
           uint64_t(info.bitsPerSample - 1) << 36 | (info.totalSamples & 0xFFFFFFFFFull);
}

// Minimum and maximum frame size, the rate/channels/bits/total word and the MD5.
void PutStreamInfoTail(std::vector<uint8_t>& v, const FlacStreamInfo& info)
{
    PutBE(v, info.minFrameSize, 3);
    PutBE(v, info.maxFrameSize, 3);
    PutBE(v, StreamInfoWord(info), 8);
    v.insert(v.end(), info.md5, info.md5 + 16);
}

// Writes every entry, recorded or not, so the block has the same length at the start and in
// Finish. 100 entries take 1,800 bytes, giving the header 0x03000708, or 0x83000708 as the last
// block.
void PutSeekTable(std::vector<uint8_t>& v, const FlacSeekTable& table, bool last)
{
    PutBE(v, (last ? kLastBlockFlag : 0) | 3u << 24 | uint32_t(table.entries.size() * kSeekPointBytes), 4);
    for (const FlacSeekPoint& e : table.entries) {
        PutBE(v, e.sample, 8);
        PutBE(v, e.offset, 8);
        PutBE(v, e.samples, 2);
    }
}


// QuantiseInt16 (full 32767, shift 0) and QuantiseInt24 (full 2^31 - 1,
// shift 8) over a block, in vector lanes: the same products in double, halves
// away from zero, clamps and NaN as silence.
KLANGOR_AVX2_CLONES void QuantiseBlock(const float* in, int32_t* out, int64_t count,
                                                                   double full, int shift)
{
    // The negative side reaches one step further, as in two's complement: -32768 for a full of
    // 32767.
    const double lo = -full - 1.0;
    if (shift == 0) {
        // The same steps without the 64-bit rounding to kept bits, which
        // kept the loop out of vector lanes.
        for (int64_t i = 0; i < count; ++i) {
            double v = double(in[i]) * full;
            // trunc drops the fraction, so half a step is added in the sample's own direction
            // first: 0.5 * 32767 = 16383.5 becomes 16384, and -0.5 gives -16384.
            v = std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
            // NaN is the only value unequal to itself. It must go before the integer conversion,
            // since it would pass both clamps unchanged and converting it is undefined.
            v = v == v ? v : 0.0;
            v = v < lo ? lo : v;
            v = v > full ? full : v;
            out[i] = int32_t(v);
        }
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        double v = double(in[i]) * full;
        v = std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
        v = v == v ? v : 0.0;
        v = v < lo ? lo : v;
        v = v > full ? full : v;
        // Rounded to the kept bits (see QuantiseInt24), the top value kept in range.
        const int64_t kept = shift ? (int64_t(v) + (int64_t(1) << (shift - 1))) >> shift : int64_t(v);
        // Full scale needs the cap: (2147483647 + 128) >> 8 is 8388608, one above the 24-bit
        // maximum of 8388607. The sum is made in 64 bits because it no longer fits in 32.
        out[i] = int32_t(std::min<int64_t>(kept, int64_t(full) >> shift));
    }
}

} // namespace

void InitFlacSeekTable(FlacSeekTable* table, uint32_t seekCount, uint32_t seekDistance)
{
    *table = FlacSeekTable();
    int64_t count = seekCount;
    table->distance = seekDistance;
    if (count < 1)
        return;
    // A metadata block's length has 24 bits, so at most 16777215 / 18 = 932067 points fit.
    count = std::min<int64_t>(count, kMaxBlockLength / kSeekPointBytes);
    try {
        table->entries.assign(size_t(count), FlacSeekPoint());
    } catch (const std::bad_alloc&) {
        // Without memory the table stays empty, and the sink then writes a file without a seek
        // table instead of failing.
        table->entries.clear();
    }
}

// Expects frames in stream order, starting with sample 0. Later frames are recorded only once the
// distance since the last recorded point is reached: with a distance of 10,000 and blocks of
// 4,096, the points fall at 0, 12288 and 24576.
void FlacAddSeekPoint(FlacSeekTable* table, int64_t firstSample, int64_t fileOffset, uint16_t samples)
{
    // Also turns away an empty table, which keeps the entries[0] access below in range.
    if (table->recorded >= int32_t(table->entries.size()))
        return;
    if (firstSample == 0) {
        // Stored offsets count from the first frame, not from the start of the file, so its
        // position is kept to subtract later.
        table->firstFrameOffset = fileOffset;
        table->entries[0] = {0, 0, samples};
        table->recorded = 1;
        table->lastSample = 0;
        return;
    }
    if (table->recorded == 0 || firstSample < table->lastSample + table->distance)
        return;
    table->entries[size_t(table->recorded++)] = {uint64_t(firstSample), uint64_t(fileOffset - table->firstFrameOffset),
                                                 samples};
    table->lastSample = firstSample;
}

FlacSink::FlacSink(const char* path, const FlacEncodeSettings& settings)
    : LSoundSinkBase(int32_t(settings.sampleRate), settings.channels)
{
    info_.minBlockSize = info_.maxBlockSize = uint16_t(kFlacEncodeBlock);
    info_.sampleRate = settings.sampleRate;
    info_.channels = settings.channels;
    info_.bitsPerSample = settings.bitsPerSample == 24 ? 24 : 16;
    InitFlacSeekTable(&seek_, settings.seekpointCount, settings.seekpointDistance);
    hasSeekTable_ = !seek_.entries.empty();
    MD5Init(&md5_);
    const bool valid = settings.channels >= 1 && settings.channels <= 8 && settings.sampleRate >= 1 &&
                       settings.sampleRate <= 655350;
    // Invalid settings still get an encoder and buffers, sized for one channel, but no file is
    // opened and the sink is marked failed.
    const uint8_t channels = valid ? settings.channels : 1;
    InitFlacEncoderState(&encoder_, channels, info_.bitsPerSample, settings.level);
    encode_.assign(size_t(channels) * kFlacEncodeBlock, 0);
    hash_.reserve(size_t(channels) * kFlacEncodeBlock * 3);
    if (!valid) {
        SetFailed();
        return;
    }
    Open(path);
    if (fd_ >= 0)
        WriteHead(settings);
}

FlacSink::~FlacSink()
{
    // By now a subclass's part is gone and its conversions can't be reached. Each subclass
    // therefore calls Finish in its own destructor, and this call then finds finished_ set.
    Finish();
}

void FlacSink::Open(const char* path)
{
    // Not truncated before the lock is ours: a file another writer holds is left as it is.
    fd_ = OpenWriterOutput(path, O_RDWR | O_CREAT | O_NONBLOCK, 0666);
    if (fd_ >= 0 && (flock(fd_, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd_, 0) != 0)) {
        close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        SetFailed();
}

// Writes at an explicit offset, so patching the head never disturbs where the next frame goes.
// Short writes continue with the remainder and interrupted ones are retried; any other error marks
// the sink failed.
bool FlacSink::WriteAt(int64_t offset, const void* bytes, size_t count)
{
    if (fd_ < 0)
        return false;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        ssize_t n = pwrite(fd_, p, count, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetFailed();
            return false;
        }
        p += n;
        count -= size_t(n);
        offset += n;
    }
    return true;
}

void FlacSink::WriteHead(const FlacEncodeSettings& settings)
{
    const uint64_t cues = std::min(settings.cuePoints ? settings.cuePointCount : 0, kFlacMaxCuePoints);
    std::vector<uint8_t> head = {'f', 'L', 'a', 'C'};
    // Exactly one metadata block may carry the last flag: the cue sheet if there is one, else the
    // seek table, else STREAMINFO.
    PutBE(head, ((!hasSeekTable_ && cues == 0) ? kLastBlockFlag : 0) | 34, 4);
    PutBE(head, info_.minBlockSize, 2);
    PutBE(head, info_.maxBlockSize, 2);
    PutStreamInfoTail(head, info_);
    if (hasSeekTable_)
        PutSeekTable(head, seek_, cues == 0);
    if (cues > 0) {
        // The fixed 468 bytes are 396 up to and including the track count plus 36 for each of the
        // two tracks; every cue adds an index of 12 bytes. Three cues make 504.
        PutBE(head, kLastBlockFlag | 5u << 24 | uint32_t(468 + 12 * cues), 4);
        head.insert(head.end(), 128 + 8 + 259, 0); // catalog, lead-in, flags
        head.push_back(2);
        PutBE(head, 0, 8); // track 1 at 0
        head.push_back(1);
        head.insert(head.end(), 26, 0);
        head.push_back(uint8_t(cues));
        for (uint64_t i = 0; i < cues; ++i) {
            PutBE(head, settings.cuePoints[i], 8);
            head.push_back(uint8_t(i + 1));
            head.insert(head.end(), 3, 0);
        }
        // The total length is unknown until Finish, which fills in these 8 bytes. The offset also
        // tells it that a cue sheet exists.
        leadOutOffset_ = int64_t(head.size());
        PutBE(head, 0, 8);
        head.push_back(170);
        head.insert(head.end(), 26, 0);
        head.push_back(0);
    }
    WriteAt(0, head.data(), head.size());
    end_ = int64_t(head.size());
}

void FlacSink::ConvertBlock(const float* in, int64_t frames)
{
    QuantiseBlock(in, encode_.data(), frames * channels_, 32767.0, 0);
}

void FlacSink::ConvertLastBlock(const float* in, int64_t frames)
{
    ConvertBlock(in, frames);
}

void FlacSink::EncodeBlock(int64_t frames, bool last)
{
    const float* in = pending_.data() + pendingStart_;
    if (last)
        ConvertLastBlock(in, frames);
    else
        ConvertBlock(in, frames);
    const int64_t count = frames * channels_;
    const int bytes = info_.bitsPerSample == 24 ? 3 : 2;
    hash_.resize(size_t(count) * bytes);
    uint8_t* h = hash_.data();
    const int32_t* v = encode_.data();
    if (bytes == 2)
        for (int64_t i = 0; i < count; ++i)
            StoreLE16(h + 2 * i, uint32_t(v[i]));
    else
        for (int64_t i = 0; i < count; ++i)
            StoreLE24(h + 3 * i, uint32_t(v[i]));
    // The MD5 covers the interleaved little-endian samples and must be taken before encoding,
    // because the encoder may turn the block into mid/side in place.
    MD5Update(&md5_, hash_.data(), uint32_t(hash_.size()));
    EncodeFlacFrameBytes(&encoder_, encode_.data(), frames_written_, frames);
    const int64_t at = end_;
    const uint32_t size = encoder_.frameSize;
    if (WriteAt(at, encoder_.writer.bytes.data(), size))
        end_ += size;
    // Zero means no frame has been measured yet, so the first size is taken as it is.
    if (info_.minFrameSize == 0 || size < info_.minFrameSize)
        info_.minFrameSize = size;
    info_.maxFrameSize = std::max(info_.maxFrameSize, size);
    FlacAddSeekPoint(&seek_, frames_written_, at, uint16_t(frames));
    frames_written_ += frames;
    pendingStart_ += size_t(count);
}

void FlacSink::Write(const float* frames, LSoundTime count)
{
    if (finished_ || fd_ < 0 || count <= 0)
        return;
    // Encoded samples are removed once per call, not after each block, which avoids shifting the
    // queue repeatedly during a long write.
    if (pendingStart_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(pendingStart_));
        pendingStart_ = 0;
    }
    pending_.insert(pending_.end(), frames, frames + count * channels_);
    const size_t block = size_t(kFlacEncodeBlock) * channels_;
    // A complete block waits until more arrives, so the last frame is
    // always encoded by Finish with its true length.
    while (pending_.size() - pendingStart_ > block)
        EncodeBlock(kFlacEncodeBlock, false);
}

void FlacSink::Finish()
{
    if (finished_)
        return;
    // Set before any work, so a repeated call, such as from the base destructor, does nothing.
    finished_ = true;
    if (fd_ < 0)
        return;
    // Write leaves between 1 and 4,096 frames here once anything has arrived; zero means an empty
    // stream, which keeps just its head.
    const int64_t left = int64_t(pending_.size() - pendingStart_) / channels_;
    if (left > 0)
        EncodeBlock(left, true);
    info_.totalSamples = uint64_t(frames_written_);
    char hex[33];
    MD5FinalHex(&md5_, hex);
    for (int i = 0; i < 16; ++i) {
        unsigned byte = 0;
        sscanf(hex + 2 * i, "%2x", &byte);
        info_.md5[i] = uint8_t(byte);
    }
    std::vector<uint8_t> tail;
    PutStreamInfoTail(tail, info_);
    WriteAt(kStreamInfoRewriteAt, tail.data(), tail.size());
    if (leadOutOffset_ >= 0) {
        std::vector<uint8_t> total;
        PutBE(total, info_.totalSamples, 8);
        WriteAt(leadOutOffset_, total.data(), total.size());
    }
    if (hasSeekTable_) {
        std::vector<uint8_t> table;
        // The last flag has to match the one WriteHead chose, so it is derived again from whether
        // a cue sheet follows.
        PutSeekTable(table, seek_, leadOutOffset_ < 0);
        WriteAt(kSeekTableAt, table.data(), table.size());
    }
    // Some file systems report a failed write only at close, so its result counts too. Closing
    // also releases the lock.
    if (close(fd_) != 0)
        SetFailed();
    fd_ = -1;
    pending_.clear();
    pendingStart_ = 0;
}

FlacShapedSink::FlacShapedSink(const char* path, const FlacEncodeSettings& settings) : FlacSink(path, settings)
{
    shaper_.Enable(true, int32_t(settings.sampleRate), settings.channels);
}

FlacShapedSink::~FlacShapedSink()
{
    // Must run while shaper_ still exists, since encoding the last block dithers through it.
    Finish();
}

void FlacShapedSink::ConvertBlock(const float* in, int64_t frames)
{
    DitherSamples(shaper_, LDitherQuantiser::kInt16, channels_, in, encode_.data(), frames);
}

void FlacShapedSink::ConvertLastBlock(const float* in, int64_t frames)
{
    ConvertBlock(in, frames);
}

Flac24Sink::Flac24Sink(const char* path, const FlacEncodeSettings& settings) : FlacSink(path, settings) {}

Flac24Sink::~Flac24Sink()
{
    Finish();
}

void Flac24Sink::ConvertBlock(const float* in, int64_t frames)
{
    QuantiseBlock(in, encode_.data(), frames * channels_, 2147483647.0, 8);
}

void Flac24Sink::ConvertLastBlock(const float* in, int64_t frames)
{
    for (int64_t i = 0; i < frames * channels_; ++i)
        encode_[size_t(i)] = QuantiseInt24(in[i]);
}

// The class must agree with the depth the base constructor puts in the header: 24 selects the
// 24-bit sink, anything else a 16-bit one. Dither therefore has no effect at 24 bits.
void CreateFlacSink(LSoundSink* out, const char* path, const FlacEncodeSettings* settings)
{
    FlacSink* sink;
    if (settings->bitsPerSample == 24)
        sink = new Flac24Sink(path, *settings);
    else if (settings->dither)
        sink = new FlacShapedSink(path, *settings);
    else
        sink = new FlacSink(path, *settings);
    *out = LSoundSink(sink);
}

void CreateFlacSinkFromSettings(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels,
                                const int64_t* cues, uint64_t cueCount, const LSampleFormat& source,
                                uint32_t seekCount, uint32_t seekDistance)
{
    FlacEncoderSettings read;
    ReadFlacEncoderSettings(&read, rate, channels, true);
    FlacEncodeSettings s;
    s.level = read.compression;
    s.channels = read.channels ? read.channels : channels;
    // As FlacOutputRate reads it, so cues and seek hints match the file.
    s.sampleRate = read.sampleRate == 0 || read.sampleRate > 0x7FFFFFFF ? rate : read.sampleRate;
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "FlacEncoder", "BitDepth", "", stored);
    // The configured depth applies only if a value is actually stored; otherwise the source format
    // decides. Any result other than 24 becomes 16.
    const uint8_t depth = stored[0] ? read.bitDepth : IntegerBitsFor(source);
    s.bitsPerSample = depth == 24 ? 24 : 16;
    s.matchSourceChannels = read.matchSourceChannels;
    s.matchSourceSampleRate = read.matchSourceSampleRate;
    s.dither = read.dither;
    s.seekpointCount = seekCount;
    s.seekpointDistance = seekDistance;
    std::vector<uint64_t> points;
    for (uint64_t i = 0; cues && i < cueCount; ++i)
        if (cues[i] >= 0)
            points.push_back(uint64_t(cues[i]));
    // The settings only borrow the vector's memory. That is enough because the cue sheet is
    // written inside the sink's constructor, before points goes away.
    s.cuePoints = points.data();
    s.cuePointCount = points.size();
    CreateFlacSink(out, path, &s);
}
