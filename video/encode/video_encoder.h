#pragma once

// What an export's video encoder offers the writer node and the muxing side:
// frames in on the pipeline's thread, packets out in decoding order.

#include "audio/io/mp4/media_packet.h"

struct LFrameRecord;

// Packet flags beside kPacketKeyFrame (bit 0).
constexpr uint32_t kPacketReferenced = 2;
constexpr uint32_t kPacketNotReferenced = 4;

class LVideoEncoder
{
public:
    virtual ~LVideoEncoder() = default;
    // Takes one frame (its time stamp in ms); false when it cannot be encoded.
    virtual bool SubmitFrame(const LFrameRecord& frame) = 0;
    // Encodes what is waiting and ends the stream; false when that failed.
    virtual bool Finish() = 0;
    // Moves the oldest packet into packet; false when none has data.
    virtual bool GetPacket(LMediaPacket& packet) = 0;
};
