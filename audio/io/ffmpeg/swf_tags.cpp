/*
 * Parses tag records one after another from a file descriptor into a list of tag objects. ReadTags
 * drives the work: ReadSwfTag decodes a header and picks the class, the record's Read consumes the
 * body, and a sprite's Read enters ReadTags again one level deeper for its children. The
 * descriptor's position is the state they share, so how much a body read consumes decides where
 * the next header is looked for. Stream blocks carry no format of their own and take it from the
 * last stream head in the same list.
 */
#include "audio/io/ffmpeg/swf_tags.h"

#include "core/files/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Fields that do not read whole read as 0.
struct FieldReader
{
    int fd;
    bool ok = true;

    // Puts n bytes together, least significant first: 0x34 0x12 gives 0x1234. n must not exceed 4,
    // the size of b. A short read clears ok for good, so a caller may read several fields and test
    // ok once.
    uint64_t Take(size_t n)
    {
        uint8_t b[4] = {0, 0, 0, 0};
        if (ReadFully(fd, b, n) != n) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; i++)
            v |= uint64_t(b[i]) << (8 * i);
        return v;
    }
    uint8_t U8() { return uint8_t(Take(1)); }
    uint16_t U16() { return uint16_t(Take(2)); }
    uint32_t U32() { return uint32_t(Take(4)); }
};

// Bytes between the position and the end of a regular file; UINT64_MAX when
// that cannot be told (a pipe), where reads simply come up short.
uint64_t BytesLeft(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return UINT64_MAX;
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        return UINT64_MAX;
    // A position past the end counts as nothing left; the difference would otherwise turn into a
    // huge unsigned number.
    return st.st_size > at ? uint64_t(st.st_size - at) : 0;
}

// length bytes into out. A length beyond the end of the file fails without
// allocating it; where the end is unknown the buffer grows with what comes.
bool ReadBody(int fd, uint64_t length, std::vector<uint8_t>* out)
{
    out->clear();
    if (length > BytesLeft(fd))
        return false;
    constexpr uint64_t kStep = 1 << 16;
    while (out->size() < length) {
        const size_t base = out->size();
        // The size runs at most 64 KiB ahead of what has been read, so on a pipe a false length
        // costs one step and not its full size.
        const size_t n = size_t(std::min<uint64_t>(kStep, length - base));
        out->resize(base + n);
        const size_t got = ReadFully(fd, out->data() + base, n);
        if (got != n) {
            out->resize(base + got);
            return false;
        }
    }
    return true;
}

// The caller makes sure that at + 1 lies inside b.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// From the top: 4 bits of compression, 2 of rate code, 1 of sample size and 1 of stereo. 0x2F
// gives compression 2, rate code 3, 16 bits, stereo.
SwfSoundFormat FormatOfFlags(uint8_t flags)
{
    SwfSoundFormat f;
    f.compression = flags >> 4;
    f.rateCode = (flags >> 2) & 3;
    f.is16Bit = (flags >> 1) & 1;
    f.stereo = flags & 1;
    return f;
}

bool IsStreamHead(uint16_t code)
{
    return code == kSwfTagSoundStreamHead || code == kSwfTagSoundStreamHead2;
}

// The one loop behind both public list readers. The stream format and the frame count are locals,
// so a sprite's list starts again from PCM and frame 0 and leaves its parent's values alone.
bool ReadTags(int fd, SwfTagList& list, int depth, bool untilFileEnd)
{
    SwfSoundFormat stream; // before any stream head: PCM
    uint32_t frames = 0;
    struct stat st;
    // Where fstat fails the size is 0, and a read up to the file end returns true without adding a
    // record.
    const off_t size = fstat(fd, &st) == 0 ? st.st_size : 0;
    for (;;) {
        off_t at = 0;
        if (untilFileEnd) {
            at = lseek(fd, 0, SEEK_CUR);
            if (at < 0)
                at = 0;
            if (at >= size)
                return true;
        }
        // A header cut short comes back as an End record, so a sprite's list that runs into the
        // end of the file closes as if it had ended there.
        std::unique_ptr<SwfTag> tag = ReadSwfTag(fd, depth);
        bool ok;
        if (tag->Code() == kSwfTagSoundStreamBlock) {
            // The payload's own answer does not count, but a body that runs
            // past the end of the file does.
            ok = tag->BodyLength() <= BytesLeft(fd);
            if (ok) {
                tag->Attach(MakeSwfSoundPayload(stream, true));
                tag->Payload()->Read(fd, tag->BodyLength());
            }
        } else {
            ok = tag->Read(fd);
        }
        // The cast holds because ReadSwfTag makes this class for both stream head codes.
        if (ok && IsStreamHead(tag->Code()))
            stream = static_cast<SwfSoundStreamHeadTag*>(tag.get())->stream;
        if (!ok)
            return false;
        // The index is set before the count moves, so a ShowFrame belongs to the frame it closes:
        // the first one has index 0 and the records after it 1.
        tag->SetFrameIndex(frames);
        if (tag->Code() == kSwfTagShowFrame)
            frames++;
        const bool end = tag->Code() == kSwfTagEnd;
        list.push_back(std::move(tag));
        if (!untilFileEnd) {
            if (end)
                return true;
        } else if (lseek(fd, 0, SEEK_CUR) <= at) {
            return true; // nothing more comes from the descriptor
        }
    }
}

} // namespace

bool SwfSoundPayload::Read(int fd, uint64_t length)
{
    return ReadBody(fd, length, &data_);
}

bool SwfMp3Payload::Read(int fd, uint64_t length)
{
    data_.clear();
    const uint64_t head = hasSampleCount_ ? 4 : 2;
    if (length > BytesLeft(fd))
        return false;
    if (length < head) {
        // Too short for its fields: passed over, not read.
        std::vector<uint8_t> skipped;
        ReadBody(fd, length, &skipped);
        return false;
    }
    FieldReader r{fd};
    if (hasSampleCount_)
        sampleCount_ = r.U16();
    seekSamples_ = int16_t(r.U16());
    return r.ok && ReadBody(fd, length - head, &data_);
}

// hasSampleCount matters to MP3 alone: stream heads and blocks pass true, DefineSound false.
std::unique_ptr<SwfSoundPayload> MakeSwfSoundPayload(const SwfSoundFormat& format, bool hasSampleCount)
{
    switch (format.compression) {
    case 0:
    case 3:
        return std::make_unique<SwfPcmPayload>(format);
    case 1:
        return std::make_unique<SwfAdpcmPayload>(format);
    case 2:
        return std::make_unique<SwfMp3Payload>(format, hasSampleCount);
    default:
        return std::make_unique<SwfOtherPayload>(format);
    }
}

bool SwfGenericTag::Read(int fd)
{
    return ReadBody(fd, BodyLength(), &body_);
}

bool SwfPlaceObjectTag::Read(int fd)
{
    // The whole body is taken first, so the descriptor stands at the next record however few of
    // the bytes are used below.
    if (!SwfGenericTag::Read(fd))
        return false;
    const std::vector<uint8_t>& b = body_;
    if (code_ == kSwfTagPlaceObject) {
        if (b.size() < 4)
            return false;
        characterId_ = Le16(b, 0);
        depth_ = Le16(b, 2);
        return true;
    }
    // PlaceObject2 has one flag byte before the depth, PlaceObject3 two.
    const size_t depthAt = code_ == kSwfTagPlaceObject2 ? 1 : 2;
    if (b.size() < depthAt + 2)
        return false;
    const uint8_t flags = b[0];
    depth_ = Le16(b, depthAt);
    // Bit 1 says that a character id follows the depth. A PlaceObject2 body of 06 05 00 09 00
    // gives depth 5 and character 9.
    if (flags & 2) {
        if (b.size() < depthAt + 4)
            return false;
        characterId_ = Le16(b, depthAt + 2);
    }
    if (!(flags & 3))
        noCharacter_ = 1;
    return true;
}

bool SwfRemoveObjectTag::Read(int fd)
{
    if (!SwfGenericTag::Read(fd))
        return false;
    // RemoveObject2 names a depth only; characterId_ stays 0.
    if (code_ == kSwfTagRemoveObject2) {
        if (body_.size() < 2)
            return false;
        depth_ = Le16(body_, 0);
        return true;
    }
    if (body_.size() < 4)
        return false;
    characterId_ = Le16(body_, 0);
    depth_ = Le16(body_, 2);
    return true;
}

// The body length is not used: the children run up to their own End record, which also marks the
// end of the sprite.
bool SwfDefineSpriteTag::Read(int fd)
{
    if (depth_ >= kSwfMaxSpriteDepth)
        return false;
    FieldReader r{fd};
    spriteId_ = r.U16();
    frameCount_ = r.U16();
    children_.clear();
    return ReadSwfTagList(fd, children_, depth_ + 1);
}

bool SwfDefineSoundTag::Read(int fd)
{
    const uint32_t length = BodyLength();
    // Two bytes of id, one of flags and four of sample count; a body of 107 bytes leaves 100 for
    // the payload.
    if (length < 7)
        return false;
    FieldReader r{fd};
    soundId_ = r.U16();
    flags_ = r.U8();
    sampleCount_ = r.U32();
    if (!r.ok)
        return false;
    format_ = FormatOfFlags(flags_);
    Attach(MakeSwfSoundPayload(format_, false));
    return payload_->Read(fd, length - 7);
}

bool SwfStartSoundTag::Read(int fd)
{
    FieldReader r{fd};
    soundId = r.U16();
    flags = r.U8();
    syncStop = (flags >> 5) & 1;
    syncNoMultiple = (flags >> 4) & 1;
    hasEnvelope = (flags >> 3) & 1;
    hasLoops = (flags >> 2) & 1;
    hasOutPoint = (flags >> 1) & 1;
    hasInPoint = flags & 1;
    // The optional fields follow in this fixed order. A clear flag means that the bytes are absent
    // and the field keeps its value.
    if (hasInPoint)
        inPoint = r.U32();
    if (hasOutPoint)
        outPoint = r.U32();
    if (hasLoops)
        loopCount = r.U16();
    if (hasEnvelope) {
        FieldReader e{fd};
        envelopeCount = e.U8();
        // The count is one byte, so this is at most 255 points, each read from 8 bytes.
        envelope.resize(envelopeCount);
        for (SwfEnvelopePoint& p : envelope) {
            p.position = e.U32();
            p.leftLevel = e.U16();
            p.rightLevel = e.U16();
        }
        return e.ok;
    }
    return true;
}

bool SwfSoundStreamHeadTag::Read(int fd)
{
    if (ReadFully(fd, flags, 2) != 2)
        return false;
    playbackRate = flags[0] >> 2;
    playback16Bit = (flags[0] >> 1) & 1;
    playbackStereo = flags[0] & 1;
    stream = FormatOfFlags(flags[1]);
    FieldReader r{fd};
    sampleCount = r.U16();
    if (stream.compression == 2)
        latencySeek = int16_t(r.U16());
    // Nothing is read into this payload; on a stream head it only tells the kind and format of the
    // blocks to come.
    Attach(MakeSwfSoundPayload(stream, true));
    return true;
}

std::unique_ptr<SwfTag> ReadSwfTag(int fd, int depth)
{
    FieldReader r{fd};
    const uint16_t header = r.U16();
    // The code is the top 10 bits and the length the low 6, where 63 announces a 32-bit length:
    // 0x04C5 is code 19 with 5 bytes.
    const uint16_t code = header >> 6;
    const uint16_t shortLength = header & 63;
    const uint32_t longLength = shortLength == 63 ? r.U32() : 0;
    if (!r.ok)
        return std::make_unique<SwfGenericTag>(kSwfTagEnd, 0, 0);
    switch (code) {
    case kSwfTagPlaceObject:
    case kSwfTagPlaceObject2:
    case kSwfTagPlaceObject3:
        return std::make_unique<SwfPlaceObjectTag>(code, shortLength, longLength);
    case kSwfTagRemoveObject:
    case kSwfTagRemoveObject2:
        return std::make_unique<SwfRemoveObjectTag>(code, shortLength, longLength);
    case kSwfTagDefineSprite:
        return std::make_unique<SwfDefineSpriteTag>(code, shortLength, longLength, depth);
    case kSwfTagDefineSound:
        return std::make_unique<SwfDefineSoundTag>(code, shortLength, longLength);
    case kSwfTagStartSound:
        return std::make_unique<SwfStartSoundTag>(code, shortLength, longLength);
    case kSwfTagSoundStreamHead:
    case kSwfTagSoundStreamHead2:
        return std::make_unique<SwfSoundStreamHeadTag>(code, shortLength, longLength);
    case kSwfTagSoundStreamBlock:
        return std::make_unique<SwfSoundStreamBlockTag>(code, shortLength, longLength);
    default:
        return std::make_unique<SwfGenericTag>(code, shortLength, longLength);
    }
}

bool ReadSwfTagList(int fd, SwfTagList& list, int depth)
{
    return ReadTags(fd, list, depth, false);
}

bool ReadSwfFileTags(int fd, SwfTagList& list)
{
    return ReadTags(fd, list, 0, true);
}

bool ReadSwfFileHeader(int fd, SwfFileHeader* out)
{
    char magic[3];
    if (ReadFully(fd, magic, 3) != 3 || memcmp(magic, "FWS", 3) != 0)
        return false;
    FieldReader r{fd};
    out->version = r.U8();
    out->fileLength = r.U32();
    // The frame rectangle: a 5-bit field width n, then four fields of n bits.
    const uint8_t first = r.U8();
    const int n = first >> 3;
    // The first byte already holds 3 of the 4n bits, and the rest is rounded up to bytes: n = 15
    // needs (60 - 3 + 7) / 8 = 8 more, n = 31 needs 16.
    const size_t more = n > 0 ? size_t((4 * n - 3 + 7) / 8) : 0;
    uint8_t rest[16]; // n < 32: at most 16 bytes
    if (!r.ok || ReadFully(fd, rest, more) != more)
        return false;
    out->frameRate = r.U16();
    out->frameCount = r.U16();
    return r.ok;
}

double SwfFrameRate(uint16_t field)
{
    if (field == 0)
        return 25.0;
    // Whole frames are in the high byte and 256ths in the low one: 0x0C80 is 12 + 128 / 256 =
    // 12.5.
    return double(field >> 8) + double(field & 0xFF) / 256.0;
}

int64_t SwfDurationMicroseconds(uint16_t frameCount, uint16_t frameRateField)
{
    // In 1/256 frames a second, exact for every 8.8 rate.
    const int64_t rate256 = frameRateField == 0 ? 25 * 256 : frameRateField;
    // The product stays below 2^44, so it cannot overflow; the division drops the fraction. 100
    // frames at 0x0C80 give 25,600,000,000 / 3200 = 8,000,000.
    return int64_t(frameCount) * 1000000 * 256 / rate256;
}
