#pragma once

// The audio side of the codec component: a reference-counted media file over
// the system's FFmpeg decoder and the stream that reads it.

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LExternalDecoderReader;

namespace platform {
namespace media {
class AudioDecoder;
}
} // namespace platform

class LFfmpegMediaFile
{
public:
    // The creator sets the reference count (to 1).
    LFfmpegMediaFile();
    ~LFfmpegMediaFile();
    LFfmpegMediaFile(const LFfmpegMediaFile&) = delete;
    LFfmpegMediaFile& operator=(const LFfmpegMediaFile&) = delete;

    // Opens the container and reads its stream information; no codec opens
    // here. Refuses what IsRefusedMediaPath refuses, and an SWF file that is
    // compressed, whose records do not read or that has no video stream.
    bool Open(const char* path);
    bool IsOpen() const;
    // No video is decoded from a media file.
    bool ReadFrame() { return false; }
    bool DecodeVideoFrame() { return false; }
    // The container's best video stream; -1 when none or nothing is open.
    int FindBestVideoStream() const;
    LAtomicCounter& RefCount() { return refs_; }

    // Decoded samples dropped at the start (encoder priming the container did
    // not announce); set before the first read.
    void SetStartTrim(int64_t samples);
    int64_t StartTrim() const { return trimFrames_; }

    // Fills up to frames frames and tells how many the file had left. Parts
    // of the stream at another sample rate (a chained Ogg link, joined MP3s)
    // come resampled to Rate().
    int64_t ReadAudio(float* out, int64_t frames);
    // Fills every frame, zeros past the end.
    void ReadAudioFilled(float* out, int64_t frames);
    void SeekAudio(LSoundTime frame);
    // Frames still to come: exact at the end, else at least those decoded and
    // what the container announces.
    int64_t FramesToCome();
    bool AtEnd() const;
    bool IsGrowing() const { return false; }

    int32_t Rate() const { return rate_; }
    int Channels() const { return channels_; }
    int SelectedStream() const { return stream_; }
    platform::media::AudioDecoder& Decoder() { return *decoder_; }

    // Opens the decoder of the stream FindAudioStream names; false when none.
    bool SelectAudioStream(int wanted, bool needParams);
    // The component a selected stream needs when FFmpeg has no decoder for
    // it (AC-3, AAC, AMR-NB); "" otherwise.
    const char* NeededComponent() const { return neededComponent_; }
    // Starts the decoder program (found for NeededComponent()) on the
    // selected stream; from then on reads come from it, at the rate and
    // channels its reader reports. False when no stream needs one or it did
    // not start.
    bool StartDecoderProgram(const char* program);
    bool HasDecoderProgram() const { return reader_ != nullptr; }
    // The program ended or failed before the last packet.
    bool DecoderProgramFailed() const { return programFailed_; }

private:
    // Reads an SWF file's header and records and sets its timing; false
    // when it is compressed, a record fails or there is no video stream.
    bool CheckSwfFile(const char* path);
    void ApplyTrim();
    // Forgets what was decoded and waits for resampling.
    void ResetConversion();
    // Ends the current resampler; its last frames join converted_.
    void FlushResampler();
    void Skip(int64_t frames);
    // Reads through the decoder program: the PCM of the next packet joins converted_.
    bool DecodeNextPacket();
    bool RestartDecoderProgram();

    std::unique_ptr<platform::media::AudioDecoder> decoder_;
    LAtomicCounter refs_;
    int32_t rate_ = kDefaultSampleRate;
    int channels_ = 1;
    int stream_ = -1;
    const char* neededComponent_ = "";
    int64_t trimFrames_ = 0;
    bool trimPending_ = false;
    int64_t position_ = 0; // frames handed out after the trim, at rate_
    // Resampling of a part at another rate: the resampler writes into
    // converted_, from which reads are served first.
    LSoundSink resampler_;
    int resamplerRate_ = 0;
    std::vector<float> converted_;
    size_t convertedAt_ = 0; // in samples
    std::vector<float> scratch_;
    // The decoder program's road.
    std::unique_ptr<LExternalDecoderReader> reader_;
    std::string program_;
    bool packetsEnd_ = false;
    bool programFailed_ = false;
    std::vector<uint8_t> packet_;
    std::vector<uint8_t> pcm_;
};

// Files the media file does not open, told by their name and first bytes:
// the program's own projects (".krp"), ".jp2" and ".tif" pictures, AVI
// files whose video handler is "TSCC" (any case), and ".ram" files that do
// not start ".r"/".R" (a web address, a file of fewer than 4 bytes). An AVI
// header that cannot be read is no reason to refuse.
bool IsRefusedMediaPath(const char* path);

// Bytes of 16-bit PCM one packet may decode to through a decoder program.
constexpr uint64_t kDecodedPacketCapacity = 192000;

// Decoder program components a stream may name when FFmpeg cannot decode it.
constexpr const char* kComponentAc3Decoder = "a52dec";
constexpr const char* kComponentAacStreamDecoder = "faad";
constexpr const char* kComponentAmrStreamDecoder = "amrdec";

// Selects the file's audio stream and opens its decoder. False when a decoder
// is already open, there is no audio stream, or FFmpeg cannot decode it and
// no decoder program is named for it; true with component naming the program
// when FFmpeg has no decoder for an AC-3, AAC or AMR-NB stream.
bool SelectAudioStream(LFfmpegMediaFile& file, int wanted, char component[260], bool needParams);

// Completes the set-up of an opened file: false without an opened file; true
// for a file without video. A video's first picture is the video decoder's
// business; its audio is taken as it is.
bool FinishMediaSetup(LFfmpegMediaFile& file);

// Drops one reference; deletes the file at zero and clears the handle.
void ReleaseMediaFileHandle(LFfmpegMediaFile*& handle);

class LFfmpegAudioSource : public LSoundSourceBase
{
public:
    // Takes a new reference to file.
    LFfmpegAudioSource(LFfmpegMediaFile* file, int32_t rate, int channels);
    ~LFfmpegAudioSource() override;

    void Read(float* buffer, LSoundTime frames) override;
    LSoundTime GetPosition() override { return seekBase_ + framesRead_; }
    LSoundTime GetLength() override;
    void Seek(LSoundTime frame) override;
    bool IsGrowing() override;

    // Reads up to frames frames and answers how many there were (0 at the end).
    LSoundTime ReadAvailable(float* buffer, LSoundTime frames);
    LFfmpegMediaFile* File() const { return file_; }

private:
    LFfmpegMediaFile* file_;
    LSoundTime framesRead_ = 0;
    LSoundTime seekBase_ = 0;
};

// Opens the file's audio stream (wanted as FindAudioStream takes it) and
// leaves an LFfmpegAudioSource in out, or a failed stream.
void CreateFfmpegAudioSource(LSoundSource& out, LFfmpegMediaFile* file, int wanted, bool needParams);
