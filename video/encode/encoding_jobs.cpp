/*
 * Turns the settings of one export into a frame writer and, for exports with sound, a sound sink.
 * Predicates over container and codecs choose between the program's own muxers and the FFmpeg
 * output. On the own road the output gets its muxer, then the video encoder and track, then the
 * audio encoder and track, and is started last; if the start fails, the job is rebuilt on the
 * FFmpeg output. Outputs are counted: the creating function gives its count back before returning,
 * and the writer's own count keeps the output alive.
 */
#include "video/encode/encoding_jobs.h"

#include "audio/io/ffmpeg/ffmpeg_audio_sink.h"
#include "audio/io/save/encoder_settings.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "video/encode/aac_encoder.h"
#include "video/encode/ffmpeg_output.h"
#include "video/encode/lame_encoder_queue.h"
#include "video/encode/video_toolbox_encoder.h"
#include "video/mux/avi_muxer.h"
#include "video/mux/matroska_muxer.h"
#include "video/mux/media_muxer_output.h"
#include "video/mux/mp4_muxer.h"
#include "video/mux/muxer_audio_sink.h"

#include <cmath>

namespace {

bool Resolve(const VideoExportSettings& settings, VideoStreamSettings* stream)
{
    return GetVideoStreamSettings(settings, stream);
}

bool IsMp3OrAac(uint32_t codec)
{
    return codec == kAudioCodecMp3 || codec == kAudioCodecAac;
}

// Container types whose bit rate comes from the general audio block.
bool UsesGeneralAudioBlock(int32_t type)
{
    switch (type) {
    case kContainerMp4:
    case kContainerMov:
    case kContainerFlv:
    case kContainerSwf:
    case kContainerRealMedia:
    case kContainerMatroska:
    case kContainerOgg:
    case kContainerWebm:
    case kContainerM4v:
        return true;
    default:
        return false;
    }
}

// Choice 2 is the H.264 entry of the codec table in LFfmpegOutput's constructor. An AVI with an
// external compressor is not written on this road.
bool IsOwnAvi(const VideoExportSettings& s)
{
    return s.containerType == kContainerAvi && s.avi.externalCompressor == 0 && s.avi.codecChoice == 2;
}

// Runs the component check with a plain MP4 request, so the answer depends on the codec component
// and not on the caller's export settings. True means the check returned 0.
bool InstallCodecComponent(LTaskContext* task)
{
    ExportComponentRequest request;
    VideoExportSettings none;
    none.containerType = kContainerMp4;
    request.settings = &none;
    request.needs = kExportNeedsCodecComponent;
    return CheckVideoExportComponents(task, request) == 0;
}

LSoundSink NullSink()
{
    return LSoundSink(new LNullSoundSink(44100, 1, true));
}

bool CodecComponentRoadAudio(LTaskContext* task, const LWriteTarget& path, const VideoFrameFormat& format,
                             uint32_t rate, uint32_t channels, const VideoExportSettings& settings,
                             FrameWriterHolder* result, LSoundSink* sink);

} // namespace

// False as well when the stream settings cannot be resolved, which sends the export to the codec
// component's road.
bool IsOwnMp4Output(const VideoExportSettings& settings)
{
    VideoStreamSettings s;
    if (settings.containerType != kContainerMp4 || !Resolve(settings, &s))
        return false;
    return IsMp3OrAac(s.audioCodec) && (s.videoCodec == kVideoCodecH264 || s.videoCodec == kVideoCodecHevc);
}

// Takes MPEG-4 video in addition to the two codecs the MP4 test accepts, so the same codec pair
// can be on the own road as MOV and off it as MP4.
bool IsOwnMovOutput(const VideoExportSettings& settings)
{
    VideoStreamSettings s;
    if (settings.containerType != kContainerMov || !Resolve(settings, &s))
        return false;
    return IsMp3OrAac(s.audioCodec) && (s.videoCodec == kVideoCodecHevc || s.videoCodec == kVideoCodecMpeg4 ||
                                        s.videoCodec == kVideoCodecH264);
}

// Matroska and WebM share this test but accept disjoint codec sets: MP3 or AAC sound for the
// first, Vorbis for the second.
bool IsOwnMatroskaOutput(const VideoExportSettings& settings)
{
    VideoStreamSettings s;
    if ((settings.containerType != kContainerMatroska && settings.containerType != kContainerWebm) ||
        !Resolve(settings, &s))
        return false;
    if (settings.containerType == kContainerMatroska)
        return IsMp3OrAac(s.audioCodec) &&
               (s.videoCodec == kVideoCodecMpeg4 || s.videoCodec == kVideoCodecH264 ||
                s.videoCodec == kVideoCodecAv1);
    return s.audioCodec == kAudioCodecVorbis &&
           (s.videoCodec == kVideoCodecVp8 || s.videoCodec == kVideoCodecVp9);
}

bool UsesOwnMuxer(const VideoExportSettings& settings)
{
    return IsOwnMp4Output(settings) || IsOwnMatroskaOutput(settings) || IsOwnMovOutput(settings) ||
           IsOwnAvi(settings);
}

// Settings that cannot be resolved answer false, except for ASF, which is decided before they are
// looked at. Containers without an own muxer fall to the default and answer true.
bool NeedsCodecComponent(const VideoExportSettings& settings)
{
    if (settings.containerType == kContainerAsf)
        return true;
    VideoStreamSettings s;
    if (!Resolve(settings, &s))
        return false;
    switch (settings.containerType) {
    case kContainerAvi:
        return settings.avi.codecChoice != 2;
    case kContainerMp4:
        return !IsOwnMp4Output(settings);
    case kContainerMov:
        return !IsOwnMovOutput(settings);
    case kContainerMatroska:
    case kContainerWebm:
        return !IsOwnMatroskaOutput(settings);
    default:
        return true;
    }
}

// Clears the result first, so a false return leaves zeros. The order matters: the channel count is
// settled before the bit rate, because the rate is scaled by it and the AAC ceiling depends on it.
bool ComputeJobAudioParams(const VideoExportSettings& settings, uint32_t sourceRate, uint8_t sourceChannels,
                           LJobAudioParams* out)
{
    *out = LJobAudioParams();
    VideoStreamSettings s;
    if (!Resolve(settings, &s))
        return false;
    // Zero channels in the settings means as many as the source has, cut to the limit if there is
    // one. An explicit count is not checked against the limit: a 6-channel source with limit 2
    // gives 2, while a setting of 4 stays 4.
    uint32_t channels = s.channels;
    if (channels == 0) {
        channels = sourceChannels;
        if (s.channelLimit != 0 && channels > s.channelLimit)
            channels = s.channelLimit;
    }
    if (s.audioCodec == kAudioCodecAac && channels > 6)
        channels = 6;
    const uint32_t rate = s.sampleRate >= 1 ? s.sampleRate : sourceRate;
    uint32_t kbps;
    if (UsesGeneralAudioBlock(settings.containerType)) {
        static const uint32_t kByQuality[5] = {64, 128, 160, 192, 320};
        // A quality level beyond the table counts as level 3, and a manual rate of 0 also becomes
        // 192.
        if (s.audio.automaticBitRate)
            kbps = kByQuality[s.audio.qualityLevel >= 5 ? 3 : s.audio.qualityLevel];
        else
            kbps = s.audio.bitRate ? s.audio.bitRate : 192;
    } else {
        kbps = s.audioBitRate;
    }
    // The configured figure is for a stereo pair, so half of it goes to each channel: 128 gives 64
    // for mono, 128 for stereo and 384 for six channels. The division comes first and drops an odd
    // unit, so 65 in stereo gives 64. The ceiling below then works on the total: stereo AAC at
    // 22050 Hz may have 198.45, so 320 is cut to 198.
    kbps = kbps / 2 * channels;
    // AAC carries at most 4.5 bits per sample and channel.
    if (s.audioCodec == kAudioCodecAac && double(kbps) * 1000.0 > double(rate) * channels * 4.5)
        kbps = uint32_t(std::trunc(double(rate) * channels * 4.5 / 1000.0));
    out->rate = rate;
    out->channels = uint8_t(channels);
    out->kbps = kbps;
    return true;
}

// ---- The writer node ----

LVideoEncodeWriter::LVideoEncodeWriter(LMediaMuxerOutput* output, const VideoFrameFormat& format)
    : output_(output)
{
    format_ = format;
    if (output_)
        output_->AddRef();
}

LVideoEncodeWriter::~LVideoEncodeWriter()
{
    ReleaseMuxerOutputRef(output_);
}

// The time extent moves on only after the frame was encoded and its packets were muxed, so a
// failed frame does not lengthen the export.
bool LVideoEncodeWriter::WriteFrame(const LFrameRecord* frame)
{
    if (IsFailed() || !frame || !output_ || !EncodeAndMuxFrame(output_, *frame))
        return false;
    timeExtent_ = frame->timeMs;
    return true;
}

void LVideoEncodeWriter::SetEndTime(int64_t ms)
{
    if (output_ && output_->muxer)
        output_->muxer->SetDuration(ms);
}

// Asks for the FFmpeg writer first, then for the own one; a null writer fails both casts and gives
// null. The result is shared, so a caller holding it can read it after the output is gone.
std::shared_ptr<LMuxerOutputResult> MuxerOutputResultOf(const LFrameWriter* writer)
{
    if (auto* ffmpeg = dynamic_cast<const LFfmpegFrameWriter*>(writer))
        return ffmpeg->Output() ? ffmpeg->Output()->Result() : nullptr;
    auto* own = dynamic_cast<const LVideoEncodeWriter*>(writer);
    if (!own || !own->Output())
        return nullptr;
    return own->Output()->result;
}

// A late first frame makes the function call itself once with a copy stamped 0. That inner call
// does not recurse again, because its time is not above 0, and it sets firstFrameWritten itself. A
// first frame at 40 ms is thus encoded at 0 and then at 40.
bool EncodeAndMuxFrame(LMediaMuxerOutput* output, const LFrameRecord& frame)
{
    if ((output->muxerKind == 0 || output->muxerKind == 1) && !output->firstFrameWritten) {
        // The video starts at 0 whenever the first frame comes later.
        if (frame.timeMs > 0) {
            LFrameRecord first;
            if (!LImageBuffer::CopyFrom(&first.image, &frame.image))
                return false;
            first.timeMs = 0;
            first.companion = frame.companion;
            if (!EncodeAndMuxFrame(output, first))
                return false;
        }
        // Set before the encoder has accepted the frame, so a failed submission is not followed by
        // another extra picture at 0.
        output->firstFrameWritten = 1;
    }
    if (!output->videoEncoder || !output->muxer)
        return false;
    if (!output->videoEncoder->SubmitFrame(frame))
        return false;
    // The encoder may hold frames back, so one submission can yield no packet or several. The
    // record is renewed on each turn, so nothing of the previous packet is carried into the next.
    for (LMediaPacket p; output->videoEncoder->GetPacket(p); p = LMediaPacket())
        if (!output->muxer->WritePacket(p, uint32_t(output->videoIndex)))
            return false;
    return true;
}

// The holder is marked failed at the start, so each early return leaves a failed writer. The
// encoder is made before the track, since the track's codec data and the pixel format asked of the
// frame graph come from it.
void CreateVideoEncodeWriter(FrameWriterHolder* holder, LMediaMuxerOutput* output,
                             const VideoFrameFormat& format)
{
    SetResultFailed(*holder);
    if (!output || !output->muxer)
        return;
    VideoFrameFormat f = format;
    int32_t index = -1;
    std::unique_ptr<LVideoToolboxEncoder> encoder;
    // Odd sides grow by one: 853 x 479 becomes 854 x 480. The stride has to follow the new width
    // before the encoder sees the format.
    f.image.width += f.image.width & 1;
    f.image.height += f.image.height & 1;
    f.image.ComputeStride();
    if (output->muxerKind == 1) {
        WriteSettingString(kSettingsCurrentUser, "Software", "RunningEncoder", "");
        VideoStreamSettings s;
        if (!Resolve(output->settings, &s))
            return;
        bool canEncode = s.videoCodec == kVideoCodecH264;
        if (s.videoCodec == kVideoCodecHevc) {
            uint8_t major = 0, minor = 0, patch = 0;
            GetSystemVersion(&major, &minor, &patch);
            // HEVC needs macOS 10.13. The major number is compared first, so 11.0 passes although
            // its minor number is below 13.
            canEncode = major > 10 || (major == 10 && minor >= 13);
        }
        if (!canEncode)
            return; // VP8, VP9, AV1 and the rest have no encoder here
        encoder = std::make_unique<LVideoToolboxEncoder>(output->settings, f.image, f.frameRate);
        if (encoder->Failed())
            return;
        // The encoder's ownership moves to the output on the next line; this plain pointer stays
        // usable because the output keeps the encoder while the track is set up.
        LVideoToolboxEncoder* made = encoder.get();
        output->videoEncoder = std::move(encoder);
        if (auto* mp4 = dynamic_cast<LMp4MuxerBase*>(output->muxer.get())) {
            index = AddMp4VideoTrack(mp4, f.image.width, f.image.height, f.frameRate);
        } else if (auto* mkv = dynamic_cast<LMatroskaMuxer*>(output->muxer.get())) {
            index = AddMatroskaVideoTrack(mkv, f.image.width, f.image.height, f.frameRate);
            // The track description is written at Start and takes only the
            // parameter sets it has by then: the record the encoder made
            // while warming up goes in now.
            const std::vector<uint8_t> record = made->GetCodecPrivateData();
            if (index >= 0 && !record.empty())
                mkv->SetVideoCodecData(record.data(), record.size());
        }
        // Frames are to arrive in the layout the encoder works with, not in the one the caller
        // proposed.
        f.image.pixelFormat = made->Format().pixelFormat;
    } else if (output->muxerKind == 0) {
        encoder = std::make_unique<LVideoToolboxEncoder>(output->settings, f.image, f.frameRate);
        if (encoder->Failed())
            return;
        f.image.pixelFormat = encoder->Format().pixelFormat;
        output->videoEncoder = std::move(encoder);
        auto* avi = dynamic_cast<LAviMuxer*>(output->muxer.get());
        if (!SetUpAviVideo(avi, f.image.width, f.image.height, format.image.GetByteSize(), f.frameRate))
            return;
        index = 0;
    }
    // Still -1 when the muxer is neither of the two types tested above; the holder then keeps its
    // failed writer.
    output->videoIndex = index;
    if (index < 0)
        return;
    // Computed a second time because the pixel format may have changed since the first, and the
    // stride depends on it.
    f.image.ComputeStride();
    *holder = FrameWriterHolder(new LVideoEncodeWriter(output, f));
}

// ---- The jobs ----

void CreateVideoOutput(FrameWriterHolder* result, LTaskContext* task, const LWriteTarget& path,
                       const VideoFrameFormat& format, const VideoExportSettings& settings, uint64_t,
                       uint64_t)
{
    SetResultFailed(*result);
    ExportComponentRequest request;
    request.settings = &settings;
    request.needs = 1;
    if (CheckVideoExportComponents(task, request) != 0)
        return;
    if (UsesOwnMuxer(settings)) {
        if (NeedsCodecComponent(settings) && !InstallCodecComponent(task))
            return;
        LMediaMuxerOutput* output = new LMediaMuxerOutput(settings, path);
        CreateVideoEncodeWriter(result, output, format);
        // No writer exists here to hold a count, so the creator's must be given back before
        // leaving. This path does not try the codec component, unlike a failed Start below.
        if ((*result)->IsFailed()) {
            ReleaseMuxerOutputRef(output);
            return;
        }
        // The outcome is stored before the count is dropped, because output must not be touched
        // after the release. The writer in result holds its own count, so a started output lives
        // on with it.
        const bool started = output->muxer && output->muxer->Start();
        ReleaseMuxerOutputRef(output);
        if (started)
            return;
        // A writer that cannot start: the codec component writes the file.
        SetResultFailed(*result);
    }
    // Reached for containers without an own muxer and after a failed Start. In the second case the
    // failed writer has already replaced the real one, which gave back its count on the muxer
    // output before the same path is opened again.
    if (!InstallCodecComponent(task))
        return;
    LFfmpegOutput* output = new LFfmpegOutput(settings);
    if (output->OpenFormat(path)) {
        // The local holder keeps the writer until the header is written. If a step fails it is
        // destroyed at the end of this block, the release below drops the last count, and the
        // output's destructor removes the unfinished temporary file.
        FrameWriterHolder writer;
        AddVideoStream(&writer, output, format);
        if (writer && !writer->IsFailed() && output->WriteHeader())
            *result = writer;
    }
    ReleaseFfmpegOutput(&output);
}

namespace {

// The audio encoder of an own-road output; the stream index or -1.
int32_t SetUpOwnAudio(LMediaMuxerOutput* output, const LJobAudioParams& a)
{
    VideoStreamSettings s;
    Resolve(output->settings, &s);
    if (output->muxerKind == 0) {
        // The loaded settings are overridden so that the encoder runs at a constant a.kbps, the
        // same figure the AVI track is described with below.
        MP3EncoderSettings mp3;
        LoadMP3EncoderSettings(&mp3, nullptr);
        mp3.constantBitRate = 1;
        mp3.bitRateControlMethod = 0;
        mp3.cbrBitRate = uint16_t(a.kbps);
        mp3.highQuality = 1;
        mp3.channelMode = 1;
        auto queue = std::make_unique<LLameEncoderQueue>(mp3, a.rate, a.channels);
        if (queue->Failed())
            return -1;
        output->audioEncoder = std::move(queue);
        return SetUpAviMp3Audio(dynamic_cast<LAviMuxer*>(output->muxer.get()), a.rate, a.channels, a.kbps);
    }
    if (output->muxerKind == 1) {
        auto queue = std::make_unique<LAacEncoderQueue>(a.rate, a.channels, a.kbps);
        if (queue->Failed())
            return -1;
        // Both values are copied out before the queue is moved into the output, since the local
        // pointer is empty afterwards; the track that receives them does not exist yet.
        const std::vector<uint8_t> config = queue->AudioSpecificConfig();
        const uint32_t priming = queue->Priming();
        output->audioEncoder = std::move(queue);
        int32_t index = -1;
        if (auto* mp4 = dynamic_cast<LMp4MuxerBase*>(output->muxer.get()))
            index = AddMp4AudioTrack(mp4, a.rate, a.channels);
        else if (auto* mkv = dynamic_cast<LMatroskaMuxer*>(output->muxer.get()))
            index = AddMatroskaAudioTrack(mkv, int32_t(a.rate), a.channels);
        if (index >= 0 && s.containerFlags[1] && !config.empty())
            output->muxer->SetAudioCodecData(config.data(), config.size());
        if (index >= 0)
            output->muxer->SetAudioPriming(priming);
        return index;
    }
    return output->audioIndex;
}

// Streams must be added between OpenFormat and WriteHeader, which fixes the order here. On success
// the caller's writer and sink carry the output on.
bool CodecComponentRoadAudio(LTaskContext* task, const LWriteTarget& path, const VideoFrameFormat& format,
                             uint32_t rate, uint32_t channels, const VideoExportSettings& settings,
                             FrameWriterHolder* result, LSoundSink* sink)
{
    SetResultFailed(*result);
    sink->Reset();
    if (!InstallCodecComponent(task))
        return false;
    LFfmpegOutput* output = new LFfmpegOutput(settings);
    if (!output->OpenFormat(path)) {
        ReleaseFfmpegOutput(&output);
        return false;
    }
    AddVideoStream(result, output, format);
    // The export has sound: a file without it is not the export asked for.
    bool ok = output->AddAudioStream(rate, uint8_t(channels > 255 ? 255 : channels));
    // The sink takes the rate and channels the output settled on, which can differ from the
    // arguments: a WMV export runs at 48000 Hz in stereo even for a 44100 Hz mono source.
    if (ok)
        *sink =
            LSoundSink(new LFfmpegAudioSink(output, int32_t(output->AudioRate()), output->AudioChannels()));
    // Skipped when the audio stream failed. Without a header the output's destructor does not
    // count the file as complete and does not put it into place.
    ok = ok && output->WriteHeader();
    ReleaseFfmpegOutput(&output);
    if (!ok) {
        SetResultFailed(*result);
        sink->Reset();
    }
    return ok;
}

} // namespace

bool CreateVideoAudioOutput(LTaskContext* task, const LWriteTarget& path, const VideoFrameFormat& format,
                            uint32_t rate, uint32_t channels, const VideoExportSettings& settings,
                            FrameWriterHolder* result, LSoundSink* sink, uint64_t, uint64_t)
{
    SetResultFailed(*result);
    sink->Reset();
    ExportComponentRequest request;
    request.settings = &settings;
    request.needs = 7;
    if (CheckVideoExportComponents(task, request) != 0)
        return false;
    if (!UsesOwnMuxer(settings))
        return CodecComponentRoadAudio(task, path, format, rate, channels, settings, result, sink);
    if (NeedsCodecComponent(settings) && !InstallCodecComponent(task))
        return false;

    LMediaMuxerOutput* output = new LMediaMuxerOutput(settings, path);
    CreateVideoEncodeWriter(result, output, format);
    LJobAudioParams a;
    bool audio = true;
    if (!output->muxer) {
        *sink = NullSink(); // the codec component takes the export below
    } else {
        // The export has sound: an audio encoder that cannot start fails
        // it rather than leave a soundless file.
        audio = ComputeJobAudioParams(settings, rate, uint8_t(channels > 255 ? 255 : channels), &a);
        // Must come before Start, as the tracks are described there. A negative index fails the
        // job.
        if (audio)
            output->audioIndex = SetUpOwnAudio(output, a);
        audio = audio && output->audioIndex >= 0;
        // Opened with the computed rate and channels, so the sound has to be delivered in that
        // form rather than in the source's.
        if (audio)
            *sink = LSoundSink(new LMuxerAudioSink(output, int32_t(a.rate), a.channels));
    }
    if (!audio || ((*result)->IsFailed() && (*sink)->HasFailed())) {
        // Called while this function's count still keeps the output alive; after the release the
        // pointer may dangle.
        output->file.Abandon();
        ReleaseMuxerOutputRef(output);
        SetResultFailed(*result);
        sink->Reset();
        return false;
    }
    const bool started = output->muxer && output->muxer->Start();
    if (!started)
        output->file.Abandon();
    ReleaseMuxerOutputRef(output);
    if (started)
        return true;
    // The own writer cannot start: the codec component takes the export.
    *sink = LSoundSink();
    // Replacing the sink and the writer lets go of the abandoned muxer output before the codec
    // component opens the same path.
    SetResultFailed(*result);
    return CodecComponentRoadAudio(task, path, format, rate, channels, settings, result, sink);
}
