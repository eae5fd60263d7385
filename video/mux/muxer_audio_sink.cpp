/*
 * Pushes sound through the shared output's encoder and on to its muxer. Both are looked up on the
 * output at each Write, so either may be absent; the count taken at construction and given back at
 * destruction spans those calls.
 */
#include "video/mux/muxer_audio_sink.h"

#include "video/mux/media_muxer_output.h"

LMuxerAudioSink::LMuxerAudioSink(LMediaMuxerOutput* output, int32_t rate, uint8_t channels)
    : LSoundSinkBase(rate, channels), output_(output)
{
    if (output_)
        output_->AddRef();
}

LMuxerAudioSink::~LMuxerAudioSink()
{
    ReleaseMuxerOutputRef(output_);
}

void LMuxerAudioSink::Write(const float* samples, LSoundTime frames)
{
    if (HasFailed() || !output_)
        return;
    LAudioEncoderQueue* encoder = output_->audioEncoder.get();
    LMediaMuxer* muxer = output_->muxer.get();
    if (encoder && muxer) {
        encoder->WillWrite();
        for (;;) {
            if (!encoder->Write(samples, frames))
                break;
            bool allWritten = true;
            for (LMediaPacket p; encoder->GetPacket(p); p = LMediaPacket())
                if (!muxer->WritePacket(p, uint32_t(output_->audioIndex)))
                    allWritten = false;
            // A refused packet lets the inner loop finish emptying the encoder but ends the outer
            // one, so the same samples are not handed over again.
            const bool enough = encoder->WantsMoreInput(frames);
            if (!allWritten || enough)
                break;
        }
    }
    frames_written_ += frames;
}
