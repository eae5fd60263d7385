#include "audio/io/mp3/mpeg_stream_scan.h"

#include "audio/stream/sound_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t BigEndian32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool ReadExactly(MP3FileReader& reader, int64_t offset, void* buffer, int64_t n)
{
    return reader.ReadAt(offset, buffer, n) == n;
}

// The next position at or after from where a layer III header parses, within
// the data range; false when there is none. Free-format headers are found
// too, with a frame length of 0.
bool FindNextHeader(MP3FileReader& reader, int64_t from, int64_t* at, LMpegFrameHeader* header)
{
    constexpr int64_t kBlock = 4096;
    uint8_t buffer[kBlock + 3];
    int64_t pos = from;
    while (pos + 4 <= reader.DataEnd()) {
        const int64_t got = reader.ReadAt(pos, buffer, kBlock + 3);
        if (got < 4)
            return false;
        for (int64_t i = 0; i + 4 <= got; i++) {
            if (ParseMpegFrameHeader(buffer + i, header, kMpegFreeFormatProbe)) {
                *at = pos + i;
                return true;
            }
        }
        pos += got - 3;
    }
    return false;
}

bool SameStream(const LMpegFrameHeader& a, const LMpegFrameHeader& b)
{
    return a.version == b.version && a.sampleRateIndex == b.sampleRateIndex;
}

// Whether free-format frames of the given length (without padding) follow
// one another from at for a few frames, or up to the data's end.
bool FreeFormatChainHolds(MP3FileReader& reader, int64_t at, uint32_t length, const LMpegFrameHeader& first)
{
    constexpr int kFramesConfirmed = 3;
    for (int i = 0; i < kFramesConfirmed; i++) {
        uint8_t b[4];
        // A stream that ends (or is cut) here cannot say otherwise.
        if (at + 4 > reader.DataEnd())
            return true;
        LMpegFrameHeader next;
        if (!ReadExactly(reader, at, b, 4) || !ParseMpegFrameHeader(b, &next, length) || !next.FreeFormat() ||
            !SameStream(next, first) || next.frameLength == 0)
            return false;
        at += next.frameLength;
    }
    return true;
}

// A free-format frame's length without its padding slot: the distance to the
// next free-format header of the same version and rate, less the first one's
// padding, where frames of that length go on after it (a header-like run in
// the main data is not the next frame); 0 when none follows within the
// longest frame taken.
uint32_t FindFreeFormatLength(MP3FileReader& reader, int64_t pos, const LMpegFrameHeader& h)
{
    const int64_t shortest = 4 + (h.protection ? 0 : 2) + h.sideInfoSize;
    uint8_t bytes[kMpegLargestFreeFormatFrame + 4];
    const int64_t got = reader.ReadAt(pos, bytes, sizeof bytes);
    for (int64_t d = shortest + 1; d + 4 <= got; d++) {
        LMpegFrameHeader next;
        // The channel mode must match too, as mpg123 requires of the next
        // free-format header.
        if (ParseMpegFrameHeader(bytes + d, &next, kMpegFreeFormatProbe) && next.FreeFormat() &&
            SameStream(next, h) && next.channelMode == h.channelMode && d - h.padding <= kMpegLargestFreeFormatFrame &&
            FreeFormatChainHolds(reader, pos + d, uint32_t(d - h.padding), h))
            return uint32_t(d - h.padding);
    }
    return 0;
}

// The sync search: a candidate is taken when it ends exactly at the data end
// or is followed by a header of the same version and sample rate. A free-format candidate's length comes from the
// header that follows it.
bool FindFirstFrame(MP3FileReader& reader, int64_t* at, LMpegFrameHeader* header, uint32_t* freeLength)
{
    int64_t from = reader.DataStart();
    for (int candidate = 0; candidate < kMpegSyncCandidates; candidate++) {
        int64_t pos;
        LMpegFrameHeader h;
        if (!FindNextHeader(reader, from, &pos, &h))
            return false;
        uint32_t free = 0;
        if (h.FreeFormat()) {
            free = FindFreeFormatLength(reader, pos, h);
            uint8_t b[4];
            if (free == 0 || !ReadExactly(reader, pos, b, 4) || !ParseMpegFrameHeader(b, &h, free)) {
                from = pos + 1;
                continue;
            }
        }
        // A header at the data start is confirmed like any other: half a
        // frame before a stream would otherwise hide its information frame.
        const int64_t end = pos + h.frameLength;
        bool accepted = end == reader.DataEnd();
        uint8_t next[4];
        LMpegFrameHeader second;
        if (!accepted && end + 4 <= reader.DataEnd() && ReadExactly(reader, end, next, 4) &&
            ParseMpegFrameHeader(next, &second, free))
            accepted = SameStream(second, h);
        if (accepted) {
            *at = pos;
            *header = h;
            *freeLength = free;
            return true;
        }
        from = pos + 1;
    }
    return false;
}

// Reads the data range through a window of its own, for the walk over every
// header.
class HeaderWindow
{
public:
    explicit HeaderWindow(MP3FileReader& reader) : reader_(reader) {}
    bool Get(int64_t at, uint8_t* out)
    {
        if (at < start_ || at + 4 > start_ + length_) {
            start_ = at;
            length_ = std::max<int64_t>(reader_.ReadAt(at, buffer_, sizeof buffer_), 0);
            if (length_ < 4)
                return false;
        }
        memcpy(out, buffer_ + (at - start_), 4);
        return true;
    }

private:
    MP3FileReader& reader_;
    uint8_t buffer_[65536];
    int64_t start_ = 0;
    int64_t length_ = 0;
};

// Whether a header found by a search, not reached header to header, starts
// a frame of the stream: it is of the stream's version and rate, and its
// frame ends at the data end or where a second such header starts.
bool ConfirmedHeader(HeaderWindow& window, int64_t at, const uint8_t* b, const LMpegFrameHeader& first,
                     uint32_t freeLength, int64_t dataEnd, LMpegFrameHeader* h)
{
    if (!ParseMpegFrameHeader(b, h, freeLength) || !SameStream(*h, first) || h->frameLength == 0)
        return false;
    const int64_t end = at + int64_t(h->frameLength);
    if (end == dataEnd)
        return true;
    uint8_t next[4];
    LMpegFrameHeader second;
    return end + 4 <= dataEnd && window.Get(end, next) && ParseMpegFrameHeader(next, &second, freeLength) &&
           SameStream(second, first);
}

// The audio frames counted header to header from the first audio frame: each
// header's length gives the next, until the data end. Where no header of the
// stream's version and rate follows (junk, another tag, a damaged header)
// the walk goes on at the next header that a second one confirms, as the
// decoder's search does. A last frame that does not fit the data is not
// counted. varies is set when the bit rate changes.
int64_t WalkFrames(MP3FileReader& reader, int64_t from, const LMpegFrameHeader& first, uint32_t freeLength,
                   bool* varies)
{
    HeaderWindow window(reader);
    const int64_t dataEnd = reader.DataEnd();
    int64_t at = from, count = 0;
    int32_t rate = -1;
    uint8_t b[4];
    LMpegFrameHeader h;
    for (;;) {
        if (at + 4 > dataEnd || !window.Get(at, b))
            break;
        // An ID3v2 tag between frames is stepped over, as the decoder's
        // frame search steps over it.
        uint8_t tag[10];
        if (b[0] == 'I' && b[1] == 'D' && b[2] == '3' && ReadExactly(reader, at, tag, 10) && tag[3] != 255 &&
            tag[4] != 255 && tag[6] < 128 && tag[7] < 128 && tag[8] < 128 && tag[9] < 128) {
            at += 10 + (int64_t(tag[6]) << 21 | int64_t(tag[7]) << 14 | int64_t(tag[8]) << 7 | tag[9]);
            continue;
        }
        if (!ParseMpegFrameHeader(b, &h, freeLength) || !SameStream(h, first) || h.frameLength == 0 ||
            at + int64_t(h.frameLength) > dataEnd) {
            // Lost: the next confirmed header, if any.
            bool found = false;
            for (int64_t p = at + 1; p + 4 <= dataEnd && window.Get(p, b); p++)
                if (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 &&
                    ConfirmedHeader(window, p, b, first, freeLength, dataEnd, &h)) {
                    at = p;
                    found = true;
                    break;
                }
            if (!found || at + int64_t(h.frameLength) > dataEnd)
                break;
        }
        if (rate >= 0 && h.bitrate != rate)
            *varies = true;
        rate = h.bitrate;
        count++;
        at += h.frameLength;
    }
    return count;
}

void ReadLameTag(MP3FileReader& reader, int64_t table, LLameTagInfo* lame)
{
    if (table < 120)
        return;
    uint8_t tag[28];
    uint8_t quality;
    // FFmpeg's encoder writes the same tag under its own name; mpg123 and
    // FFmpeg's reader take the delay and padding from either.
    if (!ReadExactly(reader, table, tag, sizeof tag) ||
        (memcmp(tag, "LAME", 4) != 0 && memcmp(tag, "Lavc", 4) != 0 && memcmp(tag, "Lavf", 4) != 0) ||
        !ReadExactly(reader, table - 1, &quality, 1))
        return;
    lame->present = true;
    const int q = quality == 0 || quality > 100 ? 67 : quality;
    lame->qualityDigits[0] = uint8_t((100 - q) / 10);
    lame->qualityDigits[1] = uint8_t((100 - q) % 10);
    memcpy(lame->version, tag, 9);
    lame->version[9] = 0;
    lame->vbrMethod = tag[9] & 0x0F;
    lame->lowpass = tag[10];
    lame->abrBitrate = tag[20];
    lame->encoderDelay = uint32_t(tag[21]) << 4 | tag[22] >> 4;
    lame->padding = uint32_t(tag[22] & 0x0F) << 8 | tag[23];
    lame->stereoMode = (tag[24] >> 2) & 7;
    lame->qualityLevel = LamePresetQualityLevel((uint32_t(tag[26]) << 8 | tag[27]) & 0x7FF);
}

} // namespace

int32_t LamePresetQualityLevel(uint32_t preset)
{
    if (preset >= 410 && preset <= 500 && preset % 10 == 0)
        return int32_t(500 - preset) / 10;
    switch (preset) {
    case 1000:
        return 3;
    case 1001:
    case 1004:
        return 2;
    case 1002:
    case 1003:
    case 1005:
        return 0;
    case 1006:
    case 1007:
        return 4;
    default:
        return -1;
    }
}

uint8_t ScanMpegStream(MP3FileReader& reader, LMpegStreamInfo* info)
{
    *info = LMpegStreamInfo();
    if (reader.Descriptor() < 0)
        return kStreamCannotOpen;
    int64_t pos;
    LMpegFrameHeader h;
    uint32_t freeLength = 0;
    if (!FindFirstFrame(reader, &pos, &h, &freeLength))
        return kStreamBadFormat;
    info->first = h;
    info->freeFormatLength = freeLength;
    info->firstFrameOffset = pos;
    const int64_t frameEnd = pos + h.frameLength;

    // Side information, then where an encoder puts its information header.
    // A CRC takes the first two of those bytes, so the tag stays in place.
    const int64_t crc = h.protection == 0 ? 2 : 0;
    const int64_t sideSize = int64_t(h.sideInfoSize) - crc;
    uint8_t side[32];
    bool sideZero = false;
    if (ReadExactly(reader, pos + 4 + crc, side, sideSize)) {
        sideZero = true;
        for (int64_t i = 0; i < sideSize; i++)
            sideZero = sideZero && side[i] == 0;
    }
    const int64_t tagAt = pos + 4 + h.sideInfoSize;
    uint8_t tag[12];
    const bool haveTag = tagAt + 12 <= frameEnd && ReadExactly(reader, tagAt, tag, 12);
    int64_t table = 0;
    bool tagIgnored = false;
    if (haveTag && memcmp(tag, "VBRI", 4) == 0) {
        uint8_t count[4];
        if (tagAt + 18 <= frameEnd && ReadExactly(reader, tagAt + 14, count, 4)) {
            info->frameCount = BigEndian32(count);
            info->vbr = info->countFromHeader = true;
            info->audioStart = frameEnd;
        }
    } else if (haveTag && (memcmp(tag, "Xing", 4) == 0 || memcmp(tag, "Info", 4) == 0)) {
        const uint32_t flags = BigEndian32(tag + 4);
        // The fields the flags announce: a count, a byte count, the seek
        // table, a quality. A tag whose fields reach past its frame is no
        // tag: the frame is audio, as the outside decoders take it.
        const int64_t fields = 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
        if (tagAt + fields > frameEnd) {
            tagIgnored = true;
        } else {
            // A constant-rate "Info" header's count is not taken for the
            // length, only to tell a cut file from a whole one.
            if ((flags & 1) && memcmp(tag, "Info", 4) == 0)
                info->announcedFrames = BigEndian32(tag + 8);
            if ((flags & 1) && memcmp(tag, "Xing", 4) == 0) {
                const int64_t frames = BigEndian32(tag + 8);
                // Believed only between what 360 kbit/s and 8 kbit/s allow for the
                // bytes that follow.
                const int64_t bytes = reader.DataEnd() - pos;
                const int64_t rate = h.sampleRate, spf = h.samplesPerFrame;
                const int64_t fewest = bytes / 45000 * rate / spf;
                const int64_t most = rate * bytes / 1000 / spf;
                if (frames >= fewest && frames <= most) {
                    info->frameCount = frames;
                    info->vbr = info->countFromHeader = true;
                    info->audioStart = frameEnd;
                }
            }
            // The encoder's tag follows the fields, when it fits the frame too.
            if (tagAt + fields + 36 <= frameEnd)
                table = tagAt + fields;
        }
    }
    info->tablePosition = table;
    if (info->audioStart < 0)
        info->audioStart = sideZero && !tagIgnored ? frameEnd : pos;

    // Without a count from a header: the bit rates of up to 50 frames decide
    // between constant and variable bit rate.
    const int64_t dataBytes = reader.DataEnd() > info->audioStart ? reader.DataEnd() - info->audioStart : 0;
    if (!info->countFromHeader) {
        int64_t at = info->audioStart;
        int64_t sum = 0, frames = 0;
        int32_t firstRate = 0, previous = 0;
        for (int i = 0; i < 50; i++) {
            uint8_t b[4];
            LMpegFrameHeader f;
            if (at + 4 > reader.DataEnd() || !ReadExactly(reader, at, b, 4) || !ParseMpegFrameHeader(b, &f, freeLength) ||
                f.version != h.version || f.sampleRateIndex != h.sampleRateIndex) {
                if (i == 0 && at < reader.DataEnd())
                    return kStreamBadFormat;
                break;
            }
            if (i == 0)
                firstRate = f.bitrate;
            if (i >= 4 && f.bitrate != previous)
                info->vbr = true;
            if (f.padding)
                info->paddedFrame = true;
            previous = f.bitrate;
            sum += f.bitrate;
            frames++;
            at += f.frameLength;
        }
        if (frames == 0)
            info->bitrate = h.bitrate;
        else if (!info->vbr)
            info->bitrate = firstRate;
        else
            info->bitrate = int32_t(std::lround(double(sum) / double(frames)));
    }
    // The count is always the frames the data holds, walked header to header;
    // a tag's count is not believed over it (a cut file holds fewer).
    if (info->countFromHeader)
        info->announcedFrames = info->frameCount;
    bool varies = false;
    const int64_t walked = WalkFrames(reader, info->audioStart, h, freeLength, &varies);
    if (walked > 0 || !info->countFromHeader)
        info->frameCount = walked;
    if (varies)
        info->vbr = true;
    if (info->countFromHeader) {
        // The average that the header's count gives.
        const double seconds = double(info->frameCount) * h.samplesPerFrame / h.sampleRate;
        info->bitrate = seconds > 0 ? int32_t(std::lround(double(dataBytes) * 8 / seconds / 1000)) : h.bitrate;
    }

    info->sampleRate = h.sampleRate > 0 ? h.sampleRate : kDefaultSampleRate;
    info->channels = h.Channels();
    info->samplesPerFrame = h.samplesPerFrame;
    if (table) {
        ReadLameTag(reader, table, &info->lame);
        if (info->lame.present && (info->lame.abrBitrate == 0 || info->lame.abrBitrate == 255))
            info->lame.abrBitrate = uint8_t(info->bitrate < 255 ? info->bitrate : 255);
    }
    return kStreamOk;
}
