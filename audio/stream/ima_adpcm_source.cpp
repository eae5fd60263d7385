/*
 * Turns blocks of 4-bit differences back into float samples on demand, straight from the file
 * descriptor. Read splits a request into silence before frame 0, decoded frames and silence past
 * the end; Decode supplies the middle part, walking the blocks and drawing bytes through
 * ReadBytes. Decode does not look at position_: it continues from the file position, the samples
 * left in the block and a possibly half-used byte, so Read and Seek must keep position_ in step
 * with those. Seek restarts at a block header, where the decoder state is stored whole.
 */
#include "audio/stream/ima_adpcm_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int16_t kStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr uint32_t kSizeToEndOfFile = 4294967294u;
constexpr int64_t kByteGroup = 512;
constexpr double kScale = 524287.0; // 32767 x 16 reads as 0.99997
constexpr float kAdpcmPeakBound = 0.99996948f;

} // namespace

int32_t ImaAdpcmDecodeNibble(LImaAdpcmState& state, uint8_t nibble)
{
    // The low three bits add step, step/2 and step/4 to a base of step/8, and bit 3 is the sign.
    // From a fresh state (step 7), code 7 gives 0 + 7 + 3 + 1 = 11, moves the index to 8 and
    // returns 176.
    const int32_t step = kStepTable[state.index];
    int32_t diff = step >> 3;
    if (nibble & 4)
        diff += step;
    if (nibble & 2)
        diff += step >> 1;
    if (nibble & 1)
        diff += step >> 2;
    state.predictor = std::clamp(state.predictor + ((nibble & 8) ? -diff : diff), -32768, 32767);
    state.index = std::clamp(state.index + kIndexTable[nibble & 15], 0, 88);
    return state.predictor * 16;
}

LImaAdpcmSource::LImaAdpcmSource(int fd, int32_t rate, uint32_t block_align, uint32_t data_size)
    : LSoundSourceBase(rate, 1, kAdpcmPeakBound), fd_(fd)
{
    block_bytes_ = std::clamp<int64_t>(block_align, kMinBlockBytes, kMaxBlockBytes);
    // One sample sits in the header and two in each byte after it: 1 + 2 * (256 - 4) = 505 for a
    // 256-byte block.
    samples_per_block_ = 2 * block_bytes_ - 7;
    if (fd_ < 0) {
        status_ = kStreamCannotOpen;
        return;
    }
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    data_offset_ = at < 0 ? 0 : int64_t(at);
    file_pos_ = data_offset_;
    int64_t bytes = data_size;
    if (data_size >= kSizeToEndOfFile) {
        struct stat st;
        bytes = fstat(fd_, &st) == 0 ? std::max<int64_t>(int64_t(st.st_size) - data_offset_, 0) : 0;
    }
    // A cut-off last block counts only if its header is whole: 4 bytes give 1 sample, 10 give 13,
    // 3 give none.
    const int64_t rest = bytes % block_bytes_;
    length_ = (bytes / block_bytes_) * samples_per_block_ + (rest >= 4 ? rest * 2 - 7 : 0);
}

LImaAdpcmSource::~LImaAdpcmSource()
{
    if (fd_ >= 0)
        close(fd_);
}

int64_t LImaAdpcmSource::ReadBytes(uint8_t* out, int64_t count)
{
    int64_t got = 0;
    while (fd_ >= 0 && got < count) {
        // pread leaves the descriptor's own offset alone, so file_pos_ is the only read position
        // that matters.
        const ssize_t n = pread(fd_, out + got, size_t(count - got), off_t(file_pos_ + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    // The file position moves on even over missing bytes, so the block layout holds.
    file_pos_ += count;
    return got;
}

void LImaAdpcmSource::Decode(int32_t* out, int64_t count)
{
    uint8_t bytes[kByteGroup];
    int64_t done = 0;
    while (done < count) {
        if (left_in_block_ == 0) {
            uint8_t header[4];
            if (ReadBytes(header, 4) == 4) {
                state_.predictor = int16_t(uint16_t(header[0] | header[1] << 8));
                // The index comes from the file, so it is capped to stay inside the 89-entry step
                // table.
                state_.index = std::min<int32_t>(header[2], 88);
                out[done] = state_.predictor * 16;
            } else {
                out[done] = 0; // missing bytes read as silence
            }
            ++done;
            left_in_block_ = samples_per_block_ - 1;
            pending_ = false;
            continue;
        }
        int64_t k = std::min(left_in_block_, count - done);
        left_in_block_ -= k;
        // The previous call stopped between the two samples of a byte; its high half comes first,
        // before new bytes are read.
        if (pending_ && k > 0) {
            out[done++] = ImaAdpcmDecodeNibble(state_, pending_byte_ >> 4);
            pending_ = false;
            --k;
        }
        while (k > 0) {
            // An odd count rounds up: 5 samples take 3 bytes, and the high half of the third is
            // kept as pending for the next call.
            const int64_t want = std::min<int64_t>((k + 1) / 2, kByteGroup);
            const int64_t got = ReadBytes(bytes, want);
            for (int64_t i = 0; i < want && k > 0; ++i) {
                if (i >= got) {
                    // Missing bytes: silence for both of their samples.
                    out[done++] = 0;
                    if (--k > 0) {
                        out[done++] = 0;
                        --k;
                    }
                    continue;
                }
                out[done++] = ImaAdpcmDecodeNibble(state_, bytes[i] & 15);
                if (--k == 0) {
                    pending_byte_ = bytes[i];
                    pending_ = true;
                    break;
                }
                out[done++] = ImaAdpcmDecodeNibble(state_, bytes[i] >> 4);
                --k;
            }
        }
    }
}

void LImaAdpcmSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    LSoundTime next = 0;
    // A request that ends exactly at frame 0 is all silence and leaves the decoder at the first
    // block, where Seek put it. One that would overflow the position is silent too and does not
    // move it.
    if (__builtin_add_overflow(position_, frames, &next) || next == 0) {
        std::memset(buffer, 0, size_t(frames) * sizeof(float));
        if (next == 0)
            position_ = 0;
        return;
    }
    LSoundTime done = 0;
    if (position_ < 0) {
        done = std::min(-position_, frames);
        std::memset(buffer, 0, size_t(done) * sizeof(float));
        position_ += done;
    }
    while (done < frames) {
        // Pieces are limited to what work_ holds. The position also advances over silence, so
        // reading past the end keeps counting.
        const LSoundTime piece = std::min(frames - done, kStreamBlockFrames);
        const LSoundTime real = std::clamp<LSoundTime>(length_ - position_, 0, piece);
        if (status_ == kStreamOk && real > 0)
            Decode(work_, real);
        // At both ends of the 16-bit range the scale passes the stated peak
        // bound (-32768 x 16 reads a hair past -1); writers trust the bound.
        for (LSoundTime i = 0; i < real; ++i)
            buffer[done + i] = std::clamp(float(work_[i] / kScale), -kAdpcmPeakBound, kAdpcmPeakBound);
        std::memset(buffer + done + real, 0, size_t(piece - real) * sizeof(float));
        position_ += piece;
        done += piece;
    }
}

void LImaAdpcmSource::Seek(LSoundTime frame)
{
    pending_ = false;
    left_in_block_ = 0;
    // Outside the sound nothing needs decoding; the file position returns to the first block so
    // that a negative start can run into frame 0.
    if (frame < 1 || frame > length_) {
        file_pos_ = data_offset_;
        position_ = frame;
        return;
    }
    // With 256-byte blocks, frame 1200 lies in block 2: the file position goes 512 bytes in,
    // position_ becomes 1010, and 190 samples are decoded and dropped.
    const int64_t block = frame / samples_per_block_;
    file_pos_ = data_offset_ + block * block_bytes_;
    position_ = block * samples_per_block_;
    // Decodes from the block's header up to the frame and throws that away.
    while (position_ < frame) {
        const LSoundTime n = std::min(frame - position_, kStreamBlockFrames);
        Decode(work_, n);
        position_ += n;
    }
}
