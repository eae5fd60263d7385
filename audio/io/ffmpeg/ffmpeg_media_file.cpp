#include "audio/io/ffmpeg/ffmpeg_media_file.h"

#include "platform/media/audio_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

LFfmpegMediaFile::LFfmpegMediaFile() : decoder_(new platform::media::AudioDecoder) {}

LFfmpegMediaFile::~LFfmpegMediaFile() = default;

bool LFfmpegMediaFile::Open(const char* path)
{
    return decoder_->Open(path);
}

bool LFfmpegMediaFile::SelectAudioStream(int wanted, bool needParams)
{
    int index = decoder_->FindAudioStream(wanted, needParams);
    if (index < 0 || !decoder_->OpenStream(index))
        return false;
    stream_ = index;
    rate_ = decoder_->SampleRate();
    channels_ = decoder_->Channels();
    return true;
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
    decoder_->Seek(decoder_->Position() + trimFrames_);
}

int64_t LFfmpegMediaFile::ReadAudio(float* out, int64_t frames)
{
    ApplyTrim();
    return decoder_->Read(out, frames);
}

void LFfmpegMediaFile::ReadAudioFilled(float* out, int64_t frames)
{
    int64_t got = ReadAudio(out, frames);
    if (got < frames)
        memset(out + got * channels_, 0, size_t(frames - got) * size_t(channels_) * sizeof(float));
}

void LFfmpegMediaFile::SeekAudio(LSoundTime frame)
{
    trimPending_ = false;
    decoder_->Seek(std::max<LSoundTime>(0, frame) + trimFrames_);
}

bool LFfmpegMediaFile::AtEnd() const
{
    return decoder_->AtEnd();
}

int64_t LFfmpegMediaFile::FramesToCome()
{
    if (decoder_->AtEnd())
        return 0;
    int64_t announced = decoder_->AnnouncedFrames();
    int64_t done = decoder_->Position() + (trimPending_ ? trimFrames_ : 0);
    return std::max<int64_t>(1, announced - done);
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
    if (!file || (file->SelectedStream() < 0 && !file->SelectAudioStream(wanted, needParams))) {
        out = LSoundSource(new LNullSoundSource(kStreamUnsupported));
        return;
    }
    if (file->Rate() <= 0 || file->Channels() <= 0) {
        out = LSoundSource(new LNullSoundSource(kStreamBadFormat));
        return;
    }
    out = LSoundSource(new LFfmpegAudioSource(file, file->Rate(), file->Channels()));
}
