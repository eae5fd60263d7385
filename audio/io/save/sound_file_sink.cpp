/*
 * Turns float frames into AIFF, AIFC, AU, companded WAV or headerless files. Each create function
 * maps a format choice to a sample encoding and a header description, and hands back either a file
 * writer or a writer already marked failed. The writer puts a provisional header down when it
 * opens, appends converted blocks, and on Finish goes back to write the header again with the real
 * sizes. The count of frames written is the shared state: sizes, the truncation point and the pad
 * position are all worked out from it.
 */
#include "audio/io/save/sound_file_sink.h"

#include "core/files/file_io.h"
#include "core/files/file_lock.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The constructor sizes the block buffer from this and PackSamples fills that buffer, so a new
// encoding needs the same width in both places or the packing runs past the buffer.
uint64_t BytesPerSampleOf(LFileSampleEncoding encoding)
{
    switch (encoding) {
    case LFileSampleEncoding::kSigned8:
    case LFileSampleEncoding::kSigned8Dither:
    case LFileSampleEncoding::kSigned8Rounded:
    case LFileSampleEncoding::kUnsigned8:
    case LFileSampleEncoding::kALaw:
    case LFileSampleEncoding::kMuLaw:
        return 1;
    case LFileSampleEncoding::kInt16BE:
    case LFileSampleEncoding::kInt16BEDither:
    case LFileSampleEncoding::kInt16LE:
        return 2;
    case LFileSampleEncoding::kInt24BE:
        return 3;
    case LFileSampleEncoding::kInt32BE:
    case LFileSampleEncoding::kFloat32BE:
    case LFileSampleEncoding::kFloat32LE:
        return 4;
    case LFileSampleEncoding::kFloat64BE:
        return 8;
    }
    return 1;
}

// Writes the rate as the 80-bit big-endian float AIFF uses: a 15-bit exponent biased by 16383,
// then a 64-bit mantissa with an explicit leading one. For 44100 the top bit is 15, so the
// exponent is 16398 (40 0E) and the mantissa starts AC 44 00 00.
void EncodeExtendedRate(uint32_t rate, uint8_t out[10])
{
    std::memset(out, 0, 10);
    // Zero has no set bit for the search below to stop at; ten zero bytes are already its
    // encoding.
    if (rate == 0)
        return;
    int top = 31;
    while (!(rate & (1u << top)))
        --top;
    uint32_t exponent = 16383 + uint32_t(top);
    out[0] = uint8_t(exponent >> 8);
    out[1] = uint8_t(exponent);
    // Moves the leading one to bit 31. The lower half of the mantissa stays zero from the memset,
    // as a 32-bit rate never reaches it.
    StoreBE32(out + 2, rate << (31 - top));
}

// Reads only the low exponent byte and the upper 32 mantissa bits. For 40 0E AC 44 00 00 the byte
// is 14, the shift is 16, and 0xAC440000 >> 16 gives 44100.
uint32_t DecodeExtendedRate(const uint8_t in[10])
{
    const uint32_t top = uint32_t(in[2]) << 24 | uint32_t(in[3]) << 16 | uint32_t(in[4]) << 8 | in[5];
    const int e = in[1];
    if (e == 30)
        return top;
    // An exponent byte above 30 makes the shift negative, and the result is then 0.
    const int shift = 30 - e;
    if (shift < 0 || shift > 31)
        return 0;
    // The last bit shifted out rounds a half upwards: a mantissa of 0xAC448000 with shift 16 is
    // 44100.5 and returns 44101.
    const uint32_t lastOut = shift > 0 ? (top >> (shift - 1)) & 1u : 0u;
    return (top >> shift) + lastOut;
}

namespace {

struct AifcType
{
    const char* id;
    const char* name;
};

// Indexed directly by aifcCompression, so the order must follow the kAifc constants. The id and
// name go into the COMM chunk as they stand here.
const AifcType kAifcTypes[] = {
    {"NONE", "not compressed"},        {"sowt", "not compressed"}, {"fl32", "32-bit floating point"},
    {"fl64", "64-bit floating point"}, {"alaw", "ALaw 2:1"},       {"ulaw", "uLaw 2:1"},
};

constexpr uint64_t kAifcMaxComm = 282;

uint64_t BuildAiff(const LFileHeader& h, const LFileHeaderFields& f, uint8_t* b)
{
    // Chunks start on even offsets, so odd data is followed by a pad byte that FORM counts and
    // SSND does not. With 3 data bytes FORM holds 50, SSND holds 11 and the file is 58 bytes long.
    uint64_t pad = f.dataBytes & 1;
    std::memcpy(b, "FORM", 4);
    StoreBE32(b + 4, uint32_t(f.dataBytes + pad + 46));
    std::memcpy(b + 8, "AIFFCOMM", 8);
    StoreBE32(b + 16, 18);
    StoreBE16(b + 20, f.channels);
    StoreBE32(b + 22, uint32_t(f.frames));
    StoreBE16(b + 26, h.bits);
    EncodeExtendedRate(f.rate, b + 28);
    std::memcpy(b + 38, "SSND", 4);
    // Until the final header is written the length is unknown, and the largest value stands in for
    // it. The 8 added at the end covers the offset and block size fields below.
    StoreBE32(b + 42, f.final ? uint32_t(f.dataBytes + 8) : 0xFFFFFFFFu);
    StoreBE32(b + 46, 0);
    StoreBE32(b + 50, 0);
    return 54;
}

uint64_t BuildAifc(const LFileHeader& h, const LFileHeaderFields& f, uint8_t* b)
{
    if (h.aifcCompression >= sizeof kAifcTypes / sizeof kAifcTypes[0])
        return 0;
    const AifcType& type = kAifcTypes[h.aifcCompression];
    uint64_t len = std::strlen(type.name);
    // The name is a Pascal string: a count byte, then the text, padded so both together are even.
    // "not compressed" has 14 letters, so n is 15 with its pad, COMM is 38 and the whole header 86
    // bytes.
    uint64_t n = (len % 2 == 0) ? len + 1 : len;
    uint64_t comm = 23 + n;
    if (comm > kAifcMaxComm)
        return 0;
    uint64_t size = 71 + n;
    uint64_t pad = f.dataBytes & 1;
    std::memcpy(b, "FORM", 4);
    StoreBE32(b + 4, uint32_t(size + f.dataBytes + pad - 8));
    std::memcpy(b + 8, "AIFCFVER", 8);
    StoreBE32(b + 16, 4);
    StoreBE32(b + 20, 0xA2805140u);
    std::memcpy(b + 24, "COMM", 4);
    StoreBE32(b + 28, uint32_t(comm));
    StoreBE16(b + 32, f.channels);
    StoreBE32(b + 34, uint32_t(f.frames));
    StoreBE16(b + 38, h.bits);
    EncodeExtendedRate(f.rate, b + 40);
    std::memcpy(b + 50, type.id, 4);
    uint8_t* p = b + 54;
    *p++ = uint8_t(len);
    std::memcpy(p, type.name, len);
    p += len;
    if (len % 2 == 0)
        *p++ = 0;
    std::memcpy(p, "SSND", 4);
    // The chunk size counts only real bytes; the pad byte follows the chunk.
    StoreBE32(p + 4, uint32_t(f.dataBytes + 8));
    StoreBE32(p + 8, 0);
    StoreBE32(p + 12, 0);
    return size;
}

uint64_t BuildAu(const LFileHeader& h, const LFileHeaderFields& f, uint8_t* b)
{
    std::memcpy(b, ".snd", 4);
    StoreBE32(b + 4, 24);
    // All ones is AU's mark for an unknown length. It stays in the final header when the data is
    // too long for the field, which is why AU needs no size limit in the constructor.
    uint32_t size = 0xFFFFFFFFu;
    if (f.final && f.dataBytes < 0xFFFFFFFFu)
        size = uint32_t(f.dataBytes);
    StoreBE32(b + 8, size);
    StoreBE32(b + 12, h.auEncoding);
    StoreBE32(b + 16, f.rate);
    StoreBE32(b + 20, f.channels);
    return 24;
}

// The fmt chunk has the 18-byte form with an empty extension, and a fact chunk carries the frame
// count, as non-PCM WAV calls for. One byte per sample makes the block size equal the channel
// count.
uint64_t BuildCompandedWave(bool aLaw, const LFileHeaderFields& f, uint8_t* b)
{
    std::memcpy(b, "RIFF", 4);
    StoreLE32(b + 4, uint32_t(f.dataBytes + 50));
    std::memcpy(b + 8, "WAVEfmt ", 8);
    StoreLE32(b + 16, 18);
    StoreLE16(b + 20, aLaw ? 6 : 7);
    StoreLE16(b + 22, f.channels);
    StoreLE32(b + 24, f.rate);
    StoreLE32(b + 28, f.rate * f.channels);
    StoreLE16(b + 32, f.channels);
    StoreLE16(b + 34, 8);
    StoreLE16(b + 36, 0);
    std::memcpy(b + 38, "fact", 4);
    StoreLE32(b + 42, 4);
    StoreLE32(b + 46, uint32_t(f.frames));
    std::memcpy(b + 50, "data", 4);
    StoreLE32(b + 54, uint32_t(f.dataBytes));
    return 58;
}

// Null until SetVoxSinkFactory is called; Vox requests fail while it is.
LVoxSinkFactory gVoxSinkFactory = nullptr;

// Callers always get an object to question: SaveSourceToFile sees the error through HasFailed and
// reports that the file could not be created.
void FailedSink(LSoundSink* out)
{
    *out = LSoundSink(new LNullSoundSink(kDefaultSampleRate, 1, true));
}

} // namespace

// Returns the number of bytes built, or 0 when there is no header to write, which also covers an
// AIFC compression outside the table. The size depends on the header description alone, never on
// the frame count.
uint64_t BuildFileHeader(const LFileHeader& header, const LFileHeaderFields& fields,
                         uint8_t out[kFileHeaderMaxSize])
{
    switch (header.kind) {
    case LFileHeaderKind::kAiff:
        return BuildAiff(header, fields, out);
    case LFileHeaderKind::kAifc:
        return BuildAifc(header, fields, out);
    case LFileHeaderKind::kAu:
        return BuildAu(header, fields, out);
    case LFileHeaderKind::kALawWave:
        return BuildCompandedWave(true, fields, out);
    case LFileHeaderKind::kMuLawWave:
        return BuildCompandedWave(false, fields, out);
    case LFileHeaderKind::kNone:
        break;
    }
    return 0;
}

LSoundFileSink::LSoundFileSink(const char* path, int32_t rate, uint8_t channels, LFileSampleEncoding encoding,
                               const LFileHeader& header, bool dither)
    : LSoundSinkBase(rate, channels), encoding_(encoding), header_(header),
      bytesPerSample_(BytesPerSampleOf(encoding))
{
    bytesPerFrame_ = bytesPerSample_ * channels_;
    buffer_.reset(new uint8_t[bytesPerFrame_ * kStreamBlockFrames]);
    // Only these two encodings pass through integer codes before packing. The buffer is needed
    // even with dither off, because PackSamples calls DitherSamples for them either way.
    if (encoding_ == LFileSampleEncoding::kSigned8Dither ||
        encoding_ == LFileSampleEncoding::kInt16BEDither) {
        codes_.reset(new int32_t[uint64_t(channels_) * kStreamBlockFrames]);
        dither_.Enable(dither, rate, channels_);
    }
    fd_ = OpenLockedOutput(path, O_RDWR | O_CREAT | O_TRUNC, 0666, LOCK_SH, 0);
    // The object stays usable without a file: later writes just set the error again, and Finish
    // returns at once.
    if (fd_ < 0)
        SetFailed();
    WriteHeader(false);
    // Size fields of the headered formats hold 32 bits; more data would
    // leave a file no reader can take, so such a write fails instead.
    bool bounded = header_.kind != LFileHeaderKind::kNone && header_.kind != LFileHeaderKind::kAu;
    // Must come after WriteHeader, which sets headerSize_. The extra 1 keeps room for the pad
    // byte. With AIFF's 54-byte header the limit is 4294967240 bytes, or 1073741810 frames of
    // 16-bit stereo.
    maxDataBytes_ = bounded ? 0xFFFFFFFFu - headerSize_ - 1 : UINT64_MAX;
}

// Covers a writer dropped without Finish. After an explicit Finish the descriptor is already -1
// and nothing happens, but only the explicit call lets the owner still read HasFailed.
LSoundFileSink::~LSoundFileSink()
{
    LSoundFileSink::Finish();
}

// Completes the file and closes it; calling it again does nothing. The outcome is known only after
// this, so HasFailed must be read afterwards.
void LSoundFileSink::Finish()
{
    if (fd_ < 0)
        return;
    // The final header has the same length as the provisional one, so it overwrites that exactly
    // and leaves the first samples alone.
    lseek(fd_, 0, SEEK_SET);
    WriteHeader(true);
    uint64_t data = uint64_t(frames_written_) * bytesPerFrame_;
    bool padded = header_.kind == LFileHeaderKind::kAiff || header_.kind == LFileHeaderKind::kAifc ||
                  header_.kind == LFileHeaderKind::kALawWave || header_.kind == LFileHeaderKind::kMuLawWave;
    if (padded && (data & 1)) {
        uint8_t zero = 0;
        // The header rewrite left the position just after the header, so the pad byte needs its
        // own seek to the end of the data.
        lseek(fd_, off_t(headerSize_ + data), SEEK_SET);
        if (!WriteFully(fd_, &zero, 1))
            SetFailed();
    }
    // Some file systems report a delayed write error only at close, so its result counts too.
    if (close(fd_) != 0)
        SetFailed();
    fd_ = -1;
}

void LSoundFileSink::WriteHeader(bool final)
{
    uint8_t bytes[kFileHeaderMaxSize];
    LFileHeaderFields fields{channels_, uint32_t(rate_), uint64_t(frames_written_),
                             uint64_t(frames_written_) * bytesPerFrame_, final};
    uint64_t size = BuildFileHeader(header_, fields, bytes);
    // Kept from the first call, since the size limit, Truncate and the pad position all measure
    // from it.
    if (!final)
        headerSize_ = size;
    if (fd_ >= 0 && size > 0 && !WriteFully(fd_, bytes, size))
        SetFailed();
}

void LSoundFileSink::Write(const float* frames, LSoundTime count)
{
    if (frames == nullptr)
        return;
    // The conversion buffer holds one block; larger calls go in blocks.
    while (count > 0) {
        LSoundTime n = count < kStreamBlockFrames ? count : kStreamBlockFrames;
        WriteBlock(frames, n);
        frames += n * channels_;
        count -= n;
    }
}

// Expects at most kStreamBlockFrames frames, which Write ensures. A block that would pass the
// limit is refused whole, so the counted data never outgrows the header's size fields.
void LSoundFileSink::WriteBlock(const float* frames, LSoundTime count)
{
    uint64_t n = uint64_t(count) * bytesPerFrame_;
    if (fd_ < 0 || uint64_t(frames_written_) * bytesPerFrame_ + n > maxDataBytes_) {
        SetFailed();
        return;
    }
    frames_written_ += count;
    PackSamples(frames, count);
    if (!WriteFully(fd_, buffer_.get(), n))
        SetFailed();
}

// Cuts the sound back to the given length. A length beyond what was written changes nothing, and a
// negative one means zero. The header keeps its old sizes until Finish.
void LSoundFileSink::Truncate(LSoundTime frames)
{
    if (frames > frames_written_)
        return;
    frames_written_ = frames < 0 ? 0 : frames;
    if (fd_ < 0)
        return;
    off_t end = off_t(headerSize_ + uint64_t(frames_written_) * bytesPerFrame_);
    // ftruncate does not move the file position, so without this seek the next block would land
    // past the new end and leave a gap of zeros. For 1000 frames of 16-bit stereo AIFF the end is
    // 54 + 4000 = 4054.
    lseek(fd_, end, SEEK_SET);
    if (ftruncate(fd_, end) != 0)
        SetFailed();
}

// Depends on the encoding alone. Integer formats of 16 bits and more, and both companded ones, use
// the base class's value.
float LSoundFileSink::GetPeakKept() const
{
    // The AU writer's rounding stops at -127: its clamp there is one code,
    // where a limiter would take a stretch one code quieter.
    switch (encoding_) {
    case LFileSampleEncoding::kSigned8:
    case LFileSampleEncoding::kSigned8Dither:
    case LFileSampleEncoding::kSigned8Rounded:
    case LFileSampleEncoding::kUnsigned8:
        return kPeakOf8BitCodes;
    case LFileSampleEncoding::kFloat32BE:
    case LFileSampleEncoding::kFloat32LE:
    case LFileSampleEncoding::kFloat64BE:
        return kPeakOfFloatSamples;
    default:
        return LSoundSinkBase::GetPeakKept();
    }
}

// Converts interleaved samples into buffer_, filling exactly bytesPerSample_ bytes for each one.
// The caller has already limited frames to what the buffers hold.
void LSoundFileSink::PackSamples(const float* in, LSoundTime frames)
{
    uint8_t* out = buffer_.get();
    int64_t count = frames * channels_;
    switch (encoding_) {
    case LFileSampleEncoding::kSigned8:
        for (int64_t i = 0; i < count; ++i)
            out[i] = uint8_t(QuantiseSigned8(in[i]));
        break;
    case LFileSampleEncoding::kSigned8Dither:
        DitherSamples(dither_, LDitherQuantiser::kSigned8, channels_, in, codes_.get(), frames);
        for (int64_t i = 0; i < count; ++i)
            out[i] = uint8_t(codes_[i]);
        break;
    case LFileSampleEncoding::kSigned8Rounded:
        for (int64_t i = 0; i < count; ++i)
            out[i] = uint8_t(QuantiseSigned8Rounded(in[i]));
        break;
    case LFileSampleEncoding::kUnsigned8:
        for (int64_t i = 0; i < count; ++i)
            out[i] = uint8_t(QuantiseUnsigned8(in[i]));
        break;
    case LFileSampleEncoding::kInt16BE:
        // The cast keeps the two's complement pattern: -2 becomes 0xFFFFFFFE, and its low bytes FF
        // FE are stored.
        for (int64_t i = 0; i < count; ++i)
            StoreBE16(out + 2 * i, uint32_t(QuantiseInt16(in[i])));
        break;
    case LFileSampleEncoding::kInt16BEDither:
        DitherSamples(dither_, LDitherQuantiser::kInt16, channels_, in, codes_.get(), frames);
        for (int64_t i = 0; i < count; ++i)
            StoreBE16(out + 2 * i, uint32_t(codes_[i]));
        break;
    case LFileSampleEncoding::kInt16LE:
        for (int64_t i = 0; i < count; ++i)
            StoreLE16(out + 2 * i, uint32_t(QuantiseInt16(in[i])));
        break;
    case LFileSampleEncoding::kInt24BE:
        for (int64_t i = 0; i < count; ++i)
            StoreBE24(out + 3 * i, uint32_t(QuantiseInt24(in[i])));
        break;
    case LFileSampleEncoding::kInt32BE:
        for (int64_t i = 0; i < count; ++i)
            StoreBE32(out + 4 * i, uint32_t(QuantiseInt32(in[i])));
        break;
    case LFileSampleEncoding::kFloat32BE:
    case LFileSampleEncoding::kFloat32LE:
        // Float samples are stored bit for bit, with no clamp, so values beyond full scale
        // survive. memcpy gets at the bits without breaking aliasing rules; 1.0 is 3F 80 00 00
        // big-endian and 00 00 80 3F little-endian.
        for (int64_t i = 0; i < count; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &in[i], 4);
            if (encoding_ == LFileSampleEncoding::kFloat32BE)
                StoreBE32(out + 4 * i, bits);
            else
                StoreLE32(out + 4 * i, bits);
        }
        break;
    case LFileSampleEncoding::kFloat64BE:
        for (int64_t i = 0; i < count; ++i) {
            // Widening a float to a double is exact, so this adds size but no rounding.
            double d = in[i];
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            StoreBE64(out + 8 * i, bits);
        }
        break;
    case LFileSampleEncoding::kALaw:
        for (int64_t i = 0; i < count; ++i)
            out[i] = EncodeALaw(in[i]);
        break;
    case LFileSampleEncoding::kMuLaw:
        for (int64_t i = 0; i < count; ++i)
            out[i] = EncodeMuLaw(in[i]);
        break;
    }
}

// sampleSize matters only for float (format 2), where 32 and 64 are accepted. Format codes other
// than 1, 2, 4 and 5 give a failed writer and no file is opened.
void CreateAifcSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint32_t sampleSize,
                    uint32_t format)
{
    LFileHeader h{LFileHeaderKind::kAifc, 0, 0, 0};
    LFileSampleEncoding encoding;
    switch (format) {
    case 1:
        encoding = LFileSampleEncoding::kInt16LE;
        h.aifcCompression = kAifcSowt;
        h.bits = 16;
        break;
    case 2:
        if (sampleSize == 32) {
            encoding = LFileSampleEncoding::kFloat32BE;
            h.aifcCompression = kAifcFloat32;
        } else if (sampleSize == 64) {
            encoding = LFileSampleEncoding::kFloat64BE;
            h.aifcCompression = kAifcFloat64;
        } else {
            FailedSink(out);
            return;
        }
        h.bits = uint16_t(sampleSize);
        break;
    case 4:
        encoding = LFileSampleEncoding::kALaw;
        h.aifcCompression = kAifcALaw;
        // COMM records 16 bits although each companded sample takes one byte; data sizes come from
        // the encoding, not from this field.
        h.bits = 16;
        break;
    case 5:
        encoding = LFileSampleEncoding::kMuLaw;
        h.aifcCompression = kAifcMuLaw;
        h.bits = 16;
        break;
    default:
        FailedSink(out);
        return;
    }
    *out = LSoundSink(new LSoundFileSink(path, int32_t(rate), channels, encoding, h));
}

// aifc changes only the container; samples are big-endian in both. dither affects 8 and 16 bits
// only, as the constructor ignores it for the deeper encodings.
void CreateAiffSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint32_t sampleSize,
                    bool aifc, bool dither)
{
    LFileSampleEncoding encoding;
    switch (sampleSize) {
    case 8:
        encoding = LFileSampleEncoding::kSigned8Dither;
        break;
    case 16:
        encoding = LFileSampleEncoding::kInt16BEDither;
        break;
    case 24:
        encoding = LFileSampleEncoding::kInt24BE;
        break;
    case 32:
        encoding = LFileSampleEncoding::kInt32BE;
        break;
    default:
        FailedSink(out);
        return;
    }
    LFileHeader h{aifc ? LFileHeaderKind::kAifc : LFileHeaderKind::kAiff, 0, kAifcNone, uint16_t(sampleSize)};
    *out = LSoundSink(new LSoundFileSink(path, int32_t(rate), channels, encoding, h, dither));
}

// The code goes into the header unchanged, so each case must pick the sample encoding that the
// code promises to readers.
void CreateAuSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint32_t encoding)
{
    LFileSampleEncoding e;
    switch (encoding) {
    case kAuMuLaw:
        e = LFileSampleEncoding::kMuLaw;
        break;
    case kAuLinear8:
        e = LFileSampleEncoding::kSigned8Rounded;
        break;
    case kAuLinear16:
        e = LFileSampleEncoding::kInt16BE;
        break;
    case kAuLinear24:
        e = LFileSampleEncoding::kInt24BE;
        break;
    case kAuFloat:
        e = LFileSampleEncoding::kFloat32BE;
        break;
    case kAuALaw:
        e = LFileSampleEncoding::kALaw;
        break;
    default:
        FailedSink(out);
        return;
    }
    LFileHeader h{LFileHeaderKind::kAu, encoding, 0, 0};
    *out = LSoundSink(new LSoundFileSink(path, int32_t(rate), channels, e, h));
}

void SetVoxSinkFactory(LVoxSinkFactory factory)
{
    gVoxSinkFactory = factory;
}

// Writes samples with no header, so nothing in the file records the rate, channels or codec; a
// reader has to be told them.
void CreateRawAudioSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels, uint32_t codec)
{
    static const LFileSampleEncoding kCodecs[] = {
        LFileSampleEncoding::kMuLaw,     LFileSampleEncoding::kALaw,           LFileSampleEncoding::kInt16LE,
        LFileSampleEncoding::kUnsigned8, LFileSampleEncoding::kSigned8Rounded, LFileSampleEncoding::kInt16BE,
        LFileSampleEncoding::kFloat32LE, LFileSampleEncoding::kFloat32BE,
    };
    // Tested before the range check because Vox has no entry in the table. Its factory is given no
    // channel count.
    if (codec == kRawCodecVox) {
        if (gVoxSinkFactory)
            gVoxSinkFactory(out, path, rate);
        else
            FailedSink(out);
        return;
    }
    // Codec numbers count from 1 in table order: 1 is mu-law and 8, the last, is big-endian float.
    if (codec > kRawCodecFloat32BE) {
        FailedSink(out);
        return;
    }
    *out = LSoundSink(new LSoundFileSink(path, int32_t(rate), channels, kCodecs[codec - 1], LFileHeader{}));
}
