/*
 * Writes a video export through FFmpeg, with its optional sound. The constructor turns the
 * settings into encoder parameters, OpenFormat makes the file, SetUpVideo and AddAudioStream add
 * the streams, and WriteHeader closes the list; frames and samples are accepted only after that.
 * Packets of both streams go to one writer, guarded by writeLock_. The output is counted, and the
 * last release does the finishing: its destructor flushes both encoders, writes the trailer and
 * then moves the temporary file into place or removes it.
 */
#include "video/encode/ffmpeg_output.h"

#include "audio/analysis/cache_retention.h"
#include "audio/stream/sample_convert.h"
#include "core/files/replace_file.h"
#include "core/formats/rescale.h"
#include "platform/media/audio_encoder.h"
#include "platform/media/codec_component.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>

namespace pm = platform::media;

namespace {

bool StartsWith(const char* s, const char* prefix)
{
    return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Packs four characters with the first in the lowest byte, so 'H', '2', '6', '4' gives 0x34363248,
// which reads H264 when stored little-endian.
constexpr uint32_t Tag(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

int BytesPerSampleOf(int sampleFormat)
{
    // libavutil: u8, s16, s32, flt, dbl, then the planar twins.
    const int packed = sampleFormat >= 5 && sampleFormat <= 9 ? sampleFormat - 5 : sampleFormat;
    // A planar format has the sample width of its packed twin: 8, planar float, maps to 3 and
    // gives 4 bytes. Unknown values count as 16-bit.
    switch (packed) {
    case 0:
        return 1;
    case 2:
    case 3:
        return 4;
    case 4:
        return 8;
    default:
        return 2;
    }
}

// Interleaved samples of any width into planes, in place through scratch.
void Deinterleave(uint8_t* buffer, uint8_t* scratch, size_t samples, size_t channels, size_t bytes)
{
    // Samples of 32 bits take the shared routine; other widths are moved one by one below. The
    // count must be a multiple of the channels, and scratch must be as large as the buffer.
    if (bytes == 4) {
        DeinterleaveSamples32(buffer, scratch, samples * 4, samples / channels, uint32_t(channels));
        return;
    }
    const size_t frames = samples / channels;
    std::memcpy(scratch, buffer, samples * bytes);
    // The channel picks the plane and the frame the place in it. With 8 stereo samples there are 4
    // frames, so sample 5 (second channel, frame 2) goes to 1 * 4 + 2 = 6.
    for (size_t s = 0; s < samples; s++)
        std::memcpy(buffer + ((s % channels) * frames + s / channels) * bytes, scratch + s * bytes, bytes);
}

} // namespace

// In quality mode just the quality is filled in and the rate fields keep their defaults. Otherwise
// the kbit/s figures become bits: 4000 with no maximum gives a rate of 4,000,000, a maximum and
// tolerance of 8,000,000, a buffer of 2,800,000 and a starting fill of 2,100,000.
LFfmpegRateControl ComputeFfmpegRateControl(const LFfmpegEncodingParams& params, double fps)
{
    LFfmpegRateControl r;
    if (fps <= 0)
        fps = 30.0;
    if (params.qualityMode == 1) {
        r.qualityMode = true;
        r.globalQuality = int64_t(params.videoQuality) * 118;
        return r;
    }
    r.bitRate = int64_t(params.videoBitRate) * 1000;
    // A maximum below the average, 0 included, cannot be honoured, so twice the average is used.
    const int64_t maximum =
        params.maxVideoBitRate < params.videoBitRate ? int64_t(params.videoBitRate) * 2 : params.maxVideoBitRate;
    r.maxRate = maximum * 1000;
    r.bufferSize = int64_t(double(r.bitRate) * 0.7);
    r.initialOccupancy = r.bufferSize * 3 / 4;
    r.tolerance = maximum * 1000;
    // At least one frame's worth in the buffer and the tolerance.
    const int64_t perFrame = int64_t(double(r.bitRate) / fps);
    // Matters at very low frame rates: at 4,000,000 bits and 1 fps one frame's share is 4,000,000,
    // which lifts the buffer above its 2,800,000. The starting fill was taken from the smaller
    // buffer and stays.
    r.bufferSize = std::max(r.bufferSize, perFrame);
    r.tolerance = std::max(r.tolerance, perFrame);
    return r;
}

// For these containers the pixel aspect is worked into the picture size. The side that is too
// short grows, so no detail is lost: 720 x 576 at 16:15 becomes 768 x 576, and 720 x 480 at 8:9
// becomes 720 x 540. An aspect with a zero or negative part is left alone.
void ComputeFfmpegPictureSize(const char* formatName, uint32_t codec, LImageFormat* f)
{
    if (StartsWith(formatName, "flv") || StartsWith(formatName, "avi") || StartsWith(formatName, "amv")) {
        const int64_t num = f->aspectNumerator, den = f->aspectDenominator;
        if (num > 0 && den > 0) {
            if (den < num)
                f->width = int32_t(int64_t(f->width) * num / den);
            else if (num < den)
                f->height = int32_t(int64_t(f->height) * den / num);
            f->aspectNumerator = f->aspectDenominator = 1;
        }
    }
    // Rounding comes after the stretching, which can itself produce an odd side.
    if (codec == kVideoCodecH264) {
        f->width += f->width & 1;
        f->height += f->height & 1;
    } else if (codec == kVideoCodecWmv2) {
        f->width += f->width & 1;
    }
}

// The result is the length of a frame as a fraction of a second, so 25 fps gives 1/25 and the rate
// is den / num. The rate passed in must not be 0; SetUpVideo replaces 0 by 30 first.
void ComputeFfmpegTimeBase(double fps, const std::vector<std::pair<int, int>>& listedRates, int* num, int* den)
{
    *num = 1;
    *den = int(std::lround(fps));
    pm::DoubleToRational(1.0 / fps, 1001000, num, den);
    if (!listedRates.empty()) {
        const std::pair<int, int>* best = nullptr;
        double bestDistance = std::numeric_limits<double>::infinity();
        double previous = -1;
        // The list holds rates, the inverse of the time base, and is read as ascending: the first
        // rate below its predecessor ends the search.
        for (const auto& r : listedRates) {
            const double rate = double(r.first) / r.second;
            if (rate < previous)
                break;
            // Cross-multiplying compares the fractions exactly: 30000/1001 matches a base of
            // 1001/30000 without rounding. With no exact match the nearest rate wins, so 23 fps
            // against 24000/1001, 24 and 25 takes 24000/1001.
            if (int64_t(r.first) * *num == int64_t(r.second) * *den) {
                best = &r;
                break;
            }
            const double distance = std::fabs(rate - fps);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = &r;
            }
            previous = rate;
        }
        if (best) {
            *num = best->second;
            *den = best->first;
        }
    }
    if (*den == 0)
        *den = 1;
}

// notConfigured_ is cleared on the last line only, so an early return leaves an output whose setup
// and write methods refuse to work.
LFfmpegOutput::LFfmpegOutput(const VideoExportSettings& settings) : settings_(settings)
{
    LFfmpegEncodingParams& p = params_;
    switch (settings.containerType) {
    case kContainerAvi: {
        if (settings.avi.externalCompressor)
            return; // not configured
        static const uint32_t kCodecs[3] = {kVideoCodecMpeg4, kVideoCodecHuffYuv, kVideoCodecH264};
        // A codec choice beyond the table falls back to MPEG-4.
        p.videoCodec = settings.avi.codecChoice <= 2 ? kCodecs[settings.avi.codecChoice] : kVideoCodecMpeg4;
        p.audioCodec = kAudioCodecMp3;
        if (settings.avi.mpeg4.automaticBitRate) {
            p.qualityMode = 1;
            p.videoQuality = GetCodecQualityValue(int32_t(p.videoCodec), settings.avi.mpeg4.qualityLevel);
        } else {
            p.videoBitRate = settings.avi.mpeg4.bitRate;
        }
        p.audioBitRate = settings.avi.audioBitRate;
        p.sampleRate = settings.avi.sampleRate;
        p.forcedChannels = settings.avi.channels;
        break;
    }
    case kContainerAsf:
        p.videoCodec = kVideoCodecWmv2;
        p.audioCodec = kAudioCodecWmaV2;
        p.videoBitRate = settings.wmv.videoBitRate;
        p.maxVideoBitRate = settings.wmv.maxVideoBitRate;
        p.audioBitRate = settings.wmv.audioBitRate;
        // WMV sound has a fixed form whatever the source is, so callers must ask the output for
        // its rate and channels.
        p.forcedChannels = 2;
        p.sampleRate = 48000;
        break;
    case kContainerMp4:
    case kContainerMov:
    case kContainerMatroska: {
        const auto& g = settings.general;
        p.videoCodec = g.videoCodec;
        p.audioCodec = g.audioCodec;
        if (g.video.automaticBitRate) {
            const uint32_t q = GetCodecQualityValue(int32_t(g.videoCodec), g.video.qualityLevel);
            // 0xFFFFFFFF is the answer for a codec without a quality value. The plain level is
            // then stored and bitRateFromQuality set in place of quality mode.
            if (q == 0xFFFFFFFF) {
                p.bitRateFromQuality = 1;
                p.videoQuality = g.video.qualityLevel;
            } else {
                p.qualityMode = 1;
                p.videoQuality = q;
            }
        } else {
            p.videoBitRate = g.video.bitRate;
        }
        p.audioQuality = 0xFFFFFFFF;
        if (g.audio.automaticBitRate) {
            p.audioQuality = GetCodecQualityValue(int32_t(g.audioCodec), g.audio.qualityLevel);
            // Without a quality value the level picks a bit rate from the table; a level past its
            // end gives 192.
            if (p.audioQuality == 0xFFFFFFFF) {
                static const uint32_t kRates[5] = {64, 128, 160, 192, 320};
                p.audioBitRate = kRates[g.audio.qualityLevel >= 5 ? 3 : g.audio.qualityLevel];
            }
        } else {
            p.audioBitRate = g.audio.bitRate;
        }
        // A limit left at 0 means no limit in AddAudioStream.
        if (!g.keepSourceChannels)
            p.channelLimit = g.channelLimit;
        break;
    }
    default:
        return; // no container this output writes
    }
    notConfigured_ = false;
}

LFfmpegOutput::~LFfmpegOutput()
{
    // Held for the whole teardown. DrainVideo below takes the same lock again on this thread for
    // its packets, so the lock has to be re-entrant.
    LLockGuard guard(writeLock_);
    // The sound's last partial block, padded with silence; a whole block of
    // silence is not added when nothing is pending.
    if (audio_ && headerWritten_) {
        if (pendingCount_ > 0) {
            // The encoder is fed whole blocks. With a block of 2048 samples and 500 pending, the
            // other 1548 are zeroed, which also wipes old samples left there by earlier calls.
            std::fill(pending_.begin() + long(pendingCount_), pending_.end(), 0.0f);
            ConvertFloatSamples(codecInput_.data(), pending_.data(), samplesPerBlock_, audioSampleFormat_);
            pendingCount_ = 0;
            EncodeAudioBlock();
        }
        // The encoder may still hold packets after the last block; they come out only once it
        // knows the input has ended.
        audio_->EndOfInput();
        DrainAudio();
    }
    // A flush that fails loses the encoder's last frames: the file is not kept.
    const bool drained = !(video_ && firstFrameWritten_) || DrainVideo(true);
    // Both encoders are drained by now, because the trailer has to follow the last packet. Finish
    // is attempted even if the video flush failed, but the file then does not count as complete.
    const bool complete = writer_ && headerWritten_ && writer_->Finish() && drained && !audioLost_;
    writer_.reset(); // a file whose trailer was not written goes with it
    // Only the file written goes into place: a name that now names something
    // else (put there while the export ran) is neither followed nor moved.
    struct stat named{};
    // lstat does not follow a link, and device and inode must match those recorded when the file
    // was created.
    const bool same = !temporaryPath_.empty() && lstat(temporaryPath_.c_str(), &named) == 0 &&
                      S_ISREG(named.st_mode) && uint64_t(named.st_dev) == temporaryDevice_ &&
                      uint64_t(named.st_ino) == temporaryInode_;
    bool placed = false;
    // A file handed in by descriptor is neither renamed nor removed here; only its completeness is
    // reported.
    if (handed_)
        placed = complete;
    else if (complete && same)
        placed = CommitSiblingFile(temporaryPath_.c_str(), path_.c_str());
    else if (same)
        std::remove(temporaryPath_.c_str());
    // The result object is shared with whoever fetched it earlier and tells them, once the output
    // is gone, whether the file was made.
    result_->completed = placed;
    video_.reset();
    audio_.reset();
}

void LFfmpegOutput::ReleaseTargetRef()
{
    LFfmpegOutput* self = this;
    ReleaseFfmpegOutput(&self);
}

// The caller's handle is cleared before a possible delete, so it cannot be used or released twice.
// fetch_sub returns the count before the subtraction, hence 1 marks the last owner.
void ReleaseFfmpegOutput(LFfmpegOutput** handle)
{
    if (!handle || !*handle)
        return;
    LFfmpegOutput* output = *handle;
    *handle = nullptr;
    if (output->refs_.fetch_sub(1) == 1)
        delete output;
}

const char* LFfmpegOutput::FormatName() const
{
    return writer_ ? writer_->FormatName() : "";
}

bool LFfmpegOutput::Interleaved() const
{
    const char* name = FormatName();
    return StartsWith(name, "swf") || StartsWith(name, "flv") || StartsWith(name, "avi") ||
           params_.videoCodec == kVideoCodecWmv2 || params_.videoCodec == kVideoCodecDv;
}

// Works once per output. The members are set after the writer has opened, so a failure leaves the
// object as it was and the destructor finds no temporary file to deal with.
bool LFfmpegOutput::OpenFormat(const LWriteTarget& given)
{
    const char* path = given.path;
    if (notConfigured_ || writer_ || !path)
        return false;
    if (given.descriptor >= 0) {
        const int fd = OpenHandedTemporary(given);
        if (fd < 0)
            return false;
        std::unique_ptr<pm::MediaWriter> writer(new pm::MediaWriter);
        if (!writer->Open(fd, path))
            return false;
        // No temporary path is recorded on this road, and handed_ tells the destructor to leave
        // the file where it is.
        path_ = path;
        handed_ = true;
        writer_ = std::move(writer);
        return true;
    }
    // The file is written under a hidden name beside the target (same
    // extension, so the container guess is the target's) and renamed into
    // place only once it is complete. The name is made by creating the file
    // exclusively, so nothing planted in the folder is opened instead.
    // FFmpeg writes through the descriptor of the file made, never the name.
    const std::string target = path;
    int fd = -1;
    const std::string temporary = MakeSiblingTempFile(path, &fd);
    if (temporary.empty())
        return false;
    // Taken from the descriptor, not the name, so the identity kept is that of the file just
    // created. The destructor compares it before moving or deleting.
    struct stat made{};
    if (fstat(fd, &made) != 0) {
        // The writer has not been given the descriptor yet, so it is closed by hand here.
        close(fd);
        std::remove(temporary.c_str());
        return false;
    }
    std::unique_ptr<pm::MediaWriter> writer(new pm::MediaWriter);
    if (!writer->Open(fd, temporary.c_str())) {
        std::remove(temporary.c_str());
        return false;
    }
    temporaryDevice_ = uint64_t(made.st_dev);
    temporaryInode_ = uint64_t(made.st_ino);
    path_ = target;
    temporaryPath_ = temporary;
    writer_ = std::move(writer);
    return true;
}

// Has to be called after OpenFormat and before WriteHeader, and succeeds once. The settings' rate
// goes before the source's.
bool LFfmpegOutput::AddAudioStream(uint32_t sourceRate, uint8_t sourceChannels)
{
    if (notConfigured_ || !writer_ || headerWritten_ || audio_)
        return false;
    pm::EncoderSettings e;
    e.codec = pm::CodecIdFromLegacyNumber(params_.audioCodec);
    e.rate = int(params_.sampleRate ? params_.sampleRate : sourceRate);
    // A forced count overrides both source and limit. Otherwise the source's count is cut to the
    // limit: 6 channels with limit 2 give 2.
    uint8_t channels = params_.forcedChannels ? params_.forcedChannels : sourceChannels;
    if (!params_.forcedChannels && params_.channelLimit && channels > params_.channelLimit)
        channels = params_.channelLimit;
    e.channels = channels;
    e.bitRate = int64_t(params_.audioBitRate) * 1000;
    std::unique_ptr<pm::AudioEncoder> audio(new pm::AudioEncoder);
    if (e.codec == pm::CodecId::kNone || !audio->OpenForPackets(e))
        return false;
    const int stream = writer_->AddStream(*audio);
    if (stream < 0)
        return false;
    // The members change only once the encoder is open and the stream added; audio_ itself comes
    // last, and WriteAudio does nothing without it.
    audioStream_ = stream;
    audioRate_ = uint32_t(e.rate);
    audioChannels_ = channels;
    audioSampleFormat_ = audio->SampleFormat();
    audioPlanar_ = audioSampleFormat_ >= 5 && audioSampleFormat_ <= 9;
    bytesPerSample_ = BytesPerSampleOf(audioSampleFormat_);
    // Counts samples over all channels: 1024 frames in stereo make a block of 2048. pending_ keeps
    // this full size throughout, and pendingCount_ says how much of it is in use.
    samplesPerBlock_ = int64_t(audio->FrameSize()) * channels;
    codecInput_.assign(size_t(samplesPerBlock_) * size_t(bytesPerSample_), 0);
    scratch_.assign(codecInput_.size(), 0);
    pending_.assign(size_t(samplesPerBlock_), 0.0f);
    audio_ = std::move(audio);
    return true;
}

bool LFfmpegOutput::WriteHeader()
{
    if (notConfigured_ || !writer_ || headerWritten_)
        return false;
    // Only AVI keeps a codec tag of its own.
    if (videoStream_ >= 0 && !StartsWith(FormatName(), "avi"))
        writer_->SetCodecTag(videoStream_, 0);
    if (!writer_->WriteHeader())
        return false;
    headerWritten_ = true;
    return true;
}

int64_t LFfmpegOutput::EncoderOption(const char* name) const
{
    return video_ ? video_->GetOption(name) : -1;
}

// Called after a failed write. True makes the loss fatal; otherwise the packet is counted in
// lostPackets_ and the export goes on. A target path without a folder part also takes the tolerant
// way.
bool LFfmpegOutput::PacketWriteFailed()
{
    // A lost packet fails the export only when the disk is full.
    const size_t slash = path_.find_last_of("/\\");
    if (slash == std::string::npos)
        return false;
    // A slash at position 0 is the root folder itself, which would otherwise become an empty name.
    const std::string folder = slash == 0 ? "/" : path_.substr(0, slash);
    if (GetFreeDiskSpace(folder.c_str()) < kMinimumFreeBytes)
        return true;
    lostPackets_++;
    return false;
}

// The callers hold writeLock_. The loop goes on after a fatal loss so that the encoder's queue is
// emptied, and audioLost_ later keeps the destructor from accepting the file.
bool LFfmpegOutput::DrainAudio()
{
    pm::AudioEncoder::Packet packet;
    bool ok = true;
    while (audio_->ReceivePacket(&packet)) {
        if (!writer_->WriteData(audioStream_, packet.data.data(), int(packet.data.size()), packet.pts, true,
                                Interleaved()) &&
            PacketWriteFailed())
            ok = false;
    }
    // Kept, as a lost video packet fails its frame: the file lacks sound.
    if (!ok)
        audioLost_ = true;
    return ok;
}

void LFfmpegOutput::EncodeAudioBlock()
{
    // Guards the divisions by the channel count against 0. codecInput_ must already hold a full
    // block in the encoder's sample format; a planar encoder gets it rearranged in place.
    const size_t channels = audioChannels_ ? audioChannels_ : 1;
    if (audioPlanar_)
        Deinterleave(codecInput_.data(), scratch_.data(), size_t(samplesPerBlock_), channels, size_t(bytesPerSample_));
    // An encoder error makes no packet; the block still counts as passed.
    audio_->EncodeConverted(codecInput_.data(), int(size_t(samplesPerBlock_) / channels));
    DrainAudio();
    samplesEncoded_ += samplesPerBlock_;
}

// Cuts sound of arbitrary length into encoder blocks. With blocks of 2048 samples, 500 pending and
// 4000 arriving, the first block takes the 500 and 1548 new ones, the second takes 2048, and the
// last 404 wait in pending_.
void LFfmpegOutput::WriteAudio(const float* samples, int64_t frames)
{
    if (notConfigured_ || !audio_ || audioStream_ < 0 || !headerWritten_ || !samples || frames <= 0)
        return;
    LLockGuard guard(writeLock_);
    const size_t block = size_t(samplesPerBlock_);
    size_t left = size_t(frames) * audioChannels_;
    size_t converted = 0;
    // Pending samples are converted only when they and the new ones fill a block. Otherwise
    // pendingCount_ stays above 0, the loop is skipped, and the new samples are appended.
    if (pendingCount_ > 0 && pendingCount_ + left >= block) {
        ConvertFloatSamples(codecInput_.data(), pending_.data(), int64_t(pendingCount_), audioSampleFormat_);
        converted = pendingCount_;
        pendingCount_ = 0;
    }
    while (pendingCount_ == 0 && left + converted >= block) {
        const size_t take = block - converted;
        // Writes behind the samples already converted from pending_; from the second block on
        // converted is 0 and the whole block comes straight from the caller.
        ConvertFloatSamples(codecInput_.data() + converted * size_t(bytesPerSample_), samples, int64_t(take),
                            audioSampleFormat_);
        samples += take;
        left -= take;
        converted = 0;
        EncodeAudioBlock();
    }
    // Fewer samples than a block remain in total at this point, so they fit into pending_.
    std::copy_n(samples, left, pending_.begin() + long(pendingCount_));
    pendingCount_ += left;
}

// Needs an open format, whose name influences the picture size, and must come before WriteHeader.
// Afterwards frameFormat_ describes the frames the output wants, not those first offered.
bool LFfmpegOutput::SetUpVideo(const VideoFrameFormat& in)
{
    if (notConfigured_ || !writer_ || headerWritten_ || video_)
        return false;
    frameFormat_ = in;
    if (frameFormat_.frameRate == 0)
        frameFormat_.frameRate = 30.0;
    const double fps = frameFormat_.frameRate;
    const pm::CodecId codec = pm::CodecIdFromLegacyNumber(params_.videoCodec);
    if (codec == pm::CodecId::kNone)
        return false;
    // Frames must come in a layout the codec component can take.
    const int32_t inputFormat = in.image.pixelFormat;
    if (inputFormat < 0 || inputFormat == kPixelFormatRGB10A2 || inputFormat > kPixelFormatNV12)
        return false;

    // Rate, size and time base are settled first because the encoder is prepared from them.
    rate_ = ComputeFfmpegRateControl(params_, fps);
    LImageFormat& image = frameFormat_.image;
    ComputeFfmpegPictureSize(FormatName(), params_.videoCodec, &image);
    ComputeFfmpegTimeBase(fps, pm::EncoderFrameRates(codec), &timeBaseNum_, &timeBaseDen_);

    pm::VideoEncoderSettings s;
    s.codec = codec;
    s.width = image.width;
    s.height = image.height;
    // The frame rate is the time base turned upside down.
    s.rateNum = timeBaseDen_;
    s.rateDen = timeBaseNum_;
    s.keyInterval = 12;
    s.format = pm::PixelFormat::kNone; // the encoder's first
    // Some containers keep the codec's parameter sets in their header instead of in the stream,
    // and the encoder has to know this before it opens.
    s.globalHeader = writer_->WantsGlobalHeader();
    std::unique_ptr<pm::VideoEncoder> video(new pm::VideoEncoder);
    // Options are set between Prepare and Open, so that they are in force when the encoder starts.
    if (!video->Prepare(s) || !video->SetOption("threads", 1))
        return false;
    if (rate_.qualityMode) {
        if (!video->SetStringOption("flags", "+qscale") || !video->SetOption("global_quality", rate_.globalQuality))
            return false;
    } else if (!video->SetOption("b", rate_.bitRate) || !video->SetOption("minrate", 0) ||
               !video->SetOption("maxrate", rate_.maxRate) || !video->SetOption("bufsize", rate_.bufferSize) ||
               !video->SetOption("rc_init_occupancy", rate_.initialOccupancy) ||
               !video->SetOption("bt", rate_.tolerance)) {
        return false;
    }
    if (image.aspectNumerator != image.aspectDenominator) {
        // An aspect such as 16:15 is passed on as text. If either part is 256 or more, the pixels
        // are treated as square instead. A refused aspect option does not fail the setup.
        if (image.aspectNumerator < 256 && image.aspectDenominator < 256) {
            const std::string aspect =
                std::to_string(image.aspectNumerator) + ":" + std::to_string(image.aspectDenominator);
            video->SetStringOption("aspect", aspect.c_str());
        } else {
            image.aspectNumerator = image.aspectDenominator = 1;
        }
    }
    if (!video->Open())
        return false;
    const int stream = writer_->AddStream(*video);
    if (stream < 0)
        return false;
    if (StartsWith(FormatName(), "avi") && params_.videoCodec == kVideoCodecH264)
        writer_->SetCodecTag(stream, Tag('H', '2', '6', '4'));

    // The frames are asked for in the encoder's own layout.
    switch (video->InputFormat()) {
    case pm::PixelFormat::kYuv420p:
        image.pixelFormat = kPixelFormatI420;
        break;
    case pm::PixelFormat::kRgb24:
        image.pixelFormat = kPixelFormatRGB24;
        break;
    case pm::PixelFormat::kBgra:
        image.pixelFormat = kPixelFormatBGRA32;
        break;
    default:
        return false;
    }
    picture_.reset(new pm::Picture);
    if (!picture_->Allocate(video->InputFormat(), image.width, image.height))
        return false;
    // The rate may have been moved to a listed one, so the frame format now states what the time
    // base really gives. The stride follows the size and pixel format chosen above.
    frameFormat_.frameRate = double(timeBaseDen_) / timeBaseNum_;
    image.ComputeStride();
    videoStream_ = stream;
    // Set last: after an earlier failure video_ is still empty and EncodeVideoFrame refuses
    // frames.
    video_ = std::move(video);
    return true;
}

bool LFfmpegOutput::WriteVideoPacketsOut()
{
    pm::MediaPacket packet;
    bool ok = true;
    while (video_->Receive(&packet)) {
        // Locked for one packet at a time, so sound can be written between two video packets and
        // encoding itself does not hold up the sound.
        LLockGuard guard(writeLock_);
        if (!writer_->Write(videoStream_, packet, Interleaved()) && PacketWriteFailed())
            ok = false;
    }
    return ok;
}

bool LFfmpegOutput::DrainVideo(bool)
{
    // A null picture tells the encoder that the input has ended, after which it gives out the
    // frames it held back.
    return video_->Send(nullptr, 0) && WriteVideoPacketsOut();
}

// Brings the frame into memory and into the encoder's pixel format as needed, copies it into
// picture_ and sends it. The two local buffers own the intermediate images, and image points at
// whichever is current.
bool LFfmpegOutput::EncodeAt(const LFrameRecord& frame, int64_t t)
{
    const LImageBuffer* image = &frame.image;
    LImageBuffer readBack, converted;
    if (image->StoreKind() == LImageBufferStore::kTexture) {
        if (!LImageBuffer::CopyFromTexture(&readBack, image))
            return false;
        image = &readBack;
    }
    const LImageFormat& want = frameFormat_.image;
    if (image->format.pixelFormat != want.pixelFormat) {
        if (!converted.Create(LImageFormat::Make(want.pixelFormat, image->format.width, image->format.height)) ||
            !LImageBuffer::ConvertToFormat(&converted, image))
            return false;
        image = &converted;
    }
    // Nothing is scaled here: the frame graph must deliver the size settled in SetUpVideo.
    if (image->format.width != picture_->Width() || image->format.height != picture_->Height())
        return false;
    uint8_t* planes[4] = {};
    const_cast<LImageBuffer*>(image)->GetPlanes(planes);
    const bool planar = want.pixelFormat == kPixelFormatI420;
    for (int i = 0; i < (planar ? 3 : 1); i++) {
        if (!planes[i])
            return false;
        // The chroma planes of I420 have half the size, rounded up, so 1079 rows of luma go with
        // 540 of chroma.
        const int rows = i == 0 ? picture_->Height() : (picture_->Height() + 1) / 2;
        const int bytes = i == 0 ? (planar ? picture_->Width() : picture_->Width() * (want.pixelFormat == kPixelFormatRGB24 ? 3 : 4))
                                 : (picture_->Width() + 1) / 2;
        // Copied row by row, as source and picture may pad their lines differently.
        for (int y = 0; y < rows; y++)
            std::memcpy(picture_->Plane(i) + int64_t(y) * picture_->Stride(i), planes[i] + uint64_t(y) * image->strides[i],
                        size_t(bytes));
    }
    // Milliseconds become ticks of the time base: at 1001/30000, 100 ms is 2.997 and gives tick 3.
    const int64_t pts = RescaleRounded(t, timeBaseDen_, int64_t(timeBaseNum_) * 1000, kRoundNearest);
    // A frame on a tick already coded is one the encoder refuses: it is
    // left out, not allowed to fail the export.
    if (lastPts_ != INT64_MIN && pts <= lastPts_) {
        lastFrameMs_ = t;
        return true;
    }
    if (!video_->Send(picture_.get(), pts))
        return false;
    // Recorded as soon as the encoder has taken the frame, so this tick is not sent twice even if
    // writing its packets fails.
    lastPts_ = pts;
    if (!WriteVideoPacketsOut())
        return false;
    lastFrameMs_ = t;
    return true;
}

bool LFfmpegOutput::EncodeVideoFrame(const LFrameRecord& frame, int64_t t)
{
    if (notConfigured_ || !video_ || !writer_ || !headerWritten_)
        return false;
    // A stream that starts late still begins with a picture at 0.
    if (!firstFrameWritten_ && t > 0) {
        if (!EncodeAt(frame, 0))
            return false;
    }
    if (!EncodeAt(frame, t))
        return false;
    firstFrameWritten_ = true;
    return true;
}

void MakeFailedFrameWriter(FrameWriterHolder* holder, uint8_t status)
{
    if (!holder)
        return;
    LNullFrameWriter* writer = new LNullFrameWriter(status);
    *holder = FrameWriterHolder(writer);
}

LFfmpegFrameWriter::LFfmpegFrameWriter(LFfmpegOutput* output, const VideoFrameFormat& format) : output_(output)
{
    format_ = format;
    if (output_)
        output_->AddRef();
}

LFfmpegFrameWriter::~LFfmpegFrameWriter()
{
    // Can be the last count, in which case the flush, the trailer and the move into place all
    // happen inside this call.
    ReleaseFfmpegOutput(&output_);
}

bool LFfmpegFrameWriter::WriteFrame(const LFrameRecord* frame)
{
    if (IsFailed() || !output_ || !frame || !output_->EncodeVideoFrame(*frame, frame->timeMs))
        return false;
    timeExtent_ = frame->timeMs;
    return true;
}

void AddVideoStream(FrameWriterHolder* holder, LFfmpegOutput* output, const VideoFrameFormat& format)
{
    if (!holder)
        return;
    // The writer made below is given the output's FrameFormat rather than the caller's, so the
    // frame graph delivers the size and pixel layout chosen during setup; EncodeAt rejects other
    // sizes.
    if (!output || !SetUpFfmpegVideoStream(output, format)) {
        MakeFailedFrameWriter(holder, kNodeCannotWork);
        return;
    }
    *holder = FrameWriterHolder(new LFfmpegFrameWriter(output, output->FrameFormat()));
}

bool SetUpFfmpegVideoStream(LFfmpegOutput* output, const VideoFrameFormat& format)
{
    return output->SetUpVideo(format);
}
