/*
 * Turns raw sample bytes into float and streams them from a file descriptor, either as one
 * contiguous run or as WAV data spread over several chunks. Both constructors repair a bad rate or
 * channel count first, because the frame size computed from them is the divisor and multiplier in
 * later offset arithmetic. Seek places the descriptor, Read pulls bytes from there into a private
 * buffer and hands them to ConvertSamples. Frames before the start, past the end or lost to a
 * failed open come out as zeros, and the position still moves by the full request.
 */
#include "audio/io/wave/sound_file_source.h"

#include "core/files/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ITU-T G.711 expansions to 16-bit linear; full-scale A-law is 32256.
int16_t ExpandALaw(uint8_t a)
{
    // Undoes the alternate-bit inversion of the A-law code. Input 0xAA becomes 0xFF: mantissa 240,
    // segment 7, (240 + 264) << 6 = 32256, which is positive because bit 7 is set.
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    int seg = (a & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else
        t = (t + 0x108) << (seg - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

// The code is stored inverted, and the bias 0x84 is taken off after the shift. Input 0xFF becomes
// 0, so t is 132 and the result 0; input 0x00 becomes 0xFF, so t is 252 << 7 = 32256 and the
// result -32124.
int16_t ExpandMuLaw(uint8_t u)
{
    u = static_cast<uint8_t>(~u);
    int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

// Shared by both laws: A-law peaks at exactly 1.0 and mu-law at 32124 / 32256, so neither leaves
// the unit peak bound.
constexpr float kG711Scale = 32256.0f;

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never shifts
// into the sign bit of an int. The result does not depend on the host's byte order.
uint32_t Load32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Load32BE(const uint8_t* p)
{
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

uint64_t Load64(const uint8_t* p, bool bigEndian)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; i++)
        v |= uint64_t(p[bigEndian ? 7 - i : i]) << (8 * i);
    return v;
}

// A closed descriptor or a failed fstat counts as size 0; the GetLength callers subtract the data
// offset and clamp the negative result to 0.
int64_t FileSize(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 0;
    return st.st_size;
}

// Little-endian conversions of whole vectors; each returns the samples it
// converted and leaves the tail to the plain loop. Integer-to-float
// conversion and the division are the scalar ones lane by lane (exact, then
// correctly rounded), so the results are the same bit for bit.
#if defined(__SSE2__)

uint64_t Convert16LEVector(float* out, const uint8_t* in, uint64_t count)
{
    const __m128 scale = _mm_set1_ps(32767.0f);
    uint64_t i = 0;
    // Only whole groups of eight are taken, so no load reaches past the input; for 19 samples this
    // returns 16 and the caller's loop does the last three.
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        // Pairing each sample with itself puts it in the upper half of a 32-bit lane, and the
        // arithmetic shift brings it down with its sign: 0x8000 becomes 0x80008000, then -32768.
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        _mm_storeu_ps(out + i, _mm_div_ps(_mm_cvtepi32_ps(lo), scale));
        _mm_storeu_ps(out + i + 4, _mm_div_ps(_mm_cvtepi32_ps(hi), scale));
    }
    return i;
}

// Three bytes a sample do not load as lanes: they are assembled one by one
// and only the conversion runs on vectors.
uint64_t Convert24LEVector(float* out, const uint8_t* in, uint64_t count)
{
    // As a float this constant rounds to 2147483648, so the most negative sample gives exactly
    // -1.0.
    const __m128 scale = _mm_set1_ps(2147483647.0f);
    alignas(16) int32_t lanes[4];
    uint64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int l = 0; l < 4; ++l) {
            const uint8_t* p = in + 3 * (i + l);
            // The three bytes fill the top of the word, which puts the sample's sign in bit 31 and
            // lets 24-bit data share the 32-bit scale. Bytes FF FF 7F become 0x7FFFFF00, just
            // under 1.0.
            lanes[l] = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
        }
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
        _mm_storeu_ps(out + i, _mm_div_ps(_mm_cvtepi32_ps(v), scale));
    }
    return i;
}

uint64_t Convert32LEVector(float* out, const uint8_t* in, uint64_t count)
{
    const __m128 scale = _mm_set1_ps(2147483647.0f);
    uint64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
        _mm_storeu_ps(out + i, _mm_div_ps(_mm_cvtepi32_ps(v), scale));
    }
    return i;
}

#else

// Without SSE2 these report nothing converted, and the plain loops in ConvertSamples start at
// sample 0.
uint64_t Convert16LEVector(float*, const uint8_t*, uint64_t)
{
    return 0;
}
uint64_t Convert24LEVector(float*, const uint8_t*, uint64_t)
{
    return 0;
}
uint64_t Convert32LEVector(float*, const uint8_t*, uint64_t)
{
    return 0;
}

#endif

// A count of zero or less is ignored; a negative one would otherwise turn into a huge size_t. The
// readers call this for their tail even when nothing is left to fill.
void Zero(float* out, LSoundTime frames, uint8_t channels)
{
    if (frames > 0)
        memset(out, 0, size_t(frames) * channels * sizeof(float));
}

} // namespace

// The answer is nonzero even for a value outside the enumeration, since the streams divide by the
// frame size built from it.
uint64_t BytesPerSample(LSampleLayout layout)
{
    switch (layout) {
    case LSampleLayout::kUnsigned8:
    case LSampleLayout::kSigned8:
    case LSampleLayout::kALaw:
    case LSampleLayout::kMuLaw:
        return 1;
    case LSampleLayout::kSigned16LE:
    case LSampleLayout::kSigned16BE:
        return 2;
    case LSampleLayout::kSigned24LE:
    case LSampleLayout::kSigned24BE:
        return 3;
    case LSampleLayout::kSigned32LE:
    case LSampleLayout::kSigned32BE:
    case LSampleLayout::kFloat32LE:
    case LSampleLayout::kFloat32BE:
        return 4;
    case LSampleLayout::kFloat64LE:
    case LSampleLayout::kFloat64BE:
        return 8;
    }
    return 2;
}

// Float files may hold values of any size, so no bound can be derived from their layout; the
// integer and G.711 layouts are limited by their scale.
float PeakBoundOf(LSampleLayout layout)
{
    switch (layout) {
    case LSampleLayout::kFloat32LE:
    case LSampleLayout::kFloat32BE:
    case LSampleLayout::kFloat64LE:
    case LSampleLayout::kFloat64BE:
        return kPeakBoundUnknown;
    case LSampleLayout::kALaw:
    case LSampleLayout::kMuLaw:
        return kPeakBoundUnit;
    default:
        return kPeakBoundPcm;
    }
}

// The caller supplies room for count floats and count * BytesPerSample(layout) input bytes; count
// is in samples over all channels, not frames.
void ConvertSamples(LSampleLayout layout, float* out, const uint8_t* in, uint64_t count)
{
    switch (layout) {
    case LSampleLayout::kUnsigned8:
        // 128 is silence and 255 gives 1.0, while 0 gives -128 / 127, slightly beyond -1.0.
        for (uint64_t i = 0; i < count; i++)
            out[i] = float(int(in[i]) - 128) / 127.0f;
        break;
    case LSampleLayout::kSigned8:
        for (uint64_t i = 0; i < count; i++)
            out[i] = float(int8_t(in[i])) / 127.0f;
        break;
    case LSampleLayout::kSigned16LE:
        for (uint64_t i = Convert16LEVector(out, in, count); i < count; i++)
            out[i] = float(int16_t(uint16_t(in[2 * i] | in[2 * i + 1] << 8))) / 32767.0f;
        break;
    case LSampleLayout::kSigned16BE:
        for (uint64_t i = 0; i < count; i++)
            out[i] = float(int16_t(uint16_t(in[2 * i + 1] | in[2 * i] << 8))) / 32767.0f;
        break;
    case LSampleLayout::kSigned24LE:
        for (uint64_t i = Convert24LEVector(out, in, count); i < count; i++) {
            const uint8_t* p = in + 3 * i;
            uint32_t v = uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24;
            out[i] = float(int32_t(v)) / 2147483647.0f;
        }
        break;
    case LSampleLayout::kSigned24BE:
        for (uint64_t i = 0; i < count; i++) {
            const uint8_t* p = in + 3 * i;
            uint32_t v = uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
            out[i] = float(int32_t(v)) / 2147483647.0f;
        }
        break;
    case LSampleLayout::kSigned32LE:
        for (uint64_t i = Convert32LEVector(out, in, count); i < count; i++)
            out[i] = float(int32_t(Load32LE(in + 4 * i))) / 2147483647.0f;
        break;
    case LSampleLayout::kSigned32BE:
        for (uint64_t i = 0; i < count; i++)
            out[i] = float(int32_t(Load32BE(in + 4 * i))) / 2147483647.0f;
        break;
    case LSampleLayout::kFloat32LE:
    case LSampleLayout::kFloat32BE:
        // Only when file and host are both little-endian are the bytes already valid floats;
        // otherwise each word is assembled by value and its bits copied over.
        if (layout == LSampleLayout::kFloat32LE && std::endian::native == std::endian::little) {
            memcpy(out, in, count * 4);
            break;
        }
        for (uint64_t i = 0; i < count; i++) {
            uint32_t v = layout == LSampleLayout::kFloat32LE ? Load32LE(in + 4 * i) : Load32BE(in + 4 * i);
            memcpy(&out[i], &v, 4);
        }
        break;
    case LSampleLayout::kFloat64LE:
    case LSampleLayout::kFloat64BE:
        for (uint64_t i = 0; i < count; i++) {
            uint64_t v = Load64(in + 8 * i, layout == LSampleLayout::kFloat64BE);
            double d;
            memcpy(&d, &v, 8);
            out[i] = float(d);
        }
        break;
    case LSampleLayout::kALaw:
        for (uint64_t i = 0; i < count; i++)
            out[i] = float(ExpandALaw(in[i])) / kG711Scale;
        break;
    case LSampleLayout::kMuLaw:
        for (uint64_t i = 0; i < count; i++)
            out[i] = float(ExpandMuLaw(in[i])) / kG711Scale;
        break;
    }
}

// The count comes back unchanged even when it is zero or negative and nothing was converted.
int64_t ConvertUInt8ToFloat(float* out, const uint8_t* in, int64_t count)
{
    if (count > 0)
        ConvertSamples(LSampleLayout::kUnsigned8, out, in, uint64_t(count));
    return count;
}

// The words are read as raw bytes in file order, so callers must not swap them beforehand.
int64_t ConvertInt32BEToFloat(float* out, const uint32_t* in, int64_t count)
{
    if (count > 0)
        ConvertSamples(LSampleLayout::kSigned32BE, out, reinterpret_cast<const uint8_t*>(in), uint64_t(count));
    return count;
}

LSoundFileSource::LSoundFileSource(int& fd, int32_t rate, uint8_t channels, LSampleLayout layout,
                                   uint64_t dataSize)
    : LSoundSourceBase(rate, channels, PeakBoundOf(layout)), layout_(layout)
{
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    // Ownership moves here whatever the outcome: the caller's variable is cleared so that only the
    // destructor closes the file.
    fd_ = fd;
    fd = -1;
    if (fd_ < 0)
        SetStatus(kStreamCannotOpen);
    else
        dataOffset_ = std::max<int64_t>(0, lseek(fd_, 0, SEEK_CUR));
    frameSize_ = uint64_t(channels_) * BytesPerSample(layout_);
    if (dataSize < kOpenEndedDataSize)
        dataSize = CapAtFileEnd(fd_, dataOffset_, dataSize);
    // -1 marks an open-ended length. Otherwise a trailing partial frame is dropped: 1003 bytes of
    // 4-byte frames make 250 frames.
    length_ = dataSize >= kOpenEndedDataSize ? -1 : LSoundTime(dataSize / frameSize_);
    // A failed allocation leaves a null buffer, which Read checks before use and answers with
    // zeros.
    buffer_.reset(new (std::nothrow) uint8_t[frameSize_ * kStreamBlockFrames]);
    if (!buffer_)
        SetStatus(kStreamOutOfMemory);
}

LSoundFileSource::~LSoundFileSource()
{
    if (fd_ >= 0)
        close(fd_);
}

LSoundTime LSoundFileSource::GetLength()
{
    if (length_ >= 0)
        return length_;
    return std::max<int64_t>(0, FileSize(fd_) - dataOffset_) / LSoundTime(frameSize_);
}

// The position keeps the frame as asked, even negative or past the end, while the descriptor is
// held within the data. Read relies on both: it fills the outside part with zeros and starts
// reading at the right byte.
void LSoundFileSource::Seek(LSoundTime frame)
{
    position_ = frame;
    if (fd_ < 0)
        return;
    int64_t offset = dataOffset_;
    if (frame > 0)
        offset += std::min(GetLength(), frame) * int64_t(frameSize_);
    if (offset >= 0)
        lseek(fd_, offset, SEEK_SET);
}

void LSoundFileSource::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    LSoundTime start = position_;
    LSoundTime end = position_ + frames;
    position_ = end;
    // The whole request lies before frame 0, so the descriptor stays at the first frame.
    if (end <= 0) {
        Zero(buffer, frames, channels_);
        return;
    }
    float* out = buffer;
    LSoundTime wanted = frames;
    if (start < 0) {
        Zero(out, -start, channels_);
        out += size_t(-start) * channels_;
        wanted = end;
    }
    LSoundTime toRead = wanted;
    // Cuts off what lies past a known end: with length 100, start 95 and 10 frames, end is 105, so
    // 5 frames are read and 5 are zeroed below.
    if (length_ >= 0)
        toRead = std::max<LSoundTime>(0, toRead - std::max<LSoundTime>(0, end - length_));
    LSoundTime done = 0;
    // Goes block by block because the buffer holds kStreamBlockFrames frames. A short read means
    // the data has ended; its incomplete last frame is not converted.
    while (done < toRead && buffer_ && fd_ >= 0) {
        LSoundTime chunk = std::min(toRead - done, kStreamBlockFrames);
        uint64_t got = ReadFully(fd_, buffer_.get(), uint64_t(chunk) * frameSize_);
        LSoundTime gotFrames = LSoundTime(got / frameSize_);
        ConvertSamples(layout_, out + size_t(done) * channels_, buffer_.get(),
                       uint64_t(gotFrames) * channels_);
        done += gotFrames;
        if (gotFrames < chunk)
            break;
    }
    Zero(out + size_t(done) * channels_, wanted - done, channels_);
}

LWaveFileSource::LWaveFileSource(int& fd, int32_t rate, uint8_t channels, LSampleLayout layout,
                                 uint32_t firstDataSize)
    : LSoundSourceBase(rate, channels, PeakBoundOf(layout)), layout_(layout)
{
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    fd_ = fd;
    fd = -1;
    frameSize_ = uint64_t(channels_) * BytesPerSample(layout_);
    // Must hold at least one full block, since Read asks TakeAhead for up to that many frames at
    // once.
    bufferSize_ = std::max<uint64_t>(frameSize_ * kStreamBlockFrames, kWaveReadAheadBytes);
    buffer_.reset(new (std::nothrow) uint8_t[bufferSize_]);
    if (!buffer_)
        SetStatus(kStreamOutOfMemory);
    if (fd_ < 0) {
        SetStatus(kStreamCannotOpen);
        // With no regions recorded, index 0 equals regions_.size(), the "in none" state that makes
        // Read give zeros.
        current_ = 0;
        return;
    }
    dataOffset_ = std::max<int64_t>(0, lseek(fd_, 0, SEEK_CUR));
    // A file still being written keeps its open-ended size; a finished one
    // counts only the bytes that exist.
    uint64_t firstSize = firstDataSize;
    if (firstSize < kOpenEndedDataSize)
        firstSize = CapAtFileEnd(fd_, dataOffset_, firstSize);
    length_ = LSoundTime(firstSize / frameSize_);
    regions_.push_back({uint64_t(dataOffset_), uint64_t(dataOffset_) + firstSize});

    // Files over 4 GB continue in further "data" chunks written back to back.
    int64_t here = dataOffset_ + int64_t(firstSize);
    // Stops at the first header that is short or not "data". Each round moves on by at least 8
    // bytes, so the walk ends at the end of the file at the latest.
    while (lseek(fd_, here, SEEK_SET) == here) {
        uint8_t header[8];
        if (ReadFully(fd_, header, 8) != 8 || memcmp(header, "data", 4) != 0)
            break;
        here += 8;
        uint64_t size = Load32LE(header + 4);
        // A chunk whose size is still zero leaves the whole length open and is not recorded as a
        // region.
        if (size == 0) {
            length_ = -1;
            break;
        }
        size = CapAtFileEnd(fd_, here, size);
        regions_.push_back({uint64_t(here), uint64_t(here) + size});
        length_ += LSoundTime(size / frameSize_);
        here += size;
    }
    current_ = 0;
    // The walk above moved the descriptor; it goes back to the first frame, and filePos_ has to be
    // set along with it.
    lseek(fd_, dataOffset_, SEEK_SET);
    filePos_ = dataOffset_;
    // A huge first size means "unfinished" only when no further chunk was found. With a second
    // region it is the real size of a full first chunk, and the summed length stands.
    if (regions_.size() == 1 && firstDataSize >= kOpenEndedDataSize)
        length_ = -1;
}

LWaveFileSource::~LWaveFileSource()
{
    if (fd_ >= 0)
        close(fd_);
}

LSoundTime LWaveFileSource::GetLength()
{
    if (length_ >= 0)
        return length_;
    if (fd_ < 0)
        return 0;
    uint8_t field[4];
    // The size field sits in the four bytes before the data. pread leaves the descriptor where it
    // is, so filePos_ stays true. Once the field holds a final size the length is fixed, and with
    // it IsGrowing turns false.
    if (dataOffset_ >= 4 && pread(fd_, field, 4, dataOffset_ - 4) == 4) {
        uint32_t size = Load32LE(field);
        if (size < kOpenEndedDataSize) {
            length_ = LSoundTime(size / frameSize_);
            return length_;
        }
    }
    return std::max<int64_t>(0, FileSize(fd_) - dataOffset_) / LSoundTime(frameSize_);
}

void LWaveFileSource::Seek(LSoundTime frame)
{
    position_ = frame;
    if (fd_ < 0)
        return;
    // The offset is first computed as if all data were contiguous, then moved by 8 for each region
    // passed. With regions 44..1044 and 1052..2052 and 4-byte frames, frame 300 gives 1244, which
    // is past 1044, so it becomes 1252 in region 1.
    int64_t offset = dataOffset_;
    if (frame >= 1)
        offset += std::min(GetLength(), frame) * int64_t(frameSize_);
    size_t r = 0;
    // Each later region sits behind its own 8-byte chunk header.
    while (r < regions_.size() && offset >= 0 && uint64_t(offset) >= regions_[r].end) {
        r++;
        offset += 8;
    }
    current_ = r;
    // Held bytes belong to the old position and would otherwise be played after the jump.
    aheadAt_ = aheadEnd_ = 0;
    if (offset >= 0 && lseek(fd_, offset, SEEK_SET) == offset)
        filePos_ = offset;
}

// Returns a pointer into buffer_ that is good until the next refill. Fewer bytes than asked come
// back only when the region or the file ends. The caller must be in a valid region, ask for no
// more than bufferSize_, and advance filePos_ by *got itself.
const uint8_t* LWaveFileSource::TakeAhead(uint64_t bytes, uint64_t* got)
{
    uint64_t held = aheadEnd_ - aheadAt_;
    if (held < bytes) {
        // The unread rest moves to the front to make room; source and target may overlap, hence
        // memmove.
        memmove(buffer_.get(), buffer_.get() + aheadAt_, held);
        aheadAt_ = 0;
        aheadEnd_ = held;
        const uint64_t there = uint64_t(filePos_) + held; // the descriptor's position
        const uint64_t end = regions_[current_].end;
        // Stopping at the region's end keeps the next chunk's header out of the samples and leaves
        // the descriptor exactly on that header for Read to skip.
        const uint64_t want = std::min(bufferSize_ - held, end > there ? end - there : 0);
        if (want > 0)
            aheadEnd_ += ReadFully(fd_, buffer_.get() + held, want);
        held = aheadEnd_;
    }
    *got = std::min(held, bytes);
    const uint8_t* bytesAt = buffer_.get() + aheadAt_;
    aheadAt_ += *got;
    return bytesAt;
}

void LWaveFileSource::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    float* out = buffer;
    LSoundTime left = frames;
    if (position_ < 0) {
        LSoundTime z = std::min(left, -position_);
        Zero(out, z, channels_);
        out += size_t(z) * channels_;
        position_ += z;
        left -= z;
    }
    while (left > 0) {
        if ((length_ >= 0 && position_ >= length_) || current_ >= regions_.size() || !buffer_ || fd_ < 0)
            break;
        LSoundTime count = std::min(left, kStreamBlockFrames);
        if (length_ >= 0)
            count = std::min(count, length_ - position_);
        uint64_t want = uint64_t(count) * frameSize_;
        uint64_t bytes = want;
        if (length_ >= 0) {
            const Region& region = regions_[current_];
            // Only bytes is limited to the region; want stays whole so that the comparison below
            // notices the crossing. At 1000 with the region ending at 1044 and 400 wanted, 44
            // bytes arrive, then the skip leads to 1052.
            bytes = uint64_t(filePos_) >= region.end ? 0 : std::min(bytes, region.end - uint64_t(filePos_));
        }
        uint64_t got = 0;
        const uint8_t* bytesAt = buffer_.get();
        // Reading ahead needs a known length. An open-ended stream takes just the requested bytes
        // from the descriptor, so nothing is held that a later change of mode could lose.
        if (length_ >= 0)
            bytesAt = TakeAhead(bytes, &got);
        else if (bytes > 0)
            got = ReadFully(fd_, buffer_.get(), bytes);
        filePos_ += int64_t(got);
        if (got < want) {
            // The rest lies in the next region, behind its chunk header
            // (nothing is held ahead: the region or the file has ended).
            current_++;
            if (lseek(fd_, 8, SEEK_CUR) >= 0)
                filePos_ += 8;
        }
        LSoundTime gotFrames = LSoundTime(got / frameSize_);
        ConvertSamples(layout_, out, bytesAt, uint64_t(gotFrames) * channels_);
        out += size_t(gotFrames) * channels_;
        position_ += gotFrames;
        left -= gotFrames;
    }
    // Whatever could not be read becomes silence, and the position still ends up exactly frames
    // further on.
    Zero(out, left, channels_);
    position_ += left;
}
