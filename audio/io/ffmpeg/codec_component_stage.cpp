#include "audio/io/ffmpeg/codec_component_stage.h"

#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/open/open_sound_file.h"
#include "audio/io/wave/temp_wave_file.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "platform/media/audio_decoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A 16-bit PCM WAV writer for the decoded output. Private until the audio
// file layer offers its wave sink.
class DecodedWaveWriter
{
public:
    DecodedWaveWriter(const char* path, int32_t rate, int channels) : channels_(channels)
    {
        fd_ = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        uint8_t header[44] = {};
        Header(header, rate, 0);
        ok_ = fd_ >= 0 && WriteAll(header, sizeof header);
    }

    ~DecodedWaveWriter()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    bool Write(const float* in, int64_t frames)
    {
        size_t count = size_t(frames) * size_t(channels_);
        if (!ok_ || dataBytes_ + count * 2 > 0xFFFFFFF0u - 36) {
            ok_ = false;
            return false;
        }
        pcm_.resize(count * 2);
        for (size_t i = 0; i < count; i++) {
            // Nearest integer, halves away from zero, clamped.
            double v = std::round(double(in[i]) * 32767.0);
            int s = v > 32767.0 ? 32767 : v < -32768.0 ? -32768 : int(v);
            pcm_[2 * i] = uint8_t(s & 0xFF);
            pcm_[2 * i + 1] = uint8_t((s >> 8) & 0xFF);
        }
        ok_ = WriteAll(pcm_.data(), pcm_.size());
        dataBytes_ += pcm_.size();
        return ok_;
    }

    // Rewrites the header with the final sizes.
    bool Finish(int32_t rate)
    {
        if (!ok_)
            return false;
        uint8_t header[44];
        Header(header, rate, uint32_t(dataBytes_));
        if (lseek(fd_, 0, SEEK_SET) != 0 || !WriteAll(header, sizeof header))
            return false;
        int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

private:
    static void Put(uint8_t* p, uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; i++)
            p[i] = uint8_t(v >> (8 * i));
    }

    void Header(uint8_t* h, int32_t rate, uint32_t dataBytes) const
    {
        memcpy(h, "RIFF", 4);
        Put(h + 4, 36 + dataBytes, 4);
        memcpy(h + 8, "WAVEfmt ", 8);
        Put(h + 16, 16, 4);
        Put(h + 20, 1, 2);
        Put(h + 22, uint32_t(channels_), 2);
        Put(h + 24, uint32_t(rate), 4);
        Put(h + 28, uint32_t(rate) * uint32_t(channels_) * 2, 4);
        Put(h + 32, uint32_t(channels_) * 2, 2);
        Put(h + 34, 16, 2);
        memcpy(h + 36, "data", 4);
        Put(h + 40, dataBytes, 4);
    }

    bool WriteAll(const uint8_t* p, size_t n)
    {
        while (n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }

    int fd_ = -1;
    int channels_;
    bool ok_ = false;
    uint64_t dataBytes_ = 0;
    std::vector<uint8_t> pcm_;
};

// Writes the whole decoded stream into the WAV at tempPath: 0 done, 1
// cancelled, 2 failed.
int PumpToWave(LTaskContext* ctx, const char* path, LFfmpegAudioSource& source, const char* tempPath)
{
    char title[260];
    GetFileTitle(title, path);
    ctx->SetStatusText(title, 0);
    ctx->SetStatusText("Please wait...", 1);

    int channels = source.GetChannels();
    DecodedWaveWriter writer(tempPath, source.GetRate(), channels);
    std::vector<float> block(size_t(kStreamBlockFrames) * size_t(channels));
    for (;;) {
        if (ctx->IsCancelled())
            return kOpenCancelled;
        LSoundTime got = source.ReadAvailable(block.data(), kStreamBlockFrames);
        if (got <= 0)
            break;
        if (!writer.Write(block.data(), got))
            return kOpenFailed;
        LSoundTime length = source.GetLength();
        if (length > 0)
            ctx->SetProgress(double(source.GetPosition()) / double(length));
    }
    return writer.Finish(source.GetRate()) ? kOpenDone : kOpenFailed;
}

} // namespace

int OpenWithCodecComponent(LSoundSource& out, LTaskContext* ctx, const char* path, const char* tempPath)
{
    // The component counts as installed when the system's libraries load.
    if (!platform::media::LoadCodecLibraries())
        return kOpenFailed;
    LFfmpegMediaFile* file = new LFfmpegMediaFile;
    file->RefCount().Add(1);
    if (!file->Open(path)) {
        ReleaseMediaFileHandle(file);
        return kOpenFailed;
    }
    int wanted = ReadSettingInt("FFMPEGAUDIO", "SoundStreamIndex", -1);
    LSoundSource stream;
    CreateFfmpegAudioSource(stream, file, wanted, false);
    if (stream->GetStatus() != kStreamOk) {
        ReleaseMediaFileHandle(file);
        return kOpenFailed;
    }

    // FFmpeg drops the priming the container announces (a LAME tag, an edit
    // list); only without such a note is the fixed amount dropped here, so no
    // real audio is cut twice.
    platform::media::AudioDecoder& decoder = file->Decoder();
    if (!decoder.StartTrimmedByContainer()) {
        if (decoder.Codec() == platform::media::AudioCodecKind::kMp3)
            file->SetStartTrim(kMp3StartTrimFrames * file->Channels());
        else if (decoder.Codec() == platform::media::AudioCodecKind::kWmaV2)
            file->SetStartTrim(kWmaV2StartTrimSamples);
    }

    int r = PumpToWave(ctx, path, static_cast<LFfmpegAudioSource&>(*stream), tempPath);
    stream.Release();
    ReleaseMediaFileHandle(file);
    if (r != kOpenDone) {
        unlink(tempPath); // a half-written decode is of no use to anybody
        return r;
    }
    OpenTempWaveFile(out, tempPath);
    return out->GetStatus() == kStreamOk ? kOpenDone : kOpenFailed;
}
