/*
 * Turns interleaved float audio into MP3 through a LAME library loaded at run time, writing to a
 * locked file or, with a null path, keeping the bytes in memory. Construction settles the rate and
 * configures the encoder, writes then feeds it block by block, and finishing flushes it, rewrites
 * the file's head and closes up. Errors are not thrown: they set the sink's failed state, after
 * which further writes do nothing.
 */
#include "audio/io/save/mp3_file_sink.h"

#include "core/files/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kOutputBytes = 32768;
constexpr LSoundTime kBlockFrames = 8192;

} // namespace

// Picks a rate that MP3 defines and the bit rates allow. Input is capped at 48000, then moved to a
// nearby standard rate: 96000 gives 48000, 45000 gives 44100 and 30000 gives 32000.
uint32_t MP3OutputRate(uint32_t r, const MP3EncoderSettings& s)
{
    const int low = s.constantBitRate ? s.cbrBitRate : s.vbrMinBitRate;
    const int high = s.constantBitRate ? s.cbrBitRate : s.vbrMaxBitRate;
    // Rates below 32000 use the low-rate MPEG layouts, whose bit rates end at 160 kbit/s, so a
    // higher setting needs an MPEG-1 rate.
    if (r < 32000 && high > 160)
        return 44100;
    uint32_t m = std::min<uint32_t>(r, 48000);
    // The opposite limit: MPEG-1 Layer III has no bit rate between 0 and 32 kbit/s, so a lower
    // minimum forces a low-rate layout.
    if (m > 22050 && low < 32)
        m = 22050;
    if (m > 44100 && m < 48000)
        m = 44100;
    else if (m > 32000 && m < 44100)
        m = 44100;
    else if (m > 24000 && m < 32000)
        m = 32000;
    else if (m > 22050 && m < 24000)
        m = 22050;
    else if (m > 16000 && m < 22050)
        m = 22050;
    else if (m > 11025 && m < 16000)
        m = 11025;
    else if (m > 8000 && m < 11025)
        m = 11025;
    else if (m < 8000)
        m = 8000;
    if (s.constantBitRate && m < 22050 && s.cbrBitRate >= 128)
        m = 22050;
    return m;
}

LMP3FileSink::LMP3FileSink(const char* path, const MP3EncoderSettings* settings, uint32_t rate,
                           uint8_t channels, const char* library, bool keepRate)
    : LSoundSinkBase(int32_t(rate), channels > 2 ? 2 : channels)
{
    MP3EncoderSettings s;
    if (settings)
        s = *settings;
    else
        LoadMP3EncoderSettings(&s, nullptr);
    LoadLameLibrary(&lame_, library);
    keepOutput_ = path == nullptr;
    if (path) {
        fd_ = OpenLockedOutput(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666, LOCK_EX,
                               kLockTimeoutSmallFile);
        // A file we cannot have to ourselves is a failed save, not an encoder run into nothing.
        if (fd_ < 0)
            SetFailed();
    }
    if (!lame_.available || channels_ == 0 || (encoder_ = lame_.lame_init()) == nullptr) {
        encoderFailed_ = true;
        SetFailed();
        return;
    }
    lame_.lame_set_num_channels(encoder_, channels_);
    if (channels_ == 1) {
        lame_.lame_set_mode(encoder_, 3);
    } else if (s.channelMode == 2) {
        // Two is dual channel in LAME's own mode numbering; here it selects forced mid/side
        // instead.
        lame_.lame_set_force_ms(encoder_, 1);
    } else {
        lame_.lame_set_mode(encoder_, s.channelMode <= 3 ? s.channelMode : 0);
        lame_.lame_set_force_ms(encoder_, 0);
    }
    if (s.constantBitRate) {
        lame_.lame_set_VBR(encoder_, 0);
        // No compression ratio: the encoder would derive the bit rate from it
        // as if every file were 44100 Hz stereo, halving mono and low rates.
        lame_.lame_set_brate(encoder_, s.cbrBitRate);
        lame_.lame_set_quality(encoder_, s.highQuality ? 2 : 5);
    } else {
        lame_.lame_set_VBR(encoder_, 4);
        lame_.lame_set_VBR_min_bitrate_kbps(encoder_, s.vbrMinBitRate);
        lame_.lame_set_VBR_max_bitrate_kbps(encoder_, s.vbrMaxBitRate);
        lame_.lame_set_VBR_q(encoder_, s.vbrQuality);
    }
    lame_.lame_set_error_protection(encoder_, s.errorProtection ? 1 : 0);
    rate_ = keepRate ? int32_t(rate) : int32_t(MP3OutputRate(rate, s));
    // Equal input and output rates keep LAME from resampling, so the frames handed to Write must
    // already be at rate_, which can differ from the rate passed in.
    lame_.lame_set_in_samplerate(encoder_, rate_);
    lame_.lame_set_out_samplerate(encoder_, rate_);
    // Must follow all the setters, since it validates and applies them together. Clearing encoder_
    // on failure keeps Finish from flushing or closing it again.
    if (lame_.lame_init_params(encoder_) < 0) {
        lame_.lame_close(encoder_);
        encoder_ = nullptr;
        encoderFailed_ = true;
        SetFailed();
        return;
    }
    output_.resize(kOutputBytes);
}

LMP3FileSink::~LMP3FileSink()
{
    Finish();
}

// write may accept only part of the data, so this loops until all is out. A zero return counts as
// failure, or the loop might never end.
bool LMP3FileSink::WriteOut(const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// count is in frames, not single samples. In memory mode lastOutput_ holds just the bytes of the
// latest call, so they must be collected between calls.
void LMP3FileSink::Write(const float* frames, LSoundTime count)
{
    if (!encoder_ || HasFailed())
        return;
    if (keepOutput_)
        lastOutput_.clear();
    while (count > 0) {
        const LSoundTime n = std::min(count, kBlockFrames);
        const float* pairs = frames;
        // The interleaved call always reads left and right pairs.
        if (channels_ == 1) {
            stereo_.resize(size_t(n) * 2);
            for (LSoundTime i = 0; i < n; ++i)
                stereo_[size_t(2 * i)] = stereo_[size_t(2 * i + 1)] = frames[i];
            pairs = stereo_.data();
        }
        // LAME's worst case is 1.25 * n + 7200 bytes, 17440 for a full block, which fits the
        // 32768-byte buffer. Zero bytes is normal while the encoder is still gathering a frame.
        lastBytes_ = lame_.lame_encode_buffer_interleaved_ieee_float(encoder_, pairs, int(n), output_.data(),
                                                                      int(output_.size()));
        if (lastBytes_ < 0 || (lastBytes_ > 0 && fd_ >= 0 && !WriteOut(output_.data(), size_t(lastBytes_)))) {
            SetFailed();
            return;
        }
        if (keepOutput_ && lastBytes_ > 0)
            lastOutput_.insert(lastOutput_.end(), output_.begin(), output_.begin() + lastBytes_);
        frames_written_ += n;
        frames += n * channels_;
        count -= n;
    }
}

void LMP3FileSink::Finish()
{
    if (finished_)
        return;
    // Set before any work, so the destructor's call does nothing after an explicit Finish.
    finished_ = true;
    if (encoder_) {
        lastBytes_ = lame_.lame_encode_flush(encoder_, output_.data(), int(output_.size()));
        if (keepOutput_)
            lastOutput_.assign(output_.begin(), output_.begin() + std::max(lastBytes_, 0));
        if (lastBytes_ < 0)
            SetFailed();
        else if (fd_ >= 0 && lastBytes_ > 0 && !WriteOut(output_.data(), size_t(lastBytes_)))
            SetFailed();
        // The tag frame carries totals known only after the flush. It overwrites the placeholder
        // at the start of the file, and pwrite does that without moving the file position. A
        // result larger than the buffer means LAME wrote no tag.
        if (fd_ >= 0 && !HasFailed() && lame_.lame_get_lametag_frame) {
            uint8_t tag[2880];
            size_t n = lame_.lame_get_lametag_frame(encoder_, tag, sizeof tag);
            if (n > 0 && n <= sizeof tag && pwrite(fd_, tag, n, 0) != ssize_t(n))
                SetFailed();
        }
        lame_.lame_close(encoder_);
        encoder_ = nullptr;
    }
    if (fd_ >= 0) {
        // Some file systems report a delayed write error only here.
        if (close(fd_) != 0)
            SetFailed();
        fd_ = -1;
    }
}

void CreateMP3FileSink(LSoundSink* out, const char* path, const MP3EncoderSettings* settings, uint32_t rate,
                       uint8_t channels)
{
    *out = LSoundSink(new LMP3FileSink(path, settings, rate, channels));
}

void CreateMP3FileSinkFromSettings(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    CreateMP3FileSink(out, path, nullptr, rate, channels);
}

std::string CreateEmptyMP3File(const std::string& folder, mode_t mode)
{
    std::string path = folder + "/0XXXXXX.mp3";
    // The 4 is the length of ".mp3", which mkstemps leaves in place while replacing the X
    // characters in path.
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        return std::string();
    // mkstemps creates the file with mode 0600; fchmod applies the requested mode regardless of
    // the umask.
    const bool ok = fchmod(fd, mode) == 0;
    close(fd);
    if (!ok) {
        unlink(path.c_str());
        return std::string();
    }
    return path;
}
