/*
 * Works on Layer III frames in two separate ways. Reading copies the frame bodies into one
 * continuous byte stream, cuts each frame's main data out of it by its back pointer, and leaves
 * frames that LMP3FrameWriter can lay into a new stream of the same kind. That writer holds frames
 * back until no later frame can put data in their bodies, so Finish must follow the last Add. The
 * remaining functions work on a linked queue of MP3Frame records: they measure and resize frames,
 * attach runs of bytes to them, and write and delete each one once its body is full.
 */
#include "audio/io/save/mp3_frames.h"

#include "audio/io/mp3/mp3_file_reader.h"
#include "audio/io/mp3/mpeg_stream_scan.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

uint32_t HeadSize(const LMpegFrameHeader& h)
{
    // The protection bit is inverted: 0 means a two-byte CRC follows the header. An unprotected
    // frame with 32 bytes of side information gives 4 + 0 + 32 = 36.
    return 4 + (h.protection == 0 ? 2 : 0) + h.sideInfoSize;
}

bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    // write may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // from where it stopped.
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

bool ReadMP3FileFrames(const char* path, LMP3FileFrames* out)
{
    *out = LMP3FileFrames();
    MP3FileReader reader;
    LMpegStreamInfo info;
    if (!reader.Open(path) || ScanMpegStream(reader, &info) != 0)
        return false;
    const int64_t end = reader.DataEnd();
    int64_t offset = info.audioStart >= 0 ? info.audioStart : info.firstFrameOffset;
    // A gap between the first frame and the audio start is the information frame. It is kept apart
    // so that it never enters the main-data stream, where it would shift the position of every
    // area.
    if (info.audioStart > info.firstFrameOffset) {
        out->infoFrame.resize(size_t(info.audioStart - info.firstFrameOffset));
        if (reader.ReadAt(info.firstFrameOffset, out->infoFrame.data(), int64_t(out->infoFrame.size())) !=
            int64_t(out->infoFrame.size()))
            return false;
    }
    std::vector<uint8_t> data(size_t(std::max<int64_t>(0, end - offset)));
    if (reader.ReadAt(offset, data.data(), int64_t(data.size())) != int64_t(data.size()))
        return false;

    // The main-data stream: every frame's data area, one after the other.
    std::vector<uint8_t> stream;
    struct Where
    {
        uint64_t areaStart;
        uint32_t begin;
        uint32_t bytes;
    };
    // Runs parallel to out->frames, one entry per frame. The data is cut out in a second pass
    // because a frame's trailing bytes end where the next frame's data begins, which is known only
    // after that frame has been parsed.
    std::vector<Where> where;
    size_t p = 0;
    while (p + 4 <= data.size()) {
        LMpegFrameHeader h;
        if (!ParseMpegFrameHeader(&data[p], &h) || h.version != info.first.version ||
            h.sampleRate != info.first.sampleRate)
            break; // a trailing tag or garbage ends the audio
        // Unlike garbage, which just ends the loop, a valid header whose frame runs past the data
        // fails the whole read.
        if (p + h.frameLength > data.size())
            return false;
        const uint32_t headSize = HeadSize(h);
        if (headSize > h.frameLength)
            return false;
        LMP3Frame f;
        f.header = h;
        f.head.assign(data.begin() + long(p), data.begin() + long(p + headSize));
        const uint8_t* side = &f.head[headSize - h.sideInfoSize];
        f.mainDataBegin = MP3MainDataBegin(h, side);
        // Bits are rounded up to whole bytes: 2401 bits take (2401 + 7) / 8 = 301.
        const uint32_t bytes = (MP3MainDataBits(h, side) + 7) / 8;
        where.push_back({stream.size(), f.mainDataBegin, bytes});
        // The whole body goes in, whichever frame its bytes belong to, since it may hold data of
        // later frames.
        stream.insert(stream.end(), data.begin() + long(p + headSize), data.begin() + long(p + h.frameLength));
        out->frames.push_back(std::move(f));
        p += h.frameLength;
    }
    bool ok = true;
    for (size_t i = 0; i < where.size(); ++i) {
        const Where& w = where[i];
        if (w.begin > w.areaStart) {
            ok = false; // reaches before the stream: the frame cannot be decoded
            break;
        }
        // The back pointer counts body bytes only, not headers: an area at 762 with a begin of 100
        // has its data at 662.
        const uint64_t start = w.areaStart - w.begin;
        // The clamp keeps the subtraction from wrapping below zero when the next frame points
        // before the stream; that frame is then rejected on its own turn.
        uint64_t next = i + 1 < where.size() ? where[i + 1].areaStart - std::min<uint64_t>(where[i + 1].begin, where[i + 1].areaStart)
                                             : stream.size();
        if (start + w.bytes > stream.size()) {
            ok = false;
            break;
        }
        LMP3Frame& f = out->frames[i];
        f.mainData.assign(stream.begin() + long(start), stream.begin() + long(start + w.bytes));
        if (next > start + w.bytes)
            f.trailing.assign(stream.begin() + long(start + w.bytes), stream.begin() + long(next));
    }
    if (!ok)
        out->frames.resize(0);
    return ok && !out->frames.empty();
}

bool LMP3FrameWriter::Add(const LMP3Frame& in, bool keepTrailing)
{
    LMpegFrameHeader h;
    if (in.head.size() < 4 || in.head[0] != 0xFF || in.head[1] < 0xE0 || !ParseMpegFrameHeader(in.head.data(), &h))
        return false;
    // The first frame fixes the version and sample rate for the whole output. Bit rates may differ
    // from frame to frame.
    if (!haveFormat_) {
        haveFormat_ = true;
        version_ = h.version;
        rateIndex_ = h.sampleRateIndex;
    } else if (h.version != version_ || h.sampleRateIndex != rateIndex_) {
        return false;
    }
    std::vector<uint8_t> head = in.head;
    const uint32_t limit = MP3ReservoirLimit(h);
    const uint32_t sourceLength = h.frameLength;
    // The data goes where its source had it when that is free (the stuffing
    // after the previous frame's data may be written over), else as early
    // as the reservoir reaches; a frame too small for it is given the next
    // bit rate up (the audio stays the same).
    for (;;) {
        const uint32_t headSize = HeadSize(h);
        const uint64_t areaStart = areaEnd_;
        const uint64_t areaEnd = areaStart + h.frameLength - headSize;
        // Data may neither overlap the previous frame's data nor lie further back than
        // main_data_begin can express.
        const uint64_t earliest = std::max<uint64_t>(dataEnd_, areaStart > limit ? areaStart - limit : 0);
        uint64_t start = earliest;
        uint64_t shift = 0; // how much later than in its source the data starts
        if (in.mainDataBegin <= areaStart && in.mainDataBegin <= limit) {
            if (areaStart - in.mainDataBegin >= earliest)
                start = areaStart - in.mainDataBegin;
            else
                shift = earliest - (areaStart - in.mainDataBegin);
        }
        // A frame pushed back gets a larger frame too, so the frames after it
        // find their data's places free and keep their own bytes.
        const bool regain = shift > 0 && h.frameLength - sourceLength < shift && h.bitrateIndex < 14;
        // Example: the area starts at 1000, earlier data ends at 900 and the source begin is 150.
        // The wanted place 850 is taken, so the data starts at 900 with a shift of 50, and the
        // frame is raised until it is at least 50 bytes longer than its source or reaches index
        // 14. The begin written is then 100.
        if (start + in.mainData.size() <= areaEnd && start <= areaStart && !regain) {
            // Must come before the CRC, which covers the side information as well as the header
            // bytes holding the bit rate.
            SetMP3MainDataBegin(h, &head[headSize - h.sideInfoSize], uint32_t(areaStart - start));
            if (h.protection == 0) {
                uint16_t crc = MP3FrameCrc(head.data(), &head[6], h.sideInfoSize);
                head[4] = uint8_t(crc >> 8);
                head[5] = uint8_t(crc);
            }
            if (stream_.size() < areaEnd - base_)
                stream_.resize(size_t(areaEnd - base_), 0);
            // start never lies before base_: Flush drops bytes only up to the same bound that the
            // next Add uses as its earliest position.
            uint8_t* at = &stream_[size_t(start - base_)];
            std::copy(in.mainData.begin(), in.mainData.end(), at);
            at += in.mainData.size();
            const uint64_t end = start + in.mainData.size();
            // The source's stuffing, as far as this frame holds it; otherwise zeros.
            size_t keep = keepTrailing ? std::min<size_t>(in.trailing.size(), size_t(areaEnd - end)) : 0;
            std::copy(in.trailing.begin(), in.trailing.begin() + long(keep), at);
            std::fill(at + keep, &stream_[0] + (areaEnd - base_), uint8_t(0));
            pending_.push_back({head, uint32_t(areaStart - base_), uint32_t(areaEnd - areaStart)});
            areaEnd_ = areaEnd;
            dataEnd_ = end; // stuffing is no obstacle for the next frame
            break;
        }
        if (h.bitrateIndex >= 14)
            return false;
        ++h.bitrateIndex;
        // The upper four bits hold the bit-rate index; the lower four are kept. Parsing again
        // brings h.frameLength up to date for the next round.
        head[2] = uint8_t((head[2] & 0x0F) | h.bitrateIndex << 4);
        if (!ParseMpegFrameHeader(head.data(), &h))
            return false;
    }
    // Frames whose data area no later frame can reach are final.
    const uint64_t reach = std::max<uint64_t>(dataEnd_, areaEnd_ > limit ? areaEnd_ - limit : 0);
    return Flush(reach);
}

bool LMP3FrameWriter::Flush(uint64_t upTo)
{
    size_t n = 0;
    // Frames leave in order, so the first one whose area is still reachable holds back all those
    // after it.
    while (n < pending_.size() && base_ + pending_[n].areaStart + pending_[n].areaSize <= upTo)
        ++n;
    if (n == 0)
        return true;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; ++i) {
        const Pending& f = pending_[i];
        bytes.insert(bytes.end(), f.head.begin(), f.head.end());
        bytes.insert(bytes.end(), stream_.begin() + f.areaStart, stream_.begin() + f.areaStart + f.areaSize);
    }
    const uint32_t drop = pending_[n - 1].areaStart + pending_[n - 1].areaSize;
    stream_.erase(stream_.begin(), stream_.begin() + drop);
    base_ += drop;
    pending_.erase(pending_.begin(), pending_.begin() + long(n));
    // Area starts are relative to base_, which has just moved forward by drop.
    for (Pending& f : pending_)
        f.areaStart -= drop;
    framesWritten_ += n;
    return WriteAll(fd_, bytes.data(), bytes.size());
}

bool LMP3FrameWriter::Finish()
{
    // No area ends beyond this bound, so every pending frame goes out.
    return Flush(UINT64_MAX);
}

int32_t MP3FrameOverhead(const MP3Frame& frame)
{
    return 4 + (frame.hasCrc ? 2 : 0) + int32_t(frame.sideInfo.size());
}

int32_t MP3FrameLength(const MP3Frame& frame)
{
    return int32_t(MpegAnyLayerFrameLength(frame.header));
}

// Can be negative when the runs exceed the body, so callers clamp or test it.
int32_t MP3FrameFreeBytes(const MP3Frame& frame)
{
    int64_t placed = 0;
    for (const MP3PlacedRun& r : frame.runs)
        placed += r.size;
    return int32_t(MP3FrameLength(frame) - MP3FrameOverhead(frame) - placed);
}

int32_t MP3FrameReservoirAfter(const MP3Frame& frame)
{
    const int32_t begin = frame.sideInfo.empty() ? 0 : int32_t(MP3MainDataBegin(frame.Fields(), frame.sideInfo.data()));
    // With a length of 417, an overhead of 36, a begin of 100 and 400 bytes of main data, 381 +
    // 100 - 400 = 81 bytes remain. A negative result means the data does not fit.
    return MP3FrameLength(frame) - MP3FrameOverhead(frame) + begin - int32_t(frame.mainData.size()) -
           int32_t(frame.extra.size());
}

int32_t RaiseFrameBitrate(MP3Frame& frame)
{
    const uint8_t index = frame.header[2] >> 4;
    if (index >= 14)
        return 0;
    const int32_t before = MP3FrameLength(frame);
    // Only the header changes here; the CRC is brought up to date when the frame is written. At
    // 44.1 kHz, going from 128 to 160 kbit/s without padding grows a frame from 417 to 522 bytes,
    // so 105 is returned.
    frame.header[2] = uint8_t((frame.header[2] & 0x0F) | (index + 1) << 4);
    return MP3FrameLength(frame) - before;
}

int32_t LowerFrameBitrateGain(const MP3Frame& frame, MP3EncoderSettings* settings)
{
    const uint8_t index = frame.header[2] >> 4;
    // Index 0 is the free format, which has no rate to encode at.
    const uint8_t lower = index > 1 ? uint8_t(index - 1) : index;
    uint8_t lowered[4] = {frame.header[0], frame.header[1], uint8_t((frame.header[2] & 0x0F) | lower << 4),
                          frame.header[3]};
    LMpegFrameHeader h;
    if (ParseMpegFrameHeader(lowered, &h) && settings)
        settings->cbrBitRate = uint16_t(h.bitrate);
    // At index 0 or 1 the header copy is unchanged and the gain is 0.
    return MP3FrameLength(frame) - int32_t(MpegAnyLayerFrameLength(lowered));
}

// Takes ownership of the frames it completes: they must come from new, and *head moves on past
// them. With 81 bytes free in the first frame and 381 in the second, a count of 200 puts 81 in the
// first, which is written and deleted, and 119 in the second, which stays queued with 262 free.
bool PlaceMainData(int out, MP3Frame** head, const uint8_t* bytes, int32_t count)
{
    bool ok = true;
    while (count > 0 && *head) {
        MP3Frame* frame = *head;
        const int32_t n = std::min(count, std::max(MP3FrameFreeBytes(*frame), 0));
        if (n > 0) {
            // The run stores the pointer, not the bytes, so the caller's buffer must outlive the
            // writing of this frame. A null pointer makes a run of zeros.
            frame->runs.push_back({uint32_t(n), bytes});
            if (bytes)
                bytes += n;
            count -= n;
        }
        if (MP3FrameFreeBytes(*frame) <= 0) {
            // The write stands before && so that it still happens after an earlier failure; the
            // queue keeps moving and the failure is remembered.
            ok = WriteQueuedMP3Frame(*frame, &out) && ok;
            *head = frame->next;
            delete frame;
        }
    }
    return ok;
}

bool WriteQueuedMP3Frame(MP3Frame& frame, int* out)
{
    std::vector<uint8_t> bytes(frame.header, frame.header + 4);
    if (frame.hasCrc) {
        // main_data_begin (and perhaps the gain fields) changed since read.
        const uint16_t crc = MP3FrameCrc(frame.header, frame.sideInfo.data(), uint32_t(frame.sideInfo.size()));
        frame.crc[0] = uint8_t(crc >> 8);
        frame.crc[1] = uint8_t(crc);
        bytes.insert(bytes.end(), frame.crc, frame.crc + 2);
    }
    bytes.insert(bytes.end(), frame.sideInfo.begin(), frame.sideInfo.end());
    for (const MP3PlacedRun& r : frame.runs) {
        if (r.bytes)
            bytes.insert(bytes.end(), r.bytes, r.bytes + r.size);
        else
            bytes.insert(bytes.end(), r.size, uint8_t(0));
    }
    // The free rest is written as zeros rather than skipped: a skip at the
    // end of the file would leave the last frame short.
    const int32_t free = MP3FrameFreeBytes(frame);
    if (free > 0)
        bytes.insert(bytes.end(), size_t(free), uint8_t(0));
    return WriteAll(*out, bytes.data(), bytes.size());
}
