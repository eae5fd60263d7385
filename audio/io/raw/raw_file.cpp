/*
 * Reads and writes audio that has no header, so rate, channels and layout come from the caller's
 * settings. VOX data goes through a source and a sink that pack two 4-bit codes into each byte,
 * high nibble first, while the other codecs map to a sample layout for the general file source.
 * Each code changes the ADPCM state, so samples must pass through the codec once and in order.
 * Both VOX classes therefore carry a half-used byte from one call to the next, and the sink needs
 * Finish, which its destructor also calls, to write out the last one.
 */
#include "audio/io/raw/raw_file.h"

#include "audio/io/save/sound_file_sink.h"
#include "audio/io/wave/sound_file_source.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kVoxBufferBytes = 8192;

int64_t FileSizeOf(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

// Reads up to size bytes; fewer at the end of the file or on an error.
uint64_t ReadUpTo(int fd, uint8_t* data, uint64_t size)
{
    // One read may return less than asked, so the loop goes on until size is reached, the file
    // ends or an error occurs. A negative fd yields 0 bytes.
    uint64_t got = 0;
    while (fd >= 0 && got < size) {
        const ssize_t n = read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += uint64_t(n);
    }
    return got;
}

} // namespace

VoxAdpcmSource::VoxAdpcmSource(int& fd, int32_t rate) : LSoundSourceBase(rate, 1, kVoxPeakBound)
{
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    fd_ = fd;
    // The caller's descriptor is cleared so that only the destructor closes it.
    fd = -1;
    if (fd_ < 0)
        SetStatus(kStreamCannotOpen);
    // A failed allocation becomes a status instead of an exception; Read then gets 0 bytes and
    // fills with silence.
    buffer_.reset(new (std::nothrow) uint8_t[kVoxBufferBytes]);
    if (!buffer_)
        SetStatus(kStreamOutOfMemory);
}

VoxAdpcmSource::~VoxAdpcmSource()
{
    if (fd_ >= 0)
        close(fd_);
}

LSoundTime VoxAdpcmSource::GetLength()
{
    return FileSizeOf(fd_) * 2;
}

void VoxAdpcmSource::Seek(LSoundTime frame)
{
    position_ = frame;
    if (frame >= 0 && fd_ >= 0)
        lseek(fd_, off_t(frame / 2), SEEK_SET);
}

void VoxAdpcmSource::Read(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return;
    // Advances by the full request, even where the file ends early and silence is delivered.
    position_ += frames;
    float* out = buffer;
    LSoundTime remaining = frames;
    if (halfPending_) {
        *out++ = state_.Decode(pendingByte_ & 0x0F);
        halfPending_ = false;
        --remaining;
    }
    while (remaining > 0) {
        // Rounds up to whole bytes: 3 samples need (3 + 1) / 2 = 2 bytes. The second byte's low
        // nibble is left over, and the next Read decodes it first.
        const uint64_t wanted = std::min<uint64_t>(kVoxBufferBytes, uint64_t(remaining + 1) / 2);
        const uint64_t got = buffer_ ? ReadUpTo(fd_, buffer_.get(), wanted) : 0;
        for (uint64_t i = 0; i < got; ++i) {
            const uint8_t byte = buffer_[i];
            *out++ = state_.Decode(byte >> 4);
            if (--remaining == 0) {
                halfPending_ = true;
                pendingByte_ = byte;
                break;
            }
            *out++ = state_.Decode(byte & 0x0F);
            --remaining;
        }
        if (got < wanted) {
            // Past the end of the file: silence, not the decoder's last value.
            std::fill(out, out + remaining, 0.0f);
            break;
        }
    }
}

VoxAdpcmSink::VoxAdpcmSink(const char* path, int32_t rate) : LSoundSinkBase(rate, 1)
{
    fd_ = OpenLockedOutput(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666, LOCK_SH, 0);
    if (fd_ < 0)
        SetFailed();
    buffer_.reset(new uint8_t[kVoxBufferBytes]);
}

VoxAdpcmSink::~VoxAdpcmSink()
{
    Finish();
}

void VoxAdpcmSink::WriteBytes(const uint8_t* data, uint64_t size)
{
    // Write arrives here with size 0 when its single sample only became a pending high nibble.
    if (fd_ < 0 || size == 0)
        return;
    if (!WriteFully(fd_, data, size))
        SetFailed();
}

void VoxAdpcmSink::Write(const float* buffer, LSoundTime frames)
{
    if (finished_ || frames <= 0)
        return;
    frames_written_ += frames;
    LSoundTime i = 0;
    uint64_t filled = 0;
    // Completes the byte begun by an earlier call. After writes of 3 and 1 samples, the fourth
    // sample fills the low nibble beside the third.
    if (highPending_) {
        buffer_[filled++] = uint8_t(pendingByte_ | state_.Encode(buffer[i++]));
        highPending_ = false;
    }
    for (; i + 1 < frames; i += 2) {
        if (filled == kVoxBufferBytes) {
            WriteBytes(buffer_.get(), filled);
            filled = 0;
        }
        // Encoded in its own statement because both calls change state_ and C++ does not fix the
        // order in which the operands of | are evaluated.
        const uint8_t high = state_.Encode(buffer[i]);
        buffer_[filled++] = uint8_t(high << 4 | state_.Encode(buffer[i + 1]));
    }
    WriteBytes(buffer_.get(), filled);
    if (i < frames) {
        pendingByte_ = uint8_t(state_.Encode(buffer[i]) << 4);
        highPending_ = true;
    }
}

void VoxAdpcmSink::Finish()
{
    if (finished_)
        return;
    // Set first, so a second Finish or the destructor does nothing and later writes are ignored.
    finished_ = true;
    // An odd last sample keeps its byte rather than being lost.
    if (highPending_) {
        WriteBytes(&pendingByte_, 1);
        highPending_ = false;
    }
    // close can report a write error that was delayed until now, so its result counts as a failure
    // too.
    if (fd_ >= 0 && close(fd_) != 0)
        SetFailed();
    fd_ = -1;
}

void OpenRawAudioFile(LSoundSource& out, const char* path, const RawAudioSettings& settings)
{
    // Indexed by codec - 1, so the order must follow the codec numbers: 1 is mu-law, 8 is
    // big-endian float. Codec 0 has to return before the lookup.
    static const LSampleLayout kLayouts[] = {
        LSampleLayout::kMuLaw,     LSampleLayout::kALaw,       LSampleLayout::kSigned16LE,
        LSampleLayout::kUnsigned8, LSampleLayout::kSigned8,    LSampleLayout::kSigned16BE,
        LSampleLayout::kFloat32LE, LSampleLayout::kFloat32BE,
    };
    const int32_t codec = settings.codec;
    if (codec < 0 || codec > int32_t(kRawCodecFloat32BE)) {
        out.Reset();
        return;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (codec == kRawCodecVox) {
        out = LSoundSource(new VoxAdpcmSource(fd, settings.sampleRate));
        return;
    }
    const uint64_t size = uint64_t(FileSizeOf(fd));
    // The constructor counts whole frames only: a cut last frame is not read.
    out = LSoundSource(new LSoundFileSource(fd, settings.sampleRate, settings.channels, kLayouts[codec - 1], size));
}

void CreateVoxAdpcmSink(LSoundSink* out, const char* path, uint32_t rate)
{
    *out = LSoundSink(new VoxAdpcmSink(path, int32_t(rate)));
}
