#pragma once

// Layer III frames taken apart and put back together: the reader lifts each
// frame's header, side information and main data out of the bit reservoir;
// the writer lays frames from any sources out again, placing each frame's
// main data as its source did where that still fits, else as early as the
// reservoir allows, and rewrites main_data_begin (and the CRC) to match.

#include "audio/io/mp3/mp3_side_info.h"
#include "audio/io/mp3/mpeg_frame_header.h"

#include <cstdint>
#include <string>
#include <vector>

struct LMP3Frame
{
    std::vector<uint8_t> head; // header, CRC when protected, side information
    LMpegFrameHeader header;
    std::vector<uint8_t> mainData;  // ceil(sum of part2_3_length / 8) bytes
    std::vector<uint8_t> trailing;  // the bytes after it up to the next frame's main data
    uint32_t mainDataBegin = 0;     // as read
};

struct LMP3FileFrames
{
    std::vector<LMP3Frame> frames; // audio frames only
    std::vector<uint8_t> infoFrame; // the encoder-information frame, empty without one
};

// Reads every audio frame of an MP3 file. False (with what was read so far)
// at a frame that is cut short or whose main data lies outside the stream.
bool ReadMP3FileFrames(const char* path, LMP3FileFrames* out);

class LMP3FrameWriter
{
public:
    explicit LMP3FrameWriter(int fd) : fd_(fd) {}
    // False for a frame whose header is not a valid layer III header of the
    // stream's version and rate, or when writing fails.
    bool Add(const LMP3Frame& frame, bool keepTrailing);
    // Writes what is still held back.
    bool Finish();
    uint64_t FramesWritten() const { return framesWritten_; }

private:
    struct Pending
    {
        std::vector<uint8_t> head;
        uint32_t areaStart = 0; // in main-data stream bytes (relative to base_)
        uint32_t areaSize = 0;
    };
    bool Flush(uint64_t upTo);

    int fd_;
    bool haveFormat_ = false;
    uint8_t version_ = 0, rateIndex_ = 0;
    std::vector<Pending> pending_;
    std::vector<uint8_t> stream_; // main-data bytes from base_ on
    uint64_t base_ = 0;           // stream position of stream_[0]
    uint64_t areaEnd_ = 0;        // end of the last frame's data area
    uint64_t dataEnd_ = 0;        // end of the last main data placed (its stuffing may be overwritten)
    uint64_t framesWritten_ = 0;
};

// Frame arithmetic and the output queue of lossless saving, on the records
// the frame reader fills (audio/io/mp3/mp3_frame_reader.h).

#include "audio/io/mp3/mp3_frame_reader.h"
#include "audio/io/save/encoder_settings.h"

// Header, CRC and side information bytes.
int32_t MP3FrameOverhead(const MP3Frame& frame);
int32_t MP3FrameLength(const MP3Frame& frame);
// Body bytes not yet taken by placed runs.
int32_t MP3FrameFreeBytes(const MP3Frame& frame);
// Body bytes left after the frame's main data (and its extra bytes) when the
// data starts main_data_begin bytes before the body.
int32_t MP3FrameReservoirAfter(const MP3Frame& frame);
// One bit-rate index up (to 14 at most); the growth of the frame in bytes.
int32_t RaiseFrameBitrate(MP3Frame& frame);
// Sets the settings' CBR rate to the next lower rate of the frame's table
// (index 1 is the floor) and answers how many bytes smaller the frame would
// be at that rate; the frame is unchanged.
int32_t LowerFrameBitrateGain(const MP3Frame& frame, MP3EncoderSettings* settings);

// Adds runs of bytes to the queue's frames from its head on; a frame that
// fills up is written out and freed. Bytes left over when the queue runs
// empty are not placed.
bool PlaceMainData(int out, MP3Frame** head, const uint8_t* bytes, int32_t count);
// Header (and CRC, computed afresh), side information, the placed runs and
// the free rest, which reads back as zeros.
bool WriteQueuedMP3Frame(MP3Frame& frame, int* out);
