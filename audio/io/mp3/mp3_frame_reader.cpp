/*
 * Reads an MP3 file frame by frame and rebuilds each frame's main data, which may begin in the
 * bodies of earlier frames. The constructor finds the first audio frame and settles the frame
 * count; from then on ReadFrame and SeekToFrame move the descriptor's position, the reservoir and
 * the frame index in step, so code that moves one of them has to restore it or move the others as
 * well. CopyPrefix and CopyTrailer send the bytes on either side of the audio through the same
 * descriptor. MP3FrameRange turns a span of samples into whole frames and starts its reader at the
 * first of them.
 */
#include "audio/io/mp3/mp3_frame_reader.h"

#include "audio/io/mp3/mp3_file_reader.h"
#include "audio/io/mp3/mp3_side_info.h"
#include "audio/io/mp3/mpeg_stream_scan.h"
#include "core/files/file_io.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// How many single-byte steps the header search takes before it gives up.
constexpr int kHeaderSearchSteps = 65535;
// The frames before a target that are read in full: enough to refill the
// largest reservoir (511 bytes) from the smallest frames.
constexpr int64_t kFramesToRefill = 23;
constexpr int64_t kCopyPiece = 8192;
// The delay and padding of a LAME tag: 9 bytes of version text, then 12
// bytes of other fields.
constexpr int64_t kLameDelayField = 21;

uint32_t SideInfoSize(const LMpegFrameHeader& h)
{
    const bool mono = h.channelMode == kMpegChannelModeMono;
    if (h.version == kMpegVersion1)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

// Bytes of a frame in front of its body: an MPEG-1 stereo frame with a CRC gives 4 + 2 + 32 = 38.
// The side information must already have its final size, which ReadFrameHeader sets.
int64_t HeadBytes(const MP3Frame& frame)
{
    return 4 + (frame.hasCrc ? 2 : 0) + int64_t(frame.sideInfo.size());
}

} // namespace

// The runs are copied as pointers, not as bytes, so they last only as long as the frames that own
// those bytes. next keeps its old value: clearing a frame by assigning an empty one does not
// unlink it from a queue.
MP3Frame& MP3Frame::operator=(const MP3Frame& other)
{
    if (this == &other)
        return *this;
    memcpy(header, other.header, sizeof header);
    memcpy(crc, other.crc, sizeof crc);
    hasCrc = other.hasCrc;
    sideInfo = other.sideInfo;
    mainData = other.mainData;
    extra = other.extra;
    runs = other.runs;
    return *this;
}

// Works from the four header bytes alone, so ReadFrameHeader can call it to learn the size of side
// information it has not read yet.
LMpegFrameHeader MP3Frame::Fields() const
{
    LMpegFrameHeader h;
    const uint8_t versionBits = (header[1] >> 3) & 3;
    h.version = versionBits == 3 ? kMpegVersion1 : versionBits == 2 ? kMpegVersion2 : kMpegVersion25;
    h.protection = header[1] & 1;
    h.bitrateIndex = header[2] >> 4;
    h.sampleRateIndex = (header[2] >> 2) & 3;
    h.padding = (header[2] >> 1) & 1;
    h.channelMode = header[3] >> 6;
    h.modeExtension = (header[3] >> 4) & 3;
    h.frameLength = MpegAnyLayerFrameLength(header);
    h.samplesPerFrame = h.version == kMpegVersion1 ? 1152 : 576;
    h.sideInfoSize = SideInfoSize(h);
    return h;
}

MP3FrameReader::MP3FrameReader(const char* path, float gain) : gain_(gain)
{
    // The set-up the decoder uses finds the first audio frame, the LAME tag
    // and the frame count; this reader only walks the frames from there.
    LMpegStreamInfo info;
    {
        MP3FileReader setup;
        // Returning here leaves fd_ at -1 and the frame count at 0, the two values Ok() tests.
        if (!path || !setup.Open(path) || ScanMpegStream(setup, &info) != 0)
            return;
    }
    fd_ = open(path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    fileSize_ = st.st_size;
    firstFrameOffset_ = info.audioStart >= 0 ? info.audioStart : info.firstFrameOffset;
    lameTagOffset_ = info.lame.present ? info.tablePosition : 0;
    encoderDelay_ = info.lame.present ? info.lame.encoderDelay : 0;
    encoderPadding_ = info.lame.present ? info.lame.padding : 0;
    frameCount_ = info.frameCount > 0 ? info.frameCount : 0;
    mpeg1_ = info.first.version == kMpegVersion1;
    samplesPerFrame_ = mpeg1_ ? 1152 : 576;
    // Without a count in an information header the set-up only estimates it
    // from the bit rate; copies need the exact number of frames.
    if (!info.countFromHeader)
        frameCount_ = CountFrames();
    // Counting leaves the position behind the last frame, so it is set back here. The reservoir is
    // still empty, since CountFrames skips bodies without storing them.
    SeekInput(firstFrameOffset_);
}

// A last frame whose body is cut short still counts, because its header, CRC and side information
// are the parts that must be read in full.
int64_t MP3FrameReader::CountFrames()
{
    SeekInput(firstFrameOffset_);
    int64_t count = 0;
    MP3Frame frame;
    while (ReadFrameHeader(frame)) {
        SkipBody(frame);
        ++count;
    }
    return count;
}

MP3FrameReader::~MP3FrameReader()
{
    if (fd_ >= 0)
        close(fd_);
}

int64_t MP3FrameReader::ReadInput(void* buffer, int64_t n)
{
    LLockGuard guard(mutex_);
    if (fd_ < 0 || n <= 0)
        return 0;
    const int64_t got = int64_t(ReadFully(fd_, buffer, uint64_t(n)));
    bytesLeft_ = std::max<int64_t>(0, bytesLeft_ - got);
    return got;
}

void MP3FrameReader::SkipInput(int64_t n)
{
    LLockGuard guard(mutex_);
    if (fd_ < 0 || n <= 0)
        return;
    lseek(fd_, n, SEEK_CUR);
    bytesLeft_ = std::max<int64_t>(0, bytesLeft_ - n);
}

void MP3FrameReader::SeekInput(int64_t offset)
{
    LLockGuard guard(mutex_);
    if (fd_ < 0)
        return;
    lseek(fd_, offset, SEEK_SET);
    bytesLeft_ = std::max<int64_t>(0, fileSize_ - offset);
}

int64_t MP3FrameReader::InputOffset()
{
    LLockGuard guard(mutex_);
    return fd_ < 0 ? 0 : int64_t(lseek(fd_, 0, SEEK_CUR));
}

uint64_t MP3FrameReader::Pending() const
{
    uint64_t n = 0;
    for (const MP3DataChunk& c : reservoir_)
        n += c.bytes.size() - c.consumed;
    return n;
}

void MP3FrameReader::TakeFront(uint64_t n, uint8_t* into)
{
    // n may end inside a chunk; consumed then marks where the next call goes on, and the chunk is
    // released once its last byte is taken.
    while (n > 0 && !reservoir_.empty()) {
        MP3DataChunk& c = reservoir_.front();
        const uint64_t step = std::min<uint64_t>(n, c.bytes.size() - c.consumed);
        if (into) {
            memcpy(into, c.bytes.data() + c.consumed, step);
            into += step;
        }
        c.consumed += uint32_t(step);
        n -= step;
        if (c.consumed == c.bytes.size())
            reservoir_.pop_front();
    }
}

bool MP3FrameReader::ReadFrameHeader(MP3Frame& frame)
{
    uint8_t* b = frame.header;
    if (ReadInput(b, 4) != 4)
        return false;
    for (int step = 0; !IsMpegFrameCandidate(b); ++step) {
        if (step == kHeaderSearchSteps)
            return false;
        // Drops the first byte and appends the next one from the file, so a header is found at
        // whatever offset it starts.
        memmove(b, b + 1, 3);
        if (ReadInput(b + 3, 1) != 1)
            return false;
    }
    frame.hasCrc = (b[1] & 1) == 0;
    if (frame.hasCrc && ReadInput(frame.crc, 2) != 2)
        return false;
    // The header decides the size, so the header search must be finished before this line.
    frame.sideInfo.resize(SideInfoSize(frame.Fields()));
    return ReadInput(frame.sideInfo.data(), int64_t(frame.sideInfo.size())) == int64_t(frame.sideInfo.size());
}

void MP3FrameReader::SkipBody(const MP3Frame& frame)
{
    SkipInput(int64_t(MpegAnyLayerFrameLength(frame.header)) - HeadBytes(frame));
}

bool MP3FrameReader::ReadFrameData(MP3Frame& frame, MP3Frame* extraOut)
{
    frame.mainData.clear();
    frame.extra.clear();
    if (extraOut)
        extraOut->extra.clear();
    if (!ReadFrameHeader(frame))
        return false;
    const LMpegFrameHeader h = frame.Fields();
    const uint64_t begin = MP3MainDataBegin(h, frame.sideInfo.data());
    const uint64_t length = (uint64_t(MP3MainDataBits(h, frame.sideInfo.data())) + 7) / 8;

    // Reservoir bytes beyond main_data_begin precede this frame's data and
    // belong to no frame.
    const uint64_t pending = Pending();
    if (pending > begin) {
        const uint64_t surplus = pending - begin;
        if (extraOut) {
            extraOut->extra.resize(surplus);
            TakeFront(surplus, extraOut->extra.data());
        } else {
            TakeFront(surplus, nullptr);
        }
    }
    // After a jump the reservoir may hold less than the frame reaches back
    // for: the missing leading bytes stay zero.
    frame.mainData.assign(length, 0);
    // With 100 bytes pending, begin 300 and length 400, fromBefore is 300 and missing is 200: the
    // 100 bytes held land at offset 200 and the body supplies the last 100. When begin exceeds
    // length, just length bytes are taken and the others stay for the next frame.
    const uint64_t fromBefore = std::min(begin, length);
    const uint64_t missing = begin - std::min(pending, begin);
    if (fromBefore > missing)
        TakeFront(fromBefore - missing, frame.mainData.data() + missing);

    const int64_t body = std::max<int64_t>(0, int64_t(h.frameLength) - HeadBytes(frame));
    const int64_t fromBody = std::min<int64_t>(int64_t(length - fromBefore), body);
    int64_t got = ReadInput(frame.mainData.data() + fromBefore, fromBody);
    if (got == fromBody && body > fromBody) {
        MP3DataChunk rest;
        rest.bytes.resize(size_t(body - fromBody));
        got = ReadInput(rest.bytes.data(), int64_t(rest.bytes.size()));
        // At the end of the file the chunk shrinks to the bytes really read, so the reservoir
        // never counts bytes it does not have.
        rest.bytes.resize(size_t(got));
        if (!rest.bytes.empty())
            reservoir_.push_back(std::move(rest));
    }
    // A body cut off by the end of the file still makes a frame; the main data it lacks stays
    // zero.
    return true;
}

bool MP3FrameReader::ReadFrame(MP3Frame& frame, MP3Frame* extraOut)
{
    if (!ReadFrameData(frame, extraOut)) {
        frame = MP3Frame();
        return false;
    }
    // A gain of exactly 1 skips the change, so the side information and CRC keep the bytes of the
    // file.
    if (gain_ != 1.0f) {
        const LMpegFrameHeader h = frame.Fields();
        // A protected frame's CRC covers the side information it changed.
        if (ApplyMP3GlobalGain(h, frame.sideInfo.data(), gain_) && frame.hasCrc) {
            const uint16_t crc =
                MP3FrameCrc(frame.header, frame.sideInfo.data(), uint32_t(frame.sideInfo.size()));
            frame.crc[0] = uint8_t(crc >> 8);
            frame.crc[1] = uint8_t(crc);
        }
    }
    ++frameIndex_;
    return true;
}

void MP3FrameReader::SeekToFrame(int64_t n)
{
    if (n == frameIndex_ || fd_ < 0)
        return;
    if (n < frameIndex_) {
        SeekInput(firstFrameOffset_);
        reservoir_.clear();
        frameIndex_ = 0;
    }
    // Going from frame 100 to 1000, frames up to 977 are passed by header alone and the last 23
    // are read in full to fill the reservoir. Going from 100 to 110, skipTo is 87, so the
    // reservoir is kept and ten frames are read in full.
    const int64_t skipTo = std::max<int64_t>(n - kFramesToRefill, 0);
    MP3Frame frame;
    // The bytes held would not adjoin the frames read after the gap, so they are dropped.
    if (frameIndex_ < skipTo)
        reservoir_.clear();
    while (frameIndex_ < skipTo) {
        if (!ReadFrameHeader(frame))
            return;
        SkipBody(frame);
        ++frameIndex_;
    }
    while (frameIndex_ < n) {
        if (!ReadFrameData(frame, nullptr))
            return;
        ++frameIndex_;
    }
}

bool MP3FrameReader::CopyPrefix(int out, int64_t delay, int64_t padding)
{
    return CopyPrefix(nullptr, out, delay, padding) == 0;
}

int MP3FrameReader::CopyPrefix(LTaskContext* task, int out, int64_t delay, int64_t padding)
{
    if (fd_ < 0 || out < 0)
        return 2;
    // The reservoir and frame index are not touched by the copy, so the input has to return to
    // this position for the next frame read to match them.
    const int64_t resume = InputOffset();
    const off_t outStart = lseek(out, 0, SEEK_CUR);
    SeekInput(0);
    uint8_t buffer[kCopyPiece];
    for (int64_t left = firstFrameOffset_; left > 0;) {
        if (task && task->IsCancelled())
            return 1;
        const int64_t n = std::min(left, kCopyPiece);
        if (ReadInput(buffer, n) != n || !WriteFully(out, buffer, uint64_t(n)))
            return 2;
        left -= n;
    }
    if (task && task->IsCancelled())
        return 1;
    if (lameTagOffset_ != 0) {
        // Two 12-bit values share three bytes: delay 576 (0x240) and padding 1344 (0x540) become
        // 0x24, 0x05, 0x40. Higher bits of either value are lost.
        const uint8_t field[3] = {uint8_t(delay >> 4),
                                  uint8_t(((delay << 4) & 0xFF) | ((padding >> 8) & 0x0F)),
                                  uint8_t(padding & 0xFF)};
        // Written where the prefix put the tag (also when the output did not
        // start at offset 0), leaving the output position where it is.
        if (outStart < 0 || pwrite(out, field, 3, outStart + lameTagOffset_ + kLameDelayField) != 3)
            return 2;
    }
    SeekInput(resume);
    return 0;
}

bool MP3FrameReader::CopyTrailer(int out)
{
    if (fd_ < 0 || out < 0)
        return false;
    // Puts the input just behind the last counted frame, where the trailer starts.
    SeekToFrame(frameCount_);
    struct stat st;
    if (fstat(fd_, &st) != 0)
        return false;
    const int64_t from = InputOffset();
    uint8_t buffer[kCopyPiece];
    for (int64_t left = int64_t(st.st_size) - from; left > 0;) {
        const int64_t n = std::min(left, kCopyPiece);
        if (ReadInput(buffer, n) != n || !WriteFully(out, buffer, uint64_t(n)))
            return false;
        left -= n;
    }
    return true;
}

void MP3FrameReader::TakeReservoir(MP3Frame& frame)
{
    const uint64_t pending = Pending();
    frame.extra.resize(pending);
    TakeFront(pending, frame.extra.data());
}

MP3FrameRange::MP3FrameRange(const char* path, int64_t start, int64_t length, float gain)
    : reader_(path, gain)
{
    const int64_t spf = reader_.SamplesPerFrame();
    // The start rounds down and the end rounds up: with 1152 samples per frame, start 2000 and
    // length 3000 give first_ = 1 and an end of 6151 / 1152 = 5, so four frames. ReadFrame does
    // not check count_, so the caller has to stop by itself.
    first_ = std::max<int64_t>(start, 0) / spf;
    count_ = (std::max<int64_t>(start + length, 0) + spf - 1) / spf - first_;
    if (count_ < 0)
        count_ = 0;
    reader_.SeekToFrame(first_);
}
