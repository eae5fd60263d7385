/*
 * Decodes FLAC frames into interleaved floats as Read asks for them. Read hands out the current
 * block and, once that is used up, parses the next frame header, decodes a subframe for each
 * channel and converts the block to float. A header or subframe that fails sets resync, and the
 * next round then hunts for a sync code. The ring buffer stands between the descriptor and the bit
 * readers, so the decoder's place in the file is filePos_ less what the ring still holds. Seek
 * returns to the first frame and decodes forward. Failed blocks play as silence, which keeps later
 * ones in time.
 */
#include "audio/io/flac/flac_decoder.h"

#include "audio/io/flac/flac_encoder.h"
#include "audio/io/open/cut_file_notice.h"

#include "core/settings/system_info.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Indexed by rate codes 0 to 11. Code 0 means the stream's own rate, and codes 12 to 14 take
// theirs from bytes near the end of the header.
constexpr uint32_t kRateTable[12] = {0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
// 0 takes STREAMINFO's depth; 3 is reserved.
constexpr uint8_t kSampleSizeTable[8] = {0, 8, 12, 0, 16, 20, 24, 32};

// Moves the top bit of the value to bit 31 and shifts back with the sign: 0xE in 4 bits becomes
// 0xE0000000 and then -2. Zero bits are answered first because a shift by 32 is undefined; an
// escaped partition of width 0 comes here that way.
int32_t SignExtend(uint32_t v, uint32_t bits)
{
    if (bits == 0)
        return 0;
    const uint32_t shift = 32 - bits;
    return static_cast<int32_t>(v << shift) >> shift;
}

// Goes through unsigned, so that bits pushed out at the top are dropped without undefined
// behaviour.
int32_t ShiftLeft(int32_t v, uint32_t k)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << k);
}

// Prediction whose sum cannot pass 32 bits (see NeedsWideSum).
template <int Order> void PredictNarrow(int32_t* x, const int32_t* residual, const int32_t* coef, int64_t n, uint32_t shift)
{
    // x already holds the first Order samples, and residual begins with the sample after them,
    // hence residual[i - Order]. coef[0] weighs the newest sample. The products and sums are
    // unsigned so that damaged input wraps and does not overflow; the shift is signed to keep the
    // sign of the prediction.
    for (int64_t i = Order; i < n; ++i) {
        uint32_t sum = 0;
        for (int j = 0; j < Order; ++j)
            sum += static_cast<uint32_t>(coef[j]) * static_cast<uint32_t>(x[i - 1 - j]);
        x[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(sum) >> shift) +
                                    static_cast<uint32_t>(residual[i - Order]));
    }
}

void PredictNarrowAny(int32_t* x, const int32_t* residual, const int32_t* coef, int64_t n, uint32_t order, uint32_t shift)
{
    for (int64_t i = order; i < n; ++i) {
        uint32_t sum = 0;
        for (uint32_t j = 0; j < order; ++j)
            sum += static_cast<uint32_t>(coef[j]) * static_cast<uint32_t>(x[i - 1 - j]);
        x[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(sum) >> shift) +
                                    static_cast<uint32_t>(residual[i - order]));
    }
}

template <int Order> void PredictWide(int32_t* x, const int32_t* residual, const int32_t* coef, int64_t n, uint32_t shift)
{
    for (int64_t i = Order; i < n; ++i) {
        // At most 32 products of a 15-bit coefficient and a 32-bit sample come to no more than
        // 2^50 in magnitude, so this sum cannot overflow.
        int64_t sum = 0;
        for (int j = 0; j < Order; ++j)
            sum += int64_t(coef[j]) * x[i - 1 - j];
        x[i] = static_cast<int32_t>((sum >> shift) + residual[i - Order]);
    }
}

void PredictWideAny(int32_t* x, const int32_t* residual, const int32_t* coef, int64_t n, uint32_t order, uint32_t shift)
{
    for (int64_t i = order; i < n; ++i) {
        int64_t sum = 0;
        for (uint32_t j = 0; j < order; ++j)
            sum += int64_t(coef[j]) * x[i - 1 - j];
        x[i] = static_cast<int32_t>((sum >> shift) + residual[i - order]);
    }
}

// The 32-bit sum is exact while |sum| < 2^31: below 2^(bits + precision +
// bit length of the order - 2) it always is, and so below 2^(bits - 1)
// times the sum of the coefficients' magnitudes.
bool NeedsWideSum(uint32_t bits, uint32_t precision, const int32_t* coef, uint32_t order)
{
    // order must be at least 1, since the leading zeros of 0 are undefined; the LPC types start at
    // 1. 16-bit samples, 12-bit coefficients and order 8 (bit length 4) give 32 and stay narrow.
    if (bits + precision + uint32_t(32 - __builtin_clz(order)) <= 32)
        return false;
    uint64_t magnitude = 0;
    for (uint32_t j = 0; j < order; ++j)
        magnitude += uint64_t(coef[j] < 0 ? -int64_t(coef[j]) : coef[j]);
    // Where the quick bound fails, the real coefficients may still settle it: with 16-bit samples
    // the narrow form serves while their magnitudes add up to less than 65536.
    return bits > 32 || (magnitude << (bits - 1)) >= (uint64_t(1) << 31);
}

// Samples and residuals of frames above 24 bits, all in 64 bits. A valid
// stream's samples fit the subframe's b bits (33 at most), so a prediction
// from samples in range stays below 2^52 (32 coefficients of 15 bits) and
// the residual (62 bits at most from a Rice code) adds to it exactly. The
// sums wrap unsigned: a damaged subframe's samples may run on harmlessly and
// the first one past b bits fails it, without a branch in the loop.
bool Fits64(uint64_t v, uint64_t half)
{
    // Adding half moves the range -half to half - 1 onto 0 to 2 * half - 1, so one unsigned
    // comparison tests both ends. With half = 128, -128 becomes 0 and passes, while 128 becomes
    // 256 and fails.
    return v + half < 2 * half;
}

template <int Order> bool PredictFixed64(int64_t* x, const int64_t* residual, int64_t n, uint32_t b)
{
    const uint64_t half = uint64_t(1) << (b - 1);
    bool out = false;
    for (int64_t i = Order; i < n; ++i) {
        // Order 0 leaves the prediction at 0, so the residual is the sample itself.
        int64_t p = 0;
        if constexpr (Order == 1)
            p = x[i - 1];
        else if constexpr (Order == 2)
            p = int64_t(2 * uint64_t(x[i - 1]) - uint64_t(x[i - 2]));
        else if constexpr (Order == 3)
            p = int64_t(3 * uint64_t(x[i - 1]) - 3 * uint64_t(x[i - 2]) + uint64_t(x[i - 3]));
        else if constexpr (Order == 4)
            p = int64_t(4 * uint64_t(x[i - 1]) - 6 * uint64_t(x[i - 2]) + 4 * uint64_t(x[i - 3]) - uint64_t(x[i - 4]));
        const uint64_t v = uint64_t(p) + uint64_t(residual[i - Order]);
        out |= !Fits64(v, half);
        x[i] = static_cast<int64_t>(v);
    }
    return !out;
}

bool PredictFixed64(int64_t* x, const int64_t* residual, int64_t n, uint32_t order, uint32_t b)
{
    switch (order) {
    case 0:
        return PredictFixed64<0>(x, residual, n, b);
    case 1:
        return PredictFixed64<1>(x, residual, n, b);
    case 2:
        return PredictFixed64<2>(x, residual, n, b);
    case 3:
        return PredictFixed64<3>(x, residual, n, b);
    default:
        return PredictFixed64<4>(x, residual, n, b);
    }
}

// Above order 12 the order is given at run time (Order 0).
template <int Order>
bool PredictWide64(int64_t* x, const int64_t* residual, const int32_t* coef, int64_t n, uint32_t order, uint32_t shift,
                   uint32_t b)
{
    // For orders 1 to 12 this is a constant, which lets the compiler unroll the inner loop.
    const uint32_t k = Order > 0 ? uint32_t(Order) : order;
    const uint64_t half = uint64_t(1) << (b - 1);
    bool out = false;
    for (int64_t i = k; i < n; ++i) {
        uint64_t sum = 0;
        for (uint32_t j = 0; j < k; ++j)
            sum += uint64_t(int64_t(coef[j])) * uint64_t(x[i - 1 - j]);
        const uint64_t v = uint64_t(static_cast<int64_t>(sum) >> shift) + uint64_t(residual[i - k]);
        out |= !Fits64(v, half);
        x[i] = static_cast<int64_t>(v);
    }
    return !out;
}

bool PredictWide64(int64_t* x, const int64_t* residual, const int32_t* coef, int64_t n, uint32_t order, uint32_t shift,
                   uint32_t b)
{
#define KLANGOR_FLAC_ORDER(k)                                                                                     \
    case k:                                                                                                      \
        return PredictWide64<k>(x, residual, coef, n, order, shift, b);
    switch (order) {
        KLANGOR_FLAC_ORDER(1)
        KLANGOR_FLAC_ORDER(2)
        KLANGOR_FLAC_ORDER(3)
        KLANGOR_FLAC_ORDER(4)
        KLANGOR_FLAC_ORDER(5)
        KLANGOR_FLAC_ORDER(6)
        KLANGOR_FLAC_ORDER(7)
        KLANGOR_FLAC_ORDER(8)
        KLANGOR_FLAC_ORDER(9)
        KLANGOR_FLAC_ORDER(10)
        KLANGOR_FLAC_ORDER(11)
        KLANGOR_FLAC_ORDER(12)
    default:
        return PredictWide64<0>(x, residual, coef, n, order, shift, b);
    }
#undef KLANGOR_FLAC_ORDER
}

template <bool Wide>
void Predict(int32_t* x, const int32_t* residual, const int32_t* coef, int64_t n, uint32_t order, uint32_t shift)
{
#define KLANGOR_FLAC_ORDER(k)                                                                                     \
    case k:                                                                                                      \
        return Wide ? PredictWide<k>(x, residual, coef, n, shift) : PredictNarrow<k>(x, residual, coef, n, shift);
    // Orders 1 and 2 have no case here and go to the run-time form with those above 12; the
    // samples come out the same.
    switch (order) {
        KLANGOR_FLAC_ORDER(3)
        KLANGOR_FLAC_ORDER(4)
        KLANGOR_FLAC_ORDER(5)
        KLANGOR_FLAC_ORDER(6)
        KLANGOR_FLAC_ORDER(7)
        KLANGOR_FLAC_ORDER(8)
        KLANGOR_FLAC_ORDER(9)
        KLANGOR_FLAC_ORDER(10)
        KLANGOR_FLAC_ORDER(11)
        KLANGOR_FLAC_ORDER(12)
    default:
        return Wide ? PredictWideAny(x, residual, coef, n, order, shift)
                    : PredictNarrowAny(x, residual, coef, n, order, shift);
    }
#undef KLANGOR_FLAC_ORDER
}

template <class T> const T* SamplesOf(const FlacChannelState& c);
template <> const int32_t* SamplesOf<int32_t>(const FlacChannelState& c) { return c.samples.data(); }
template <> const int64_t* SamplesOf<int64_t>(const FlacChannelState& c) { return c.wideSamples.data(); }

// Left and right from channels 0 and 1 by the assignment, the other
// channels as they are, each integer turned into a float by `scale`.
template <class T, class Scale>
void Decorrelate(FlacChannelState* cs, uint32_t channels, uint8_t a, int64_t n, Scale scale)
{
    if (a != kFlacIndependent) {
        const T* c0 = SamplesOf<T>(cs[0]);
        const T* c1 = SamplesOf<T>(cs[1]);
        float* l = cs[0].floats.data();
        float* r = cs[1].floats.data();
        for (int64_t i = 0; i < n; ++i) {
            // 64 bits, because the side channel of 32-bit audio needs 33.
            int64_t left = 0;
            int64_t right = 0;
            if (a == kFlacLeftSide) {
                left = c0[i];
                right = int64_t(c0[i]) - c1[i];
            } else if (a == kFlacRightSide) {
                left = int64_t(c1[i]) + c0[i];
                right = c1[i];
            } else {
                // m + s is always even: the shift loses nothing.
                const int64_t s = c1[i];
                // The halved mid value lost its lowest bit, which equals that of the side. Left 5
                // and right 2 are stored as mid 3 and side 3; m becomes 7, and (7 + 3) / 2 and (7
                // - 3) / 2 give back 5 and 2.
                const int64_t m = int64_t(c0[i]) * 2 | (s & 1);
                left = (m + s) >> 1;
                right = (m - s) >> 1;
            }
            l[i] = scale(left);
            r[i] = scale(right);
        }
    }
    for (uint32_t c = a == kFlacIndependent ? 0 : 2; c < channels; ++c) {
        const T* in = SamplesOf<T>(cs[c]);
        float* out = cs[c].floats.data();
        for (int64_t i = 0; i < n; ++i)
            out[i] = scale(in[i]);
    }
}

} // namespace

// Works out the header's whole length from its first five bytes, so that DecodeFrameHeader knows
// how many more to read. 0 means that no header starts here.
int FlacFrameHeaderLength(const uint8_t* p)
{
    // The mask leaves out the lowest bit, which is the variable-block flag, so FF F8 and FF F9
    // both pass.
    if (p[0] != 0xFF || (p[1] & 0xFE) != 0xF8)
        return 0;
    const uint32_t sizeCode = p[2] >> 4;
    const uint32_t rateCode = p[2] & 15;
    const uint8_t first = p[4];
    int number = 0;
    if (first < 0x80)
        number = 1;
    else if (first >= 0xC0 && first < 0xFF) {
        // 110xxxxx to 11111110: one to six more bytes (the last, 7 bytes in
        // all, holds the 36-bit sample numbers of variable-size streams).
        number = __builtin_clz(uint32_t(uint8_t(~first)) << 24);
    } else
        return 0;
    // Four fixed bytes, the coded number, up to two bytes each for block size and rate, and the
    // CRC-8. Size code 6 and rate code 9 with a one-byte number give 4 + 1 + 1 + 0 + 1 = 7; the
    // longest header has 16.
    return 4 + number + (sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0) + (rateCode == 12 ? 1 : rateCode >= 13 && rateCode <= 14 ? 2 : 0) + 1;
}

// Fills f from a complete header. On false f may be partly written, and valid is not touched here:
// Read sets it once the format has been found to match the stream.
bool ParseFlacFrameHeader(const uint8_t* p, int length, uint32_t streamRate, uint8_t streamBits, FlacFrameHeader* f)
{
    // The checksum is tested before a field is used, because the two sync bytes also turn up by
    // chance inside coded audio.
    if (length < 6 || length != FlacFrameHeaderLength(p) || FlacCrc8(p, size_t(length - 1)) != p[length - 1])
        return false;
    const uint32_t sizeCode = p[2] >> 4;
    const uint32_t rateCode = p[2] & 15;
    const uint32_t channelCode = p[3] >> 4;
    const uint32_t bitsCode = p[3] >> 1 & 7;
    if (sizeCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3)
        return false;
    f->variableBlocks = p[1] & 1;
    int64_t blockSize = 0;
    // Codes 2 to 5 double from 576 and codes 8 to 15 from 256: code 5 is 4608 and code 12 is 4096.
    // Codes 6 and 7 stay 0 until their bytes are read below.
    if (sizeCode == 1)
        blockSize = 192;
    else if (sizeCode <= 5)
        blockSize = 576 << (sizeCode - 2);
    else if (sizeCode >= 8)
        blockSize = 256 << (sizeCode - 8);
    f->sampleRate = rateCode == 0 ? streamRate : rateCode < 12 ? kRateTable[rateCode] : 0;
    if (channelCode < 8) {
        f->assignment = kFlacIndependent;
        f->channels = uint8_t(channelCode + 1);
    } else {
        f->assignment = uint8_t(channelCode - 7);
        f->channels = 2;
    }
    f->bitsPerSample = bitsCode == 0 ? streamBits : kSampleSizeTable[bitsCode];
    const uint8_t first = p[4];
    const int extra = first < 0x80 ? 0 : __builtin_clz(uint32_t(uint8_t(~first)) << 24) - 1;
    // The leading ones of the first byte tell how many bytes follow, each bringing 6 bits. C2 80
    // has one extra byte: C2 & 1F is 2, and 2 << 6 | 0 is 128.
    uint64_t number = extra == 0 ? first : first & (0x3Fu >> extra);
    int at = 5;
    for (int i = 0; i < extra; ++i, ++at) {
        if ((p[at] & 0xC0) != 0x80)
            return false;
        number = number << 6 | (p[at] & 0x3F);
    }
    // Kept as coded. The format counts samples here when variableBlocks is set and frames when it
    // is not.
    f->firstSample = int64_t(number);
    if (sizeCode == 6)
        blockSize = int64_t(p[at++]) + 1;
    else if (sizeCode == 7) {
        // Stored less one, so that 0F FF means 4096 samples.
        blockSize = (int64_t(p[at]) << 8 | p[at + 1]) + 1;
        at += 2;
    }
    // Code 12 is in kHz, 13 in Hz and 14 in tens of Hz, so 4410 under code 14 is 44100. These
    // bytes follow those of the block size, which is why at has to be moved past them first.
    if (rateCode == 12)
        f->sampleRate = uint32_t(p[at]) * 1000;
    else if (rateCode == 13 || rateCode == 14)
        f->sampleRate = (uint32_t(p[at]) << 8 | p[at + 1]) * (rateCode == 13 ? 1 : 10);
    f->crc8 = p[length - 1];
    f->blockSize = blockSize;
    return true;
}

void InitFlacCodecState(FlacCodecState* state, const FlacStreamInfo& info, uint8_t mode)
{
    state->mode = mode;
    state->info = info;
    state->sampleRate = info.sampleRate;
    state->channels = info.channels;
    state->bitsPerSample = info.bitsPerSample;
    state->ring.Clear();
    state->frame = FlacFrameHeader();
    state->resync = 0;
    state->outOfMemory = 0;
    state->channelStates = nullptr;
    if (info.channels == 0)
        return;
    // The block is raw memory: each state is built in place below, and FreeFlacCodecState has to
    // run the destructors itself before free. When it cannot be had, outOfMemory is set and
    // channelStates stays null, which Read and Seek test for.
    void* block = AllocateLimited(uint64_t(info.channels) * sizeof(FlacChannelState));
    if (!block) {
        state->outOfMemory = 1;
        return;
    }
    state->channelStates = static_cast<FlacChannelState*>(block);
    for (uint8_t c = 0; c < info.channels; ++c) {
        FlacChannelState* ch = new (&state->channelStates[c]) FlacChannelState();
        ch->mode = mode;
        // All channels point at the one frame header inside state, so state must stay where it is
        // after this call.
        ch->header = &state->frame;
    }
}

void FreeFlacCodecState(FlacCodecState* state)
{
    if (!state->channelStates)
        return;
    // info.channels must still be the count that the states were built with. The pointer is
    // cleared afterwards, so that a second call does nothing.
    for (uint8_t c = 0; c < state->info.channels; ++c)
        state->channelStates[c].~FlacChannelState();
    free(state->channelStates);
    state->channelStates = nullptr;
}

FlacSource::FlacSource(int fd, const FlacStreamInfo& info, uint32_t firstHeader)
    : LSoundSourceBase(info.sampleRate < 1 ? kDefaultSampleRate : int32_t(info.sampleRate),
                       info.channels == 0 ? 1 : info.channels, kPeakBoundPcm),
      fd_(fd), firstHeader_(firstHeader), info_(info), length_(LSoundTime(info.totalSamples))
{
    // A missing rate or channel count sets the bad-format status, yet the object keeps usable
    // values: the default rate and one channel.
    if (info.sampleRate < 1 || info.channels == 0)
        SetStatus(kStreamBadFormat);
    // The codec decodes the channels the stream delivers.
    info_.channels = channels_;
    if (info.sampleRate < 1)
        info_.sampleRate = uint32_t(rate_);
    InitFlacCodecState(&state_, info_, 0);
    if (state_.outOfMemory)
        SetStatus(kStreamOutOfMemory);
    if (fd_ >= 0) {
        const off_t at = lseek(fd_, 0, SEEK_CUR);
        // The descriptor must arrive standing at the first frame, since this offset is where Seek
        // returns to. One that cannot tell its position counts from 0.
        filePos_ = firstFrame_ = at < 0 ? 0 : at;
    }
    RefreshFileSize();
}

FlacSource::~FlacSource()
{
    FreeFlacCodecState(&state_);
    if (fd_ >= 0)
        close(fd_);
}

LSoundTime FlacSource::GetLength()
{
    return length_;
}

bool FlacSource::Query(uint32_t code, void* data)
{
    // A total of 0 samples declares no length, so that query goes to the base class like any other
    // code.
    if (code != kQueryDeclaredLength || !data || info_.totalSamples == 0)
        return LSoundSourceBase::Query(code, data);
    auto* declared = static_cast<LDeclaredLength*>(data);
    declared->frames = LSoundTime(info_.totalSamples);
    declared->codecFrame = std::max<LSoundTime>(1, info_.maxBlockSize);
    return true;
}

void FlacSource::RefreshFileSize()
{
    struct stat st;
    fileSize_ = fd_ >= 0 && fstat(fd_, &st) == 0 ? int64_t(st.st_size) : 0;
}

void FlacSource::TopUp(uint64_t most)
{
    // Fills only up to the known file size. Callers learn of missing data when a bit read fails,
    // not from here.
    if (fd_ < 0 || filePos_ >= fileSize_)
        return;
    const uint64_t n = std::min<uint64_t>(uint64_t(fileSize_ - filePos_), most);
    const uint64_t got = state_.ring.Fill(fd_, n);
    filePos_ += int64_t(got);
    // A file that shrank under us: stop asking for what is no longer there.
    if (got < n)
        fileSize_ = filePos_;
}

bool FlacSource::Bits(uint32_t* out, uint32_t n)
{
    LBitRingBuffer& ring = state_.ring;
    // The file is touched only when the cache cannot serve the read and the buffer runs low, so
    // small reads seldom cost a system call.
    if (ring.CachedBits() < n && ring.Buffered() < kFlacTopUpBytes)
        TopUp(kFlacTopUpBytes);
    return ring.ReadBits(out, n);
}

bool FlacSource::SignedBits(int32_t* out, uint32_t n)
{
    uint32_t v = 0;
    if (n > 32 || !Bits(&v, n))
        return false;
    *out = SignExtend(v, n);
    return true;
}

bool FlacSource::SignedBits(int64_t* out, uint32_t n)
{
    // Wider values come in two reads, the high n - 32 bits first: 33 bits are one bit and then 32.
    // Shifting up by 64 - n and back spreads the sign. The 33-bit case is the side channel of
    // 32-bit stereo.
    if (n <= 32) {
        int32_t v = 0;
        if (!SignedBits(&v, n))
            return false;
        *out = v;
        return true;
    }
    uint32_t high = 0;
    uint32_t low = 0;
    if (n > 64 || !Bits(&high, n - 32) || !Bits(&low, 32))
        return false;
    const uint32_t shift = 64 - n;
    *out = static_cast<int64_t>((uint64_t(high) << 32 | low) << shift) >> shift;
    return true;
}

// filePos_ is where the next fill reads, ahead of the decoder by what the ring holds: with
// filePos_ 1000, 100 bytes buffered and 16 bits cached, the next byte is at 898. Bits left of a
// begun byte are dropped by the division, so the answer is the next whole byte.
int64_t FlacSource::FileOffsetOfNextByte() const
{
    return filePos_ - int64_t(state_.ring.Buffered()) - int64_t(state_.ring.CachedBits() / 8);
}

// Looks byte by byte for FF followed by F8 or F9, then sets the descriptor back to the FF and
// empties the ring, so that DecodeFrameHeader reads the code from its start. A chance match is
// left for the header's CRC-8 to refuse, which brings Read back here.
bool FlacSource::Resynchronise()
{
    LBitRingBuffer& ring = state_.ring;
    // Sync codes start on a byte.
    ring.AlignToByte();
    bool haveFF = false;
    int64_t at = 0;
    for (;;) {
        // Taken before the byte is read, since the read moves the offset on.
        const int64_t next = FileOffsetOfNextByte();
        if (ring.Buffered() < kFlacHeaderBytes)
            TopUp(kFlacTopUpBytes);
        uint32_t byte = 0;
        if (!ring.ReadBits(&byte, 8))
            return false;
        // A header that failed is not taken again: a stream cut after its
        // first bytes would otherwise be found and refused for ever.
        if (haveFF && (byte & 0xFE) == 0xF8 && at > failedHeaderAt_)
            break;
        // A second 0xFF may itself start the code.
        haveFF = byte == 0xFF;
        if (haveFF)
            at = next;
    }
    if (lseek(fd_, at, SEEK_SET) < 0)
        return false;
    filePos_ = at;
    ring.Clear();
    return true;
}

bool FlacSource::DecodeFrameHeader()
{
    FlacFrameHeader& f = state_.frame;
    f.valid = 0;
    uint8_t bytes[kFlacMaxHeaderBytes] = {};
    uint32_t v = 0;
    // Five bytes, because the fifth begins the coded number and so settles the header's length.
    for (int i = 0; i < 5; ++i) {
        if (!Bits(&v, 8))
            return false;
        bytes[i] = uint8_t(v);
    }
    const int length = FlacFrameHeaderLength(bytes);
    if (length == 0)
        return false;
    for (int i = 5; i < length; ++i) {
        if (!Bits(&v, 8))
            return false;
        bytes[i] = uint8_t(v);
    }
    if (!ParseFlacFrameHeader(bytes, length, state_.sampleRate, state_.bitsPerSample, &f))
        return false;
    // Decorrelation pairs channels 0 and 1; a mono stream has no second.
    if (f.assignment != kFlacIndependent && state_.channels < 2)
        return false;
    return true;
}

bool FlacSource::DecodeSubframe(uint32_t c)
{
    FlacChannelState& ch = state_.channelStates[c];
    const FlacFrameHeader& f = state_.frame;
    const int64_t n = f.blockSize;
    uint32_t bits = f.bitsPerSample;
    // The side channel is a difference and needs one bit more: 32767 and -32768 fit 16 bits, but
    // they differ by 65535, which takes 17. Which channel is the side depends on the assignment.
    if ((c == 1 && (f.assignment == kFlacLeftSide || f.assignment == kFlacMidSide)) ||
        (c == 0 && f.assignment == kFlacRightSide))
        ++bits;

    uint32_t v = 0;
    if (!Bits(&v, 8) || (v & 0x80))
        return false;
    // Types 8 to 12 are the fixed predictors of order 0 to 4, and 32 to 63 are LPC of order 1 to
    // 32: type 39 has order (39 & 31) + 1 = 8. Types between these ranges are refused.
    const uint32_t type = v >> 1 & 0x3F;
    uint32_t order = 0;
    if (type == 0)
        ch.type = kFlacConstant;
    else if (type == 1)
        ch.type = kFlacVerbatim;
    else if (type >= 8 && type <= 12)
        ch.type = kFlacFixed, order = type - 8;
    else if (type >= 32)
        ch.type = kFlacLpc, order = (type & 31) + 1;
    else
        return false;
    ch.order = uint8_t(order);
    uint32_t wasted = 0;
    // The low bit says that every sample ends in zero bits which were left out. Their count is
    // coded in unary, less one: 001 has two zeros and means 3 bits.
    if (v & 1) {
        uint32_t zeros = 0;
        if (!Unary(&zeros))
            return false;
        wasted = zeros + 1;
    }
    // Every sample keeps at least one bit.
    if (wasted >= bits)
        return false;
    ch.bits = uint8_t(bits);

    // The buffers only grow here. capacity speaks for samples and floats together, and
    // ConvertBlockToFloat relies on floats holding n values once a subframe has been decoded.
    if (n > ch.capacity) {
        ch.samples.assign(size_t(n), 0);
        ch.floats.assign(size_t(n), 0.0f);
        ch.capacity = n;
    }
    if (f.bitsPerSample > 24) {
        // The wide arrays have a size test of their own, because capacity does not cover them:
        // Seek resets it but leaves them in place.
        if (int64_t(ch.wideSamples.size()) < n) {
            ch.wideSamples.assign(size_t(n), 0);
            ch.wideResidual.assign(size_t(n), 0);
        }
        return DecodeSamples(ch, ch.wideSamples.data(), ch.wideResidual.data(), bits, wasted);
    }
    return DecodeSamples(ch, ch.samples.data(), ch.residual, bits, wasted);
}

template <class T>
bool FlacSource::DecodeSamples(FlacChannelState& ch, T* x, T* r, uint32_t bits, uint32_t wasted)
{
    constexpr bool kWide = sizeof(T) == 8;
    const int64_t n = state_.frame.blockSize;
    // Samples are coded in b bits, without their wasted zeros, and unwaste puts those back: a
    // coded 5 with 3 wasted bits is 40.
    const uint32_t b = bits - wasted;
    const uint32_t order = ch.order;
    auto unwaste = [&](T value) { return kWide ? T(uint64_t(value) << wasted) : T(ShiftLeft(int32_t(value), wasted)); };
    T value = 0;
    switch (ch.type) {
    case kFlacConstant:
        if (!SignedBits(&value, b))
            return false;
        std::fill(x, x + n, unwaste(value));
        return true;
    case kFlacVerbatim:
        for (int64_t i = 0; i < n; ++i) {
            if (!SignedBits(&value, b))
                return false;
            x[i] = unwaste(value);
        }
        return true;
    default:
        break;
    }

    // The first samples are stored plainly, one for each order, and must fit into the block.
    if (int64_t(order) > n)
        return false;
    for (uint32_t i = 0; i < order; ++i)
        if (!SignedBits(&x[i], b))
            return false;
    uint32_t shift = 0;
    uint32_t precision = 0;
    uint32_t v = 0;
    if (ch.type == kFlacLpc) {
        // The precision is stored less one and 15 is reserved, so coefficients have 1 to 15 bits.
        if (!Bits(&v, 4) || v == 15)
            return false;
        precision = v + 1;
        if (!Bits(&shift, 5))
            return false;
        for (uint32_t j = 0; j < order; ++j)
            if (!SignedBits(&ch.coefs[j], precision))
                return false;
    }
    // The residuals go to an array of their own, because the predictor reads x while it fills it.
    if (!FlacDecodeResidual(ch, r, n, order))
        return false;
    if constexpr (kWide) {
        if (!(ch.type == kFlacFixed ? PredictFixed64(x, r, n, order, b)
                                    : PredictWide64(x, r, ch.coefs, n, order, shift, b)))
            return false;
    } else if (ch.type == kFlacFixed) {
        // Shifted so that e[i] belongs to x[i], the residuals having no entries for the first
        // order samples.
        const T* e = r - order;
        // Orders 1 to 4 extend the curve through the last samples: after 10 and 13, order 2
        // predicts 2 * 13 - 10 = 16, and a residual of 1 gives 17. The sums are taken in 64 bits
        // because the weighted terms can pass 32.
        switch (order) {
        case 0:
            std::copy(r, r + n, x);
            break;
        case 1:
            for (int64_t i = 1; i < n; ++i)
                x[i] = static_cast<T>(int64_t(x[i - 1]) + e[i]);
            break;
        case 2:
            for (int64_t i = 2; i < n; ++i)
                x[i] = static_cast<T>(2 * int64_t(x[i - 1]) - x[i - 2] + e[i]);
            break;
        case 3:
            for (int64_t i = 3; i < n; ++i)
                x[i] = static_cast<T>(3 * int64_t(x[i - 1]) - 3 * int64_t(x[i - 2]) + x[i - 3] + e[i]);
            break;
        default:
            for (int64_t i = 4; i < n; ++i)
                x[i] = static_cast<T>(4 * int64_t(x[i - 1]) - 6 * int64_t(x[i - 2]) + 4 * int64_t(x[i - 3]) - x[i - 4] +
                                      e[i]);
            break;
        }
    } else if (NeedsWideSum(b, precision, ch.coefs, order)) {
        Predict<true>(x, r, ch.coefs, n, order, shift);
    } else {
        Predict<false>(x, r, ch.coefs, n, order, shift);
    }
    // Done last, because the predictor and its history work on the values without their wasted
    // zeros.
    if (wasted)
        for (int64_t i = 0; i < n; ++i)
            x[i] = unwaste(x[i]);
    return true;
}

// Counts the zeros before the next 1 and uses that 1 up as well. A run may go on across refills,
// so total gathers what each round has passed; the loop ends at a 1 or when the bits run out.
bool FlacSource::Unary(uint32_t* zeros)
{
    uint32_t total = 0;
    for (;;) {
        uint32_t z = 0;
        if (state_.ring.ReadUnary(&z)) {
            *zeros = total + z;
            return true;
        }
        total += z;
        // One bit through the refilling reader tops the ring up.
        uint32_t bit = 0;
        if (!Bits(&bit, 1))
            return false;
        // This single bit is either the 1 that closes the run or one more zero of it.
        if (bit) {
            *zeros = total;
            return true;
        }
        ++total;
    }
}

template <class T> bool FlacSource::FlacDecodeResidual(FlacChannelState& ch, T* out, int64_t n, uint32_t p)
{
    constexpr bool kWide = sizeof(T) == 8;
    uint32_t v = 0;
    if (!Bits(&v, 6))
        return false;
    // Two bits of method and four of partition order: 010011 is method 1 with 2^3 = 8 partitions.
    const uint32_t method = v >> 4;
    const uint32_t o = v & 15;
    // Methods 2 and 3 are reserved: their partitions cannot be parsed.
    if (method > 1 || o > kFlacMaxPartitionOrder || (int64_t(1) << o) > n)
        return false;
    const int64_t perPartition = n >> o;
    // Every residual of the block must come from a partition, and fit the array.
    if ((perPartition << o) != n || perPartition < int64_t(p) || n - int64_t(p) > int64_t(kFlacMaxResiduals))
        return false;
    ch.partitionOrder = uint8_t(o);
    // Method 0 has 4-bit Rice parameters and method 1 has 5-bit ones. The highest value of each is
    // not a parameter but the escape to plain values.
    const uint32_t paramBits = method == 0 ? 4 : 5;
    const uint32_t escape = method == 0 ? 15 : 31;
    const uint32_t partitions = 1u << o;
    for (uint32_t k = 0; k < partitions; ++k) {
        // The first partition is shorter by the samples stored plainly: a block of 4096 with
        // partition order 3 and predictor order 8 has 504 residuals there and 512 in each of the
        // other seven.
        const uint32_t count = uint32_t(k == 0 ? perPartition - p : perPartition);
        uint32_t rice = 0;
        if (!Bits(&rice, paramBits))
            return false;
        // An escaped partition holds signed values of a fixed width. With width 0, SignExtend
        // makes each of them 0.
        if (rice == escape) {
            uint32_t width = 0;
            if (!Bits(&width, 5))
                return false;
            for (uint32_t i = 0; i < count; ++i)
                if (!SignedBits(&out[i], width))
                    return false;
            out += count;
            continue;
        }
        for (uint32_t i = 0; i < count;) {
            if constexpr (!kWide) {
                // Whole codes straight from the bit cache; the rest below.
                i += state_.ring.ReadRiceRun(out + i, count - i, rice);
                if (i == count)
                    break;
            }
            // One code read with refilling, for where the fast run stopped; after it the loop
            // tries the fast run again.
            uint32_t q = 0;
            uint32_t low = 0;
            if (!Unary(&q) || !Bits(&low, rice))
                return false;
            if constexpr (kWide) {
                // The lowest bit carries the sign: 0, 1, 2, 3, 4 stand for 0, -1, 1, -2, 2. With
                // rice 2, q = 1 and low = 3, u is 7 and the residual is (7 >> 1) ^ -1 = -4.
                const uint64_t u = (uint64_t(q) << rice) | low;
                out[i] = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
            } else {
                const uint32_t u = (q << rice) | low;
                out[i] = static_cast<int32_t>(u >> 1) ^ -static_cast<int32_t>(u & 1);
            }
            ++i;
        }
        out += count;
    }
    return true;
}

// Leaves n floats ready in every channel whether the decode worked or not, because CopyOut reads
// them without asking.
void FlacSource::ConvertBlockToFloat(bool failed)
{
    const FlacFrameHeader& f = state_.frame;
    const int64_t n = f.blockSize;
    const uint32_t channels = state_.channels;
    FlacChannelState* cs = state_.channelStates;
    const uint32_t depth = f.bitsPerSample;
    if (failed || depth < 4 || depth > 32) {
        // Silence, never the previous frame's samples.
        for (uint32_t c = 0; c < channels; ++c)
            if (cs[c].capacity >= n)
                std::fill(cs[c].floats.begin(), cs[c].floats.begin() + n, 0.0f);
            else {
                // The subframe that failed may have come before this channel, whose buffers are
                // then still too small for this block.
                cs[c].samples.assign(size_t(n), 0);
                cs[c].floats.assign(size_t(n), 0.0f);
                cs[c].capacity = n;
            }
        return;
    }
    // A b-bit sample is left-justified into the next of 8, 16, 24 and 32
    // bits; 24- and 32-bit containers both end as signed 32-bit values.
    if (depth > 24) {
        const uint32_t up = 32 - depth;
        Decorrelate<int64_t>(cs, channels, f.assignment, n, [up](int64_t v) {
            return float(double(float(static_cast<int32_t>(static_cast<uint32_t>(v) << up))) / 2147483647.0);
        });
    } else if (depth > 16) {
        // A 24-bit 4194304 moves up by 8 to 2^30 and comes out as 0.5. The value is rounded to
        // float before the division and again after it; leaving out the first rounding could
        // change the last bit of the output.
        const uint32_t up = 32 - depth;
        Decorrelate<int32_t>(cs, channels, f.assignment, n, [up](int64_t v) {
            return float(double(float(static_cast<int32_t>(static_cast<uint32_t>(v) << up))) / 2147483647.0);
        });
    } else if (depth > 8) {
        // A 12-bit 1024 moves up by 4 to 16384, and 16384 / 32767 is about 0.50002. As the divisor
        // is the largest positive value, the lowest sample comes out slightly below -1: -32768
        // gives about -1.00003.
        const uint32_t up = 16 - depth;
        Decorrelate<int32_t>(cs, channels, f.assignment, n,
                             [up](int64_t v) { return float(double(v * (int64_t(1) << up)) / 32767.0); });
    } else {
        const uint32_t up = 8 - depth;
        Decorrelate<int32_t>(cs, channels, f.assignment, n,
                             [up](int64_t v) { return float(double(v * (int64_t(1) << up)) / 127.0); });
    }
}

// Interleaves count frames of the current block, starting at frame first. The caller keeps first +
// count within the block size; nothing is tested here.
void FlacSource::CopyOut(float* out, LSoundTime first, LSoundTime count)
{
    const uint32_t channels = state_.channels;
    const FlacChannelState* cs = state_.channelStates;
    if (channels == 1) {
        std::memcpy(out, cs[0].floats.data() + first, size_t(count) * sizeof(float));
        return;
    }
    if (channels == 2) {
        const float* l = cs[0].floats.data() + first;
        const float* r = cs[1].floats.data() + first;
        for (LSoundTime i = 0; i < count; ++i) {
            out[2 * i] = l[i];
            out[2 * i + 1] = r[i];
        }
        return;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        const float* in = cs[c].floats.data() + first;
        for (LSoundTime i = 0; i < count; ++i)
            out[i * channels + c] = in[i];
    }
}

void FlacSource::Read(float* out, LSoundTime frames)
{
    if (frames < 1)
        return;
    const uint32_t channels = channels_;
    LSoundTime done = 0;
    auto silenceRest = [&] {
        std::fill(out + done * channels, out + frames * channels, 0.0f);
        // Silence moves the position too, so position_ follows the frames asked for and not those
        // decoded.
        position_ += frames - done;
        // Every later read is silence too, until a seek.
        silentFromHere_ = true;
    };
    // Without its channel state nothing can be decoded; after a frame of
    // another format nothing more belongs to the stream, even where the
    // first format comes back.
    if (!state_.channelStates || otherFormatMet_)
        return silenceRest();
    FlacFrameHeader& f = state_.frame;
    while (done < frames) {
        // A frame whose subframe failed still plays, as silence, so that
        // the frames after it keep their place in time.
        if (f.valid && frameOffset_ < f.blockSize) {
            // A request may end inside a block; frameOffset_ then marks where the next call goes
            // on.
            const LSoundTime take = std::min(f.blockSize - frameOffset_, frames - done);
            CopyOut(out + done * channels, frameOffset_, take);
            frameOffset_ += take;
            position_ += take;
            done += take;
            continue;
        }
        if (GetLength() <= position_)
            return silenceRest();
        RefreshFileSize();
        f.valid = 0;
        frameOffset_ = 0;
        // After a good frame the next header follows directly. After a failure the ring stands at
        // an unknown place, so a sync code has to be found first.
        const bool found = !state_.resync || Resynchronise();
        if (found) {
            state_.resync = 0;
            if (state_.ring.Buffered() < kFlacHeaderBytes)
                TopUp(kFlacTopUpBytes);
            // Noted before the header is read, because a failed read has already moved past it.
            const int64_t headerAt = FileOffsetOfNextByte();
            if (DecodeFrameHeader()) {
                // A frame of another rate, channel count or depth ends the
                // stream: the reader opened only the run before it.
                if (f.channels != state_.channels || f.bitsPerSample != state_.bitsPerSample ||
                    f.sampleRate != state_.sampleRate) {
                    f.valid = 0;
                    otherFormatMet_ = true;
                    return silenceRest();
                }
                f.valid = 1;
                if (state_.ring.Buffered() < kFlacTopUpBytes + 1)
                    TopUp(kFlacTopUpBytes);
                bool failed = false;
                for (uint32_t c = 0; c < state_.channels && !failed; ++c)
                    failed = !DecodeSubframe(c);
                ConvertBlockToFloat(failed);
                uint32_t crc = 0;
                if (failed) {
                    state_.resync = 1;
                } else {
                    // The subframes end anywhere within a byte, while the 16-bit checksum starts
                    // on the next one. Reading it also leaves the ring at the following frame
                    // header.
                    state_.ring.AlignToByte();
                    if (Bits(&crc, 16))
                        f.crc16 = uint16_t(crc);
                }
                continue;
            }
            state_.resync = 1;
            // The mark only ever rises, so each hunt accepts only a code beyond the last refused
            // one, and a damaged stretch cannot hold the loop for ever.
            failedHeaderAt_ = std::max(failedHeaderAt_, headerAt);
        }
        // Bytes still to come, in the file or already buffered.
        const bool more = fd_ >= 0 && (filePos_ < fileSize_ || state_.ring.Buffered() > 0 ||
                                       state_.ring.CachedBits() >= 8);
        // With a code found and bytes left, the loop goes round again and hunts for the next
        // header. Otherwise the rest of the request is silence.
        if (!found || !more)
            return silenceRest();
    }
}

// Goes back to the first frame and decodes up to target, throwing the samples away, so the cost
// grows with the distance from the start. The ring, the frame and the flags must be reset before
// the decoding starts, or Read would go on from the old place.
void FlacSource::Seek(LSoundTime target)
{
    if (fd_ >= 0 && lseek(fd_, firstFrame_, SEEK_SET) >= 0)
        filePos_ = firstFrame_;
    state_.frame.valid = 0;
    state_.resync = 0;
    // The buffers and capacity are reset together: with a capacity left above 0, DecodeSubframe
    // would take the empty buffers as large enough.
    if (state_.channelStates)
        for (uint8_t c = 0; c < state_.channels; ++c) {
            FlacChannelState& ch = state_.channelStates[c];
            std::vector<int32_t>().swap(ch.samples);
            std::vector<float>().swap(ch.floats);
            ch.capacity = 0;
        }
    state_.ring.Clear();
    frameOffset_ = 0;
    position_ = 0;
    // Cleared before the loop below, which stops as soon as Read sets it again.
    silentFromHere_ = false;
    otherFormatMet_ = false;
    // -1 lies before every offset. The file is read from its start again, so a mark from the
    // earlier pass would make the hunt skip headers in front of it.
    failedHeaderAt_ = -1;
    if (target < 1) {
        position_ = target;
        return;
    }
    scratch_.resize(size_t(channels_) * size_t(kFlacSeekPiece));
    // Past the end of the data nothing is left to decode: a length field
    // of billions of frames must not cost a decode of billions of frames.
    for (LSoundTime left = target; left > 0 && !silentFromHere_;) {
        // The skipped frames go through scratch_ in pieces, so the memory needed does not grow
        // with target.
        const LSoundTime piece = std::min(left, kFlacSeekPiece);
        Read(scratch_.data(), piece);
        left -= piece;
    }
    // Set outright, because a loop that met the end of the data early has counted only part of the
    // way.
    position_ = target;
}
