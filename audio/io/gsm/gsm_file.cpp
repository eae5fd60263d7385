#include "audio/io/gsm/gsm_file.h"

#include "audio/io/save/sample_pack.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

LGsmSourceBase::LGsmSourceBase(int fd, int32_t rate, float peakBound, int unitFrames, int unitBytes,
                               int64_t dataOffset, LSoundTime length)
    : LSoundSourceBase(rate, 1, peakBound), fd_(fd), unitFrames_(unitFrames), unitBytes_(unitBytes),
      index_(unitFrames), dataOffset_(dataOffset), length_(length)
{
    decoder_.Reset();
    std::memset(buffer_, 0, sizeof buffer_);
}

LGsmSourceBase::~LGsmSourceBase()
{
    if (fd_ >= 0)
        close(fd_);
}

void LGsmSourceBase::DecodeUnit(float* out)
{
    uint8_t unit[kGsmBlockBytes] = {};
    if (fd_ >= 0)
        ReadFully(fd_, unit, uint64_t(unitBytes_)); // a short read leaves zeros
    if (unitFrames_ == kGsmFrameSamples) {
        GsmFrameParams params;
        GsmUnpackFrame(unit, params);
        GsmDecodeParams(decoder_, params, out);
    } else {
        GsmFrameParams first;
        GsmFrameParams second;
        GsmUnpackBlock(unit, first, second);
        GsmDecodeParams(decoder_, first, out);
        GsmDecodeParams(decoder_, second, out + kGsmFrameSamples);
    }
    // Frames no encoder made can drive the filters far past full scale;
    // writers trust the stated bound to skip their limiter.
    const float bound = GetPeakBound();
    for (int i = 0; i < unitFrames_; ++i)
        out[i] = std::clamp(out[i], -bound, bound);
}

void LGsmSourceBase::Read(float* out, LSoundTime frames)
{
    if (frames <= 0)
        return;
    const LSoundTime old = position_;
    position_ += frames;
    const LSoundTime begin = std::max<LSoundTime>(old, 0);
    const LSoundTime end = length_ >= 0 ? std::min(position_, std::max(length_, begin)) : position_;
    if (position_ <= 0 || end <= begin) {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    const LSoundTime lead = begin - old;
    std::fill(out, out + lead, 0.0f);
    float* at = out + lead;
    int64_t count = end - begin;
    if (index_ < unitFrames_) {
        const int64_t take = std::min<int64_t>(unitFrames_ - index_, count);
        std::copy(buffer_ + index_, buffer_ + index_ + take, at);
        index_ += take;
        at += take;
        count -= take;
    }
    while (count >= unitFrames_) {
        DecodeUnit(at);
        at += unitFrames_;
        count -= unitFrames_;
    }
    if (count > 0) {
        DecodeUnit(buffer_);
        std::copy(buffer_, buffer_ + count, at);
        index_ = count;
        at += count;
    }
    std::fill(at, out + frames, 0.0f);
}

void LGsmSourceBase::Seek(LSoundTime frame)
{
    decoder_.Reset();
    index_ = unitFrames_;
    position_ = frame;
    if (fd_ < 0 || dataOffset_ < 0)
        return;
    if (frame <= 0) {
        lseek(fd_, off_t(dataOffset_), SEEK_SET);
        return;
    }
    if (frame > length_) {
        lseek(fd_, off_t(dataOffset_ + (length_ / unitFrames_) * unitBytes_), SEEK_SET);
        return;
    }
    // The unit is decoded from a reset state: the first one after a seek has
    // no history.
    lseek(fd_, off_t(dataOffset_ + (frame / unitFrames_) * unitBytes_), SEEK_SET);
    DecodeUnit(buffer_);
    index_ = frame % unitFrames_;
}

GsmFileSource::GsmFileSource(int fd, LSoundTime length)
    : LGsmSourceBase(fd, 8000, kPeakBoundPcm, kGsmFrameSamples, kGsmFrameBytes, 0, length)
{
    if (fd < 0)
        SetStatus(kStreamCannotOpen);
}

WaveGsmSource::WaveGsmSource(int fd, int32_t rate, int64_t dataOffset, LSoundTime length)
    : LGsmSourceBase(fd, rate, kPeakBoundPcm, kGsmBlockSamples, kGsmBlockBytes, dataOffset, length)
{
}

void OpenGsmFile(LSoundSource& out, const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    LSoundTime length = 0;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0)
        length = LSoundTime(st.st_size / kGsmFrameBytes) * kGsmFrameSamples;
    out = LSoundSource(new GsmFileSource(fd, length));
}

void CreateWaveGsmSource(LSoundSource& out, int fd, int32_t rate, uint32_t dataSize)
{
    const off_t here = lseek(fd, 0, SEEK_CUR);
    const int64_t offset = here < 0 ? 0 : int64_t(here);
    // A growing file's size field is a placeholder; a finished one may claim
    // more than was written. Either way only the bytes there are blocks.
    const uint64_t bytes = CapAtFileEnd(fd, offset, dataSize >= 0xFFFFFF01u ? UINT64_MAX : dataSize);
    out = LSoundSource(
        new WaveGsmSource(fd, rate, offset, LSoundTime(bytes / kGsmBlockBytes) * kGsmBlockSamples));
}

LGsmSinkBase::LGsmSinkBase(const char* path, int32_t rate, int unitFrames)
    : LSoundSinkBase(rate, 1), unitFrames_(unitFrames)
{
    encoder_.Reset();
    // A shared lock: another process's exclusive lock fails the open at once.
    fd_ = OpenLockedOutput(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666, LOCK_SH, 0);
    if (fd_ < 0)
        SetFailed();
}

LGsmSinkBase::~LGsmSinkBase()
{
    if (fd_ >= 0)
        close(fd_);
}

void LGsmSinkBase::WriteBytes(const void* data, uint64_t size)
{
    if (fd_ < 0)
        return;
    if (!WriteFully(fd_, data, size))
        SetFailed();
}

void LGsmSinkBase::Write(const float* in, LSoundTime frames)
{
    if (finished_ || frames <= 0)
        return;
    frames_written_ += frames;
    if (pendingCount_ > 0) {
        const int64_t take = std::min<int64_t>(unitFrames_ - pendingCount_, frames);
        std::copy(in, in + take, pending_ + pendingCount_);
        pendingCount_ += take;
        in += take;
        frames -= take;
        if (pendingCount_ < unitFrames_)
            return;
        EncodeUnit(pending_);
        pendingCount_ = 0;
    }
    while (frames >= unitFrames_) {
        EncodeUnit(in);
        in += unitFrames_;
        frames -= unitFrames_;
    }
    std::copy(in, in + frames, pending_);
    pendingCount_ = frames;
}

void LGsmSinkBase::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (pendingCount_ > 0) {
        std::fill(pending_ + pendingCount_, pending_ + unitFrames_, 0.0f);
        EncodeUnit(pending_);
        pendingCount_ = 0;
    }
    Complete();
    if (fd_ >= 0 && close(fd_) != 0)
        SetFailed();
    fd_ = -1;
}

GsmFileSink::GsmFileSink(const char* path) : LGsmSinkBase(path, 8000, kGsmFrameSamples) {}

GsmFileSink::~GsmFileSink()
{
    Finish();
}

void GsmFileSink::EncodeUnit(const float* samples)
{
    GsmFrameParams params;
    GsmEncodeParams(encoder_, samples, params);
    uint8_t frame[kGsmFrameBytes];
    GsmPackFrame(params, frame);
    WriteBytes(frame, sizeof frame);
}

WaveGsmSink::WaveGsmSink(const char* path, int32_t rate) : LGsmSinkBase(path, rate, kGsmBlockSamples)
{
    if (fd_ >= 0)
        WriteHeader(false);
}

WaveGsmSink::~WaveGsmSink()
{
    Finish();
}

void WaveGsmSink::EncodeUnit(const float* samples)
{
    GsmFrameParams first;
    GsmFrameParams second;
    GsmEncodeParams(encoder_, samples, first);
    GsmEncodeParams(encoder_, samples + kGsmFrameSamples, second);
    uint8_t block[kGsmBlockBytes];
    GsmPackBlock(first, second, block);
    WriteBytes(block, sizeof block);
    dataBytes_ += kGsmBlockBytes;
}

void WaveGsmSink::Complete()
{
    if (fd_ < 0)
        return;
    if (dataBytes_ & 1) {
        const uint8_t pad = 0;
        WriteBytes(&pad, 1);
    }
    if (lseek(fd_, 0, SEEK_SET) != 0) {
        SetFailed();
        return;
    }
    WriteHeader(true);
}

void WaveGsmSink::WriteHeader(bool final)
{
    uint8_t h[kHeaderSize];
    std::memcpy(h, "RIFF", 4);
    StoreLE32(h + 4, final ? dataBytes_ + 40 : 0xFFFFFFFFu);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    StoreLE32(h + 16, 20);
    StoreLE16(h + 20, 49);
    StoreLE16(h + 22, channels_);
    StoreLE32(h + 24, uint32_t(rate_));
    StoreLE32(h + 28, uint32_t(int32_t((int64_t{rate_} * kGsmBlockBytes) / kGsmBlockSamples)));
    StoreLE16(h + 32, kGsmBlockBytes);
    StoreLE16(h + 34, 0);
    StoreLE16(h + 36, 2);
    StoreLE16(h + 38, kGsmBlockSamples);
    std::memcpy(h + 40, "data", 4);
    StoreLE32(h + 44, final ? dataBytes_ : 0xFFFFFFD7u);
    WriteBytes(h, sizeof h);
}

void CreateGsmFileSink(LSoundSink* out, const char* path, uint32_t, uint8_t)
{
    *out = LSoundSink(new GsmFileSink(path));
}

void CreateWaveGsmSink(LSoundSink* out, const char* path, uint32_t rate)
{
    *out = LSoundSink(new WaveGsmSink(path, int32_t(rate)));
}
