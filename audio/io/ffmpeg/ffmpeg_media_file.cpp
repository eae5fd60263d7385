#include "audio/io/ffmpeg/ffmpeg_media_file.h"

#include "audio/io/ffmpeg/decoder_readers.h"
#include "audio/io/ffmpeg/swf_tags.h"
#include "audio/io/open/cut_file_notice.h"

#include "audio/stream/resample.h"
#include "audio/stream/sound_source.h"
#include "core/text/paths.h"
#include "platform/media/audio_decoder.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Appends what it is given to a vector: the end of a resampler.
class LCollectingSink : public LSoundSinkBase
{
public:
    LCollectingSink(int32_t rate, uint8_t channels, std::vector<float>* out)
        : LSoundSinkBase(rate, channels), out_(out)
    {
    }
    void Write(const float* buffer, LSoundTime frames) override
    {
        if (!buffer || frames < 1)
            return;
        out_->insert(out_->end(), buffer, buffer + frames * channels_);
        frames_written_ += frames;
    }

private:
    std::vector<float>* out_;
};

// A descriptor closed when it goes.
struct FileHandle
{
    int fd;
    explicit FileHandle(const char* path, int flags = O_RDONLY) : fd(open(path, flags | O_CLOEXEC)) {}
    ~FileHandle()
    {
        if (fd >= 0)
            close(fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool ReadAll(void* out, size_t n) const
    {
        size_t got = 0;
        while (got < n) {
            ssize_t r = read(fd, static_cast<char*>(out) + got, n - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return true;
    }
    bool Expect(const char id[4]) const
    {
        char got[4];
        return ReadAll(got, 4) && memcmp(got, id, 4) == 0;
    }
    bool Skip(uint64_t n) const { return lseek(fd, off_t(n), SEEK_CUR) >= 0; }
    bool Le32(uint32_t* v) const
    {
        uint8_t b[4];
        if (!ReadAll(b, 4))
            return false;
        *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
};

// The video handler code of an AVI file, upper-cased; empty when the header
// does not read as far as a video stream header.
std::string AviVideoHandler(const char* path)
{
    FileHandle f(path);
    uint32_t size = 0;
    if (f.fd < 0 || !f.Expect("RIFF") || !f.Le32(&size) || !f.Expect("AVI ") || !f.Expect("LIST") ||
        !f.Le32(&size) || !f.Expect("hdrl") || !f.Expect("avih") || !f.Le32(&size) ||
        // The main header is taken as its 56 bytes whatever size it declares.
        !f.Skip(56) || !f.Expect("LIST") || !f.Le32(&size) || !f.Expect("strl"))
        return std::string();
    for (;;) {
        char id[4];
        if (!f.ReadAll(id, 4) || !f.Le32(&size))
            return std::string();
        const uint64_t padded = uint64_t(size) + (size & 1);
        if (memcmp(id, "LIST", 4) == 0) {
            if (!f.Expect("strl"))
                return std::string();
            continue; // walk into the next stream list
        }
        if (memcmp(id, "strh", 4) == 0) {
            char type[4];
            if (!f.ReadAll(type, 4))
                return std::string();
            if (memcmp(type, "vids", 4) == 0) {
                char handler[4];
                if (!f.ReadAll(handler, 4))
                    return std::string();
                std::string code(handler, 4);
                for (char& c : code)
                    c = char(toupper(static_cast<unsigned char>(c)));
                return code;
            }
            if (!f.Skip(padded < 4 ? 0 : padded - 4))
                return std::string();
            continue;
        }
        if (!f.Skip(padded))
            return std::string();
    }
}

// A ".ram" file is read only when it starts ".r" or ".R" (a RealMedia
// file); one that names a web address or holds less is refused.
bool IsRealMediaStart(const char* path)
{
    FileHandle f(path);
    char head[4];
    return f.fd >= 0 && f.ReadAll(head, 4) && head[0] == '.' && (head[1] == 'r' || head[1] == 'R');
}

} // namespace

bool IsRefusedMediaPath(const char* path)
{
    if (!path)
        return true;
    const char* name = GetFileNamePart(path);
    const char* dot = strrchr(name, '.');
    std::string ext = dot ? dot : "";
    for (char& c : ext)
        c = char(tolower(static_cast<unsigned char>(c)));
    if (ext == ".krp" || ext == ".jp2" || ext == ".tif")
        return true;
    if (ext == ".avi")
        return AviVideoHandler(path) == "TSCC";
    if (ext == ".ram")
        return !IsRealMediaStart(path);
    return false;
}

LFfmpegMediaFile::LFfmpegMediaFile() : decoder_(new platform::media::AudioDecoder)
{
    resampler_.Release();
}

LFfmpegMediaFile::~LFfmpegMediaFile()
{
    // The resampler writes into resampled_ as it goes: end it first.
    resampler_.Release();
    FlushPacketQueues();
    ring_.reset();
    reader_.reset();
    // The codec closes (the open count falls only when that succeeds), then the container.
    decoder_.reset();
}

bool LFfmpegMediaFile::Open(const char* path)
{
    if (decoder_->IsOpen() || IsRefusedMediaPath(path))
        return false;
    position_ = 0;
    if (!decoder_->Open(path))
        return false;
    path_ = path;
    if (strcasecmp(decoder_->FormatName(), "swf") == 0 && !CheckSwfFile(path)) {
        // An unusable object: the opener releases it.
        decoder_.reset(new platform::media::AudioDecoder);
        return false;
    }
    return true;
}

bool LFfmpegMediaFile::CheckSwfFile(const char* path)
{
    FileHandle f(path, O_RDONLY | O_NONBLOCK);
    if (f.fd < 0)
        return false;
    flock(f.fd, LOCK_SH | LOCK_NB); // advisory; a writer holding it does not stop the read
    SwfFileHeader header;
    if (!ReadSwfFileHeader(f.fd, &header))
        return false;
    SwfTagList tags;
    if (!ReadSwfFileTags(f.fd, tags))
        return false;
    const int video = decoder_->FindBestVideoStream();
    if (video < 0)
        return false;
    decoder_->SetContainerDuration(SwfDurationMicroseconds(header.frameCount, header.frameRate));
    decoder_->SetSingleFrameVideo(video, header.frameCount);
    return true;
}

int LFfmpegMediaFile::FindBestVideoStream() const
{
    return decoder_->FindBestVideoStream();
}

bool LFfmpegMediaFile::IsOpen() const
{
    return decoder_->IsOpen();
}

bool LFfmpegMediaFile::StartDecoderProgram(const char* program)
{
    if (!program || !*neededComponent_ || stream_ < 0 || reader_)
        return false;
    program_ = program;
    return StartDecoderReader();
}

bool LFfmpegMediaFile::StartDecoderReader()
{
    reader_.reset();
    programFailed_ = false;
    std::unique_ptr<LExternalDecoderReader> reader;
    std::vector<std::string> argv;
    const int streamRate = decoder_->StreamSampleRate(stream_);
    if (strcmp(neededComponent_, kComponentAc3Decoder) == 0) {
        reader.reset(new LAc3DecoderReader(uint32_t(streamRate)));
        argv = Ac3DecoderArguments(program_);
    } else if (strcmp(neededComponent_, kComponentAacStreamDecoder) == 0) {
        // The stream's AudioSpecificConfig names the rate the program is told.
        const std::vector<uint8_t> extra = decoder_->StreamExtraData(stream_);
        const LAacStreamConfig config = ReadAudioSpecificConfig(extra.data(), extra.size());
        const int rate = config.rate > 0 ? config.rate : streamRate;
        reader.reset(new LAacDecoderReader(uint32_t(rate), config.objectType));
        argv = AacDecoderArguments(program_, rate, config.objectType);
    } else if (strcmp(neededComponent_, kComponentAmrStreamDecoder) == 0) {
        reader.reset(new LAmrDecoderReader);
        argv = AmrDecoderArguments(program_);
    } else {
        return false;
    }
    if (reader->SampleRate() == 0 || !reader->Start(argv))
        return false;
    rate_ = int32_t(reader->SampleRate());
    channels_ = reader->Channels();
    reader_ = std::move(reader);
    return true;
}

bool LFfmpegMediaFile::SelectAudioStream(int wanted, bool needParams)
{
    neededComponent_ = "";
    if (decoder_->IsStreamOpen() || reader_)
        return false;
    position_ = 0;
    int index = decoder_->FindAudioStream(wanted, needParams);
    if (index < 0)
        return false;
    if (!decoder_->OpenStream(index, false)) {
        switch (decoder_->StreamCodec(index)) {
        case platform::media::CodecId::kAc3:
            neededComponent_ = kComponentAc3Decoder;
            break;
        case platform::media::CodecId::kAac:
            neededComponent_ = kComponentAacStreamDecoder;
            break;
        case platform::media::CodecId::kAmrNb:
            neededComponent_ = kComponentAmrStreamDecoder;
            break;
        default:
            return false;
        }
        stream_ = index;
        // The program started next decodes into the ring at the rate it reports.
        return StartSampleRing();
    }
    stream_ = index;
    rate_ = decoder_->SampleRate();
    channels_ = decoder_->Channels();
    ProbeStream(index);
    return StartSampleRing();
}

void LFfmpegMediaFile::ProbeStream(int index)
{
    // A decoder of its own, so the ring's reading starts at the file's top.
    platform::media::AudioDecoder probe;
    if (!probe.Open(path_.c_str()) || !probe.OpenStream(index, true))
        return;
    // A chained link that is wider than the first keeps all its channels.
    channels_ = std::max(channels_, probe.Channels());
    if (rate_ <= 0)
        rate_ = probe.SampleRate();
    trimmedByContainer_ = probe.StartTrimmedByContainer();
    rateChanges_ = probe.RateChangedWhileOpening();
}

bool LFfmpegMediaFile::StartSampleRing()
{
    if (!decoder_->StreamTimeBase(stream_, &timeBaseNum_, &timeBaseDen_) || timeBaseNum_ <= 0)
        return false;
    codec_ = decoder_->StreamCodec(stream_);
    const int64_t start = decoder_->ContainerStartTime();
    audioStartOffset_ = start == platform::media::kNoTime ? 0 : -start;
    // An MP4 or QuickTime track ends where its edit list (or its sample
    // table) says, as ffprobe's duration has it; the frames an AAC encoder
    // pads its last packet with are no part of the sound.
    declaredEnd_ = -1;
    const int64_t duration = decoder_->StreamDuration(stream_);
    const int64_t first = decoder_->StreamStartTime(stream_);
    if (strcmp(decoder_->FormatName(), "mov,mp4,m4a,3gp,3g2,mj2") == 0 && duration > 0 && rate_ > 0 &&
        decoder_->IsStreamOpen()) {
        const int64_t at = (first == platform::media::kNoTime ? 0 : first) + FromMicroseconds(audioStartOffset_);
        declaredEnd_ = std::max<int64_t>(0, int64_t(__int128(at + duration) * timeBaseNum_ * rate_ / timeBaseDen_));
    }
    ring_.reset(new MediaSampleRing(kMediaSampleRingBytes));
    return true;
}

void LFfmpegMediaFile::SetStartTrim(int64_t samples)
{
    trimFrames_ = channels_ > 0 ? std::max<int64_t>(0, samples) / channels_ : 0;
    // The trim is the front of the time line: skipped before the ring.
    samplesToSkip_ = trimFrames_ * channels_;
    trimBeforeRing_ = trimFrames_;
}

int64_t LFfmpegMediaFile::ReadFrames(float* out, int64_t frames)
{
    if (frames <= 0)
        return 0;
    const int64_t channels = channels_;
    int64_t got = 0;
    // Nothing past the track's declared end is the file's.
    const int64_t allowed =
        declaredEnd_ < 0 ? frames : std::clamp<int64_t>(declaredEnd_ - (position_ + trimFrames_), 0, frames);
    if (ring_ && rate_ > 0 && channels > 0 && allowed > 0) {
        // Pieces well inside the half second FillAudio decodes ahead at most.
        const int64_t piece = std::max<int64_t>(1, rate_ / 4);
        while (got < allowed) {
            const int64_t want = std::min(piece, allowed - got);
            int64_t waiting = FillAudio(want);
            // FillAudio gives up early on a demuxer that asks to be asked
            // again; asked a bounded number of times, an underrun is silence.
            for (int tries = 0; waiting < want * channels && HasMoreAudio() && tries < kMaxFillTries; tries++)
                waiting = FillAudio(want);
            int64_t n = want;
            if (!HasMoreAudio()) {
                n = std::min(want, std::max<int64_t>(0, waiting) / channels);
                if (n == 0)
                    break;
            }
            ReadAudio(out + got * channels, n);
            got += n;
        }
    }
    std::fill(out + got * channels, out + frames * channels, 0.0f);
    position_ += got;
    return got;
}

int64_t LFfmpegMediaFile::SkipFrames(int64_t frames)
{
    scratch_.resize(size_t(kStreamBlockFrames) * size_t(channels_));
    int64_t done = 0;
    while (done < frames) {
        const int64_t want = std::min(frames - done, kStreamBlockFrames);
        const int64_t n = ReadFrames(scratch_.data(), want);
        done += n;
        if (n < want)
            break;
    }
    return done;
}

void LFfmpegMediaFile::SeekFrame(int64_t frame)
{
    frame = std::max<int64_t>(0, frame);
    if (!ring_ || rate_ <= 0 || (frame == position_ && !pastEnd_))
        return;
    // The ring's time line still holds the trim at its front.
    const int64_t target = frame + trimFrames_;
    // The packet clock names a frame only where the container times every
    // packet from a sample table in a time base as fine as the rate (MP4 and
    // QuickTime): Matroska's milliseconds are rounded, an Ogg page's packets
    // after a seek have no time of their own, and resampled parts have no
    // place the clock can name. Elsewhere the frames are counted from the start.
    const bool clockNamesFrames = strcmp(decoder_->FormatName(), "mov,mp4,m4a,3gp,3g2,mj2") == 0 &&
                                  int64_t(timeBaseDen_) >= int64_t(timeBaseNum_) * rate_;
    if (clockNamesFrames && !rateChanges_ && Seek(target * 1000 / rate_)) {
        position_ = audioPosition_ - trimFrames_;
    } else if (frame < position_ || pastEnd_) {
        if (!Reopen()) {
            audioAtEnd_ = containerAtEnd_ = true;
            pastEnd_ = true;
            position_ = frame;
            return;
        }
    }
    pastEnd_ = false;
    // The seek lands on the millisecond at or before the frame.
    const int64_t skip = frame - position_;
    if (SkipFrames(skip) < skip)
        pastEnd_ = true;
    position_ = frame;
}

bool LFfmpegMediaFile::Reopen()
{
    std::unique_ptr<platform::media::AudioDecoder> fresh(new platform::media::AudioDecoder);
    FlushPacketQueues();
    reader_.reset();
    decoder_.reset();
    decoder_ = std::move(fresh);
    if (!decoder_->Open(path_.c_str()))
        return false;
    if (strcasecmp(decoder_->FormatName(), "swf") == 0)
        CheckSwfFile(path_.c_str());
    if (*neededComponent_ ? !StartDecoderReader() : !decoder_->OpenStream(stream_, false))
        return false;
    ResetReading();
    samplesToSkip_ = trimFrames_ * channels_;
    trimBeforeRing_ = trimFrames_;
    sought_ = false;
    firstPacketTaken_ = false;
    audioDecoded_ = false;
    seekTarget_ = 0;
    audioClock_ = 0;
    audioPosition_ = 0;
    position_ = 0;
    pastEnd_ = false;
    return true;
}

void LFfmpegMediaFile::ResetReading()
{
    resampler_.Release();
    resampled_.clear();
    resamplerRate_ = 0;
    {
        std::lock_guard<std::recursive_mutex> ring(ringLock_);
        if (ring_)
            ring_->Clear();
    }
    FlushPacketQueues();
    audioAligned_ = false;
    nextAudioTime_ = platform::media::kNoTime;
    containerAtEnd_ = audioAtEnd_ = false;
    audioTimeCorrection_ = silenceToInsert_ = samplesToSkip_ = 0;
}

bool LFfmpegMediaFile::AtEnd()
{
    if (ring_ && declaredEnd_ >= 0 && position_ + trimFrames_ >= declaredEnd_)
        return true;
    if (!ring_ || HasMoreAudio())
        return !ring_;
    std::lock_guard<std::recursive_mutex> ring(ringLock_);
    return int64_t(ring_->UsedBytes() / 4) + silenceToInsert_ <= 0;
}

int64_t LFfmpegMediaFile::FramesToCome()
{
    if (AtEnd())
        return 0;
    int64_t waiting = 0;
    {
        std::lock_guard<std::recursive_mutex> ring(ringLock_);
        waiting = (int64_t(ring_->UsedBytes() / 4) + silenceToInsert_) / std::max(1, channels_);
    }
    const int64_t announced = decoder_->AnnouncedFrames();
    return std::max<int64_t>({1, waiting, announced - (position_ + trimFrames_)});
}

bool SelectAudioStream(LFfmpegMediaFile& file, int wanted, char component[260], bool needParams)
{
    component[0] = 0;
    bool ok = file.SelectAudioStream(wanted, needParams);
    snprintf(component, 260, "%s", file.NeededComponent());
    return ok;
}

bool FinishMediaSetup(LFfmpegMediaFile& file)
{
    if (!file.IsOpen())
        return false;
    if (!file.Decoder().HasVideo())
        return true;
    LMediaVideoFormat* record = file.PendingVideoFormat();
    if (!record)
        return false;
    platform::media::VideoDecoder video;
    platform::media::Picture picture;
    int64_t time = 0;
    if (!video.Open(file.Path().c_str()) || !video.Read(&picture, &time))
        return false;
    record->width = picture.Width();
    record->height = picture.Height();
    record->format = picture.Format();
    if (!video.SampleAspect(&record->aspectNum, &record->aspectDen))
        record->aspectNum = record->aspectDen = 0;
    record->timeBaseNum = video.TimeBaseNum();
    record->timeBaseDen = video.TimeBaseDen();
    if (!video.FrameRate(&record->rateNum, &record->rateDen))
        record->rateNum = record->rateDen = 0;
    record->firstTime = time;
    file.SetPendingVideoFormat(nullptr);
    return true;
}

void ReleaseMediaFileHandle(LFfmpegMediaFile*& handle)
{
    if (handle && handle->RefCount().Add(-1) == 0)
        delete handle;
    handle = nullptr;
}

LFfmpegAudioSource::LFfmpegAudioSource(LFfmpegMediaFile* file, int32_t rate, int channels)
    : LSoundSourceBase(rate, uint8_t(channels > 0 && channels < 256 ? channels : 1), kPeakBoundUnknown),
      file_(file)
{
    if (file_)
        file_->RefCount().Add(1);
    if (rate <= 0) {
        rate_ = kDefaultSampleRate;
        SetStatus(kStreamBadFormat);
    }
    if (channels <= 0 || channels > 255)
        SetStatus(kStreamBadFormat);
}

LFfmpegAudioSource::~LFfmpegAudioSource()
{
    ReleaseMediaFileHandle(file_);
}

void LFfmpegAudioSource::Read(float* buffer, LSoundTime frames)
{
    ReadCounted(buffer, frames);
}

LSoundTime LFfmpegAudioSource::ReadCounted(float* buffer, LSoundTime frames)
{
    if (frames <= 0)
        return 0;
    if (!file_ || GetStatus() != kStreamOk) {
        memset(buffer, 0, size_t(frames) * channels_ * sizeof(float));
        return 0;
    }
    // Zeros past the decoded end are not the file's: they count nothing.
    const LSoundTime got = file_->ReadFrames(buffer, frames);
    framesRead_ += got;
    NoteEnd();
    return got;
}

LSoundTime LFfmpegAudioSource::GetLength()
{
    if (!file_ || channels_ == 0)
        return 0;
    if (NoteEnd())
        return end_;
    const LSoundTime position = seekBase_ + framesRead_;
    // Sought past an end not yet known: nothing more comes from here.
    if (file_->AtEnd())
        return position;
    // Until the end is known the length keeps a few blocks ahead of the
    // frames read, so a reader that looks ahead (the peak limiter, three
    // blocks) reads on until the decoder has been drained.
    return position + std::max<LSoundTime>(file_->FramesToCome(), kDecodeLookAheadFrames);
}

bool LFfmpegAudioSource::NoteEnd()
{
    // Once the decoder is drained the length is what it delivered, for good,
    // also after a seek back.
    if (end_ < 0 && file_ && file_->AtEnd() && !file_->PastEnd())
        end_ = file_->Position();
    return end_ >= 0;
}

void LFfmpegAudioSource::Seek(LSoundTime frame)
{
    seekBase_ = frame;
    framesRead_ = 0;
    if (file_ && GetStatus() == kStreamOk)
        file_->SeekFrame(frame);
}

bool LFfmpegAudioSource::IsGrowing()
{
    // Until the decoder is drained the length is a guess, not a promise.
    return file_ && !NoteEnd() && !file_->AtEnd();
}

bool LFfmpegAudioSource::Query(uint32_t code, void* data)
{
    if (code != kQueryDeclaredLength || !data || !file_)
        return LSoundSourceBase::Query(code, data);
    platform::media::AudioDecoder& d = file_->Decoder();
    const char* format = d.FormatName();
    int64_t frames = -1;
    if (strcmp(format, "mov,mp4,m4a,3gp,3g2,mj2") == 0) {
        const int stream = file_->SelectedStream();
        int num = 0, den = 0;
        const int64_t duration = d.StreamDuration(stream);
        if (duration <= 0 || !d.StreamTimeBase(stream, &num, &den) || num <= 0 || den <= 0)
            return false;
        frames = int64_t(__int128(duration) * num * rate_ / den);
    } else if (strcmp(format, "matroska,webm") == 0 && file_->FindBestVideoStream() < 0) {
        // An audio-only Matroska file: its segment's duration is the sound's.
        const int64_t duration = d.ContainerDuration();
        if (duration <= 0)
            return false;
        frames = int64_t(__int128(duration) * rate_ / 1000000);
    } else {
        return LSoundSourceBase::Query(code, data);
    }
    auto* declared = static_cast<LDeclaredLength*>(data);
    declared->frames = frames;
    declared->codecFrame = std::max<int64_t>(1, file_->LargestDecodedFrame());
    return true;
}

void CreateFfmpegAudioSource(LSoundSource& out, LFfmpegMediaFile* file, int wanted, bool needParams)
{
    // A stream that only a decoder program could read has no decoder open here.
    if (!file || (file->SelectedStream() < 0 && !file->SelectAudioStream(wanted, needParams)) ||
        (!file->Decoder().IsStreamOpen() && !file->HasDecoderProgram())) {
        out = LSoundSource(new LNullSoundSource(kStreamUnsupported));
        return;
    }
    if (file->Rate() <= 0 || file->Channels() <= 0) {
        out = LSoundSource(new LNullSoundSource(kStreamBadFormat));
        return;
    }
    out = LSoundSource(new LFfmpegAudioSource(file, file->Rate(), file->Channels()));
}

MediaSampleRing::MediaSampleRing(uint64_t size) : storage_(size_t(std::max<uint64_t>(size, 2))) {}

uint64_t MediaSampleRing::UsedBytes() const
{
    return (write_ + Size() - read_) % Size();
}

bool MediaSampleRing::Write(const void* data, uint64_t bytes)
{
    if (bytes > FreeBytes())
        return false;
    const uint8_t* from = static_cast<const uint8_t*>(data);
    const uint64_t first = std::min(bytes, Size() - write_);
    memcpy(storage_.data() + write_, from, size_t(first));
    memcpy(storage_.data(), from + first, size_t(bytes - first));
    write_ = (write_ + bytes) % Size();
    return true;
}

uint64_t MediaSampleRing::Read(void* out, uint64_t bytes)
{
    bytes = std::min(bytes, UsedBytes());
    uint8_t* to = static_cast<uint8_t*>(out);
    const uint64_t first = std::min(bytes, Size() - read_);
    memcpy(to, storage_.data() + read_, size_t(first));
    memcpy(to + first, storage_.data(), size_t(bytes - first));
    read_ = (read_ + bytes) % Size();
    return bytes;
}

bool DecodedSampleLayout(platform::media::CodecId codec, platform::media::SampleFormat format,
                         LSampleLayout* layout)
{
    using platform::media::CodecId;
    using platform::media::SampleFormat;
    switch (codec) {
    case CodecId::kPcmS8:
    case CodecId::kPcmU8:
        // FFmpeg hands signed 8-bit PCM out as unsigned bytes too.
        if (format == SampleFormat::kU8) {
            *layout = LSampleLayout::kUnsigned8;
            return true;
        }
        if (codec == CodecId::kPcmS8) {
            *layout = LSampleLayout::kSigned8;
            return true;
        }
        break;
    case CodecId::kPcmS32Le:
        *layout = LSampleLayout::kSigned32LE;
        return true;
    case CodecId::kPcmS32Be:
        if (format != SampleFormat::kS32) {
            *layout = LSampleLayout::kSigned32BE;
            return true;
        }
        break;
    default:
        break;
    }
    switch (format) {
    case SampleFormat::kU8:
        *layout = LSampleLayout::kUnsigned8;
        return true;
    case SampleFormat::kS16:
        *layout = LSampleLayout::kSigned16LE;
        return true;
    case SampleFormat::kS32:
        *layout = LSampleLayout::kSigned32LE;
        return true;
    case SampleFormat::kFloat:
        *layout = LSampleLayout::kFloat32LE;
        return true;
    case SampleFormat::kDouble:
        // 64-bit floats converted, not read as 16-bit words.
        *layout = LSampleLayout::kFloat64LE;
        return true;
    default:
        return false;
    }
}

namespace {

// a × b / c rounded to the nearest, in 128 bits; toward zero when asked.
int64_t Rescale(int64_t a, int64_t b, int64_t c, bool towardZero = false)
{
    if (c == 0)
        return 0;
    __int128 n = __int128(a) * b;
    if (!towardZero) {
        const __int128 half = c / 2;
        n += (n < 0) != (c < 0) ? -half : half;
    }
    return int64_t(n / c);
}

void SleepMilliseconds(long ms)
{
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

int64_t LFfmpegMediaFile::ToMicroseconds(int64_t t) const
{
    return Rescale(t, int64_t(timeBaseNum_) * 1000000, timeBaseDen_);
}

int64_t LFfmpegMediaFile::FromMicroseconds(int64_t us) const
{
    return Rescale(us, timeBaseDen_, int64_t(timeBaseNum_) * 1000000);
}

platform::media::DemuxResult LFfmpegMediaFile::ReadNextPacket()
{
    using platform::media::DemuxResult;
    std::lock_guard<std::recursive_mutex> read(readLock_);
    if (containerAtEnd_)
        return DemuxResult::kEnd;
    platform::media::DemuxPacket packet;
    const DemuxResult r = decoder_->ReadContainerPacket(&packet);
    if (r == DemuxResult::kAgain) {
        SleepMilliseconds(10);
        return r;
    }
    if (r == DemuxResult::kEnd) {
        containerAtEnd_ = true;
        return r;
    }
    if (packet.Stream() != stream_)
        return r;
    // DV's demuxer hands out data its next read overwrites.
    if (strcmp(decoder_->FormatName(), "dv") == 0)
        packet = packet.DeepCopy();
    std::lock_guard<std::recursive_mutex> queue(queueLock_);
    queue_.push_back(std::move(packet));
    return r;
}

void LFfmpegMediaFile::FlushPacketQueues()
{
    std::lock_guard<std::recursive_mutex> queue(queueLock_);
    queue_.clear();
}

size_t LFfmpegMediaFile::QueuedPackets()
{
    std::lock_guard<std::recursive_mutex> queue(queueLock_);
    return queue_.size();
}

void LFfmpegMediaFile::AlignAudioPacket(platform::media::DemuxPacket& packet)
{
    using platform::media::kNoTime;
    int64_t dts = packet.Dts();
    int64_t pts = packet.Pts();
    const int64_t shift = FromMicroseconds(audioTimeCorrection_ + audioStartOffset_);
    if (dts != kNoTime)
        dts += shift;
    if (pts != kNoTime)
        pts += shift;
    if (!audioAligned_) {
        // The place of the first output waits for the first decoded frame
        // (AlignFirstFrame): a Vorbis decoder gives nothing for its first
        // packet, so its output starts at the packet that gave it. Priming
        // the decoder drops by itself is no part of the time line.
        alignAt_ = pts != kNoTime && rate_ > 0
                       ? Rescale(pts, int64_t(timeBaseNum_) * rate_, timeBaseDen_) + packet.LeadingSkip()
                       : kNoTime;
        if (!firstPacketTaken_)
            firstPacketAt_ = alignAt_;
        firstPacketTaken_ = true;
    }
    if (dts != kNoTime && nextAudioTime_ != kNoTime) {
        const int64_t d = ToMicroseconds(dts) - nextAudioTime_;
        if (d > 10000000 || d < -10000000 || ToMicroseconds(dts) + 1 < audioClock_) {
            audioTimeCorrection_ -= d;
            dts -= FromMicroseconds(d);
            if (pts != kNoTime)
                pts -= FromMicroseconds(d);
        }
    }
    if (nextAudioTime_ == kNoTime)
        nextAudioTime_ = audioClock_;
    if (dts != kNoTime)
        audioClock_ = nextAudioTime_ = ToMicroseconds(dts);
    else
        audioClock_ = nextAudioTime_;
    packet.SetDts(dts);
    packet.SetPts(pts);
}

void LFfmpegMediaFile::AlignFirstFrame(int64_t frameTime)
{
    using platform::media::kNoTime;
    if (audioAligned_)
        return;
    audioAligned_ = true;
    const int64_t reference = Rescale(seekTarget_, int64_t(timeBaseNum_) * rate_, timeBaseDen_);
    // The output starts at the packet that gave it. Sound that opens the
    // file gets no silence for a first packet the decoder kept to itself:
    // ffmpeg's decode starts with the first output there.
    int64_t at = alignAt_;
    // Opening, the decoded frame's own time places it, as it places ffmpeg's
    // decode: priming the decoder drops by itself (Opus's pre-skip, which
    // Matroska names as the track's codec delay, not on the packet) moves
    // that time on by what was dropped.
    if (!sought_ && frameTime != kNoTime && rate_ > 0)
        at = Rescale(frameTime, int64_t(timeBaseNum_) * rate_, timeBaseDen_);
    if (!sought_ && firstPacketAt_ != kNoTime && firstPacketAt_ <= reference && at != kNoTime && at > reference)
        at = reference;
    // A skip the first packet names can outlast it (MP3's delay and decoder
    // delay span two frames): the decoder has already dropped the rest from
    // the packet that gave the output, which starts where the skip ends.
    if (!sought_ && firstPacketAt_ != kNoTime && at != kNoTime && at < firstPacketAt_)
        at = firstPacketAt_;
    if (at == kNoTime || rate_ <= 0)
        return;
    if (at > reference) {
        // More than a minute late: 60 frames, not 60 seconds.
        silenceToInsert_ = (at - reference) / rate_ < 61 ? (at - reference) * channels_ : 60 * channels_;
    } else if (at < reference) {
        samplesToSkip_ += (reference - at) * channels_;
    }
}

bool LFfmpegMediaFile::PushDecodedSamples(const platform::media::DecodedAudio& frame)
{
    AlignFirstFrame(frame.time);
    largestFrame_ = std::max(largestFrame_, frame.frames);
    const int64_t count = frame.frames * frame.channels;
    LSampleLayout layout;
    if (count <= 0 || channels_ <= 0 || !DecodedSampleLayout(codec_, frame.format, &layout) ||
        frame.bytes.size() < uint64_t(count) * BytesPerSample(layout))
        return false;
    if (ringScratch_.size() < size_t(count))
        ringScratch_.resize(size_t(count));
    ConvertSamples(layout, ringScratch_.data(), frame.bytes.data(), uint64_t(count));
    const float* samples = ringScratch_.data();
    if (frame.channels != channels_) {
        // A narrower part (a chained link) reaches every channel, channel c
        // taking the part's channel c mod its count; a wider one is mixed
        // down, channel j into channel j mod ours, so none is lost.
        const size_t in = size_t(frame.channels), to = size_t(channels_), n = size_t(frame.frames);
        wide_.assign(n * to, 0.0f);
        for (size_t i = 0; i < n; i++)
            for (size_t c = 0; c < to; c++) {
                if (in <= to) {
                    wide_[i * to + c] = ringScratch_[i * in + c % in];
                    continue;
                }
                float sum = 0;
                size_t k = 0;
                for (size_t j = c; j < in; j += to, k++)
                    sum += ringScratch_[i * in + j];
                wide_[i * to + c] = sum / float(k);
            }
        samples = wide_.data();
    }
    const int rate = frame.rate > 0 ? frame.rate : rate_;
    if (rate == rate_) {
        if (!resampler_.IsEmpty() && !FlushResampler())
            return false;
        return PushSamples(samples, frame.frames * channels_);
    }
    // A part at another rate (a chained link) comes resampled to ours.
    rateChanges_ = true;
    if (!resampler_.IsEmpty() && resamplerRate_ != rate && !FlushResampler())
        return false;
    if (resampler_.IsEmpty()) {
        LSoundSink collector(new LCollectingSink(rate_, uint8_t(channels_), &resampled_));
        resampler_ = LSoundSink(new LResampleSink(rate, collector.Get()));
        resamplerRate_ = rate;
    }
    for (int64_t at = 0; at < frame.frames; at += kStreamBlockFrames)
        resampler_->Write(samples + at * channels_, std::min(kStreamBlockFrames, frame.frames - at));
    const bool ok = resampled_.empty() || PushSamples(resampled_.data(), int64_t(resampled_.size()));
    resampled_.clear();
    return ok;
}

bool LFfmpegMediaFile::FlushResampler()
{
    // The resampler writes its last frames when it goes.
    resampler_.Release();
    resamplerRate_ = 0;
    const bool ok = resampled_.empty() || PushSamples(resampled_.data(), int64_t(resampled_.size()));
    resampled_.clear();
    return ok;
}

bool LFfmpegMediaFile::PushSamples(const float* samples, int64_t count)
{
    int64_t skip = 0;
    if (samplesToSkip_ > 0) {
        skip = std::min(samplesToSkip_, count);
        samplesToSkip_ -= skip;
    }
    const uint64_t rest = uint64_t(count - skip);
    if (rest == 0)
        return true;
    if (ring_->FreeBytes() / 4 < rest)
        return false;
    return ring_->Write(samples + skip, rest * 4);
}

bool LFfmpegMediaFile::DrainOneFrame()
{
    using platform::media::kNoTime;
    if (!decoder_->DecodePacket(nullptr, &decoded_) || decoded_.empty())
        return false;
    const platform::media::DecodedAudio& frame = decoded_.front();
    if (frame.rate <= 0 || frame.channels <= 0 || frame.frames <= 0)
        return false;
    // The frame stands in for a packet at its own time.
    platform::media::DemuxPacket stand;
    int64_t time = frame.time;
    if (time == kNoTime || time < 0)
        time = nextAudioTime_ == kNoTime ? kNoTime : FromMicroseconds(nextAudioTime_);
    stand.SetDts(time);
    AlignAudioPacket(stand);
    nextAudioTime_ = audioClock_ + frame.frames * 1000000 / frame.rate;
    return PushDecodedSamples(frame);
}

void LFfmpegMediaFile::DecodeThroughProgram(const platform::media::DemuxPacket& packet)
{
    if (rate_ <= 0 || channels_ <= 0)
        return;
    pcm_.resize(std::max<size_t>(size_t(packet.Size()), kDecodedPacketCapacity));
    reader_->WritePacket(packet.Data(), uint64_t(packet.Size()));
    const uint64_t bytes = reader_->ReadDecoded(pcm_.data(), pcm_.size());
    if (reader_->FromProgram() < 0) {
        // The program went away with packets left: the decode is not whole.
        programFailed_ = true;
        return;
    }
    if (bytes == 0)
        return;
    audioDecoded_ = true;
    // 16-bit PCM in whole frames at the rate and channels the program reports.
    decoded_.resize(1);
    platform::media::DecodedAudio& frame = decoded_[0];
    frame.format = platform::media::SampleFormat::kS16;
    frame.channels = channels_;
    frame.rate = rate_;
    frame.frames = int64_t(bytes / 2) / channels_;
    frame.bytes.assign(pcm_.begin(), pcm_.begin() + ptrdiff_t(frame.frames * channels_ * 2));
    if (frame.frames <= 0)
        return;
    if (nextAudioTime_ != platform::media::kNoTime)
        nextAudioTime_ += frame.frames * 1000000 / rate_;
    PushDecodedSamples(frame);
}

int64_t LFfmpegMediaFile::FillAudio(int64_t frames)
{
    if (!IsOpen() || stream_ < 0 || !ring_)
        return 0;
    const int64_t channels = channels_;
    const int64_t halfSecond = int64_t(rate_) * channels / 2;
    const int64_t target = frames < 1 ? halfSecond : std::min(frames * channels, halfSecond);
    int emptyPackets = 0;
    int retries = 0;
    for (;;) {
        std::lock_guard<std::recursive_mutex> ring(ringLock_);
        const int64_t waiting = int64_t(ring_->UsedBytes() / 4) + silenceToInsert_;
        if (programFailed_)
            audioAtEnd_ = true;
        if (waiting >= target || ring_->FreeBytes() < kRingReserveBytes || emptyPackets > kMaxEmptyPackets ||
            programFailed_)
            return waiting;
        platform::media::DemuxPacket packet;
        bool havePacket = false;
        {
            std::lock_guard<std::recursive_mutex> queue(queueLock_);
            if (!queue_.empty()) {
                packet = std::move(queue_.front());
                queue_.pop_front();
                havePacket = true;
            }
        }
        if (havePacket && packet.Size() == 0) {
            emptyPackets++;
            havePacket = false;
        }
        if (!havePacket) {
            if (!containerAtEnd_) {
                if (ReadNextPacket() == platform::media::DemuxResult::kAgain) {
                    // A demuxer that keeps asking to be asked again does not hold the caller for ever.
                    if (++retries >= kMaxDemuxRetries)
                        return waiting;
                } else {
                    retries = 0;
                }
                continue;
            }
            // A decoder program holds nothing back once its last packet is answered.
            if (audioAtEnd_ || reader_ || !DrainOneFrame()) {
                if (!audioAtEnd_)
                    FlushResampler();
                audioAtEnd_ = true;
                return int64_t(ring_->UsedBytes() / 4) + silenceToInsert_;
            }
            continue;
        }
        AlignAudioPacket(packet);
        if (reader_) {
            DecodeThroughProgram(packet);
            continue;
        }
        const bool ok = decoder_->DecodePacket(&packet, &decoded_);
        if (ok)
            audioDecoded_ = true;
        else if (!audioDecoded_)
            audioAligned_ = false; // the next packet aligns again
        for (const platform::media::DecodedAudio& frame : decoded_) {
            if (frame.rate <= 0 || frame.channels <= 0 || frame.frames <= 0)
                break;
            if (nextAudioTime_ != platform::media::kNoTime)
                nextAudioTime_ += frame.frames * 1000000 / frame.rate;
            if (!PushDecodedSamples(frame))
                break;
        }
    }
}

void LFfmpegMediaFile::ReadAudio(float* out, int64_t frames)
{
    if (!IsOpen() || stream_ < 0 || !ring_ || frames <= 0)
        return;
    if (rate_ <= 0 || channels_ <= 0)
        return;
    const int64_t channels = channels_;
    FillAudio(frames);
    // Once a part came at another rate its packet clock no longer counts
    // our frames.
    if (!audioAtEnd_ && !rateChanges_) {
        std::lock_guard<std::recursive_mutex> ring(ringLock_);
        const int64_t waiting = int64_t(ring_->UsedBytes() / 4) + silenceToInsert_;
        // The start trim is on the packet clock, not in the ring.
        const int64_t lead =
            audioClock_ / 1000 - (waiting / channels + audioPosition_ + trimBeforeRing_) * 1000 / rate_;
        // The decoder fell behind the packet clock: the gap becomes silence.
        // Whole frames, so the channels keep their places.
        if (lead >= 62)
            silenceToInsert_ += MillisecondsToFrames(lead, rate_) * channels;
    }
    audioPosition_ += frames;
    int64_t total = frames * channels;
    if (silenceToInsert_ > 0) {
        const int64_t n = std::min(total, silenceToInsert_);
        std::fill_n(out, size_t(n), 0.0f);
        silenceToInsert_ -= n;
        out += n;
        total -= n;
        if (total == 0)
            return;
    }
    uint64_t got;
    {
        std::lock_guard<std::recursive_mutex> ring(ringLock_);
        got = ring_->Read(out, uint64_t(total) * 4) / 4;
    }
    const int64_t missing = total - int64_t(got);
    std::fill_n(out + got, size_t(missing), 0.0f);
    // Owed samples: FillAudio decodes that many more later.
    silenceToInsert_ -= missing;
}

bool LFfmpegMediaFile::Seek(int64_t ms)
{
    if (!IsOpen() || strcmp(decoder_->FormatName(), "swf") == 0 || stream_ < 0 || !ring_)
        return false;
    const int64_t us = std::max<int64_t>(0, ms * 1000 - std::max<int64_t>(0, audioStartOffset_));
    const int64_t target = Rescale(us, timeBaseDen_, int64_t(timeBaseNum_) * 1000000, true);
    if (!decoder_->SeekStream(stream_, target))
        return false;
    seekTarget_ = target;
    {
        std::lock_guard<std::recursive_mutex> ring(ringLock_);
        ring_->Clear();
    }
    // A part being resampled ends here unread.
    resampler_.Release();
    resampled_.clear();
    resamplerRate_ = 0;
    FlushPacketQueues();
    audioAligned_ = false;
    audioDecoded_ = true;
    sought_ = true;
    firstPacketTaken_ = false;
    audioClock_ = ms * 1000;
    nextAudioTime_ = platform::media::kNoTime;
    containerAtEnd_ = audioAtEnd_ = false;
    audioPosition_ = MillisecondsToFrames(ms, rate_);
    audioTimeCorrection_ = silenceToInsert_ = samplesToSkip_ = 0;
    trimBeforeRing_ = 0; // the target counts the trim
    return true;
}
