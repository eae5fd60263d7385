/*
 * Picks a container writer for the export settings and, at the last release, drains both encoders
 * into it and settles whether the file is kept. The constructor opens the file and may leave no
 * muxer at all, which the teardown allows for. The destructor works in a fixed order: video
 * encoder, audio encoder, muxer, file, result. The result is held by a shared_ptr, so it can be
 * read after the object is gone.
 */
#include "video/mux/media_muxer_output.h"

#include "video/encode/encoding_jobs.h"
#include "video/encode/video_toolbox_encoder.h"
#include "video/mux/avi_muxer.h"
#include "video/mux/matroska_muxer.h"
#include "video/mux/mp4_muxer.h"

LMediaMuxerOutput::LMediaMuxerOutput(const VideoExportSettings& s, const LWriteTarget& path) : settings(s)
{
    if (!file.Open(path))
        result->writeError = file.WriteError();
    if (settings.containerType == kContainerAvi && settings.avi.externalCompressor == 0 &&
        settings.avi.codecChoice == 2) {
        muxer = std::make_unique<LAviMuxer>(&file);
        muxerKind = 0;
    } else if (IsOwnMatroskaOutput(settings)) {
        muxer = std::make_unique<LMatroskaMuxer>(&file, &settings);
        muxerKind = 1;
    } else if (IsOwnMp4Output(settings)) {
        muxer = std::make_unique<LMp4Muxer>(&file, &settings);
        muxerKind = 1;
    } else if (IsOwnMovOutput(settings)) {
        muxer = std::make_unique<LMovMuxer>(&file, &settings);
        muxerKind = 1;
    }
}

LMediaMuxerOutput::~LMediaMuxerOutput()
{
    // The encoder's last frames show only at its Finish: a file without them,
    // or with a packet of either drain refused, is not a finished export.
    bool encoded = true;
    if (videoEncoder) {
        encoded = videoEncoder->Finish();
        if (encoded) {
            VideoStreamSettings stream;
            const bool derived = GetVideoStreamSettings(settings, &stream);
            auto* own = dynamic_cast<LVideoToolboxEncoder*>(videoEncoder.get());
            if (derived && stream.containerFlags[0] && muxerKind == 1 && muxer && own &&
                (stream.videoCodec == kVideoCodecH264 || stream.videoCodec == kVideoCodecHevc)) {
                // The record goes in ahead of the drain because the Matroska writer keeps only
                // codec data that arrives before its track description, which goes out with the
                // first packet.
                const std::vector<uint8_t> record = own->GetCodecPrivateData();
                if (!record.empty())
                    muxer->SetVideoCodecData(record.data(), record.size());
            }
            if (muxer)
                for (LMediaPacket p; videoEncoder->GetPacket(p); p = LMediaPacket())
                    if (!muxer->WritePacket(p, uint32_t(videoIndex))) {
                        encoded = false; // a packet the file lacks
                        break;
                    }
        }
        videoEncoder.reset();
    }
    if (audioEncoder) {
        if (audioEncoder->EndOfInput() && muxer) {
            for (LMediaPacket p; audioEncoder->GetPacket(p); p = LMediaPacket())
                if (!muxer->WritePacket(p, uint32_t(audioIndex))) {
                    encoded = false;
                    break;
                }
        }
        audioEncoder.reset();
    }
    // This has to precede the muxer's destruction: completing the file closes it, and Close
    // decides there between renaming the temporary and removing it.
    if (!encoded)
        file.Abandon();
    muxer.reset();
    // The writers close (and so name) the file when they complete it.
    const bool opened = result->writeError == 0;
    if (file.Descriptor() != -1)
        file.Close();
    if (!result->writeError)
        result->writeError = file.WriteError();
    result->completed = opened && encoded && result->writeError == 0;
}

void LMediaMuxerOutput::Release()
{
    // fetch_sub returns the count before the drop, so 1 means this was the last holder.
    // Acquire-release ordering lets the deleting thread see what the other holders wrote.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void ReleaseMuxerOutputRef(LMediaMuxerOutput*& output)
{
    if (output)
        output->Release();
    output = nullptr;
}
