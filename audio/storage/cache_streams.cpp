/*
 * Turns an edit list into one continuous stream by playing its segments in order, each through a
 * window over a cache file or generated silence. The list stream pulls samples through the current
 * window and opens the next one when a window runs out, carrying the timeline start of the current
 * segment along. The file reader keeps its position partly in the descriptor's offset and partly
 * in a count of frames outside the file, so positions before the start and past the end stay
 * exact. Reads fill the whole buffer, with silence where no samples exist.
 */
#include "audio/storage/cache_streams.h"

#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/stream/silence_source.h"
#include "core/files/file_io.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int32_t ValidRate(int32_t rate)
{
    return rate < 1 ? kDefaultSampleRate : rate;
}

// At least one channel keeps the reader's bytes per frame at 4 or more, so its divisions have a
// valid divisor.
uint8_t ValidChannels(uint8_t channels)
{
    return channels == 0 ? 1 : channels;
}

// count is in samples, not frames. With 10 samples the unrolled loop handles 8 and the tail loop
// the last 2.
void ApplyGain(float* samples, int64_t count, float gain)
{
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        samples[i] *= gain;
        samples[i + 1] *= gain;
        samples[i + 2] *= gain;
        samples[i + 3] *= gain;
    }
    for (; i < count; ++i)
        samples[i] *= gain;
}

} // namespace

void CreateErrorSource(LSoundSource& out, uint8_t status)
{
    out = LSoundSource(new LNullSoundSource(status));
}

bool GetCacheAudioInfo(uint16_t id, uint32_t* rate, uint8_t* channels, LSoundTime* frames)
{
    *frames = 0;
    std::string path = GetCacheFilePath(id, ".aud");
    struct stat st;
    // A file that cannot be found counts as 0 bytes, so the call still succeeds with 0 frames if
    // the side file gives a format.
    int64_t size = path[0] && stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    path = GetCacheFilePath(id, ".audinfo");
    if (!ReadAudInfoFormat(path.c_str(), rate, channels) || *channels == 0)
        return false;
    *frames = size / (static_cast<int64_t>(*channels) * 4);
    return true;
}

// LCacheReaderSource

LCacheReaderSource::LCacheReaderSource(int32_t rate, uint8_t channels, int fd, float gain)
    : LSoundSourceBase(ValidRate(rate), ValidChannels(channels), kPeakBoundUnknown), fd_(fd),
      bytes_per_frame_(static_cast<int64_t>(ValidChannels(channels)) * 4), gain_(gain)
{
}

LCacheReaderSource::~LCacheReaderSource()
{
    if (fd_ >= 0)
        close(fd_);
}

// Asks the file each time, so a file still being written shows its current length; an incomplete
// last frame is not counted.
LSoundTime LCacheReaderSource::GetLength()
{
    if (fd_ < 0)
        return 0;
    struct stat st;
    if (fstat(fd_, &st) != 0)
        return 0;
    return static_cast<LSoundTime>(st.st_size) / bytes_per_frame_;
}

LSoundTime LCacheReaderSource::GetPosition()
{
    if (bytes_per_frame_ == 0)
        return 0;
    off_t offset = fd_ >= 0 ? lseek(fd_, 0, SEEK_CUR) : 0;
    if (offset < 0)
        offset = 0;
    // In a 100-frame file, a seek to 130 leaves the offset at frame 100 and 30 in out_of_file_,
    // which add up to 130 again.
    return static_cast<LSoundTime>(offset) / bytes_per_frame_ + out_of_file_;
}

void LCacheReaderSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = GetChannels();
    while (frames > 0) {
        if (out_of_file_ < 0) {
            // Compared as a sum: a stored offset of the lowest value has no negation.
            const LSoundTime n = out_of_file_ + frames <= 0 ? frames : -out_of_file_;
            memset(buffer, 0, static_cast<size_t>(n * ch) * sizeof(float));
            out_of_file_ += n;
            buffer += n * ch;
            frames -= n;
            continue;
        }
        // Measured anew on each pass: at frame 90 of 100, a read of 30 takes 10 from the file,
        // then the next pass finds the end and fills 20 with silence.
        LSoundTime fileFrames = GetLength();
        off_t offset = fd_ >= 0 ? lseek(fd_, 0, SEEK_CUR) : -1;
        LSoundTime position = offset >= 0 ? offset / bytes_per_frame_ : 0;
        if (fd_ < 0 || offset < 0 || fileFrames <= position) {
            memset(buffer, 0, static_cast<size_t>(frames * ch) * sizeof(float));
            out_of_file_ += frames;
            return;
        }
        LSoundTime n = std::min(fileFrames - position, frames);
        size_t bytes = static_cast<size_t>(n * bytes_per_frame_);
        const size_t done = ReadFully(fd_, buffer, bytes);
        if (done < bytes) {
            // The file shrank under us: the rest reads as silence.
            memset(reinterpret_cast<char*>(buffer) + done, 0, bytes - done);
            // The offset moves on as if the whole piece had been read, so the position still
            // advances by the frames asked for.
            lseek(fd_, static_cast<off_t>((position + n) * bytes_per_frame_), SEEK_SET);
        }
        if (gain_ != 1.0f)
            ApplyGain(buffer, n * ch, gain_);
        buffer += n * ch;
        frames -= n;
    }
}

void LCacheReaderSource::Seek(LSoundTime p)
{
    // Without a file the length is 0, so the whole of p lands in out_of_file_ and GetPosition
    // still returns it.
    LSoundTime fileFrames = GetLength();
    LSoundTime filePosition;
    if (p >= 0) {
        filePosition = std::min(p, fileFrames);
        out_of_file_ = p > fileFrames ? p - fileFrames : 0;
    } else {
        filePosition = 0;
        out_of_file_ = p;
    }
    if (fd_ >= 0)
        lseek(fd_, static_cast<off_t>(filePosition * bytes_per_frame_), SEEK_SET);
}

// LCutListWindowSource

LCutListWindowSource::LCutListWindowSource(int32_t rate, uint8_t channels, const LCutListSegment* segment,
                                           const LSoundSource& inner)
    : LSoundSourceBase(ValidRate(rate), ValidChannels(channels), kPeakBoundUnknown), segment_(segment),
      inner_(inner)
{
}

// Does not stop at the segment's end; the list stream clips each request to the segment's length
// beforehand.
void LCutListWindowSource::Read(float* buffer, LSoundTime frames)
{
    inner_->Read(buffer, frames);
}

LSoundTime LCutListWindowSource::GetPosition()
{
    return inner_->GetPosition() - segment_->offset;
}

LSoundTime LCutListWindowSource::GetLength()
{
    return segment_->length;
}

void LCutListWindowSource::Seek(LSoundTime frame)
{
    inner_->Seek(frame + segment_->offset);
}

// LCutListSource

LCutListSource::LCutListSource(const LCutListAudio& list)
    : LSoundSourceBase(ValidRate(list.GetRate()), ValidChannels(list.GetChannels()), kPeakBoundUnknown),
      list_(list)
{
    // Checks the list's own values, since the base class was given the corrected ones.
    if (list.GetRate() < 1 || list.GetChannels() == 0)
        SetStatus(kStreamBadFormat);
    Restart();
}

void LCutListSource::Restart()
{
    // The old window has to go first, or OpenNextSegment would add its length to the segment start
    // that is reset here.
    window_.Reset();
    next_ = list_.GetSegments().begin();
    segment_start_ = 0;
    if (next_ != list_.GetSegments().end())
        OpenNextSegment();
    else
        SetStatus(kStreamEmpty);
}

void LCutListSource::OpenNextSegment()
{
    if (window_->GetStatus() == kStreamOk && window_.Get() != GetNullSoundSource())
        segment_start_ += window_->GetLength();
    const LCutListSegment* segment = &*next_;
    LSoundSource inner;
    if (segment->id == kSilenceCacheId) {
        inner = LSoundSource(new LSilenceSource(GetRate(), GetChannels(), segment->length));
    } else {
        std::string path = GetCacheFilePath(segment->id, ".aud");
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // A failed open passes -1 on: the segment plays as silence but keeps its length, so later
        // segments stay in place.
        inner = LSoundSource(new LCacheReaderSource(GetRate(), GetChannels(), fd, segment->gain));
    }
    inner->Seek(segment->offset);
    // The window keeps a pointer into list_, so the segments must not change while the stream
    // lives.
    window_ = LSoundSource(new LCutListWindowSource(GetRate(), GetChannels(), segment, inner));
    ++next_;
}

void LCutListSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = GetChannels();
    while (frames > 0) {
        LSoundTime position = window_->GetPosition();
        LSoundTime length = window_->GetLength();
        // A segment of length 0 fails this test at once and the loop moves on to the next.
        if (position < length) {
            LSoundTime n = std::min(length - position, frames);
            window_->Read(buffer, n);
            buffer += n * ch;
            frames -= n;
        } else if (next_ == list_.GetSegments().end()) {
            break;
        } else {
            OpenNextSegment();
        }
    }
    if (frames > 0) {
        // Read only to move the position past the end; the file may hold sound beyond the segment,
        // so the buffer is cleared afterwards.
        window_->Read(buffer, frames);
        memset(buffer, 0, static_cast<size_t>(frames * ch) * sizeof(float));
    }
}

LSoundTime LCutListSource::GetPosition()
{
    return segment_start_ + window_->GetPosition();
}

LSoundTime LCutListSource::GetLength()
{
    return list_.GetLength();
}

void LCutListSource::Seek(LSoundTime p)
{
    if (GetPosition() == p)
        return;
    // Segments are walked forwards only, so a target before the current one starts again from the
    // first.
    if (segment_start_ > p)
        Restart();
    LSoundTime end = segment_start_ + window_->GetLength();
    while (end < p && next_ != list_.GetSegments().end()) {
        LSoundTime length = next_->length;
        if (end + length >= p) {
            // Opening adds the finished window's length to the segment start.
            OpenNextSegment();
            // With segments of 100, 50 and 200 frames, a seek from the start to 220 skips the
            // second unopened. Opening the third adds just the first's 100, so the start is set to
            // 150 here and the window seeks to 70.
            segment_start_ = end;
            break;
        }
        end += length;
        ++next_;
    }
    window_->Seek(p - segment_start_);
}

void CreateCutListSource(LSoundSource& out, const LCutListAudio& list)
{
    out = LSoundSource(new LCutListSource(list));
}
