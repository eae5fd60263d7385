/*
 * Serves a cache file as a stream of interleaved floats and fills everything outside it with
 * silence. The constructor takes the cache reference, then the format, then the length, which
 * depends on the channel count. Seek only moves the position; Read splits a request into silence
 * before the file, file data and silence after it.
 */
#include "audio/analysis/plain_cache_source.h"

#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

LPlainCacheSource::LPlainCacheSource(uint16_t id)
    : LSoundSourceBase(kDefaultSampleRate, 1, kPeakBoundUnknown), id_(id)
{
    AddCacheFileRef(id_);
    std::string path = GetCacheFilePath(id_, ".audinfo");
    uint32_t rate = 0;
    uint8_t channels = 0;
    ReadAudInfoFormat(path.c_str(), &rate, &channels);
    rate_ = static_cast<int32_t>(rate);
    channels_ = channels;
    if (rate_ < 1) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels_ == 0) {
        channels_ = 1;
        SetStatus(kStreamBadFormat);
    }
    // Four bytes per float sample; the fallback to one channel above keeps this from being 0, as
    // it is a divisor below.
    bytesPerFrame_ = static_cast<int64_t>(channels_) * 4;

    path = GetCacheFilePath(id_, ".aud");
    fd_ = path[0] ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
        SetStatus(kStreamCannotOpen);
        return;
    }
    // The division drops an incomplete frame at the end of the file.
    length_ = static_cast<LSoundTime>(st.st_size) / bytesPerFrame_;
}

LPlainCacheSource::~LPlainCacheSource()
{
    if (fd_ >= 0)
        close(fd_);
    ReleaseCacheFileRef(id_);
}

void LPlainCacheSource::Seek(LSoundTime frame)
{
    position_ = frame;
    if (frame < 0)
        outside_ = frame;
    else if (frame > length_)
        outside_ = frame - length_;
    else
        outside_ = 0;
}

void LPlainCacheSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer)
        return;
    const int ch = channels_;
    while (frames > 0) {
        // After Seek(-100), a read of 256 frames gives 100 silent ones, then 156 from the start of
        // the file; outside_ and position_ reach 0 together.
        if (outside_ < 0) {
            const LSoundTime k = -outside_ < frames ? -outside_ : frames;
            memset(buffer, 0, static_cast<size_t>(k * ch) * sizeof(float));
            outside_ += k;
            position_ += k;
            buffer += k * ch;
            frames -= k;
            continue;
        }
        if (fd_ < 0) {
            memset(buffer, 0, static_cast<size_t>(frames * ch) * sizeof(float));
            return;
        }
        if (position_ >= length_) {
            memset(buffer, 0, static_cast<size_t>(frames * ch) * sizeof(float));
            outside_ += frames;
            position_ += frames;
            return;
        }
        const LSoundTime k = length_ - position_ < frames ? length_ - position_ : frames;
        const size_t want = static_cast<size_t>(k * bytesPerFrame_);
        size_t got = 0;
        while (got < want) {
            // pread takes its own offset, so the descriptor's file position plays no part, and a
            // short read continues at got.
            const ssize_t n =
                pread(fd_, reinterpret_cast<char*>(buffer) + got, want - got,
                      static_cast<off_t>(position_ * bytesPerFrame_ + static_cast<int64_t>(got)));
            if (n < 0 && errno == EINTR)
                continue;
            // End of file or a real error ends the loop; an interrupted call was repeated above.
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // A file cut short under us reads as silence, never as stale memory.
        if (got < want)
            memset(reinterpret_cast<char*>(buffer) + got, 0, want - got);
        position_ += k;
        buffer += k * ch;
        frames -= k;
    }
}
