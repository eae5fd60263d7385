/*
 * Turns float frames into growing WAV files, and builds, stores and loads the record that selects
 * the writer. Write cuts the input into blocks, the subclass's Pack converts a block into buffer_,
 * and WriteBlock appends those bytes, starting another data chunk when the current one is full.
 * frames_written_ is the shared state: chunk room, truncation offsets and the final sizes are all
 * computed from it, not read back from the file. Finish must run last, since it replaces the
 * provisional sizes and closes the descriptor; the destructor calls it too.
 * CreateWaveSinkForFormat maps a save record to a sink.
 */
#include "audio/io/wave/wave_sink.h"

#include "audio/io/save/save_registry.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/io/wave/wave_file.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

// The split is by bytes, not frames, so a frame may straddle two chunks.
uint64_t WaveChunkRoom(uint64_t written)
{
    if (written < kWaveFirstChunkMax)
        return kWaveFirstChunkMax - written;
    // Exactly at kWaveFirstChunkMax the remainder is 0, so the room is 0 and the caller has to
    // write a chunk header before the next byte. Ten bytes further on, the room is
    // kWaveLaterChunkMax - 10.
    uint64_t inChunk = (written - kWaveFirstChunkMax) % kWaveLaterChunkMax;
    return inChunk == 0 ? 0 : kWaveLaterChunkMax - inChunk;
}

uint64_t WaveDataEndOffset(uint64_t headerSize, uint64_t bytes)
{
    if (bytes <= kWaveFirstChunkMax)
        return headerSize + bytes;
    // Rounds up to count the later chunks: one byte past the first chunk gives 1 and so 8 extra
    // header bytes. A chunk that is exactly full adds no header for a successor, matching
    // WriteBlock, which writes one only when more bytes follow.
    uint64_t later = (bytes - kWaveFirstChunkMax + kWaveLaterChunkMax - 1) / kWaveLaterChunkMax;
    return headerSize + bytes + 8 * later;
}

namespace {

// Uses pwrite, so the descriptor's own position stays where it was. Partial writes continue from
// where they stopped, and an interrupted call is repeated.
bool WriteFullyAt(int fd, const void* data, uint64_t size, uint64_t offset)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= uint64_t(n);
        offset += uint64_t(n);
    }
    return true;
}

} // namespace

LWaveFileSink::LWaveFileSink(const char* path, int32_t rate, uint8_t channels, uint64_t bytesPerSample,
                             bool shortHeader)
    : LSoundSinkBase(rate, channels), bytesPerSample_(bytesPerSample), shortHeader_(shortHeader)
{
    // Uses the base's channels_; the buffer below is sized from this, one stream block of packed
    // frames. It is allocated before the open, so Pack has somewhere to write even when the file
    // could not be opened.
    bytesPerFrame_ = uint64_t(channels_) * bytesPerSample_;
    buffer_.reset(new uint8_t[bytesPerFrame_ * kStreamBlockFrames]);
    // A shared lock: another process's exclusive lock makes the open fail at
    // once instead of waiting.
    fd_ = OpenLockedOutput(path, O_RDWR | O_CREAT, 0666, LOCK_SH, 0);
    if (fd_ < 0) {
        SetFailed();
        return;
    }
    WriteHeader(false);
    // The open flags carry no O_TRUNC, so an existing file keeps its old content until the lock is
    // held. This cut then removes whatever lies past the new header, and the position is left at
    // the first sample byte.
    if (ftruncate(fd_, off_t(HeaderSize())) != 0)
        SetFailed();
}

LWaveFileSink::~LWaveFileSink()
{
    // The subclass is already destroyed here, so Finish must not need Pack. After an earlier
    // Finish this does nothing, because fd_ is -1.
    LWaveFileSink::Finish();
}

void LWaveFileSink::Finish()
{
    if (fd_ < 0)
        return;
    lseek(fd_, 0, SEEK_SET);
    WriteHeader(true);
    uint64_t total = uint64_t(frames_written_) * bytesPerFrame_;
    // Both chunk maxima are even, so the parity of the total is that of the last chunk; only that
    // one can need a pad byte. The header writing left the position near the start, hence the seek
    // to the end.
    if (total & 1) {
        uint8_t pad = 0;
        lseek(fd_, 0, SEEK_END);
        WriteAll(&pad, 1);
    }
    if (close(fd_) != 0)
        SetFailed();
    fd_ = -1;
}

bool LWaveFileSink::WriteAll(const void* data, uint64_t size)
{
    // After a failed open or after Finish, fd_ is -1 and any write only sets the error flag.
    if (fd_ < 0 || !WriteFully(fd_, data, size)) {
        SetFailed();
        return false;
    }
    return true;
}

// Relies on the caller to have placed the descriptor at offset 0, as the constructor and Finish
// do.
void LWaveFileSink::WriteHeader(bool final)
{
    if (fd_ < 0)
        return;
    uint64_t h = HeaderSize();
    uint64_t total = uint64_t(frames_written_) * bytesPerFrame_;
    uint32_t dataSize;
    uint32_t riffSize;
    if (!final) {
        // Sizes at their maximum: a reader of the growing file follows it to its end.
        riffSize = 0xFFFFFFFFu;
        // Keeps the same relation as the final sizes, RIFF size = data size + h - 8. With the
        // 44-byte header this gives 0xFFFFFFDB.
        dataSize = uint32_t(0xFFFFFFFFu - (h - 8));
    } else {
        uint64_t first = total < kWaveFirstChunkMax ? total : kWaveFirstChunkMax;
        dataSize = uint32_t(first);
        // Covers the first data chunk only. It cannot overflow: even with the 46-byte header the
        // largest value is 0xFFFFFFD8 + 38 = 0xFFFFFFFE.
        riffSize = uint32_t(first + (h - 8));
    }
    uint32_t bits = uint32_t(bytesPerSample_ * 8);
    uint8_t b[kWaveLongHeaderSize];
    std::memcpy(b, "RIFF", 4);
    StoreLE32(b + 4, riffSize);
    std::memcpy(b + 8, "WAVEfmt ", 8);
    StoreLE32(b + 16, shortHeader_ ? 16 : 18);
    StoreLE16(b + 20, shortHeader_ ? kWaveTagPcm : kWaveTagFloat);
    StoreLE16(b + 22, channels_);
    StoreLE32(b + 24, uint32_t(rate_));
    // Multiplied in 64 bits before the division by 8. For 44100 Hz, 2 channels and 16 bits this is
    // 176400, with a block size of 4 below.
    StoreLE32(b + 28, uint32_t(uint64_t(uint32_t(rate_)) * channels_ * bits / 8));
    StoreLE16(b + 32, uint32_t(bytesPerSample_ * channels_));
    StoreLE16(b + 34, bits);
    uint8_t* p = b + 36;
    // The 18-byte format body ends with a 16-bit extra size, here 0; it accounts for the two bytes
    // between the 44- and 46-byte headers.
    if (!shortHeader_) {
        StoreLE16(p, 0);
        p += 2;
    }
    std::memcpy(p, "data", 4);
    StoreLE32(p + 4, dataSize);
    if (!WriteFully(fd_, b, h))
        SetFailed();
    if (!final || total <= kWaveFirstChunkMax)
        return;
    // Later chunks carry their own sizes, rewritten in place.
    uint64_t offset = h + kWaveFirstChunkMax;
    uint64_t rest = total - kWaveFirstChunkMax;
    while (rest > 0) {
        // Steps over the same offsets at which WriteBlock left headers with size 0: each chunk is
        // full except possibly the last.
        uint64_t size = rest < kWaveLaterChunkMax ? rest : kWaveLaterChunkMax;
        uint8_t chunk[8];
        std::memcpy(chunk, "data", 4);
        StoreLE32(chunk + 4, uint32_t(size));
        if (!WriteFullyAt(fd_, chunk, 8, offset))
            SetFailed();
        offset += 8 + size;
        rest -= size;
    }
}

void LWaveFileSink::Write(const float* frames, LSoundTime count)
{
    if (frames == nullptr)
        return;
    // Larger calls go in blocks: the conversion buffer holds one, and a block
    // never spans more than one chunk boundary.
    while (count > 0) {
        LSoundTime n = count < kStreamBlockFrames ? count : kStreamBlockFrames;
        WriteBlock(frames, n);
        frames += n * channels_;
        count -= n;
    }
}

void LWaveFileSink::WriteBlock(const float* frames, LSoundTime count)
{
    Pack(frames, count);
    uint64_t written = uint64_t(frames_written_) * bytesPerFrame_;
    uint64_t n = uint64_t(count) * bytesPerFrame_;
    // Computed from the count before this block is added; using the new count would put the chunk
    // boundary in the wrong place.
    uint64_t room = WaveChunkRoom(written);
    frames_written_ += count;
    uint64_t first = n < room ? n : room;
    if (first > 0 && !WriteAll(buffer_.get(), first))
        return;
    // With room for 100 bytes and a block of 256, 100 go into the old chunk, then 8 header bytes,
    // then the other 156. With no room, the header comes first and the whole block follows. The
    // size stays 0 until WriteHeader(true) fills it in.
    if (n > room) {
        uint8_t chunk[8];
        std::memcpy(chunk, "data", 4);
        StoreLE32(chunk + 4, 0);
        if (!WriteAll(chunk, 8))
            return;
        WriteAll(buffer_.get() + first, n - first);
    }
}

// Can only shorten: a larger count is ignored and a negative one means 0. The header is left
// alone, as Finish computes the sizes from the new count.
void LWaveFileSink::Truncate(LSoundTime frames)
{
    if (frames > frames_written_)
        return;
    frames_written_ = frames < 0 ? 0 : frames;
    if (fd_ < 0)
        return;
    uint64_t end = WaveDataEndOffset(HeaderSize(), uint64_t(frames_written_) * bytesPerFrame_);
    // ftruncate does not move the position, so without this seek the next block would land past
    // the new end and leave a gap. Cutting exactly at a chunk boundary also drops the next chunk's
    // header, which WriteBlock writes again when needed.
    lseek(fd_, off_t(end), SEEK_SET);
    if (ftruncate(fd_, off_t(end)) != 0)
        SetFailed();
}

// codes_ holds one 32-bit code per sample of a block, the step between dithering and packing.
// Write never passes Pack more than kStreamBlockFrames frames, so the size suffices.
LWave8BitSink::LWave8BitSink(const char* path, int32_t rate, uint8_t channels, bool dither)
    : LWaveFileSink(path, rate, channels, 1, true), codes_(new int32_t[channels_ * kStreamBlockFrames])
{
    dither_.Enable(dither, rate, channels_);
}

void LWave8BitSink::Pack(const float* frames, LSoundTime count)
{
    // dither_ is a member, so the same state is passed for each block of the file.
    DitherSamples(dither_, LDitherQuantiser::kUnsigned8, channels_, frames, codes_.get(), count);
    for (int64_t i = 0; i < count * channels_; ++i)
        buffer_[i] = uint8_t(codes_[i]);
}

LWave16BitSink::LWave16BitSink(const char* path, int32_t rate, uint8_t channels, bool dither)
    : LWaveFileSink(path, rate, channels, 2, true), codes_(new int32_t[channels_ * kStreamBlockFrames])
{
    dither_.Enable(dither, rate, channels_);
}

void LWave16BitSink::Pack(const float* frames, LSoundTime count)
{
    DitherSamples(dither_, LDitherQuantiser::kInt16, channels_, frames, codes_.get(), count);
    for (int64_t i = 0; i < count * channels_; ++i)
        StoreLE16(buffer_.get() + 2 * i, uint32_t(codes_[i]));
}

LWave24BitSink::LWave24BitSink(const char* path, int32_t rate, uint8_t channels)
    : LWaveFileSink(path, rate, channels, 3, true)
{
}

// No dither at this depth; sample i starts at byte 3 * i, with interleaved channels counted as
// separate samples.
void LWave24BitSink::Pack(const float* frames, LSoundTime count)
{
    for (int64_t i = 0; i < count * channels_; ++i)
        StoreLE24(buffer_.get() + 3 * i, uint32_t(QuantiseInt24(frames[i])));
}

LWave32BitSink::LWave32BitSink(const char* path, int32_t rate, uint8_t channels)
    : LWaveFileSink(path, rate, channels, 4, true)
{
}

void LWave32BitSink::Pack(const float* frames, LSoundTime count)
{
    for (int64_t i = 0; i < count * channels_; ++i)
        StoreLE32(buffer_.get() + 4 * i, uint32_t(QuantiseInt32(frames[i])));
}

LWaveFloatSink::LWaveFloatSink(const char* path, int32_t rate, uint8_t channels)
    : LWaveFileSink(path, rate, channels, 4, false)
{
}

void LWaveFloatSink::Pack(const float* frames, LSoundTime count)
{
    for (int64_t i = 0; i < count * channels_; ++i) {
        uint32_t bits;
        // Copies the bit pattern, so values outside -1 to 1 are stored without clipping.
        std::memcpy(&bits, &frames[i], 4);
        StoreLE32(buffer_.get() + 4 * i, bits);
    }
}

WaveSaveFormat DefaultWaveSaveFormat(uint32_t rate, uint8_t channels)
{
    WaveSaveFormat format;
    format.formatTag = 1;
    format.channels = channels;
    format.sampleRate = rate;
    format.bitsPerSample = 16;
    // The derived fields must agree with rate and channels: stereo at 44100 Hz gives a block of 4
    // bytes and 176400 bytes per second.
    format.blockAlign = uint16_t(2 * channels);
    format.bytesPerSecond = 2 * uint32_t(channels) * rate;
    format.extraSize = 0;
    format.reserved = 0;
    format.dither = 1;
    return format;
}

WaveSaveFormat WaveSaveFormatForSource(uint32_t rate, uint8_t channels, const LSampleFormat& source)
{
    WaveSaveFormat format = DefaultWaveSaveFormat(rate, channels);
    if (!source.Known())
        return format;
    uint16_t bits;
    if (source.isFloat) {
        // 64-bit float is written as 32-bit float: the writer has no wider float.
        format.formatTag = kWaveTagFloat;
        bits = 32;
    } else {
        // Rounds up to the next width the integer writers offer, so 20-bit sources become 24-bit.
        // With 6 channels at 48000 Hz the block is then 18 bytes and the byte rate 864000. The tag
        // stays PCM from the default record.
        bits = source.bits <= 8 ? 8 : source.bits <= 16 ? 16 : source.bits <= 24 ? 24 : 32;
    }
    format.bitsPerSample = bits;
    format.blockAlign = uint16_t(bits / 8 * channels);
    format.bytesPerSecond = uint32_t(format.blockAlign) * rate;
    return format;
}

// Stores field by field at fixed offsets, so the file depends on neither struct padding nor host
// byte order. The extra bytes fill 18 to 1023, and the last five bytes hold reserved and dither.
void EncodeWaveSaveFormat(const WaveSaveFormat& f, uint8_t out[kWaveSaveFormatFileSize])
{
    std::memset(out, 0, kWaveSaveFormatFileSize);
    StoreLE16(out, f.formatTag);
    StoreLE16(out + 2, f.channels);
    StoreLE32(out + 4, f.sampleRate);
    StoreLE32(out + 8, f.bytesPerSecond);
    StoreLE16(out + 12, f.blockAlign);
    StoreLE16(out + 14, f.bitsPerSample);
    StoreLE16(out + 16, f.extraSize);
    std::memcpy(out + 18, f.extra, kWaveSaveFormatExtraMax);
    StoreLE32(out + 1024, f.reserved);
    out[1028] = f.dither;
}

namespace {

uint16_t LoadLE16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(LoadLE16(p)) | uint32_t(LoadLE16(p + 2)) << 16;
}

LWaveGsmSinkFactory gWaveGsmFactory = nullptr;

} // namespace

// Checks nothing; ReadWaveSaveFormat decides whether the result is usable.
WaveSaveFormat DecodeWaveSaveFormat(const uint8_t in[kWaveSaveFormatFileSize])
{
    WaveSaveFormat f;
    f.formatTag = LoadLE16(in);
    f.channels = LoadLE16(in + 2);
    f.sampleRate = LoadLE32(in + 4);
    f.bytesPerSecond = LoadLE32(in + 8);
    f.blockAlign = LoadLE16(in + 12);
    f.bitsPerSample = LoadLE16(in + 14);
    f.extraSize = LoadLE16(in + 16);
    std::memcpy(f.extra, in + 18, kWaveSaveFormatExtraMax);
    f.reserved = LoadLE32(in + 1024);
    f.dither = in[1028];
    return f;
}

void ReadWaveSaveFormat(WaveSaveFormat* format, const char* path)
{
    // The length test comes first because len - 4 would wrap for a shorter path. The comparison is
    // case-sensitive.
    size_t len = std::strlen(path);
    if (len < 4 || std::strcmp(path + len - 4, ".wff") != 0)
        return;
    int fd = OpenLocked(path, O_RDONLY, 0, LOCK_SH, 100);
    if (fd < 0)
        return;
    uint8_t bytes[kWaveSaveFormatFileSize];
    uint64_t got = 0;
    // read may return fewer bytes than asked, so it loops until the record is whole, the file ends
    // or an error occurs. Bytes beyond the record are ignored.
    while (got < sizeof bytes) {
        ssize_t n = read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += uint64_t(n);
    }
    close(fd);
    if (got < sizeof bytes)
        return;
    // From here on the local name hides the POSIX read function.
    WaveSaveFormat read = DecodeWaveSaveFormat(bytes);
    // Only the low byte of the channel field counts.
    if (read.formatTag == 0 || read.sampleRate < 1 || (read.channels & 0xFF) == 0)
        return;
    *format = read;
}

bool WriteWaveSaveFormat(const WaveSaveFormat& format, const char* path)
{
    uint8_t bytes[kWaveSaveFormatFileSize];
    EncodeWaveSaveFormat(format, bytes);
    return WriteFileReplacing(path, bytes, sizeof bytes);
}

void CreateWaveSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint16_t bits,
                    bool dither)
{
    LSoundSinkBase* sink;
    // Zero bits also lands here, and in-between depths go up: 12 bits gets the 16-bit writer.
    if (bits < 9)
        sink = new LWave8BitSink(path, int32_t(rate), channels, dither);
    else if (bits < 17)
        sink = new LWave16BitSink(path, int32_t(rate), channels, dither);
    else if (bits < 25)
        sink = new LWave24BitSink(path, int32_t(rate), channels);
    else
        sink = new LWave32BitSink(path, int32_t(rate), channels);
    *out = LSoundSink(sink);
}

void SetWaveGsmSinkFactory(LWaveGsmSinkFactory factory)
{
    gWaveGsmFactory = factory;
}

void CreateWaveSinkForFormat(LSoundSink* out, const char* path, const WaveSaveFormat* format)
{
    // Same low-byte rule as ReadWaveSaveFormat: a stored 257 opens a mono writer.
    uint8_t channels = uint8_t(format->channels & 0xFF);
    // Cases that create a sink return; those that break share the null sink at the end, so out is
    // assigned there too.
    switch (format->formatTag) {
    case kWaveTagPcm:
        CreateWaveSink(out, path, format->sampleRate, channels, format->bitsPerSample, format->dither != 0);
        return;
    case kWaveTagFloat:
        if (format->bitsPerSample == 32) {
            *out = LSoundSink(new LWaveFloatSink(path, int32_t(format->sampleRate), channels));
            return;
        }
        break;
    case kWaveTagALaw:
    case kWaveTagMuLaw:
        *out = LSoundSink(new LSoundFileSink(
            path, int32_t(format->sampleRate), channels,
            format->formatTag == kWaveTagALaw ? LFileSampleEncoding::kALaw : LFileSampleEncoding::kMuLaw,
            LFileHeader{format->formatTag == kWaveTagALaw ? LFileHeaderKind::kALawWave
                                                          : LFileHeaderKind::kMuLawWave}));
        return;
    case kWaveTagImaAdpcm:
        if (GetSaveWriterFactories().extAudioFile) {
            ExtAudioFileSinkFormat f;
            f.sampleRate = format->sampleRate;
            f.channels = channels;
            f.bits = uint8_t(format->bitsPerSample);
            f.fileType = FourCC("WAVE");
            GetSaveWriterFactories().extAudioFile(out, path, f);
            return;
        }
        break;
    case kWaveTagGsm610:
        if (gWaveGsmFactory) {
            // The factory receives no channel count, so the record's channels have no effect for
            // this tag.
            gWaveGsmFactory(out, path, format->sampleRate);
            return;
        }
        break;
    default:
        break;
    }
    *out = LSoundSink(new LNullSoundSink(kDefaultSampleRate, 1, true));
}
