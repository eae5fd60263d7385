#pragma once

// The encoding job of one video export: its settings become the writer node
// at the end of the frame graph and the audio sink, on our own container
// writers (AVI, MP4, QuickTime, Matroska) or through the codec component's
// output (WMV and everything else).

#include "audio/stream/sound_sink.h"
#include "core/files/replace_file.h"
#include "video/encode/video_export_settings.h"
#include "video/pipeline/frame_pipeline.h"

#include <cstdint>
#include <memory>

class LMediaMuxerOutput;
class LTaskContext;

bool IsOwnMp4Output(const VideoExportSettings& settings);
bool IsOwnMovOutput(const VideoExportSettings& settings);
bool IsOwnMatroskaOutput(const VideoExportSettings& settings);
bool UsesOwnMuxer(const VideoExportSettings& settings);
bool NeedsCodecComponent(const VideoExportSettings& settings);

// The audio of an own-road export: channels, rate and bit rate (kbit/s, for
// all channels) from the codec choice and the source's rate and channels.
struct LJobAudioParams
{
    uint32_t rate = 0;
    uint8_t channels = 0;
    uint32_t kbps = 0;
};
bool ComputeJobAudioParams(const VideoExportSettings& settings, uint32_t sourceRate, uint8_t sourceChannels,
                           LJobAudioParams* out);

// The node at the end of the frame graph of the own road: every frame goes
// through the output's video encoder into its muxer.
class LVideoEncodeWriter : public LFrameWriter
{
public:
    // Takes a count on the output.
    LVideoEncodeWriter(LMediaMuxerOutput* output, const VideoFrameFormat& format);
    ~LVideoEncodeWriter() override;
    bool WriteFrame(const LFrameRecord* frame) override;
    // The file's duration, for the writers that use it.
    void SetEndTime(int64_t ms) override;
    LMediaMuxerOutput* Output() const { return output_; }

private:
    LMediaMuxerOutput* output_;
};

// The output's video encoder and track; the holder receives the writer or a
// failed writer of status 2. The output gets a count from the writer.
void CreateVideoEncodeWriter(FrameWriterHolder* holder, LMediaMuxerOutput* output,
                             const VideoFrameFormat& format);
// One frame into the encoder and its packets into the muxer; a first frame
// stamped after 0 is encoded at 0 as well.
bool EncodeAndMuxFrame(LMediaMuxerOutput* output, const LFrameRecord& frame);

// The export without sound of its own.
void CreateVideoOutput(FrameWriterHolder* result, LTaskContext* task, const LWriteTarget& path,
                       const VideoFrameFormat& format, const VideoExportSettings& settings,
                       uint64_t extra1 = 0, uint64_t extra2 = 0);
// The export with sound at rate and channels: result receives the writer
// node, sink the sound sink. False (a failed node of status 2 and a reset
// sink, no file) when the job cannot run, an audio encoder that cannot start
// included: an export with sound is not made without it.
bool CreateVideoAudioOutput(LTaskContext* task, const LWriteTarget& path, const VideoFrameFormat& format,
                            uint32_t rate, uint32_t channels, const VideoExportSettings& settings,
                            FrameWriterHolder* result, LSoundSink* sink, uint64_t extra1 = 0,
                            uint64_t extra2 = 0);

// What the output behind a writer made here (the own road's or the codec
// component's) left once it was torn down (null for any other writer); hold
// it before the last release.
struct LMuxerOutputResult;
std::shared_ptr<LMuxerOutputResult> MuxerOutputResultOf(const LFrameWriter* writer);
