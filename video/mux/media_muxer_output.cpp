#include "video/mux/media_muxer_output.h"

LMediaMuxerOutput::~LMediaMuxerOutput()
{
    if (audioEncoder) {
        if (audioEncoder->EndOfInput() && muxer) {
            for (LMediaPacket p; audioEncoder->GetPacket(p); p = LMediaPacket())
                if (!muxer->WritePacket(p, uint32_t(audioIndex)))
                    break;
        }
        audioEncoder.reset();
    }
    muxer.reset();
}

void LMediaMuxerOutput::Release()
{
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void ReleaseMuxerOutputRef(LMediaMuxerOutput*& output)
{
    if (output)
        output->Release();
    output = nullptr;
}
