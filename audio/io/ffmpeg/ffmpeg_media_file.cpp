#include "audio/io/ffmpeg/ffmpeg_media_file.h"

#include "audio/io/ffmpeg/decoder_readers.h"
#include "audio/io/ffmpeg/swf_tags.h"

#include "audio/stream/resample.h"
#include "core/text/paths.h"
#include "platform/media/audio_decoder.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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
    // The resampler writes into converted_ as it goes: end it first.
    ResetConversion();
}

bool LFfmpegMediaFile::Open(const char* path)
{
    if (decoder_->IsOpen() || IsRefusedMediaPath(path))
        return false;
    ResetConversion();
    position_ = 0;
    if (!decoder_->Open(path))
        return false;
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
    return RestartDecoderProgram();
}

bool LFfmpegMediaFile::RestartDecoderProgram()
{
    reader_.reset();
    packetsEnd_ = programFailed_ = false;
    converted_.clear();
    convertedAt_ = 0;
    position_ = 0;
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

bool LFfmpegMediaFile::DecodeNextPacket()
{
    if (packetsEnd_)
        return false;
    if (!decoder_->ReadPacket(stream_, &packet_)) {
        packetsEnd_ = true;
        return false;
    }
    reader_->WritePacket(packet_.data(), packet_.size());
    pcm_.resize(kDecodedPacketCapacity);
    const uint64_t bytes = reader_->ReadDecoded(pcm_.data(), pcm_.size());
    if (reader_->FromProgram() < 0) {
        // The program went away with packets left: the decode is not whole.
        programFailed_ = packetsEnd_ = true;
        return false;
    }
    // Whole frames only: a program that answers an odd size loses the rest.
    const size_t samples = size_t(bytes / 2) / size_t(channels_) * size_t(channels_);
    const size_t base = converted_.size();
    converted_.resize(base + samples);
    for (size_t i = 0; i < samples; i++)
        converted_[base + i] = float(int16_t(uint16_t(pcm_[2 * i] | pcm_[2 * i + 1] << 8))) / 32768.0f;
    return true;
}

bool LFfmpegMediaFile::SelectAudioStream(int wanted, bool needParams)
{
    neededComponent_ = "";
    if (decoder_->IsStreamOpen())
        return false;
    ResetConversion();
    position_ = 0;
    int index = decoder_->FindAudioStream(wanted, needParams);
    if (index < 0)
        return false;
    if (!decoder_->OpenStream(index)) {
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
        return true;
    }
    stream_ = index;
    rate_ = decoder_->SampleRate();
    channels_ = decoder_->Channels();
    return true;
}

void LFfmpegMediaFile::ResetConversion()
{
    resampler_.Release();
    resamplerRate_ = 0;
    converted_.clear();
    convertedAt_ = 0;
}

void LFfmpegMediaFile::FlushResampler()
{
    // The resampler writes its last frames when it goes.
    resampler_.Release();
    resamplerRate_ = 0;
}

void LFfmpegMediaFile::SetStartTrim(int64_t samples)
{
    trimFrames_ = channels_ > 0 ? std::max<int64_t>(0, samples) / channels_ : 0;
    trimPending_ = trimFrames_ > 0;
}

void LFfmpegMediaFile::ApplyTrim()
{
    if (!trimPending_)
        return;
    trimPending_ = false;
    if (reader_)
        Skip(trimFrames_);
    else
        decoder_->Seek(decoder_->Position() + trimFrames_);
}

int64_t LFfmpegMediaFile::ReadAudio(float* out, int64_t frames)
{
    ApplyTrim();
    const size_t channels = size_t(channels_);
    int64_t got = 0;
    while (got < frames) {
        const size_t ready = (converted_.size() - convertedAt_) / channels;
        if (ready > 0) {
            const int64_t n = std::min(int64_t(ready), frames - got);
            std::copy_n(converted_.data() + convertedAt_, size_t(n) * channels, out + size_t(got) * channels);
            convertedAt_ += size_t(n) * channels;
            if (convertedAt_ == converted_.size()) {
                converted_.clear();
                convertedAt_ = 0;
            }
            got += n;
            continue;
        }
        if (reader_) {
            if (!DecodeNextPacket())
                break;
            continue;
        }
        const int rate = decoder_->NextRate();
        if (!resampler_.IsEmpty() && rate != resamplerRate_) {
            FlushResampler();
            continue;
        }
        if (rate == 0)
            break; // the end
        if (rate == rate_) {
            const int64_t n = decoder_->Read(out + size_t(got) * channels, frames - got);
            if (n == 0)
                break;
            got += n;
            continue;
        }
        // A part at another rate goes through the resampler in blocks.
        if (resampler_.IsEmpty()) {
            LSoundSink collector(new LCollectingSink(rate_, uint8_t(channels_), &converted_));
            resampler_ = LSoundSink(new LResampleSink(rate, collector.Get()));
            resamplerRate_ = rate;
        }
        scratch_.resize(size_t(kStreamBlockFrames) * channels);
        const int64_t n = decoder_->Read(scratch_.data(), kStreamBlockFrames);
        if (n == 0)
            break;
        resampler_->Write(scratch_.data(), n);
    }
    position_ += got;
    return got;
}

void LFfmpegMediaFile::ReadAudioFilled(float* out, int64_t frames)
{
    int64_t got = ReadAudio(out, frames);
    if (got < frames)
        memset(out + got * channels_, 0, size_t(frames - got) * size_t(channels_) * sizeof(float));
}

void LFfmpegMediaFile::Skip(int64_t frames)
{
    std::vector<float> scratch(size_t(kStreamBlockFrames) * size_t(channels_));
    while (frames > 0) {
        const int64_t n = ReadAudio(scratch.data(), std::min(frames, kStreamBlockFrames));
        if (n == 0)
            break;
        frames -= n;
    }
}

void LFfmpegMediaFile::SeekAudio(LSoundTime frame)
{
    frame = std::max<LSoundTime>(0, frame);
    if (frame < position_ && reader_) {
        // The program's decoder state is its own: start it again from the top.
        if (!decoder_->RewindPackets() || !RestartDecoderProgram()) {
            packetsEnd_ = true;
            return;
        }
    } else if (frame < position_) {
        // Frames at another rate have no fixed place in the file: decode again
        // from the start, as the decoder itself does for any backward seek.
        ResetConversion();
        decoder_->Seek(trimFrames_);
        trimPending_ = false;
        position_ = 0;
    }
    Skip(frame - position_);
}

bool LFfmpegMediaFile::AtEnd() const
{
    if (reader_)
        return packetsEnd_ && convertedAt_ == converted_.size();
    return decoder_->AtEnd() && resampler_.IsEmpty() && convertedAt_ == converted_.size();
}

int64_t LFfmpegMediaFile::FramesToCome()
{
    if (AtEnd())
        return 0;
    int64_t announced = decoder_->AnnouncedFrames();
    return std::max<int64_t>(1, announced - (position_ + trimFrames_));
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
    return file.IsOpen();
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
    if (frames <= 0)
        return;
    if (!file_ || GetStatus() != kStreamOk) {
        memset(buffer, 0, size_t(frames) * channels_ * sizeof(float));
        return;
    }
    file_->ReadAudioFilled(buffer, frames);
    framesRead_ += frames;
}

LSoundTime LFfmpegAudioSource::ReadAvailable(float* buffer, LSoundTime frames)
{
    if (!file_ || GetStatus() != kStreamOk || frames <= 0)
        return 0;
    LSoundTime got = file_->ReadAudio(buffer, frames);
    framesRead_ += got;
    return got;
}

LSoundTime LFfmpegAudioSource::GetLength()
{
    if (!file_ || channels_ == 0)
        return 0;
    return seekBase_ + framesRead_ + file_->FramesToCome();
}

void LFfmpegAudioSource::Seek(LSoundTime frame)
{
    seekBase_ = frame;
    framesRead_ = 0;
    if (file_ && rate_ > 0)
        file_->SeekAudio(frame);
}

bool LFfmpegAudioSource::IsGrowing()
{
    return file_ && file_->IsGrowing();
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
