#pragma once

// The audio side of the codec component: a reference-counted media file over
// the system's FFmpeg decoder and the stream that reads it.

#include "audio/stream/sound_sink.h"
#include "audio/stream/sound_source.h"

#include "audio/io/wave/sound_file_source.h"
#include "platform/media/audio_decoder.h"
#include "platform/media/codec_component.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class LExternalDecoderReader;

// Decoded float samples waiting to be read: bytes in a ring of a fixed size
// in which one byte always stays free, so a float may straddle the wrap.
// Copies go byte-wise in up to two pieces.
class MediaSampleRing
{
public:
    explicit MediaSampleRing(uint64_t size);
    uint64_t Size() const { return storage_.size(); }
    uint64_t UsedBytes() const;
    uint64_t FreeBytes() const { return Size() - 1 - UsedBytes(); }
    uint64_t ReadOffset() const { return read_; }
    uint64_t WriteOffset() const { return write_; }
    // All of data or nothing; false when it does not fit.
    bool Write(const void* data, uint64_t bytes);
    // Up to bytes; answers how many came.
    uint64_t Read(void* out, uint64_t bytes);
    void Clear() { read_ = write_; }

private:
    std::vector<uint8_t> storage_;
    uint64_t read_ = 0;
    uint64_t write_ = 0;
};

// The size of a media file's ring: about 24 seconds of 44.1 kHz stereo, on
// purpose no multiple of 4.
constexpr uint64_t kMediaSampleRingBytes = 4297729;

// The layout PushDecodedSamples converts a decoded frame from, by the
// stream's codec first and then the packed form of the sample format:
// 8-bit PCM as bytes (unsigned, as FFmpeg hands both 8-bit codecs out),
// 32-bit PCM as little-endian words unless big-endian words come
// unconverted, U8/S16/S32/float/double by their form. False for a form
// without a row.
bool DecodedSampleLayout(platform::media::CodecId codec, platform::media::SampleFormat format,
                         LSampleLayout* layout);

// What FinishMediaSetup learns from the first picture of a video.
struct LMediaVideoFormat
{
    int width = 0;
    int height = 0;
    platform::media::PixelFormat format = platform::media::PixelFormat::kNone;
    int aspectNum = 0; // sample aspect ratio, reduced; 0/0 when unknown
    int aspectDen = 0;
    int timeBaseNum = 0; // of the video stream
    int timeBaseDen = 1;
    int rateNum = 0; // frames a second; 0/0 when unknown
    int rateDen = 0;
    int64_t firstTime = 0; // of the first picture, in the time base
};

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
    // The record FinishMediaSetup fills from a video's first picture
    // (borrowed); null when none is pending.
    void SetPendingVideoFormat(LMediaVideoFormat* record) { pendingVideoFormat_ = record; }
    LMediaVideoFormat* PendingVideoFormat() const { return pendingVideoFormat_; }
    const std::string& Path() const { return path_; }
    LAtomicCounter& RefCount() { return refs_; }

    // Samples of encoder priming the container does not announce, dropped
    // from the start of the time line; set before the first read.
    void SetStartTrim(int64_t samples);
    int64_t StartTrim() const { return trimFrames_; } // frames
    // The first seconds decoded apart showed the container's priming trim.
    bool StartTrimmedByContainer() const { return trimmedByContainer_; }

    // Reads the file's time line on from Position() through the sample ring:
    // fills all frames and answers how many were the file's (the rest, past
    // the end, are zeros). A late start reads as silence; a part at another
    // rate or channel count comes in Rate() and Channels().
    int64_t ReadFrames(float* out, int64_t frames);
    // Goes to a frame of the time line after the start trim, exactly: by the
    // frame-exact Seek where the container times each packet exactly (MP4,
    // QuickTime), else by decoding from the start again (a backward seek)
    // or on (a forward one).
    void SeekFrame(int64_t frame);
    // The decoder is drained and nothing waits any more.
    bool AtEnd();
    // The end came while a seek skipped towards its target: the position is
    // the target, not the end of the frames.
    bool PastEnd() const { return pastEnd_; }
    // Frames still to come: 0 at the end, else at least those waiting and
    // what the container announces.
    int64_t FramesToCome();
    // The frame of the time line (after the trim) read next.
    int64_t Position() const { return position_; }
    // The most frames one decoded frame has given so far.
    int64_t LargestDecodedFrame() const { return largestFrame_; }

    int32_t Rate() const { return rate_; }
    int Channels() const { return channels_; }
    int SelectedStream() const { return stream_; }
    platform::media::AudioDecoder& Decoder() { return *decoder_; }

    // Opens the decoder of the stream FindAudioStream names and its sample
    // ring; false when none. The first seconds are decoded apart first to
    // learn the widest channel layout and whether the rate changes.
    bool SelectAudioStream(int wanted, bool needParams);

    // The sample ring road, on the file's time line: a late first packet
    // becomes silence (up to 61 seconds; beyond, 60 frames), time-stamp
    // jumps are pulled back, a seek lands on its exact frame.
    bool HasSampleRing() const { return ring_ != nullptr; }
    // Decodes until frames × channels samples (at most half a second; half a
    // second when frames < 1) wait; answers the samples waiting, counting
    // silence still to insert.
    int64_t FillAudio(int64_t frames);
    // Writes exactly frames × channels samples: silence, ring samples, zeros
    // for what is missing.
    void ReadAudio(float* out, int64_t frames);
    // True until the decoder has been drained.
    bool HasMoreAudio() const { return !audioAtEnd_; }
    // Goes to ms milliseconds from the start of the file; never in an SWF file.
    bool Seek(int64_t ms);
    // Reads one container packet; packets of the audio stream join the queue.
    platform::media::DemuxResult ReadNextPacket();
    void FlushPacketQueues();
    size_t QueuedPackets();
    // Reading state, in sample frames and samples.
    int64_t AudioPosition() const { return audioPosition_; }
    int64_t SilenceToInsert() const { return silenceToInsert_; }
    int64_t SamplesToSkip() const { return samplesToSkip_; }
    int64_t AudioTimeCorrection() const { return audioTimeCorrection_; }
    const MediaSampleRing* Ring() const { return ring_.get(); }
    // The component a selected stream needs when FFmpeg has no decoder for
    // it (AC-3, AAC, AMR-NB); "" otherwise.
    const char* NeededComponent() const { return neededComponent_; }
    // Starts the decoder program (found for NeededComponent()) on the
    // selected stream; from then on the ring fills from it, at the rate and
    // channels its reader reports. False when no stream needs one or it did
    // not start.
    bool StartDecoderProgram(const char* program);
    bool HasDecoderProgram() const { return reader_ != nullptr; }
    // The program ended or failed before the last packet.
    bool DecoderProgramFailed() const { return programFailed_; }

private:
    // Shifts a packet onto the file's time line (start offset, corrections),
    // turns the first packet after open or seek into silence or a skip, and
    // pulls back time stamps that jump.
    void AlignAudioPacket(platform::media::DemuxPacket& packet);
    // The first frame after open or seek: silence before it or a skip into
    // it, by its own time (opening) or its packet's (after a seek) against
    // the seek target.
    void AlignFirstFrame(int64_t frameTime);
    // Converts a decoded frame to float in the stream's channels and rate
    // (through the resampler for a part at another rate) and appends it to
    // the ring; false (the samples dropped) when it does not fit.
    bool PushDecodedSamples(const platform::media::DecodedAudio& frame);
    // Drops what is to be skipped and appends the rest to the ring.
    bool PushSamples(const float* samples, int64_t count);
    // Ends the resampler of a part at another rate; its last frames go to the ring.
    bool FlushResampler();
    // Decodes one frame of what the decoder still holds; false at its end.
    bool DrainOneFrame();
    // One packet through the decoder program into the ring.
    void DecodeThroughProgram(const platform::media::DemuxPacket& packet);
    bool StartDecoderReader();
    bool StartSampleRing();
    // Decodes the first seconds of the stream apart, with a decoder of its own.
    void ProbeStream(int index);
    // Opens the container and the stream again and returns to the state
    // just after the open, the start trim pending again.
    bool Reopen();
    void ResetReading();
    // Reads and drops frames of the time line; answers how many were the file's.
    int64_t SkipFrames(int64_t frames);
    int64_t ToMicroseconds(int64_t t) const;
    int64_t FromMicroseconds(int64_t us) const;
    // Reads an SWF file's header and records and sets its timing; false
    // when it is compressed, a record fails or there is no video stream.
    bool CheckSwfFile(const char* path);

    std::unique_ptr<platform::media::AudioDecoder> decoder_;
    std::string path_;
    LMediaVideoFormat* pendingVideoFormat_ = nullptr;
    LAtomicCounter refs_;
    int32_t rate_ = kDefaultSampleRate;
    int channels_ = 1;
    int stream_ = -1;
    const char* neededComponent_ = "";
    int64_t trimFrames_ = 0;
    bool trimmedByContainer_ = false;
    bool rateChanges_ = false; // seen in the first seconds or since
    // Frames of the start trim skipped since open: on the packet clock, not
    // counted by the audio position.
    int64_t trimBeforeRing_ = 0;
    int64_t position_ = 0;     // frames of the time line after the trim
    int64_t largestFrame_ = 0;
    // Where an MP4 or QuickTime track's declared duration ends on the time
    // line: the decode stops there (its encoder padding goes); -1 none.
    int64_t declaredEnd_ = -1;
    bool pastEnd_ = false;
    // A part at another rate goes through the resampler, which writes into
    // resampled_; from there it joins the ring.
    LSoundSink resampler_;
    int resamplerRate_ = 0;
    std::vector<float> resampled_;
    std::vector<float> wide_; // a frame in the stream's channels
    std::vector<float> scratch_;
    // The decoder program's road.
    std::unique_ptr<LExternalDecoderReader> reader_;
    std::string program_;
    bool programFailed_ = false;
    std::vector<uint8_t> pcm_;

    // The sample ring road. The read lock is taken before the queue lock,
    // never after; ReadNextPacket runs under the ring lock.
    std::recursive_mutex readLock_;
    std::recursive_mutex queueLock_;
    std::recursive_mutex ringLock_;
    std::deque<platform::media::DemuxPacket> queue_;
    std::unique_ptr<MediaSampleRing> ring_;
    platform::media::CodecId codec_ = platform::media::CodecId::kNone;
    int timeBaseNum_ = 1;
    int timeBaseDen_ = 1;
    bool audioAtEnd_ = false;
    bool containerAtEnd_ = false;
    int64_t audioStartOffset_ = 0;    // µs: minus the container's start time
    int64_t audioTimeCorrection_ = 0; // µs
    int64_t audioPosition_ = 0;       // frames
    int64_t samplesToSkip_ = 0;
    int64_t silenceToInsert_ = 0; // samples; may go negative
    int64_t seekTarget_ = 0;      // stream time base
    bool audioAligned_ = false;
    // Frames on the time line of the latest packet before the first frame
    // and of the first packet after open or seek.
    int64_t alignAt_ = platform::media::kNoTime;
    int64_t firstPacketAt_ = platform::media::kNoTime;
    bool firstPacketTaken_ = false;
    bool sought_ = false;
    bool audioDecoded_ = false;
    int64_t audioClock_ = 0; // µs
    int64_t nextAudioTime_ = platform::media::kNoTime;
    std::vector<platform::media::DecodedAudio> decoded_;
    std::vector<float> ringScratch_;
};

// Packets of size 0 taken in one FillAudio before it gives up; and answers
// of a demuxer that wants to be asked again (10 ms apart) before FillAudio
// returns what waits.
constexpr int kMaxEmptyPackets = 99;
constexpr int kMaxDemuxRetries = 50;
// FillAudio calls ReadFrames makes for one piece before what is missing
// reads as silence.
constexpr int kMaxFillTries = 20;
// FillAudio stops while fewer bytes than this are free in the ring.
constexpr uint64_t kRingReserveBytes = 192000;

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
// for a file without video (cover art is no video). With video it decodes
// the first picture into the pending video-format record, which it then
// clears: false when no record is pending or no picture decodes whole.
bool FinishMediaSetup(LFfmpegMediaFile& file);

// Drops one reference; deletes the file at zero and clears the handle.
void ReleaseMediaFileHandle(LFfmpegMediaFile*& handle);

// Frames an undrained stream's length stays ahead of its position.
constexpr LSoundTime kDecodeLookAheadFrames = 4 * kStreamBlockFrames;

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
    // An MP4 or QuickTime file, or an audio-only Matroska one, answers
    // kQueryDeclaredLength.
    bool Query(uint32_t code, void* data) override;

    // As Read, answering how many of the frames were the file's (0 at the end).
    LSoundTime ReadCounted(float* buffer, LSoundTime frames);
    LFfmpegMediaFile* File() const { return file_; }

private:
    // True once the decoder has been drained; end_ then holds the length.
    bool NoteEnd();

    LFfmpegMediaFile* file_;
    LSoundTime framesRead_ = 0;
    LSoundTime seekBase_ = 0;
    LSoundTime end_ = -1;
};

// Opens the file's audio stream (wanted as FindAudioStream takes it) and
// leaves an LFfmpegAudioSource in out, or a failed stream.
void CreateFfmpegAudioSource(LSoundSource& out, LFfmpegMediaFile* file, int wanted, bool needParams);
