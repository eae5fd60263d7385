#include "audio/io/ffmpeg/ffmpeg_media_file.h"

#include "audio/io/ffmpeg/decoder_readers.h"

#include "audio/stream/resample.h"
#include "platform/media/audio_decoder.h"

#include <algorithm>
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

} // namespace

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
    ResetConversion();
    position_ = 0;
    return decoder_->Open(path);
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
